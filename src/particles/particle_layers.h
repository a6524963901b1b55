#pragma once
// How systems sit on the current room's layers: each system of a layer game
// is drawn by one particle-system element that records its index. These
// helpers act on the current room and do nothing without one.
#include <cstdint>

struct CLayer;
struct CLayerParticleElement;
struct CParticleSystem;

// The system's element and its layer in the current room; null when it has
// none there.
CLayerParticleElement* ParticleLayer_Find(const CParticleSystem* system, CLayer** layer);
// Takes the element out of the current room (a dynamic layer left empty
// goes with it); the system keeps no element.
void ParticleLayer_Remove(CParticleSystem* system);
// A new element carrying the index, on the first dynamic layer of that
// depth in the current room (made when missing); the system takes its id.
void ParticleLayer_PlaceAtDepth(CParticleSystem* system, int32_t index, int32_t depth);
// A new element from the pool carrying the index.
CLayerParticleElement* ParticleLayer_NewElement(int32_t index);
// Forgets the remembered layer names (engine start and end).
void ParticleLayer_ForgetNames();
