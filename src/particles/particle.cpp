#include "particles/particle.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <new>

#include "core/errors/console.h"
#include "core/errors/error.h"
#include "ds/language/random.h"
#include "gfx/pipeline/colour.h"
#include "particles/particle_emitter.h"
#include "particles/particle_system.h"
#include "particles/particle_type.h"

namespace {

constexpr float kPi = 3.1415927f;

// A linear draw between two colour words taken as unsigned numbers, whose
// low byte is kept.
uint32_t ChannelInRange(int32_t a, int32_t b) {
  const float value =
      Particle_RandomInRange(static_cast<float>(static_cast<uint32_t>(a)),
                             static_cast<float>(static_cast<uint32_t>(b)), kDistributionLinear);
  return static_cast<uint32_t>(static_cast<int64_t>(value)) & 0xFF;
}

void BirthColour(CParticle* p, const CParticleType& t) {
  const int32_t* c = t.colours;
  switch (t.colourMode) {
    case kColourOne:
    case kColourTwo:
    case kColourThree:
      p->colour = c[0];
      break;
    case kColourRGB: {
      const uint32_t r = ChannelInRange(c[0], c[1]);
      const uint32_t g = ChannelInRange(c[2], c[3]);
      const uint32_t b = ChannelInRange(c[4], c[5]);
      p->colour = static_cast<int32_t>(r | g << 8 | b << 16);
      break;
    }
    case kColourHSV: {
      auto part = [](int32_t a, int32_t b) {
        return static_cast<float>(Particle_Truncate(
            Particle_RandomInRange(static_cast<float>(a), static_cast<float>(b), kDistributionLinear)));
      };
      const float h = part(c[0], c[1]);
      const float s = part(c[2], c[3]);
      const float v = part(c[4], c[5]);
      p->colour = static_cast<int32_t>(ColourHSV_ToRGB(ColourHSV_Set(h, s, v)));
      break;
    }
    case kColourMix:
      p->colour = static_cast<int32_t>(Colour_Merge(static_cast<uint32_t>(c[0]), static_cast<uint32_t>(c[1]),
                                                    static_cast<float>(Random_Real(1.0))));
      break;
    default:
      break;
  }
}

// One particle into the record of the next slot (its place is reserved).
void Birth(CParticleSystem* system, CParticle* p, float x, float y, int32_t type, const CParticleType& t) {
  p->alive = 1;
  p->type = type;
  p->x = p->xprevious = x;
  p->y = p->yprevious = y;
  p->speed = Particle_RandomInRange(t.speedMin, t.speedMax, kDistributionLinear);
  p->direction = Particle_RandomInRange(t.directionMin, t.directionMax, kDistributionLinear);
  p->angle = Particle_RandomInRange(t.orientationMin, t.orientationMax, kDistributionLinear);
  p->lifetime = Particle_Truncate(Particle_RandomInRange(static_cast<float>(t.lifeMin),
                                                         static_cast<float>(t.lifeMax), kDistributionLinear));
  p->age = 0;
  Particle_ComputeColour(p);
  p->alpha = t.alpha1;
  const float h = static_cast<float>(Random_Real(1.0));
  p->sizeX = t.sizeXMin + (t.sizeXMax - t.sizeXMin) * h;
  p->sizeY = t.sizeYMin + (t.sizeYMax - t.sizeYMin) * h;
  p->subimage = t.randomSubimage ? static_cast<int32_t>(Random_IRandom(10000)) : t.subimage;
  if (system->globalSpace)
    p->direction += std::atan2(system->matrix.m[1][0], system->matrix.m[0][0]) * 57.29578f;
  p->seed = static_cast<int32_t>(Random_IRandom(100000));
}

// A spawn count of -n means one particle with probability 1/n.
int32_t SpawnCount(int32_t n) {
  if (n >= 0) return n;
  const auto r = static_cast<int64_t>(Random_Real(1.0) * -static_cast<double>(n));
  return r == 0 ? 1 : 0;
}

// What one life pass has spawned; it spawns no more past the limit, which
// stops a type that dies into itself at once, or a cycle of step types,
// from filling the pass forever.
struct SpawnBudget {
  int64_t added = 0;
  bool said = false;

