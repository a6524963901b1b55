// Where the room renderer and the update pass reach the particle systems.
#include "world/events/event_stages.h"
#include "particles/particle_assets.h"
#include "particles/particles.h"
#include "world/rooms/layer.h"
#include "world/rooms/room_draw.h"

void ParticleSystem_RestartBursts(int32_t system) {
  CParticleSystem* s = ParticleSystem_Get(system);
  if (!s) return;
  for (CParticleEmitter* e : s->emitters) ParticleEmitter_ResetDelay(e);
  for (size_t i = 0; i < s->emitters.size(); ++i) {
    const CParticleEmitter* e = s->emitters[i];
    if (e->inUse && e->enabled && e->mode == kEmitterBurst && e->delayRemaining <= 0)
      ParticleEmitter_Burst(system, static_cast<int32_t>(i), e->particleType, e->number);
  }
}

void Particle_RoomStart() {
  Effect_Clear();
  ParticleSystem_RoomStart();
}

void Particles_InstallHooks() {
  RoomDraw_Hooks().drawParticleSystem = ParticleSystem_DrawElement;
  Dispatch_Hooks().particles = ParticleSystem_UpdateAll;
  Dispatch_Hooks().particleDepths = ParticleSystem_ApplyPendingDepths;
  // A room's own particle elements end with the room.
  Layer_Hooks().instantiateParticleSystem = [](int32_t asset, int32_t layerId, CLayerParticleElement* element) {
    return CParticleSystemAsset::Instantiate(ParticleSystemAsset_Get(asset), layerId, false, element);
  };
}
