#include "particles/particle_emitter.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "core/errors/console.h"
#include "ds/language/random.h"
#include "particles/particle.h"
#include "particles/particle_system.h"
#include "particles/particle_type.h"

namespace {

int32_t g_liveEmitters = 0;

// The part of a step that one timer tick takes off, in the timer's unit.
double StepLength(int32_t unit, int64_t frameMicroseconds) {
  if (unit == kUnitFrames) return 1;
  return static_cast<float>(static_cast<double>(frameMicroseconds) * 0.000001);
}

// A random time from min up to max: whole frames, or seconds.
double Rearm(double min, double max, int32_t unit) {
  const float span = static_cast<float>(max - min);
  if (static_cast<double>(span) + min == 0) return 0;
  if (unit == kUnitFrames) {
    // The lowest int32 has no magnitude of its own.
    const int32_t n = std::max(Particle_Truncate(span), -INT32_MAX);
    return n == 0 ? min : min + Random_IRandom(n);
  }
  return min + static_cast<float>(Random_Real(span));
}

// How many particles one emission makes: a fraction adds one with that
// probability, and -n makes one with probability 1/n (one for sure when the
// whole part of n is 0).
int32_t EmissionCount(double n) {
  if (n < 0) {
    const int32_t whole = std::min(Particle_Truncate(-n), INT32_MAX);
    if (whole >= 1 && Random_IRandom(whole) != 0) return 0;
    n = 1;
  }
  int32_t k = Particle_Truncate(n);
  if (k == INT32_MAX) return k;
  const double fraction = n - k;
  if (fraction > 0 && fraction >= Random_Real(1.0)) ++k;
  return k;
}

// Where a region's points lie: the origin and the two axes, in room space
// through the system's matrix for a system in global space.
struct RegionAxes {
  float x, y, wx, wy, hx, hy;
};

RegionAxes Axes(const CParticleSystem& s, float x, float y, float w, float h) {
  if (!s.globalSpace) return {x, y, w, 0, 0, h};
  const auto& m = s.matrix.m;
  const float px = x + s.x, py = y + s.y;
  return {px * m[0][0] + py * m[1][0] + m[3][0],
          px * m[0][1] + py * m[1][1] + m[3][1],
          w * m[0][0],
          w * m[0][1],
          h * m[1][0],
          h * m[1][1]};
}

bool Inside(int32_t shape, float u, float v) {
  if (shape == kRegionEllipse) return (u - 0.5f) * (u - 0.5f) + (v - 0.5f) * (v - 0.5f) <= 0.25f;
  if (shape == kRegionDiamond) return std::fabs(u - 0.5f) + std::fabs(v - 0.5f) <= 0.5f;
  return true;
}

void Emit(CParticleSystem* system, CParticleEmitter* e, float x, float y, float w, float h, int32_t shape,
          int32_t distribution, int32_t type, float number) {
  double n = number;
  if (e->relative) n = static_cast<double>(w) * h * number * static_cast<double>(0.00003f);
  const int32_t k = EmissionCount(n);
  if (k <= 0 || !Particle_Reserve(e, k)) return;
  const RegionAxes a = Axes(*system, x, y, w, h);
  for (int32_t placed = 0; placed < k;) {
    float u = Particle_RandomInRange(0, 1, distribution);
    float v = Particle_RandomInRange(0, 1, distribution);
    // One coordinate of an inverse-gaussian point is uniform, so the points
    // crowd along the edges rather than into the corners.
    if (distribution == kDistributionInverse && shape != kRegionLine) {
      if (Random_Real(1.0) < 0.5)
        u = static_cast<float>(Random_Real(1.0));
      else
        v = static_cast<float>(Random_Real(1.0));
    }
    if (!Inside(shape, u, v)) continue;
    if (shape == kRegionLine) v = u;
    Particle_Add(system, e, a.x + u * a.wx + v * a.hx, a.y + u * a.wy + v * a.hy, type, 1, false, 0);
    ++placed;
  }
}

// The first enabled emitter in use, made when there is none.
int32_t TargetEmitter(int32_t system) {
  const CParticleSystem* s = ParticleSystem_Get(system);
  for (size_t i = 0; i < s->emitters.size(); ++i)
    if (s->emitters[i]->enabled && s->emitters[i]->inUse) return static_cast<int32_t>(i);
  return ParticleEmitter_Create(system);
}

void CreateAt(int32_t system, float x, float y, int32_t type, int32_t number, bool useColour,
              int32_t colour) {
  if (!ParticleSystem_Exists(system)) {
    DebugConsole->Output("part_particles_create :: particle system does not exist!");
    return;
  }
  if (!ParticleType_Exists(type)) {
    DebugConsole->Output("part_particles_create :: particle type does not exist!");
    return;
  }
  ParticleSystem_AddParticles(system, TargetEmitter(system), x, y, type, number, useColour, colour);
}

}  // namespace

