// Flat and smooth tangents for normal mapping, packed into bytes 32 to 35 of
// each vertex: the tangent's x, y, z and the handedness, each value c of -1
// to 1 stored as the byte (c + 1) * 127 cut toward zero (so -1, 0 and 1
// give 0, 127 and 254). A triangle's tangent and bitangent follow its
// texture coordinates; each corner's tangent is made perpendicular to that
// corner's own normal, and the handedness is the sign of the bitangent
// against tangent x normal. The smooth tangent sums the corner tangents of
// every vertex at one position (mesh_parts.h), over all parts.
#include <algorithm>
#include <cmath>

#include "game/import/import_scripts.h"
#include "game/model/mesh_parts.h"

using tql::Arg;

namespace {

struct Corner {
  mesh::Vec3 p, n;
  double u, v;
};

Corner ReadCorner(const IBuffer* b, int32_t o) {
  return {mesh::ReadVec3(b, o), mesh::ReadVec3(b, o + mesh::kNormalOffset),
          mesh::ReadF32(b, o + mesh::kUvOffset), mesh::ReadF32(b, o + mesh::kUvOffset + 4)};
}

struct Frame {
  mesh::Vec3 t, b;
};

// The determinant is guarded with max, not an absolute value: a triangle
// whose texture is mirrored takes 1 / epsilon like a degenerate one.
Frame TriangleFrame(const Corner& a, const Corner& b, const Corner& c, double eps) {
  const mesh::Vec3 e1{b.p.x - a.p.x, b.p.y - a.p.y, b.p.z - a.p.z};
  const mesh::Vec3 e2{c.p.x - a.p.x, c.p.y - a.p.y, c.p.z - a.p.z};
  const double du1 = b.u - a.u, du2 = c.u - a.u, dv1 = b.v - a.v, dv2 = c.v - a.v;
  const double r = 1 / std::max(eps, du1 * dv2 - du2 * dv1);
  return {{(e1.x * dv2 - e2.x * dv1) * r, (e1.y * dv2 - e2.y * dv1) * r, (e1.z * dv2 - e2.z * dv1) * r},
          {(e2.x * du1 - e1.x * du2) * r, (e2.y * du1 - e1.y * du2) * r, (e2.z * du1 - e1.z * du2) * r}};
}

// a less its part along n, made unit length unless it is within the
// epsilon of zero. The flat script measures the length in single
// precision, as point_distance_3d does.
mesh::Vec3 CornerTangent(const mesh::Vec3& a, const mesh::Vec3& n, bool singleLength) {
  const double d = n.x * a.x + n.y * a.y + n.z * a.z;
  mesh::Vec3 t{a.x - n.x * d, a.y - n.y * d, a.z - n.z * d};
  double length;
  if (singleLength) {
    const auto x = static_cast<float>(t.x), y = static_cast<float>(t.y), z = static_cast<float>(t.z);
    length = std::sqrt((x * x + y * y) + z * z);
  } else {
    length = std::sqrt(t.x * t.x + t.y * t.y + t.z * t.z);
  }
  if (tql::Compare(length, 0) != 0) t = {t.x / length, t.y / length, t.z / length};
  return t;
}

double Handedness(const mesh::Vec3& b, const mesh::Vec3& t, const mesh::Vec3& n) {
  const double s =
      b.x * (t.y * n.z - t.z * n.y) + b.y * (t.z * n.x - t.x * n.z) + b.z * (t.x * n.y - t.y * n.x);
  return s > 0 ? 1 : s < 0 ? -1 : 0;
}

void Pack(IBuffer* b, int32_t o, const mesh::Vec3& t, double s) {
  mesh::WriteU8(b, o + mesh::kTangentOffset, (t.x + 1) * 127);
  mesh::WriteU8(b, o + mesh::kTangentOffset + 1, (t.y + 1) * 127);
  mesh::WriteU8(b, o + mesh::kTangentOffset + 2, (t.z + 1) * 127);
  mesh::WriteU8(b, o + mesh::kTangentOffset + 3, (s + 1) * 127);
  b->position = o + mesh::kTangentOffset + 4;
}

}  // namespace

