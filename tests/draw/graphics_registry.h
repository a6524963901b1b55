#pragma once
// The graphics builtin table (which holds the surface builtins), registered
// unless the table already holds it (other tests may free the table).
#include "core/code/builtin_table.h"
#include "draw/graphics/graphics_builtins.h"

inline void RegisterGraphicsBuiltinsOnce() {
  if (Code_Function_FindBuiltin("display_get_width") < 0) Graphics_RegisterBuiltins();
}