CParticleEmitter* ParticleEmitter_NewRecord() {
  auto* e = new CParticleEmitter;
  std::memset(e, 0, sizeof *e);
  return e;
}

void ParticleEmitter_FreeParticles(CParticleEmitter* e) {
  for (int32_t i = 0; i < e->particleCapacity; ++i) delete e->particles[i];
  delete[] e->particles;
  e->particles = nullptr;
  e->particleCapacity = e->particleCount = 0;
}

void ParticleEmitter_FreeRecord(CParticleEmitter* e) {
  if (!e) return;
  if (e->inUse) --g_liveEmitters;
  ParticleEmitter_FreeParticles(e);
  delete e;
}

void ParticleEmitter_ResetSettings(CParticleEmitter* e) {
  e->dying = 0;
  e->name = nullptr;
  e->enabled = 1;
  e->mode = kEmitterRuntime;
  e->number = 0;
  e->relative = 0;
  e->delayMin = e->delayMax = e->delayRemaining = 0;
  e->delayUnit = kUnitFrames;
  e->intervalMin = e->intervalMax = e->intervalRemaining = 0;
  e->intervalUnit = kUnitFrames;
  e->xMin = e->xMax = e->yMin = e->yMax = 0;
  e->distribution = kDistributionLinear;
  e->shape = kRegionRectangle;
  e->particleType = 0;
}

CParticleEmitter* ParticleEmitter_Get(int32_t system, int32_t emitter) {
  CParticleSystem* s = ParticleSystem_Get(system);
  if (!s || emitter < 0 || static_cast<size_t>(emitter) >= s->emitters.size()) return nullptr;
  return s->emitters[static_cast<size_t>(emitter)];
}

CParticleEmitter* ParticleEmitter_GetInUse(int32_t system, int32_t emitter) {
  CParticleEmitter* e = ParticleEmitter_Get(system, emitter);
  return e && e->inUse ? e : nullptr;
}

int32_t ParticleEmitter_Create(int32_t system) {
  CParticleSystem* s = ParticleSystem_Get(system);
  if (!s) return -1;
  size_t index = 0;
  while (index < s->emitters.size() && (s->emitters[index]->inUse || s->emitters[index]->dying)) ++index;
  if (index == s->emitters.size()) s->emitters.push_back(ParticleEmitter_NewRecord());
  CParticleEmitter* e = s->emitters[index];
  e->inUse = 1;
  ParticleEmitter_ResetSettings(e);
  ++g_liveEmitters;
  return static_cast<int32_t>(index);
}

void ParticleEmitter_Clear(int32_t system, int32_t emitter) {
  if (CParticleEmitter* e = ParticleEmitter_GetInUse(system, emitter)) ParticleEmitter_ResetSettings(e);
}

void ParticleEmitter_Destroy(int32_t system, int32_t emitter) {
  CParticleEmitter* e = ParticleEmitter_GetInUse(system, emitter);
  if (!e) return;
  e->inUse = 0;
  e->dying = 1;
  --g_liveEmitters;
}

void ParticleEmitter_DestroyAll(int32_t system) {
  const CParticleSystem* s = ParticleSystem_Get(system);
  if (!s) return;
  for (auto i = static_cast<int32_t>(s->emitters.size()) - 1; i >= 0; --i) ParticleEmitter_Destroy(system, i);
}

bool ParticleEmitter_Exists(int32_t system, int32_t emitter) {
  return ParticleEmitter_GetInUse(system, emitter) != nullptr;
}

void ParticleEmitter_SetRegion(int32_t system, int32_t emitter, float xmin, float xmax, float ymin,
                               float ymax, int32_t shape, int32_t distribution) {
  CParticleEmitter* e = ParticleEmitter_GetInUse(system, emitter);
  if (!e) return;
  e->xMin = xmin, e->xMax = xmax, e->yMin = ymin, e->yMax = ymax;
  e->shape = shape;
  e->distribution = distribution;
}

