// The built-in effects' systems in the world: the two that lie below and
// above the room, a layer's own, and the current room each effect plays in.
#include <cmath>

#include "particles/particles.h"
#include "world/particles/particle_layers.h"
#include "world/rooms/layer.h"
#include "world/rooms/room.h"
#include "world/rooms/room_table.h"
#include "world/variables/global_variables.h"

namespace {

int32_t g_below = -1, g_above = -1;

EffectScene Scene() {
  EffectScene scene;
  CRoom* room = Room_GetCurrent();
  if (!room) return scene;
  scene.room = true;
  scene.width = room->settings.width;
  scene.height = room->settings.height;
  scene.timeFactor = Effect_TimeFactor();
  return scene;
}

}  // namespace

void Effect_Ensure() {
  const bool layers = Room_UsesLayers();
  if (!ParticleSystem_Exists(g_below)) {
    g_below = ParticleSystem_CreateOnLayer(-1, true);
    ParticleSystem_SetDepth(g_below, layers ? 50.0f : 100000.0f);
  }
  if (!ParticleSystem_Exists(g_above)) {
    g_above = ParticleSystem_CreateOnLayer(-1, true);
    ParticleSystem_SetDepth(g_above, layers ? -15000.0f : -100000.0f);
  }
  Effect_EnsureTypes();
}

float Effect_TimeFactor() {
  CRoom* room = Room_GetCurrent();
  if (!room) return 1;
  const RunnerGlobals& g = Runner_Globals();
  const double target =
      Room_UsesLayers() ? std::trunc(GameClock_GetFPS(&g.clock)) : static_cast<double>(room->settings.speed);
  return Effect_TimeFactor(target, g.fps);
}

void Effect_Create(int32_t system, int32_t kind, float x, float y, int32_t size, int32_t colour) {
  Effect_Ensure();
  Effect_Spawn(system, kind, x, y, size, colour, Scene());
}

void Effect_Clear() {
  ParticleSystem_ClearParticles(g_below);
  ParticleSystem_ClearParticles(g_above);
}

int32_t Effect_BelowSystem() {
  return g_below;
}

int32_t Effect_AboveSystem() {
  return g_above;
}

void Effect_CreateOnLayer(CLayer* layer, int32_t kind, float x, float y, int32_t size, int32_t colour) {
  if (!layer) return;
  // A system of that index on another layer is not this layer's: the slot
  // was freed with an earlier room and taken again.
  int32_t& system = layer->effectParticleSystem;
  const bool current = Layer_GetTargetRoom() == Room_GetCurrent();
  if (!ParticleSystem_Exists(system) || (current && ParticleSystem_GetLayer(system) != layer->id))
    system = ParticleSystem_CreateOnLayer(layer->id, false);
  Effect_Create(system, kind, x, y, size, colour);
}

void Effect_Reset() {
  g_below = g_above = -1;
  Effect_ResetTypes();
}
