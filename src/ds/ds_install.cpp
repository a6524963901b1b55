// What the data structures lend the layers below them at start-up.
#include "core/errors/debug_counters.h"
#include "core/values/value.h"
#include "ds/ds_grid.h"
#include "ds/ds_map.h"
#include "ds/ds_registry.h"
#include "ds/random.h"
#include "world/events/event_stages.h"
#include "world/motion/motion.h"
#include "world/motion/mp_grid_ds.h"

namespace {

CDS_Grid* Grid(int32_t index) {
  return DsTable_Grids().At(index);
}

// The slots of one index table, destroyed structures included.
int32_t DsTableLength(DsTableKind kind) {
  int32_t (*const count[DS_TABLE_KINDS])(int32_t*, int32_t*) = {
      DsList_CountInUse, DsStack_CountInUse, DsMap_CountInUse,
      DsQueue_CountInUse, DsPriority_CountInUse, DsGrid_CountInUse};
  if (kind < 0 || kind >= DS_TABLE_KINDS) return 0;
  int32_t maxIndex = 0, length = 0;
  count[kind](&maxIndex, &length);
  return length;
}

}  // namespace

void DsGrid_InstallPlannerAccess() {
  DsGridAccess& access = MPGrid_DsGridAccess();
  access.exists = [](int32_t grid) { return Grid(grid) != nullptr; };
  access.width = [](int32_t grid) { return Grid(grid) ? Grid(grid)->Width() : 0; };
  access.height = [](int32_t grid) { return Grid(grid) ? Grid(grid)->Height() : 0; };
  access.get = [](int32_t grid, int32_t x, int32_t y) -> const RValue* {
    CDS_Grid* g = Grid(grid);
    const RValue* cell = g ? g->Get(x, y) : nullptr;
    return cell ? cell : &RValue_Undefined;
  };
  access.setReal = [](int32_t grid, int32_t x, int32_t y, double value) {
    RValue v(value);
    if (CDS_Grid* g = Grid(grid)) g->Set(x, y, &v);
  };
}

void DS_Install() {
  Debug_DsTableLengthHook() = DsTableLength;
  // move_random draws from the one generator.
  Motion_Hooks().irandom = [](int32_t n) { return static_cast<int32_t>(Random_IRandom(n)); };
  DsGrid_InstallPlannerAccess();
}