  int32_t Allow(int32_t n) {
    const int64_t left = kParticleSpawnLimit - added;
    if (n <= left) return n;
    if (!said) {
      DebugConsole->Output(
          "Particles: a step spawned %lld particles in one emitter; it spawns no more this step\n",
          static_cast<long long>(kParticleSpawnLimit));
      said = true;
    }
    return static_cast<int32_t>(left < 0 ? 0 : left);
  }
};

void Spawn(CParticleSystem* system, CParticleEmitter* emitter, const CParticle& from, int32_t type, int32_t n,
           SpawnBudget* budget) {
  n = budget->Allow(n);
  if (n <= 0) return;
  const int32_t before = emitter->particleCount;
  Particle_Add(system, emitter, from.x, from.y, type, n, false, 0);
  budget->added += emitter->particleCount - before;
}

// Particles added during the pass are visited in it: the count is read
// again every time. A record already dead was left by a pass that a script
// error cut short; it is not aged or spawned from again.
void LifePass(CParticleSystem* system, CParticleEmitter* emitter) {
  SpawnBudget budget;
  for (int32_t i = 0; i < emitter->particleCount; ++i) {
    CParticle* p = emitter->particles[i];
    if (!p->alive) continue;
    ++p->age;
    const CParticleType* t = ParticleType_Get(p->type);
    if (p->age >= p->lifetime) {
      p->alive = 0;
      if (t) {
        const int32_t n = SpawnCount(t->deathNumber);
        if (n > 0) Spawn(system, emitter, *p, t->deathType, n, &budget);
      }
    }
    if (!p->alive || !t) continue;
    const int32_t n = SpawnCount(t->stepNumber);
    if (n <= 0) continue;
    if (t->stepType == p->type)
      Error_Report("Error: a particle cannot spawn another of the same type");
    else
      Spawn(system, emitter, *p, t->stepType, n, &budget);
  }
}

// The living particles move down in order; the records stay in their slots.
void Compact(CParticleEmitter* emitter) {
  int32_t kept = 0;
  for (int32_t i = 0; i < emitter->particleCount; ++i) {
    CParticle* p = emitter->particles[i];
    if (!p->alive) continue;
    if (kept != i) *emitter->particles[kept] = *p;
    ++kept;
  }
  emitter->particleCount = kept;
}

void Move(CParticle* p, const CParticleType& t) {
  p->xprevious = p->x;
  p->yprevious = p->y;
  p->speed += t.speedIncrement;
  if (p->speed < 0) p->speed = 0;
  p->direction += t.directionIncrement;
  p->angle += t.orientationIncrement;
  if (t.gravityAmount != 0) {
    const float d = p->direction * kPi / 180, gd = t.gravityDirection * kPi / 180;
    const float vx = std::cos(d) * p->speed + std::cos(gd) * t.gravityAmount;
    const float vy = -std::sin(d) * p->speed - std::sin(gd) * t.gravityAmount;
    if (vx == 0) {
      if (vy > 0) p->direction = 270;
      if (vy < 0) p->direction = 90;
    } else {
      const float a = std::atan2(vy, vx) * 180 / kPi;
      p->direction = a <= 0 ? -a : 360 - a;
    }
    p->direction -= 360 * std::floor(p->direction / 360);
    p->speed = std::sqrt(vx * vx + vy * vy);
  }
  const float w1 = Particle_Triangle(static_cast<float>((p->age + 3 * p->seed) % 24) / 6);
  const float w2 = Particle_Triangle(static_cast<float>((p->age + 4 * p->seed) % 20) / 5);
  const float e = (p->direction + w1 * t.directionWiggle) * kPi / 180;
  const float s = p->speed + w2 * t.speedWiggle;
  p->x += std::cos(e) * s;
  p->y -= std::sin(e) * s;
}

void Grow(CParticle* p, const CParticleType& t) {
  p->sizeX += t.sizeXIncrement;
  if (p->sizeX < 0) p->sizeX = 0;
  p->sizeY += t.sizeYIncrement;
  if (p->sizeY < 0) p->sizeY = 0;
  Particle_ComputeColour(p);
  const float life = p->lifetime > 0 ? 2 * static_cast<float>(p->age) / static_cast<float>(p->lifetime) : 1;
  if (life < 1)
    p->alpha = (1 - life) * t.alpha1 + life * t.alpha2;
  else
    p->alpha = (life - 1) * t.alpha3 + (2 - life) * t.alpha2;
}

}  // namespace

