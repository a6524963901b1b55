#include "world/motion/mp_grid_ds.h"

#include "core/values/conversions.h"
#include "core/errors/error.h"
#include "core/objects/method_value.h"
#include "world/motion/motion_grid.h"

DsGridAccess& MPGrid_DsGridAccess() {
  static DsGridAccess access;
  return access;
}

namespace {

bool DsGridExists(int32_t dsGrid) {
  const DsGridAccess& a = MPGrid_DsGridAccess();
  return a.exists && a.width && a.height && a.get && a.setReal && a.exists(dsGrid);
}

bool SameSize(const CGrid& g, int32_t dsGrid) {
  const DsGridAccess& a = MPGrid_DsGridAccess();
  return a.width(dsGrid) == g.HCells() && a.height(dsGrid) == g.VCells();
}

}  // namespace

void MPGrid_ToDsGrid(int32_t grid, int32_t dsGrid) {
  CGrid* g = MPGrid_Get(grid);
  if (!g || !DsGridExists(dsGrid)) {
    Error_Report("Invalid source or destination grid");
    return;
  }
  if (!SameSize(*g, dsGrid)) {
    Error_Report("Error, grid sizes do not match (mp_grid_to_ds_grid) ");
    return;
  }
  for (int32_t h = 0; h < g->HCells(); ++h) {
    for (int32_t v = 0; v < g->VCells(); ++v) MPGrid_DsGridAccess().setReal(dsGrid, h, v, g->GetCell(h, v));
  }
}

void MPGrid_FromDsGrid(int32_t grid, int32_t dsGrid, const RValue* callback, CInstance* self,
                       CInstance* other) {
  CGrid* g = MPGrid_Get(grid);
  if (!g || !DsGridExists(dsGrid)) {
    Error_Report("ds_grid_to_mp_grid :: Invalid source or destination grid");
    return;
  }
  if (!SameSize(*g, dsGrid)) {
    Error_Report("ds_grid_to_mp_grid :: Error, grid sizes do not match");
    return;
  }
  g->SetFromCells([&](int h, int v) {
    const RValue* value = MPGrid_DsGridAccess().get(dsGrid, h, v);
    if (!callback) return RValue_AsReal(value) != 0;
    RValue args[3] = {*value, RValue(h), RValue(v)};
    RValue result;
    Method_TryCall(self, other, &result, callback, 3, args);
    return RValue_AsBool(&result);
  });
}
