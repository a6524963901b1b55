// Flat and smooth normals, written in place into bytes 12 to 23 of each
// vertex. A triangle's normal is (B - A) x (C - A) made unit length; a
// triangle no longer than the epsilon (degenerate) gives none. The smooth
// normal of a vertex is the unit sum of the normals of every triangle with
// a corner at its position, over all parts; positions meet when their texts
// agree (mesh_parts.h), and a vertex whose sum vanishes keeps its normal.
#include <cmath>

#include "game/import/import_scripts.h"
#include "game/model/mesh_parts.h"

using tql::Arg;

namespace {

// The unit normal of the triangle at offset i; false when degenerate.
bool FaceNormal(const IBuffer* b, int32_t i, mesh::Vec3* out) {
  const mesh::Vec3 a = mesh::ReadVec3(b, i);
  const mesh::Vec3 p = mesh::ReadVec3(b, i + mesh::kVertexBytes);
  const mesh::Vec3 c = mesh::ReadVec3(b, i + 2 * mesh::kVertexBytes);
  const mesh::Vec3 e1{a.x - p.x, a.y - p.y, a.z - p.z};
  const mesh::Vec3 e2{a.x - c.x, a.y - c.y, a.z - c.z};
  const mesh::Vec3 n{e1.y * e2.z - e1.z * e2.y, e1.z * e2.x - e1.x * e2.z, e1.x * e2.y - e1.y * e2.x};
  const double l = std::sqrt(n.x * n.x + n.y * n.y + n.z * n.z);
  if (!tql::Greater(l, 0)) return false;
  const double r = 1 / l;
  *out = {n.x * r, n.y * r, n.z * r};
  return true;
}

}  // namespace

TQL_SCRIPT(tql_Script_mbuff_create_flat_normals) {
  ScriptFrame frame("tql_Script_mbuff_create_flat_normals");
  RValue_AssignUndefined(&result);
  std::vector<mesh::Part> parts;
  if (!mesh::TriangleParts("mbuff_create_flat_normals", Arg(argc, args, 0), &parts))
    return mesh::Refused(result);
  for (const mesh::Part& part : parts) {
    IBuffer* b = part.buffer;
    for (int32_t i = 0; i < b->size; i += mesh::kTriangleBytes) {
      mesh::Vec3 n;
      b->position = i + 2 * mesh::kVertexBytes + 12;
      if (!FaceNormal(b, i, &n)) continue;
      for (int32_t corner = 0; corner < 3; ++corner) {
        mesh::WriteVec3(b, i + corner * mesh::kVertexBytes + mesh::kNormalOffset, n);
      }
      b->position = i + 2 * mesh::kVertexBytes + 24;
    }
  }
  return result;
}
TQL_REGISTER_CODE(tql_Script_mbuff_create_flat_normals);
TQL_SINGLE_BINDER(mbuff_create_flat_normals);

TQL_SCRIPT(tql_Script_mbuff_create_smooth_normals) {
  ScriptFrame frame("tql_Script_mbuff_create_smooth_normals");
  RValue_AssignUndefined(&result);
  std::vector<mesh::Part> parts;
  if (!mesh::TriangleParts("mbuff_create_smooth_normals", Arg(argc, args, 0), &parts))
    return mesh::Refused(result);
  mesh::PositionSums sums;
  for (const mesh::Part& part : parts) {
    for (int32_t i = 0; i < part.buffer->size; i += mesh::kTriangleBytes) {
      mesh::Vec3 n;
      if (!FaceNormal(part.buffer, i, &n)) continue;
      for (int32_t corner = 0; corner < 3; ++corner) {
        double* sum = sums.At(mesh::ReadVec3(part.buffer, i + corner * mesh::kVertexBytes));
        sum[0] += n.x;
        sum[1] += n.y;
        sum[2] += n.z;
      }
    }
  }
  for (const mesh::Part& part : parts) {
    IBuffer* b = part.buffer;
    for (int32_t i = 0; i < b->size; i += mesh::kVertexBytes) {
      b->position = i + mesh::kNormalOffset;
      const double* sum = sums.Find(mesh::ReadVec3(b, i));
      if (!sum) continue;
      const double s = sum[0] * sum[0] + sum[1] * sum[1] + sum[2] * sum[2];
      if (!tql::Greater(s, 0)) continue;
      const double f = 1 / std::sqrt(s);
      mesh::WriteVec3(b, i + mesh::kNormalOffset, {sum[0] * f, sum[1] * f, sum[2] * f});
      b->position = i + 24;
    }
  }
  return result;
}
TQL_REGISTER_CODE(tql_Script_mbuff_create_smooth_normals);
TQL_SINGLE_BINDER(mbuff_create_smooth_normals);