float Particle_RandomInRange(float min, float max, int32_t distribution) {
  const float d = max - min;
  if (d <= 0) return min;
  if (distribution != kDistributionGaussian && distribution != kDistributionInverse)
    return static_cast<float>(Random_Real(1.0) * d + min);
  float x;
  do {
    x = static_cast<float>((Random_Real(1.0) - 0.5) * 6.0);
  } while (!(std::exp(-x * x * 0.5f) > Random_Real(1.0)));
  if (distribution == kDistributionGaussian)
    x += 3;
  else if (x < 0)
    x += 6;
  return x * 0.16666667f * d + min;
}

void Particle_ComputeColour(CParticle* p) {
  const CParticleType* t = ParticleType_Get(p->type);
  if (!t) return;
  if (p->age <= 0 || p->lifetime <= 0) return BirthColour(p, *t);
  const auto c = reinterpret_cast<const uint32_t*>(t->colours);
  const float age = static_cast<float>(p->age), life = static_cast<float>(p->lifetime);
  if (t->colourMode == kColourTwo) {
    p->colour = static_cast<int32_t>(Colour_Merge(c[0], c[1], std::fmin(1.0f, age / life)));
  } else if (t->colourMode == kColourThree) {
    const float f = std::fmin(2.0f, 2 * age / life);
    p->colour = static_cast<int32_t>(f < 1 ? Colour_Merge(c[0], c[1], f) : Colour_Merge(c[1], c[2], f - 1));
  }
}

bool Particle_Reserve(CParticleEmitter* emitter, int64_t n) {
  const int64_t count = emitter->particleCount;
  if (count + n < emitter->particleCapacity) return true;
  if (count + n + 100 > std::numeric_limits<int32_t>::max()) {
    DebugConsole->Output("Particles: %lld more particles do not fit an emitter holding %d; none added\n",
                         static_cast<long long>(n), emitter->particleCount);
    return false;
  }
  // At least half as much again, so that one particle at a time (a pass
  // spawning from every particle) does not copy the array each time.
  const int64_t capacity =
      std::min<int64_t>(std::max(count + n + 100, int64_t{emitter->particleCapacity} * 3 / 2),
                        std::numeric_limits<int32_t>::max());
  auto** slots = new (std::nothrow) CParticle*[static_cast<size_t>(capacity)]();
  if (!slots) {
    DebugConsole->Output(
        "Particles: no memory for %lld more particles in an emitter holding %d; none added\n",
        static_cast<long long>(n), emitter->particleCount);
    return false;
  }
  if (emitter->particleCapacity > 0)
    std::memcpy(slots, emitter->particles,
                sizeof(CParticle*) * static_cast<size_t>(emitter->particleCapacity));
  delete[] emitter->particles;
  emitter->particles = slots;
  emitter->particleCapacity = static_cast<int32_t>(capacity);
  return true;
}

void Particle_Add(CParticleSystem* system, CParticleEmitter* emitter, float x, float y, int32_t type,
                  int32_t n, bool useColour, int32_t colour) {
  // A type that names nothing adds nothing: no room is made for it either,
  // so a large death or step number of a missing type costs nothing.
  const CParticleType* t = ParticleType_Get(type);
  if (n <= 0 || !t || !Particle_Reserve(emitter, n)) return;
  for (int32_t k = 0; k < n; ++k) {
    CParticle*& slot = emitter->particles[emitter->particleCount];
    if (!slot) slot = new CParticle{};
    Birth(system, slot, x, y, type, *t);
    if (useColour) slot->colour = colour;
    ++emitter->particleCount;
  }
}

void ParticleSystem_AddParticles(int32_t system, int32_t emitter, float x, float y, int32_t type, int32_t n,
                                 bool useColour, int32_t colour) {
  if (CParticleEmitter* e = ParticleEmitter_Get(system, emitter))
    Particle_Add(ParticleSystem_Get(system), e, x, y, type, n, useColour, colour);
}

void Particle_Step(CParticleSystem* system, CParticleEmitter* emitter) {
  LifePass(system, emitter);
  Compact(emitter);
  for (int32_t i = 0; i < emitter->particleCount; ++i) {
    CParticle* p = emitter->particles[i];
    if (const CParticleType* t = ParticleType_Get(p->type)) Move(p, *t);
  }
  for (int32_t i = 0; i < emitter->particleCount; ++i) {
    CParticle* p = emitter->particles[i];
    if (const CParticleType* t = ParticleType_Get(p->type)) Grow(p, *t);
  }
}

void ParticleEmitter_StepParticles(int32_t system, int32_t emitter) {
  if (CParticleEmitter* e = ParticleEmitter_Get(system, emitter))
    Particle_Step(ParticleSystem_Get(system), e);
}
