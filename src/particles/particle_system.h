#pragma once
// Particle systems: the unit games create, move, draw and destroy. A system
// owns its emitters, each of which owns its particles. The system table is a
// growable array of pointers whose free slots hold null; a system's index is
// its handle and stays stable (freed slots are reused first).
//
// Where a system sits is its owner's: the world places each system of a
// layer game on a room's layer through a particle-system element whose id
// the system keeps, and ends the ones that are not persistent with their
// room (src/world/particles/). The table only keeps those two fields.
#include <cstdint>
#include <vector>

#include "gfx/pipeline/matrix.h"

struct CParticleEmitter;

struct CParticleSystem {
  int32_t assetIndex;  // -1: not made from an asset
  std::vector<CParticleEmitter*> emitters;
  uint8_t oldToNew;  // draw the oldest first, the newest on top
  float depth;
  float x, y;
  uint8_t automaticUpdate;
  uint8_t automaticDraw;
  int32_t colour;
  float alpha;
  float angle;  // degrees, applied by the layer renderer
  // Particles are emitted in room space through the matrix and drawn
  // without the world transform.
  uint8_t globalSpace;
  Matrix44 matrix;    // row-major, row vectors; the last one the renderer gave
  int32_t elementId;  // the owner's element drawing it; -1: none
  uint8_t destroyAtRoomEnd;
};

// Null for an index out of range or a free slot.
CParticleSystem* ParticleSystem_Get(int32_t index);
bool ParticleSystem_Exists(int32_t index);
// The table length, free slots included.
int32_t ParticleSystem_TableLength();

// A system with the default settings in the first free slot, on no
// element.
int32_t ParticleSystem_Make();
// Frees the particles and emitters and resets the settings.
void ParticleSystem_Reset(int32_t index);
// Reset, then the slot is free.
void ParticleSystem_Free(int32_t index);
// Every system goes and the table with them.
void ParticleSystem_FreeAll();
// Frees every particle of every emitter slot; the emitters stay.
void ParticleSystem_ClearParticles(int32_t index);
int32_t ParticleSystem_CountParticles(int32_t index);

void ParticleSystem_SetPosition(int32_t index, float x, float y);
void ParticleSystem_SetAngle(int32_t index, float angle);
void ParticleSystem_SetColour(int32_t index, int32_t colour, float alpha);
void ParticleSystem_SetDrawOrder(int32_t index, bool oldToNew);
void ParticleSystem_SetAutomaticUpdate(int32_t index, bool on);
void ParticleSystem_SetAutomaticDraw(int32_t index, bool on);
void ParticleSystem_SetGlobalSpace(int32_t index, bool on);
void ParticleSystem_SetMatrix(int32_t index, const float matrix[16]);

// One step of a frame `frameMicroseconds` long: the particles then the
// timers of every enabled emitter in use or dying (timers in seconds tick
// by the frame's length).
void ParticleSystem_Step(int32_t index, int64_t frameMicroseconds);
// Every system that updates automatically.
void ParticleSystem_StepAll(int64_t frameMicroseconds);

// Live systems; the last live index (-1 for none) and the table length.
int32_t ParticleSystem_GetCounts(int32_t* lastIndex, int32_t* length);
