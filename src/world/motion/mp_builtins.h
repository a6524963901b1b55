#pragma once
// Registers the motion-planning builtins (mp_grid_, mp_linear_, mp_potential_).
void MPBuiltins_Register();
