#pragma once
// The built-in effects: twelve ready-made effects in three sizes, made of
// ordinary types on first use and spawned into the system the caller
// gives. The 35 types are rewritten by every effect call, timed by a factor
// that keeps effects alike above 30 frames a second. Which systems the
// effects go into (below and above the room, a layer's own) is the world's
// (src/world/particles/).
#include <cstdint>

// Effect kinds and sizes (any size but 0 and 2 is medium).
constexpr int32_t kEffectExplosion = 0, kEffectRing = 1, kEffectEllipse = 2, kEffectFirework = 3,
                  kEffectSmoke = 4, kEffectSmokeUp = 5, kEffectStar = 6, kEffectSpark = 7, kEffectFlare = 8,
                  kEffectCloud = 9, kEffectRain = 10, kEffectSnow = 11;
constexpr int32_t kEffectTypeCount = 35;

// What an effect reads of the room it plays in: whether there is one (rain
// and snow fall over it, nothing without), its size, and the time factor.
struct EffectScene {
  bool room = false;
  double width = 0, height = 0;
  float timeFactor = 1;
};

// Makes the types that are missing.
void Effect_EnsureTypes();
// The effect into the system; any other kind does nothing.
void Effect_Spawn(int32_t system, int32_t kind, float x, float y, int32_t size, int32_t colour,
                  const EffectScene& scene);
// 1 at 30 frames a second or below; else 30 over the target rate, or over
// the measured rate when the game runs well behind its target.
float Effect_TimeFactor(double targetFps, double measuredFps);
// The type of place k (0..34) in the order the types are made; -1 before.
int32_t Effect_Type(int32_t k);
// Forgets the types (engine start and end).
void Effect_ResetTypes();
