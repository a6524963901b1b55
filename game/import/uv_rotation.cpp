// The two texture coordinates of every vertex exchanged in place: the
// mapping mirrored across u = v. Only bytes 24 to 31 of a vertex change.
#include "game/import/import_scripts.h"
#include "game/model/mesh_parts.h"

using tql::Arg;

TQL_SCRIPT(tql_Script_mbuff_rotate_uvs) {
  ScriptFrame frame("tql_Script_mbuff_rotate_uvs");
  RValue_AssignUndefined(&result);
  std::vector<mesh::Part> parts;
  if (!mesh::Parts(Arg(argc, args, 0), &parts)) return result;
  for (const mesh::Part& part : parts) {
    IBuffer* b = part.buffer;
    // Every vertex that starts inside the buffer; a last one cut short
    // keeps the bytes it has.
    for (int32_t k = 0; k + mesh::kUvOffset + 8 <= b->size; k += mesh::kVertexBytes) {
      uint8_t u[4];
      std::memcpy(u, b->data + k + mesh::kUvOffset, 4);
      std::memmove(b->data + k + mesh::kUvOffset, b->data + k + mesh::kUvOffset + 4, 4);
      std::memcpy(b->data + k + mesh::kUvOffset + 4, u, 4);
      if (b->usedSize < k + mesh::kUvOffset + 8) b->usedSize = k + mesh::kUvOffset + 8;
    }
  }
  return result;
}
TQL_REGISTER_CODE(tql_Script_mbuff_rotate_uvs);
TQL_SINGLE_BINDER(mbuff_rotate_uvs);
