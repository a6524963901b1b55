#pragma once
// The built-in effects: twelve ready-made effects in three sizes, made of
// ordinary systems and types on first use. Two persistent systems lie below
// (depth 50) and above (depth -15000) the room; the depth and layer
// variants use one system per layer. The 35 types are rewritten by every
// effect call, timed by a factor that keeps effects alike above 30 frames
// a second.
#include <cstdint>

struct CLayer;

// Effect kinds and sizes (any size but 0 and 2 is medium).
constexpr int32_t kEffectExplosion = 0, kEffectRing = 1, kEffectEllipse = 2, kEffectFirework = 3,
                  kEffectSmoke = 4, kEffectSmokeUp = 5, kEffectStar = 6, kEffectSpark = 7, kEffectFlare = 8,
                  kEffectCloud = 9, kEffectRain = 10, kEffectSnow = 11;
constexpr int32_t kEffectTypeCount = 35;

// Makes the two systems and the types that are missing.
void Effect_Ensure();
// The effect into the system; any other kind does nothing.
void Effect_Create(int32_t system, int32_t kind, float x, float y, int32_t size, int32_t colour);
// 1 at 30 frames a second or below; else 30 over the target rate, or over
// the measured rate when the game runs well behind its target.
float Effect_TimeFactor();
// The particles of the below and above systems go (effect_clear, every
// room start).
void Effect_Clear();
int32_t Effect_BelowSystem();
int32_t Effect_AboveSystem();
// The type of place k (0..34) in the order the types are made; -1 before.
int32_t Effect_Type(int32_t k);
// The effect into the layer's own effect system, made when it has none.
void Effect_CreateOnLayer(CLayer* layer, int32_t kind, float x, float y, int32_t size, int32_t colour);
// Forgets the systems and types (engine start and end).
void Effect_Reset();
