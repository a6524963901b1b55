// Mesh transforms: every vertex of an mBuff moved by a matrix, and every
// triangle's winding reversed. Both work in place; a part that is not a
// whole number of vertices (triangles for the flip) is refused before any
// part is touched.
#include <algorithm>
#include <cmath>

#include "game/model/mesh_parts.h"
#include "game/model/model_scripts.h"

using tql::Arg;

// Positions go through the matrix, normals through the matrix without its
// translation (not its inverse transpose) and back to unit length; a normal
// shorter than the epsilon is divided by the epsilon, so a zero normal
// stays zero. Bytes 24 to 43 of a vertex are never touched.
TQL_SCRIPT(tql_Script_mbuff_transform) {
  ScriptFrame frame("tql_Script_mbuff_transform");
  RValue_AssignUndefined(&result);
  const double eps = Math_Epsilon();
  float m[16];
  std::vector<mesh::Part> parts;
  if (!mesh::Parts(Arg(argc, args, 0), &parts) || !mesh::ReadMatrix(Arg(argc, args, 1), m)) return result;
  if (!mesh::WholeUnits("mbuff_transform", parts, mesh::kVertexBytes)) return mesh::Refused(result);
  float d[16];
  std::copy(m, m + 11, d);
  std::fill(d + 11, d + 16, 0.0f);
  for (const mesh::Part& part : parts) {
    IBuffer* b = part.buffer;
    for (int32_t i = 0; i < b->size; i += mesh::kVertexBytes) {
      const mesh::Vec3 p = mesh::TransformPoint(m, mesh::ReadVec3(b, i));
      const mesh::Vec3 n = mesh::TransformPoint(d, mesh::ReadVec3(b, i + mesh::kNormalOffset));
      const double scale = 1 / std::max(eps, std::sqrt(n.x * n.x + n.y * n.y + n.z * n.z));
      mesh::WriteVec3(b, i, p);
      mesh::WriteVec3(b, i + mesh::kNormalOffset, {n.x * scale, n.y * scale, n.z * scale});
      b->position = i + 24;
    }
  }
  return result;
}
TQL_REGISTER_CODE(tql_Script_mbuff_transform);
TQL_SINGLE_BINDER(mbuff_transform);

// The second and third vertex of every triangle trade places, all 44
// bytes of each; positions do not move.
TQL_SCRIPT(tql_Script_mbuff_flip_triangles) {
  ScriptFrame frame("tql_Script_mbuff_flip_triangles");
  RValue_AssignUndefined(&result);
  std::vector<mesh::Part> parts;
  if (!mesh::Parts(Arg(argc, args, 0), &parts)) return result;
  if (!mesh::WholeUnits("mbuff_flip_triangles", parts, mesh::kTriangleBytes)) return mesh::Refused(result);
  for (const mesh::Part& part : parts) {
    uint8_t* bytes = part.buffer->data;
    for (int32_t i = 0; i < part.buffer->size; i += mesh::kTriangleBytes) {
      std::swap_ranges(bytes + i + mesh::kVertexBytes, bytes + i + 2 * mesh::kVertexBytes,
                       bytes + i + 2 * mesh::kVertexBytes);
    }
  }
  return result;
}
TQL_REGISTER_CODE(tql_Script_mbuff_flip_triangles);
TQL_SINGLE_BINDER(mbuff_flip_triangles);
