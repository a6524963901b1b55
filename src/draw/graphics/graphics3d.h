#pragma once
// The parts of the "3D.." builtin group, registered in its fixed order by
// Graphics3D_RegisterBuiltins.
#include "core/code/builtin_table.h"
#include "gfx/pipeline/matrix.h"

// draw_flush and draw_texture_flush, always present.
void Flush_RegisterBuiltins();
// The GPU-state builtins through gpu_set_state.
void GpuState_RegisterBuiltins();
// The eight light builtins.
void Lights_RegisterBuiltins();

// matrix_set's arguments: the matrix type and the 16 numbers of the array
// (each refusal reported); false when refused. The world's matrix_set sets
// the matrix and the view area after.
bool Matrix_ReadSetArguments(RValue* args, int* type, Matrix44* m);
