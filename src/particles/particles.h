#pragma once
// The face of the particle library for the modules above it.
//
// A caller that runs a system of its own (a sequence's particle track, say)
// creates it, switches off the room's automatic update and draw, and then
// per frame gives it its world matrix, steps and draws it:
//
//   int32_t ps = ...;                       // a new system (see below)
//   ParticleSystem_SetAutomaticUpdate(ps, false);
//   ParticleSystem_SetAutomaticDraw(ps, false);
//   ParticleSystem_SetMatrix(ps, world);    // 16 floats, row-major
//   ParticleSystem_RestartBursts(ps);       // when its track starts again
//   ParticleSystem_Update(ps);              // one step
//   ParticleSystem_Draw(ps, colour, alpha); // inside the draw pass
//   ParticleSystem_Destroy(ps);
//
// Handles are plain indices; every operation ignores one that names
// nothing.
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

// Room start: the built-in effects' particles go, then the systems that
// lost their element at the last room end get one in the new room.
void Particle_RoomStart();

// Puts the particle stages into the room renderer (particle elements), the
// update pass (the particle stage), the pending changes (depths) and the
// room's layers (systems of their particle elements).
void Particles_InstallHooks();