TQL_SCRIPT(tql_Script_mbuff_create_flat_tangents) {
  ScriptFrame frame("tql_Script_mbuff_create_flat_tangents");
  RValue_AssignUndefined(&result);
  const double eps = Math_Epsilon();
  std::vector<mesh::Part> parts;
  if (!mesh::TriangleParts("mbuff_create_flat_tangents", Arg(argc, args, 0), &parts))
    return mesh::Refused(result);
  for (const mesh::Part& part : parts) {
    IBuffer* b = part.buffer;
    for (int32_t i = 0; i < b->size; i += mesh::kTriangleBytes) {
      const Corner c[3] = {ReadCorner(b, i), ReadCorner(b, i + mesh::kVertexBytes),
                           ReadCorner(b, i + 2 * mesh::kVertexBytes)};
      const Frame f = TriangleFrame(c[0], c[1], c[2], eps);
      for (int32_t k = 0; k < 3; ++k) {
        const mesh::Vec3 t = CornerTangent(f.t, c[k].n, true);
        Pack(b, i + k * mesh::kVertexBytes, t, Handedness(f.b, t, c[k].n));
      }
    }
  }
  return result;
}
TQL_REGISTER_CODE(tql_Script_mbuff_create_flat_tangents);
TQL_SINGLE_BINDER(mbuff_create_flat_tangents);

// Each corner adds its unit corner tangent (corners weigh alike, whatever
// the triangle's area); the handedness is never summed but taken from the
// bitangent of the vertex's own triangle.
TQL_SCRIPT(tql_Script_mbuff_create_smooth_tangents) {
  ScriptFrame frame("tql_Script_mbuff_create_smooth_tangents");
  RValue_AssignUndefined(&result);
  const double eps = Math_Epsilon();
  std::vector<mesh::Part> parts;
  if (!mesh::TriangleParts("mbuff_create_smooth_tangents", Arg(argc, args, 0), &parts))
    return mesh::Refused(result);
  mesh::PositionSums sums;
  std::vector<std::vector<mesh::Vec3>> bitangents(parts.size());
  for (size_t m = 0; m < parts.size(); ++m) {
    const IBuffer* b = parts[m].buffer;
    bitangents[m].reserve(static_cast<size_t>(b->size / mesh::kTriangleBytes));
    for (int32_t i = 0; i < b->size; i += mesh::kTriangleBytes) {
      const Corner c[3] = {ReadCorner(b, i), ReadCorner(b, i + mesh::kVertexBytes),
                           ReadCorner(b, i + 2 * mesh::kVertexBytes)};
      const Frame f = TriangleFrame(c[0], c[1], c[2], eps);
      bitangents[m].push_back(f.b);
      for (const Corner& corner : c) {
        const mesh::Vec3 t = CornerTangent(f.t, corner.n, false);
        double* sum = sums.At(corner.p);
        sum[0] += t.x;
        sum[1] += t.y;
        sum[2] += t.z;
      }
    }
  }
  for (size_t m = 0; m < parts.size(); ++m) {
    IBuffer* b = parts[m].buffer;
    for (int32_t i = 0; i < b->size; i += mesh::kVertexBytes) {
      const double* sum = sums.Find(mesh::ReadVec3(b, i));
      const mesh::Vec3 n = mesh::ReadVec3(b, i + mesh::kNormalOffset);
      const mesh::Vec3 t = CornerTangent({sum[0], sum[1], sum[2]}, n, false);
      Pack(b, i, t, Handedness(bitangents[m][static_cast<size_t>(i / mesh::kTriangleBytes)], t, n));
    }
  }
  return result;
}
TQL_REGISTER_CODE(tql_Script_mbuff_create_smooth_tangents);
TQL_SINGLE_BINDER(mbuff_create_smooth_tangents);
