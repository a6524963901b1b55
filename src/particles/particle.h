#pragma once
// Particles: small records born from a type at a point, held by an emitter
// of a particle system and advanced once per step. Every random number comes
// from the runtime's one generator, so the order of the draws below is part
// of the behaviour: a seeded run repeats exactly.
#include <cstdint>

struct CParticleSystem;
struct CParticleEmitter;

struct CParticle {
  uint8_t alive;  // 0: removed by the next compaction
  int32_t type;
  int32_t age;
  int32_t lifetime;
  float x, y;  // in the system's space
  float xprevious, yprevious;
  float speed;  // never below 0
  float direction;
  float angle;  // before wiggle and relative direction
  int32_t colour;
  float alpha;
  float sizeX, sizeY;  // never below 0
  int32_t subimage;
  int32_t seed;  // 0..99999; phases the wiggles
};

// The triangle wave of every wiggle: -1 up to 1 and back over t in [0, 4).
inline float Particle_Triangle(float t) {
  return (t > 2 ? 4 - t : t) - 1;
}

// The integer part of a number, held inside the int32 range (NaN gives the
// lowest).
inline int32_t Particle_Truncate(double value) {
  if (!(value > -2147483648.0)) return INT32_MIN;
  if (!(value < 2147483648.0)) return INT32_MAX;
  return static_cast<int32_t>(value);
}

// Distribution 0 linear, 1 gaussian, 2 inverse gaussian (piled at both
// ends). An empty or reversed range gives min and draws nothing.
float Particle_RandomInRange(float min, float max, int32_t distribution);

// The colour for the particle's age: the birth colour at age 0 (or without
// a positive age and lifetime), else the fade of modes 1 and 2.
void Particle_ComputeColour(CParticle* particle);

// Appends n particles of a type at one point (nothing for n <= 0 or a type
// that does not exist); with useColour each takes that colour.
void ParticleSystem_AddParticles(int32_t system, int32_t emitter, float x, float y, int32_t type, int32_t n,
                                 bool useColour, int32_t colour);
void Particle_Add(CParticleSystem* system, CParticleEmitter* emitter, float x, float y, int32_t type,
                  int32_t n, bool useColour, int32_t colour);
// Makes room for n more particles; false (and a console line) when the
// count would not fit the slot array.
bool Particle_Reserve(CParticleEmitter* emitter, int64_t n);

// One step of an emitter's particles: ageing with death and step spawns,
// compaction, motion, then size, colour and alpha.
void ParticleEmitter_StepParticles(int32_t system, int32_t emitter);
void Particle_Step(CParticleSystem* system, CParticleEmitter* emitter);

// A life pass of one emitter stops spawning after this many particles.
constexpr int64_t kParticleSpawnLimit = 100000;
