#pragma once
// Where sounds come from: emitters, the listener, the distance falloff and
// the buses (script objects with an `effects` array) that voices go through.
#include <cstdint>
#include <vector>

#include "audio/effects.h"

struct KKObjectBase;

constexpr int32_t OBJECT_KIND_AUDIO_BUS = 26;
constexpr int32_t OBJECT_KIND_AUDIO_EFFECT = 27;

struct Falloff {
  double reference = 100, maximum = 100000, factor = 1;
};

// A positioned source as the mixer hears it.
struct SoundPlace {
  double x = 0, y = 0, z = 0;
  Falloff falloff;
  double gain = 1;   // the emitter's
  double pitch = 1;  // the emitter's
  int32_t bus = 0;   // index into the bus table; 0 is the main bus
};

// Emitters. Those taking an index report or raise the missing-emitter text.
int32_t Audio_EmitterCreate();  // -1 with audio off
bool Audio_EmitterExists(int32_t emitter);
void Audio_EmitterFree(int32_t emitter);
void Audio_EmitterSetPosition(int32_t emitter, double x, double y, double z);
void Audio_EmitterSetGain(int32_t emitter, double gain);
void Audio_EmitterSetPitch(int32_t emitter, double pitch);
void Audio_EmitterSetFalloff(int32_t emitter, double reference, double maximum, double factor);
void Audio_EmitterSetBus(int32_t emitter, KKObjectBase* bus);
// The emitter's place; false when it does not exist.
bool Audio_EmitterPlace(int32_t emitter, SoundPlace* out);
struct EmitterCensus {
  int32_t live = 0, highest = -1, length = 0;
};
EmitterCensus Audio_EmitterCensus();

void Audio_ListenerPosition(double x, double y, double z);
void Audio_ListenerOrientation(double lookX, double lookY, double lookZ, double upX, double upY, double upZ);
// 0 to 8; false (and nothing changes) otherwise.
bool Audio_SetFalloffModel(int32_t model);
int32_t Audio_FalloffModel();
// Distance gain of a model, in [0, 1].
double Audio_FalloffGain(int32_t model, double distance, const Falloff& f);
// Each channel's gain for a source at the place, as the listener hears it:
// the falloff times an equal-power pan (left^2 + right^2 = gain^2).
void Audio_PlaceGains(const SoundPlace& place, float* left, float* right);

// Buses and effects, as script objects of kinds 26 and 27, made with sound
// off too (they are only not heard then). The main bus is made by
// Audio_Init, null before it.
KKObjectBase* AudioBus_GetMain();
KKObjectBase* Audio_BusCreate();
KKObjectBase* Audio_EffectCreate(int32_t type);
// The bus's index, or -1 for an object that is not a bus.
int32_t Audio_BusIndex(KKObjectBase* bus);
// The chains whose effects changed since the last call: (bus, chain) pairs.
void Audio_ChangedChains(std::vector<std::pair<int32_t, std::vector<EffectParams>>>* out);

// Starts (makes the main bus) and forgets everything (shutdown).
void Spatial_Start();
void Spatial_Reset();
