// Questions about a mesh that change nothing: how many vertices it holds,
// and the axis-aligned box around its positions.
#include "game/import/import_scripts.h"
#include "game/model/mesh_parts.h"

using tql::Arg;

// Whole vertices only: a part of 100 bytes counts 2.
TQL_SCRIPT(tql_Script_mbuff_get_vertices) {
  ScriptFrame frame("tql_Script_mbuff_get_vertices");
  std::vector<mesh::Part> parts;
  RValue_AssignUndefined(&result);
  if (!mesh::Parts(Arg(argc, args, 0), &parts)) return result;
  double count = 0;
  for (const mesh::Part& p : parts) count += p.buffer->size / mesh::kVertexBytes;
  tql::AssignReal(result, count);
  return result;
}
TQL_REGISTER_CODE(tql_Script_mbuff_get_vertices);
TQL_SINGLE_BINDER(mbuff_get_vertices);

// [min x, min y, min z, max x, max y, max z] over every vertex of every
// part, the first triangle included; the box starts at +-999999, so an
// empty mesh gives it back as it is.
TQL_SCRIPT(tql_Script_mbuff_get_boundingbox) {
  ScriptFrame frame("tql_Script_mbuff_get_boundingbox");
  std::vector<mesh::Part> parts;
  RValue_AssignUndefined(&result);
  if (!mesh::Parts(Arg(argc, args, 0), &parts)) return result;
  if (!mesh::WholeUnits("mbuff_get_boundingbox", parts, mesh::kVertexBytes)) return mesh::Refused(result);
  double box[6] = {999999, 999999, 999999, -999999, -999999, -999999};
  for (const mesh::Part& p : parts) {
    for (int32_t j = 0; j < p.buffer->size; j += mesh::kVertexBytes) {
      for (int k = 0; k < 3; ++k) {
        const double v = mesh::ReadF32(p.buffer, j + 4 * k);
        if (v < box[k]) box[k] = v;
        if (v > box[3 + k]) box[3 + k] = v;
      }
      p.buffer->position = j + 12;
    }
  }
  tql::AssignValue(result, tql::NewArray({RValue(box[0]), RValue(box[1]), RValue(box[2]), RValue(box[3]),
                                          RValue(box[4]), RValue(box[5])}));
  return result;
}
TQL_REGISTER_CODE(tql_Script_mbuff_get_boundingbox);
TQL_SINGLE_BINDER(mbuff_get_boundingbox);