void ParticleEmitter_SetEnabled(int32_t system, int32_t emitter, bool on) {
  if (CParticleEmitter* e = ParticleEmitter_GetInUse(system, emitter)) e->enabled = on;
}

void ParticleEmitter_SetRelative(int32_t system, int32_t emitter, bool on) {
  if (CParticleEmitter* e = ParticleEmitter_GetInUse(system, emitter)) e->relative = on;
}

void ParticleEmitter_Stream(int32_t system, int32_t emitter, int32_t type, float number) {
  if (!ParticleSystem_Exists(system)) {
    DebugConsole->Output("part_emitter_stream :: particle system does not exist!");
    return;
  }
  CParticleEmitter* e = ParticleEmitter_Get(system, emitter);
  if (!e) {
    DebugConsole->Output("part_emitter_stream :: specified emitter does not exist");
    return;
  }
  e->particleType = type;
  e->number = number;
}

void ParticleEmitter_Burst(int32_t system, int32_t emitter, int32_t type, float number) {
  const CParticleEmitter* e = ParticleEmitter_GetInUse(system, emitter);
  if (!e || !e->enabled) return;
  ParticleEmitter_EmitRegion(system, emitter, e->xMin, e->yMin, e->xMax - e->xMin, e->yMax - e->yMin,
                             e->shape, e->distribution, type, number);
}

void ParticleEmitter_EmitRegion(int32_t system, int32_t emitter, float x, float y, float width, float height,
                                int32_t shape, int32_t distribution, int32_t type, float number) {
  if (CParticleEmitter* e = ParticleEmitter_GetInUse(system, emitter))
    Emit(ParticleSystem_Get(system), e, x, y, width, height, shape, distribution, type, number);
}

void ParticleEmitter_ResetDelay(CParticleEmitter* e) {
  e->delayRemaining = Rearm(e->delayMin, e->delayMax, e->delayUnit);
}

void ParticleEmitter_ResetInterval(CParticleEmitter* e) {
  e->intervalRemaining = Rearm(e->intervalMin, e->intervalMax, e->intervalUnit);
}

void ParticleEmitter_SetDelay(int32_t system, int32_t emitter, float min, float max, int32_t unit) {
  CParticleEmitter* e = ParticleEmitter_GetInUse(system, emitter);
  if (!e) return;
  e->delayUnit = unit;
  e->delayMin = min;
  e->delayMax = max;
  ParticleEmitter_ResetDelay(e);
}

void ParticleEmitter_SetInterval(int32_t system, int32_t emitter, float min, float max, int32_t unit) {
  CParticleEmitter* e = ParticleEmitter_GetInUse(system, emitter);
  if (!e) return;
  e->intervalUnit = unit;
  e->intervalMin = min;
  e->intervalMax = max;
  ParticleEmitter_ResetInterval(e);
}

// While a delay runs the emitter only counts it down, and bursts once when
// it runs out. Then a streaming emitter bursts each time its interval runs
// out (the overshoot is dropped), and a dying one is freed once empty.
void ParticleEmitter_Tick(int32_t system, int32_t emitter, int64_t frameMicroseconds) {
  CParticleEmitter* e = ParticleEmitter_Get(system, emitter);
  if (!e) return;
  if (e->delayRemaining > 0) {
    e->delayRemaining -= StepLength(e->delayUnit, frameMicroseconds);
    if (e->delayRemaining <= 0) ParticleEmitter_Burst(system, emitter, e->particleType, e->number);
    return;
  }
  if (e->mode != kEmitterBurst) {
    e->intervalRemaining -= StepLength(e->intervalUnit, frameMicroseconds);
    if (e->intervalRemaining <= 0) {
      ParticleEmitter_Burst(system, emitter, e->particleType, e->number);
      ParticleEmitter_ResetInterval(e);
    }
  }
  if (e->particleCount == 0) e->dying = 0;
}

void ParticleSystem_CreateParticles(int32_t system, float x, float y, int32_t type, int32_t number) {
  CreateAt(system, x, y, type, number, false, 0);
}

void ParticleSystem_CreateParticlesColour(int32_t system, float x, float y, int32_t type, int32_t colour,
                                          int32_t number) {
  CreateAt(system, x, y, type, number, true, colour);
}

int32_t ParticleEmitter_LiveCount() {
  return g_liveEmitters;
}
