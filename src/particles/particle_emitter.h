#pragma once
// Emitters: the slots of a particle system that hold its particles and make
// new ones, streamed each time an interval runs out or burst once, after an
// optional delay, from a region of a shape and random distribution. The same
// record filled from the game data serves as an emitter asset.
//
// A slot is free, in use, or dying (destroyed while particles remained: they
// go on living and drawing, and the slot is freed once they are gone).
#include <cstdint>

struct CParticle;
struct CParticleSystem;

// Time units of delays and intervals; any unit other than frames counts as
// seconds.
constexpr int32_t kUnitSeconds = 0, kUnitFrames = 1;
// Modes; emitters made at run time stream.
constexpr int32_t kEmitterRuntime = -1, kEmitterStream = 0, kEmitterBurst = 1;
// Region shapes and distributions.
constexpr int32_t kRegionRectangle = 0, kRegionEllipse = 1, kRegionDiamond = 2, kRegionLine = 3;
constexpr int32_t kDistributionLinear = 0, kDistributionGaussian = 1, kDistributionInverse = 2;

struct CParticleEmitter {
  // Slots 0..particleCount-1 hold the living particles, oldest first; the
  // records of the slots past the count stay allocated for reuse.
  int32_t particleCapacity;
  CParticle** particles;
  int32_t particleCount;
  uint8_t inUse;
  uint8_t dying;
  const char* name;  // the asset emitter's (borrowed); null for run-time emitters
  uint8_t enabled;
  int32_t mode;
  float number;      // a fraction adds one with that probability; -n one in n
  uint8_t relative;  // the number is per area
  double delayMin, delayMax, delayRemaining;
  int32_t delayUnit;
  double intervalMin, intervalMax, intervalRemaining;
  int32_t intervalUnit;
  float xMin, xMax, yMin, yMax;
  int32_t distribution;
  int32_t shape;
  int32_t particleType;
};

// The emitter slot of a system, or null for an invalid system or an index
// out of range (whatever the slot's state).
CParticleEmitter* ParticleEmitter_Get(int32_t system, int32_t emitter);
// The same, but only an emitter in use.
CParticleEmitter* ParticleEmitter_GetInUse(int32_t system, int32_t emitter);

// Reuses the first slot neither in use nor dying, else appends one; -1 for
// an invalid system.
int32_t ParticleEmitter_Create(int32_t system);
// The settings back to their defaults; the particles stay.
void ParticleEmitter_Clear(int32_t system, int32_t emitter);
void ParticleEmitter_Destroy(int32_t system, int32_t emitter);
// Every emitter in use, from the last slot to the first.
void ParticleEmitter_DestroyAll(int32_t system);
bool ParticleEmitter_Exists(int32_t system, int32_t emitter);
void ParticleEmitter_SetRegion(int32_t system, int32_t emitter, float xmin, float xmax, float ymin,
                               float ymax, int32_t shape, int32_t distribution);
void ParticleEmitter_SetEnabled(int32_t system, int32_t emitter, bool on);
void ParticleEmitter_SetRelative(int32_t system, int32_t emitter, bool on);
// Sets the type and number streamed; the missing system or emitter is said
// on the debug console.
void ParticleEmitter_Stream(int32_t system, int32_t emitter, int32_t type, float number);
// One emission over the emitter's region, when it is in use and enabled.
void ParticleEmitter_Burst(int32_t system, int32_t emitter, int32_t type, float number);
void ParticleEmitter_EmitRegion(int32_t system, int32_t emitter, float x, float y, float width, float height,
                                int32_t shape, int32_t distribution, int32_t type, float number);
void ParticleEmitter_SetDelay(int32_t system, int32_t emitter, float min, float max, int32_t unit);
void ParticleEmitter_SetInterval(int32_t system, int32_t emitter, float min, float max, int32_t unit);
// The re-arm rule on one record: a random time from min up to max.
void ParticleEmitter_ResetDelay(CParticleEmitter* emitter);
void ParticleEmitter_ResetInterval(CParticleEmitter* emitter);
// The emitter's timers for one step of a frame that long, right after its
// particles stepped.
void ParticleEmitter_Tick(int32_t system, int32_t emitter, int64_t frameMicroseconds);

// Particles at one point into the first enabled emitter in use (made when
// there is none); the missing system or type is said on the debug console.
void ParticleSystem_CreateParticles(int32_t system, float x, float y, int32_t type, int32_t number);
void ParticleSystem_CreateParticlesColour(int32_t system, float x, float y, int32_t type, int32_t colour,
                                          int32_t number);

// Emitters in use across every system.
int32_t ParticleEmitter_LiveCount();

// Record helpers for the system and the assets: a zeroed record, its
// particles freed (records and slot array), and the record freed with them.
CParticleEmitter* ParticleEmitter_NewRecord();
void ParticleEmitter_FreeParticles(CParticleEmitter* emitter);
void ParticleEmitter_FreeRecord(CParticleEmitter* emitter);
void ParticleEmitter_ResetSettings(CParticleEmitter* emitter);
