#pragma once
// Particle systems: the unit games create, move, draw and destroy. A system
// owns its emitters, each of which owns its particles. The system table is a
// growable array of pointers whose free slots hold null; a system's index is
// its handle and stays stable (freed slots are reused first).
//
// In a game of the layer kind every system is placed in the current room by
// a particle-system layer element that records its index; without layers
// the operations that need a layer make nothing and answer -1.
//
// Persistence: systems that are not persistent end with their room. The
// others lose their element at room end, remembering the name of the
// layer they sat on, and get one again (on the layer of that name, made at
// their depth when missing) when the next room starts.
#include <cstdint>
#include <vector>

#include "gfx/matrix.h"

struct CParticleEmitter;
struct CLayerParticleElement;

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
  int32_t elementId;  // -1: none
  uint8_t destroyAtRoomEnd;
};

// Null for an index out of range or a free slot.
CParticleSystem* ParticleSystem_Get(int32_t index);
bool ParticleSystem_Exists(int32_t index);
// The table length, free slots included.
int32_t ParticleSystem_TableLength();

// A system in the first free slot bound to the element (layer games); with
// a layer id the system takes the layer's depth.
int32_t ParticleSystem_Create(int32_t layerId, bool persistent, CLayerParticleElement* element);
// A new element on the layer of that id in the target room (-1: at depth 0
// of the current room), then ParticleSystem_Create; -1 without layers, for
// a missing target room or layer, or an element that cannot be added.
int32_t ParticleSystem_CreateOnLayer(int32_t layerId, bool persistent);
// Frees the particles and emitters and resets the settings. With relayer
// a system whose element is not on a layer of depth 0 moves to depth 0.
void ParticleSystem_Clear(int32_t index, bool relayer);
void ParticleSystem_Destroy(int32_t index);
void ParticleSystem_DestroyAll();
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

// Depth changes wait in a list (an index at most once) until the frame's
// pending changes, which re-layer each listed system once.
void ParticleSystem_SetDepth(int32_t index, float depth);
void ParticleSystem_ApplyDepth(int32_t index);
// Applies every waiting depth change, in order, and empties the list.
void ParticleSystem_ApplyPendingDepths();
void ParticleSystem_SetLayer(int32_t index, int32_t layerId);
// The id of the layer holding the system's element; -1 for none.
int32_t ParticleSystem_GetLayer(int32_t index);

// One step: the particles then the timers of every enabled emitter in use
// or dying.
void ParticleSystem_Update(int32_t index);
// The frame's particle stage: every system that updates automatically.
void ParticleSystem_UpdateAll();

// Room end and start (layer games only).
void ParticleSystem_RoomEnd();
void ParticleSystem_RoomStart();

// Live systems; the last live index (-1 for none) and the table length.
int32_t ParticleSystem_GetCounts(int32_t* lastIndex, int32_t* length);

// Engine start: every type and system goes.
void Particle_Init();
// Runner end: every system, type and shape texture goes.
void Particle_Shutdown();
