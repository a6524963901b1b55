// One part appended to another under a matrix: the source's whole triangles
// follow the target's whole triangles, each position through the matrix and
// each normal through it without its translation (scaled with it, not made
// unit length again). Bytes 24 to 43 of each vertex come over unchanged.
#include <algorithm>

#include "game/import/import_scripts.h"
#include "game/model/mesh_parts.h"

using tql::Arg;

TQL_SCRIPT(tql_Script_mbuff_combine_ext) {
  ScriptFrame frame("tql_Script_mbuff_combine_ext");
  RValue_AssignUndefined(&result);
  const RValue& matrix = Arg(argc, args, 2);
  if (!tql::IsArray(matrix)) {
    Error_Report("array_copy :: argument 2 is not an array");
    return result;
  }
  float m[16];
  IBuffer* source = mesh::BufferOf(Arg(argc, args, 1));
  IBuffer* target = source ? mesh::BufferOf(Arg(argc, args, 0)) : nullptr;
  if (!target || !mesh::ReadMatrix(matrix, m)) return result;
  float normalMatrix[16];
  std::copy(m, m + 16, normalMatrix);
  normalMatrix[12] = normalMatrix[13] = normalMatrix[14] = 0;
  const int32_t sourceBytes = mesh::kTriangleBytes * (source->size / mesh::kTriangleBytes);
  const int32_t targetBytes = mesh::kTriangleBytes * (target->size / mesh::kTriangleBytes);
  // Checked before the resize, so that nothing changes when it is refused.
  if (source == target && sourceBytes > 0) {
    Error_Report("Source and Destination buffers can't be the same");
    return result;
  }
  target->Resize(targetBytes + sourceBytes);
  for (int32_t i = 0; i < sourceBytes; i += mesh::kVertexBytes) {
    const int32_t o = targetBytes + i;
    std::memcpy(target->data + o, source->data + i, mesh::kVertexBytes);
    if (target->usedSize < o + mesh::kVertexBytes) target->usedSize = o + mesh::kVertexBytes;
    mesh::WriteVec3(target, o, mesh::TransformPoint(m, mesh::ReadVec3(source, i)));
    mesh::WriteVec3(target, o + mesh::kNormalOffset,
                    mesh::TransformPoint(normalMatrix, mesh::ReadVec3(source, i + mesh::kNormalOffset)));
    source->position = i + 24;
  }
  target->position = targetBytes + sourceBytes;
  return result;
}
TQL_REGISTER_CODE(tql_Script_mbuff_combine_ext);
TQL_SINGLE_BINDER(mbuff_combine_ext);
