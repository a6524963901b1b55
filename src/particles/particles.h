#pragma once
// The face of the particle library for the modules above it.
//
// A caller that runs a system of its own makes it, switches off the
// automatic update and draw, and then per frame gives it its world matrix,
// steps and draws it:
//
//   int32_t ps = ParticleSystem_Make();
//   ParticleSystem_SetAutomaticUpdate(ps, false);
//   ParticleSystem_SetAutomaticDraw(ps, false);
//   ParticleSystem_SetMatrix(ps, world);    // 16 floats, row-major
//   ParticleSystem_RestartBursts(ps);       // when its track starts again
//   ParticleSystem_Step(ps, frameMicroseconds);
//   ParticleSystem_Draw(ps, colour, alpha); // inside the draw pass
//   ParticleSystem_Free(ps);
//
// Handles are plain indices; every operation ignores one that names
// nothing. The world places systems on its rooms' layers
// (src/world/particles/particle_layers.h).
#include <cstdint>

#include "particles/particle.h"
#include "particles/particle_assets.h"
#include "particles/particle_draw.h"
#include "particles/particle_effects.h"
#include "particles/particle_emitter.h"
#include "particles/particle_system.h"
#include "particles/particle_type.h"

// Re-arms every emitter's delay, then bursts each emitter in use, enabled,
// in burst mode and with no delay left: a system's start played again.
void ParticleSystem_RestartBursts(int32_t system);
