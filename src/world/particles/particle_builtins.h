#pragma once
// The particle builtins, registered as one group in their fixed order.
#include <cstdint>

void Particle_RegisterBuiltins();
// How many names the group registers.
int32_t Particle_BuiltinCount();
