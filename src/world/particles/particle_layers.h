#pragma once
// Particle systems in the world. In a game of the layer kind every system
// is placed in the current room by a particle-system layer element that
// records its index; without layers the operations that need a layer make
// nothing and answer -1. These act on the current room (the target room
// where a layer is named) and do nothing without one.
//
// Persistence: systems that are not persistent end with their room. The
// others lose their element at room end, remembering the name of the
// layer they sat on, and get one again (on the layer of that name, made at
// their depth when missing) when the next room starts.
#include <cstdint>

struct CLayer;
struct CLayerParticleElement;
struct CParticleSystemAsset;

// A system in the first free slot bound to the element (layer games); with
// a layer id the system takes the layer's depth.
int32_t ParticleSystem_Create(int32_t layerId, bool persistent, CLayerParticleElement* element);
// A new element on the layer of that id in the target room (-1: at depth 0
// of the current room), then ParticleSystem_Create; -1 without layers, for
// a missing target room or layer, or an element that cannot be added.
int32_t ParticleSystem_CreateOnLayer(int32_t layerId, bool persistent);
// A running system of the asset (none gives a system without emitters): on
// the element when one is given, else on the layer of that id (-1: at depth
// 0 of the current room); see CParticleSystemAsset::Fill. -1 when no
// system could be made.
int32_t ParticleSystemAsset_Instantiate(const CParticleSystemAsset* asset, int32_t layerId, bool persistent,
                                        CLayerParticleElement* element);
// Frees the particles and emitters and resets the settings. With relayer
// a system whose element is not on a layer of depth 0 moves to depth 0.
void ParticleSystem_Clear(int32_t index, bool relayer);
// The system and its element go.
void ParticleSystem_Destroy(int32_t index);
void ParticleSystem_DestroyAll();

// Depth changes wait in a list (an index at most once) until the frame's
// pending changes, which re-layer each listed system once.
void ParticleSystem_SetDepth(int32_t index, float depth);
void ParticleSystem_ApplyDepth(int32_t index);
// Applies every waiting depth change, in order, and empties the list.
void ParticleSystem_ApplyPendingDepths();
void ParticleSystem_SetLayer(int32_t index, int32_t layerId);
// The id of the layer holding the system's element; -1 for none.
int32_t ParticleSystem_GetLayer(int32_t index);

// One step of the system at the frame's length.
void ParticleSystem_Update(int32_t index);
// The frame's particle stage: every system that updates automatically.
void ParticleSystem_UpdateAll();

// The layer renderer's draw of a particle-system element: the system, when
// it exists and draws automatically, through the world matrix of the
// element's placement (which the system is given too), with the element's
// blend colour and alpha; the world matrix is restored after.
void ParticleSystem_DrawElement(const CLayerParticleElement* element);

// Room end and start (layer games only).
void ParticleSystem_RoomEnd();
void ParticleSystem_RoomStart();
// Room start: the built-in effects' particles go, then the systems that
// lost their element at the last room end get one in the new room.
void Particle_RoomStart();

// Engine start: every type and system goes.
void Particle_Init();
// Runner end: every system, type and shape texture goes.
void Particle_Shutdown();

// The built-in effects' systems: two persistent ones lie below (depth 50)
// and above (depth -15000) the room, and the depth and layer variants use
// one system per layer.
// Makes the two systems and the types that are missing.
void Effect_Ensure();
// The effect into the system (Effect_Spawn in the current room).
void Effect_Create(int32_t system, int32_t kind, float x, float y, int32_t size, int32_t colour);
// The current room's time factor: its target rate (the game clock's in a
// layer game, else the room speed) against the measured rate; 1 without a
// room.
float Effect_TimeFactor();
// The particles of the below and above systems go (effect_clear, every
// room start).
void Effect_Clear();
int32_t Effect_BelowSystem();
int32_t Effect_AboveSystem();
// The effect into the layer's own effect system, made when it has none.
void Effect_CreateOnLayer(CLayer* layer, int32_t kind, float x, float y, int32_t size, int32_t colour);
// Forgets the systems and types (engine start and end).
void Effect_Reset();
