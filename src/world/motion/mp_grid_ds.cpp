#include "world/motion/mp_grid_ds.h"

#include "core/code/builtin_args.h"
#include "core/errors/error.h"
#include "core/objects/method_value.h"
#include "core/values/conversions.h"
#include "draw/graphics/graphics_builtins.h"
#include "ds/collections/ds_grid.h"
#include "ds/collections/ds_registry.h"
#include "world/motion/motion_grid.h"

namespace {

bool SameSize(const CGrid& g, const CDS_Grid& ds) {
  return ds.Width() == g.HCells() && ds.Height() == g.VCells();
}

void F_DsGridToMotionGrid(RValue&, CInstance* self, CInstance* other, int argc, RValue* args) {
  auto source = static_cast<int32_t>(Arg_GetReal(args, 0));
  auto destination = static_cast<int32_t>(Arg_GetReal(args, 1));
  const RValue* callback = argc > 2 ? Arg_GetMethod(args, 2, self, other) : nullptr;
  MPGrid_FromDsGrid(destination, source, callback, self, other);
}

}  // namespace

void MPGrid_ToDsGrid(int32_t grid, int32_t dsGrid) {
  CGrid* g = MPGrid_Get(grid);
  CDS_Grid* ds = DsTable_Grids().At(dsGrid);
  if (!g || !ds) {
    Error_Report("Invalid source or destination grid");
    return;
  }
  if (!SameSize(*g, *ds)) {
    Error_Report("Error, grid sizes do not match (mp_grid_to_ds_grid) ");
    return;
  }
  for (int32_t h = 0; h < g->HCells(); ++h) {
    for (int32_t v = 0; v < g->VCells(); ++v) {
      RValue value(static_cast<double>(g->GetCell(h, v)));
      ds->Set(h, v, &value);
    }
  }
}

void MPGrid_FromDsGrid(int32_t grid, int32_t dsGrid, const RValue* callback, CInstance* self,
                       CInstance* other) {
  CGrid* g = MPGrid_Get(grid);
  CDS_Grid* ds = DsTable_Grids().At(dsGrid);
  if (!g || !ds) {
    Error_Report("ds_grid_to_mp_grid :: Invalid source or destination grid");
    return;
  }
  if (!SameSize(*g, *ds)) {
    Error_Report("ds_grid_to_mp_grid :: Error, grid sizes do not match");
    return;
  }
  g->SetFromCells([&](int h, int v) {
    const RValue* cell = ds->Get(h, v);
    const RValue* value = cell ? cell : &RValue_Undefined;
    if (!callback) return RValue_AsReal(value) != 0;
    RValue args[3] = {*value, RValue(h), RValue(v)};
    RValue result;
    Method_TryCall(self, other, &result, callback, 3, args);
    return RValue_AsBool(&result);
  });
}

void MPGrid_RegisterDsBuiltin() {
  Graphics_TakeBuiltin("ds_grid_to_mp_grid", F_DsGridToMotionGrid, -1);
}
