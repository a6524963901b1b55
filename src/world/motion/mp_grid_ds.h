#pragma once
// Copying motion-planning grids to and from ds_grids, and the builtin
// ds_grid_to_mp_grid, which takes the place the ds_grid builtins keep for
// it.
#include <cstdint>

#include "core/values/value.h"

// Each ds_grid cell (h, v) receives the mp cell's value (0 or -1).
void MPGrid_ToDsGrid(int32_t grid, int32_t dsGrid);
// Blocks the mp cells whose ds_grid value is not 0, or, with a callback,
// for which callback(value, h, v) is true; row by row.
void MPGrid_FromDsGrid(int32_t grid, int32_t dsGrid, const RValue* callback, CInstance* self,
                       CInstance* other);
void MPGrid_RegisterDsBuiltin();
