// What the data structures lend the layers below them at start-up.
#include "core/buffers/value_buffer.h"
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

}  // namespace

void Debug_WriteDSCounts(IBuffer* buffer) {
  if (!buffer) return;
  for (auto count : {DsList_CountInUse, DsStack_CountInUse, DsMap_CountInUse, DsQueue_CountInUse,
                     DsPriority_CountInUse, DsGrid_CountInUse}) {
    int32_t maxIndex = 0, length = 0;
    count(&maxIndex, &length);
    RValue value(static_cast<double>(length < 0 ? 0 : length));
    buffer->WriteValue(BUFFER_U32, &value);
  }
}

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
  // move_random draws from the one generator.
  Motion_Hooks().irandom = [](int32_t n) { return static_cast<int32_t>(Random_IRandom(n)); };
  DsGrid_InstallPlannerAccess();
}
