#pragma once
// The parts of the "3D.." builtin group, registered in its fixed order by
// Graphics3D_RegisterBuiltins.
#include "core/code/builtin_table.h"

// draw_flush and draw_texture_flush, always present.
void Flush_RegisterBuiltins();
// The GPU-state builtins through gpu_set_state.
void GpuState_RegisterBuiltins();
// The eight light builtins.
void Lights_RegisterBuiltins();
