#pragma once
// The graphics builtin table (which holds the surface builtins), registered
// once for the whole test binary.
#include "draw/graphics_builtins.h"

inline void RegisterGraphicsBuiltinsOnce() {
  static bool registered = false;
  if (!registered) Graphics_RegisterBuiltins();
  registered = true;
}
