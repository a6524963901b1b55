#pragma once
// Copying motion-planning grids to and from ds_grids. The data structures
// own the ds_grids and install the access below; while it is null no
// ds_grid exists.
#include <cstdint>

#include "core/values/value.h"

struct DsGridAccess {
  bool (*exists)(int32_t grid) = nullptr;
  int32_t (*width)(int32_t grid) = nullptr;
  int32_t (*height)(int32_t grid) = nullptr;
  // The cell's value; never null for a cell inside an existing grid.
  const RValue* (*get)(int32_t grid, int32_t x, int32_t y) = nullptr;
  void (*setReal)(int32_t grid, int32_t x, int32_t y, double value) = nullptr;
};
DsGridAccess& MPGrid_DsGridAccess();

// Each ds_grid cell (h, v) receives the mp cell's value (0 or -1).
void MPGrid_ToDsGrid(int32_t grid, int32_t dsGrid);
// Blocks the mp cells whose ds_grid value is not 0, or, with a callback,
// for which callback(value, h, v) is true; row by row.
void MPGrid_FromDsGrid(int32_t grid, int32_t dsGrid, const RValue* callback, CInstance* self,
                       CInstance* other);
