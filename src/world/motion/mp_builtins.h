#pragma once
// Registers the motion-planning builtins (mp_grid_, mp_linear_, mp_potential_).
#include <cstdint>

class CInstance;

void MPBuiltins_Register();

// The back ends of the mp_grid_ builtins, by grid id: nothing (or -1, or
// false) for an id naming no grid. Rectangles are in room pixels.
void MPGrid_ClearAll(int32_t id);
void MPGrid_AddCell(int32_t id, int32_t h, int32_t v);
void MPGrid_ClearCell(int32_t id, int32_t h, int32_t v);
int32_t MPGrid_GetCell(int32_t id, int32_t h, int32_t v);
void MPGrid_AddRectangle(int32_t id, int32_t left, int32_t top, int32_t right, int32_t bottom);
void MPGrid_ClearRectangle(int32_t id, int32_t left, int32_t top, int32_t right, int32_t bottom);
// The instances of object (an object, an id, or all) that are in play.
void MPGrid_AddInstance(int32_t id, int32_t object, bool precise, CInstance* self, CInstance* other);
// The route into the path; false when there is none or no grid or path.
bool MPGrid_Path(int32_t id, int32_t path, int32_t xstart, int32_t ystart, int32_t xgoal, int32_t ygoal,
                 bool diagonal);
// Blocked cells red, free cells green.
void MPGrid_Draw(int32_t id);
