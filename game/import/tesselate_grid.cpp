// The grid of unit cells that UV tessellation fills: a texture-space point
// goes into every cell whose closed square holds it, once per cell.
#include "ds/collections/ds_script_access.h"
#include "game/import/import_scripts.h"
#include "game/model/uv_tessellation.h"

TQL_BUILTIN(array_length);

using tql::Arg;

namespace {

// A cell that holds no array yet gets a new empty one; the point array
// itself is appended unless an equal point is there. A cell outside the
// grid reads undefined and refuses the store, as the grid builtins do.
void File(int32_t grid, const uvcut::Cell& at, const RValue& point) {
  RValue cell;
  ScriptDsGrid_Get(&cell, grid, at.x, at.y);
  if (!tql::IsArray(cell)) {
    cell = tql::NewArray({});
    ScriptDsGrid_Set(grid, at.x, at.y, &cell);
  }
  const RValue found = tql::CallScript(tql_Script__array_get_array_index, {cell, point});
  if (!tql::Less(tql::Real(found), 0)) return;
  const double n = tql::CallBuiltinReal(builtin_array_length, {cell});
  tql::SetElement(cell, static_cast<int32_t>(n), point);
}

}  // namespace

TQL_SCRIPT(tql_Script__mbuff_tesselate_add_point) {
  ScriptFrame frame("tql_Script__mbuff_tesselate_add_point");
  RValue_AssignUndefined(&result);
  const auto grid = static_cast<int32_t>(tql::Real(Arg(argc, args, 0)));
  const RValue& point = Arg(argc, args, 1);
  uvcut::Cell cells[4];
  const int32_t n = uvcut::CellsOfPoint(tql::ElementReal(point, 0), tql::ElementReal(point, 1),
                                        tql::Real(Arg(argc, args, 2)), tql::Real(Arg(argc, args, 3)), cells);
  for (int32_t i = 0; i < n; ++i) File(grid, cells[i], point);
  return result;
}
TQL_REGISTER_CODE(tql_Script__mbuff_tesselate_add_point);
TQL_SINGLE_BINDER(_mbuff_tesselate_add_point);
