#include "particles/particle_system.h"

#include <algorithm>

#include "core/errors/debug_counters.h"
#include "particles/particle.h"
#include "particles/particle_assets.h"
#include "particles/particle_draw.h"
#include "particles/particle_effects.h"
#include "particles/particle_emitter.h"
#include "particles/particle_type.h"
#include "particles/particles.h"

namespace {

std::vector<CParticleSystem*>& Systems() {
  static std::vector<CParticleSystem*> table;
  return table;
}

void ResetSettings(CParticleSystem* s) {
  s->assetIndex = -1;
  s->oldToNew = 1;
  s->depth = 0;
  s->x = s->y = 0;
  s->automaticUpdate = 1;
  s->automaticDraw = 1;
  s->colour = 0xFFFFFF;
  s->alpha = 1;
  s->angle = 0;
  s->globalSpace = 0;
  s->matrix = Matrix44::Identity();
}

template <typename Edit>
void EditSystem(int32_t index, Edit edit) {
  if (CParticleSystem* s = ParticleSystem_Get(index)) edit(*s);
}

}  // namespace

CParticleSystem* ParticleSystem_Get(int32_t index) {
  const std::vector<CParticleSystem*>& table = Systems();
  if (index < 0 || static_cast<size_t>(index) >= table.size()) return nullptr;
  return table[static_cast<size_t>(index)];
}

bool ParticleSystem_Exists(int32_t index) {
  return ParticleSystem_Get(index) != nullptr;
}

int32_t ParticleSystem_TableLength() {
  return static_cast<int32_t>(Systems().size());
}

int32_t ParticleSystem_Make() {
  std::vector<CParticleSystem*>& table = Systems();
  size_t slot = 0;
  while (slot < table.size() && table[slot]) ++slot;
  if (slot == table.size()) table.push_back(nullptr);
  auto* s = new CParticleSystem{};
  table[slot] = s;
  const auto index = static_cast<int32_t>(slot);
  s->elementId = -1;
  ParticleSystem_Reset(index);
  return index;
}

void ParticleSystem_Reset(int32_t index) {
  CParticleSystem* s = ParticleSystem_Get(index);
  if (!s) return;
  ParticleSystem_ClearParticles(index);
  for (CParticleEmitter* e : s->emitters) ParticleEmitter_FreeRecord(e);
  s->emitters.clear();
  ResetSettings(s);
}

void ParticleSystem_Free(int32_t index) {
  CParticleSystem* s = ParticleSystem_Get(index);
  if (!s) return;
  ParticleSystem_Reset(index);
  delete s;
  Systems()[static_cast<size_t>(index)] = nullptr;
}

void ParticleSystem_FreeAll() {
  std::vector<CParticleSystem*>& table = Systems();
  for (size_t i = 0; i < table.size(); ++i) ParticleSystem_Free(static_cast<int32_t>(i));
  table.clear();
  table.shrink_to_fit();
}

void ParticleSystem_ClearParticles(int32_t index) {
  EditSystem(index, [](CParticleSystem& s) {
    for (CParticleEmitter* e : s.emitters) ParticleEmitter_FreeParticles(e);
  });
}

int32_t ParticleSystem_CountParticles(int32_t index) {
  int32_t total = 0;
  EditSystem(index, [&](CParticleSystem& s) {
    for (const CParticleEmitter* e : s.emitters) total += e->particleCount;
  });
  return total;
}

void ParticleSystem_SetPosition(int32_t index, float x, float y) {
  EditSystem(index, [&](CParticleSystem& s) {
    s.x = x;
    s.y = y;
  });
}

void ParticleSystem_SetAngle(int32_t index, float angle) {
  EditSystem(index, [&](CParticleSystem& s) { s.angle = angle; });
}

void ParticleSystem_SetColour(int32_t index, int32_t colour, float alpha) {
  EditSystem(index, [&](CParticleSystem& s) {
    s.colour = colour;
    s.alpha = alpha;
  });
}

void ParticleSystem_SetDrawOrder(int32_t index, bool oldToNew) {
  EditSystem(index, [&](CParticleSystem& s) { s.oldToNew = oldToNew; });
}

void ParticleSystem_SetAutomaticUpdate(int32_t index, bool on) {
  EditSystem(index, [&](CParticleSystem& s) { s.automaticUpdate = on; });
}

void ParticleSystem_SetAutomaticDraw(int32_t index, bool on) {
  EditSystem(index, [&](CParticleSystem& s) { s.automaticDraw = on; });
}

void ParticleSystem_SetGlobalSpace(int32_t index, bool on) {
  EditSystem(index, [&](CParticleSystem& s) { s.globalSpace = on; });
}

void ParticleSystem_SetMatrix(int32_t index, const float matrix[16]) {
  EditSystem(index, [&](CParticleSystem& s) { std::copy(matrix, matrix + 16, s.matrix.data()); });
}

void ParticleSystem_Step(int32_t index, int64_t frameMicroseconds) {
  CParticleSystem* s = ParticleSystem_Get(index);
  if (!s) return;
  for (size_t i = 0; i < s->emitters.size(); ++i) {
    CParticleEmitter* e = s->emitters[i];
    if (!e->enabled || !(e->inUse || e->dying)) continue;
    Particle_Step(s, e);
    ParticleEmitter_Tick(index, static_cast<int32_t>(i), frameMicroseconds);
  }
}

void ParticleSystem_StepAll(int64_t frameMicroseconds) {
  ProfilerScope section(6, 11);
  for (int32_t i = 0; i < ParticleSystem_TableLength(); ++i) {
    const CParticleSystem* s = ParticleSystem_Get(i);
    if (s && s->automaticUpdate) ParticleSystem_Step(i, frameMicroseconds);
  }
}

int32_t ParticleSystem_GetCounts(int32_t* lastIndex, int32_t* length) {
  const std::vector<CParticleSystem*>& table = Systems();
  int32_t live = 0, last = -1;
  for (size_t i = 0; i < table.size(); ++i) {
    if (!table[i]) continue;
    ++live;
    last = static_cast<int32_t>(i);
  }
  if (lastIndex) *lastIndex = last;
  if (length) *length = static_cast<int32_t>(table.size());
  return live;
}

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
