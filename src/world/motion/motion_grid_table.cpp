// The table of motion grids. Ids are indices; a destroyed grid leaves an
// empty slot that the next creation takes.
#include <memory>
#include <vector>

#include "world/motion/motion_grid.h"

namespace {

std::vector<std::unique_ptr<CGrid>> g_Grids;

}  // namespace

int MPGrid_Create(int left, int top, int hcells, int vcells, int cellwidth, int cellheight) {
  std::unique_ptr<CGrid> grid = CGrid::Create(left, top, hcells, vcells, cellwidth, cellheight);
  if (!grid) return -1;
  for (size_t i = 0; i < g_Grids.size(); ++i) {
    if (!g_Grids[i]) {
      g_Grids[i] = std::move(grid);
      return static_cast<int>(i);
    }
  }
  g_Grids.push_back(std::move(grid));
  return static_cast<int>(g_Grids.size()) - 1;
}

CGrid* MPGrid_Get(int id) {
  if (id < 0 || id >= static_cast<int>(g_Grids.size())) return nullptr;
  return g_Grids[id].get();
}

bool MPGrid_Destroy(int id) {
  if (MPGrid_Get(id) == nullptr) return false;
  g_Grids[id].reset();
  return true;
}

MPGridCounts MPGrid_Counts() {
  MPGridCounts c{0, -1, static_cast<int>(g_Grids.size())};
  for (size_t i = 0; i < g_Grids.size(); ++i) {
    if (!g_Grids[i]) continue;
    ++c.live;
    c.highestLive = static_cast<int>(i);
  }
  return c;
}

void MPGrid_FreeAll() {
  std::vector<std::unique_ptr<CGrid>>().swap(g_Grids);
}
