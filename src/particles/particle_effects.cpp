#include "particles/particle_effects.h"

#include <cmath>

#include "ds/language/random.h"
#include "particles/particle_emitter.h"
#include "particles/particle_system.h"
#include "particles/particle_type.h"

namespace {

int32_t g_types[kEffectTypeCount];

// The first of each kind's types; explosions take two a size, the others
// one, rain and snow one for every size.
enum : int32_t {
  kExplosionTypes = 0,
  kRingTypes = 6,
  kEllipseTypes = 9,
  kFireworkTypes = 12,
  kSmokeTypes = 15,
  kSmokeUpTypes = 18,
  kStarTypes = 21,
  kSparkTypes = 24,
  kFlareTypes = 27,
  kCloudTypes = 30,
  kRainType = 33,
  kSnowType = 34,
};

// 0 small, 1 medium, 2 large.
int32_t SizeIndex(int32_t size) {
  return size == 0 ? 0 : size == 2 ? 2 : 1;
}

// A number of steps divided by the time factor, to the nearest whole step.
int32_t Steps(double steps, float f) {
  return static_cast<int32_t>(std::lround(steps / f));
}

void Life(int32_t t, double min, double max, float f) {
  ParticleType_SetLife(t, Steps(min, f), Steps(max, f));
}

void Spawn(int32_t system, float x, float y, int32_t t, int32_t colour, int32_t n) {
  ParticleSystem_CreateParticlesColour(system, x, y, t, colour, n);
}

void Explosion(int32_t system, int32_t s, float x, float y, int32_t colour, float f) {
  struct Size {
    float size, growA, speed, slow;
    int32_t lifeMin, lifeMax;
    float growB;
    int32_t lifeB;
  };
  constexpr Size kSizes[3] = {{0.1f, 0.05f, 2, -0.1f, 10, 15, 0.1f, 15},
                              {0.3f, 0.1f, 4, -0.18f, 12, 17, 0.2f, 17},
                              {0.4f, 0.2f, 7, -0.2f, 15, 20, 0.4f, 20}};
  const Size& z = kSizes[s];
  const int32_t a = g_types[kExplosionTypes + 2 * s], b = g_types[kExplosionTypes + 2 * s + 1];
  ParticleType_SetShape(a, 10);
  ParticleType_SetSize(a, 0, z.size, z.size, z.growA * f, 0);
  ParticleType_SetOrientation(a, 0, 360, 0, 0, false);
  ParticleType_SetDirection(a, 0, 360, 0, 0);
  ParticleType_SetSpeed(a, z.speed * f, z.speed * f, z.slow * f, 0);
  ParticleType_SetAlpha2(a, 0.6f, 0);
  Life(a, z.lifeMin, z.lifeMax, f);
  Spawn(system, x, y, a, colour, 20);
  ParticleType_SetShape(b, 10);
  ParticleType_SetSize(b, 0, z.size, z.size, z.growB * f, 0);
  ParticleType_SetOrientation(b, 0, 360, 0, 0, false);
  ParticleType_SetAlpha2(b, 0.8f, 0);
  Life(b, z.lifeB, z.lifeB, f);
  Spawn(system, x, y, b, 0, 1);
}

// Rings and ellipses: a growing outline fading out.
void Ring(int32_t system, int32_t t, int32_t s, bool ellipse, float x, float y, int32_t colour, float f) {
  constexpr float kRingGrowth[3] = {0.15f, 0.25f, 0.4f}, kEllipseGrowth[3] = {0.2f, 0.35f, 0.6f};
  constexpr int32_t kLife[3][2] = {{10, 12}, {13, 15}, {18, 20}};
  ParticleType_SetShape(t, 6);
  ParticleType_SetAlpha2(t, 1, 0);
  ParticleType_SetSize(t, 0, 0, 0, (ellipse ? kEllipseGrowth : kRingGrowth)[s] * f, 0);
  if (ellipse) ParticleType_SetScale(t, 1, 0.5f);
  Life(t, kLife[s][0], kLife[s][1], f);
  Spawn(system, x, y, t, colour, 1);
}

void Firework(int32_t system, int32_t s, float x, float y, int32_t colour, float f) {
  constexpr float kSpeed[3] = {3, 6, 8}, kGravity[3] = {0.1f, 0.15f, 0.17f};
  constexpr int32_t kLife[3][2] = {{15, 25}, {20, 30}, {30, 40}}, kCount[3] = {75, 150, 250};
  const int32_t t = g_types[kFireworkTypes + 1];
  ParticleType_SetShape(t, 8);
  ParticleType_SetSize(t, 0, 0.1f, 0.2f, 0, 0);
  ParticleType_SetSpeed(t, 0.5f * f, kSpeed[s] * f, 0, 0);
  ParticleType_SetDirection(t, 0, 360, 0, 0);
  ParticleType_SetAlpha2(t, 1, 0.4f);
  Life(t, kLife[s][0], kLife[s][1], f);
  ParticleType_SetGravity(t, kGravity[s] * f, 270);
  Spawn(system, x, y, t, colour, kCount[s]);
}

void Smoke(int32_t system, int32_t t, int32_t s, bool rising, float x, float y, int32_t colour, float f) {
  constexpr float kSizes[3][2] = {{0.2f, 0.4f}, {0.4f, 0.7f}, {0.4f, 1}};
  constexpr float kSpeed[3][2] = {{3, 4}, {5, 6}, {6, 7}};
  constexpr int32_t kLife[3] = {25, 30, 50}, kCount[3] = {6, 11, 16}, kSpread[3] = {10, 30, 60};
  ParticleType_SetShape(t, 10);
  ParticleType_SetSize(t, 0, kSizes[s][0], kSizes[s][1], -0.01f * f, 0);
  ParticleType_SetAlpha2(t, 0.4f, 0);
  Life(t, kLife[s], kLife[s], f);
  if (rising) {
    ParticleType_SetSpeed(t, kSpeed[s][0] * f, kSpeed[s][1] * f, 0, 0);
    ParticleType_SetDirection(t, 90, 90, 0, 0);
  }
  const int32_t spread = kSpread[s], half = spread / 2;
  for (int32_t k = 0; k < kCount[s]; ++k) {
    const auto dy = static_cast<float>(static_cast<int32_t>(Random_IRandom(spread)) - half);
    const auto dx = static_cast<float>(static_cast<int32_t>(Random_IRandom(spread)) - half);
    Spawn(system, x + dx, y + dy, t, colour, 1);
  }
}

// Stars, sparks and flares: one shrinking, turned image.
void Flash(int32_t system, int32_t t, int32_t shape, int32_t s, bool star, float x, float y, int32_t colour,
           float f) {
  constexpr float kSizes[3] = {0.4f, 0.75f, 1.2f}, kShrink[3] = {-0.02f, -0.03f, -0.04f};
  constexpr int32_t kLife[3] = {20, 25, 30};
  ParticleType_SetShape(t, shape);
  // The small star shrinks from a range whose maximum lies below its minimum.
  ParticleType_SetSize(t, 0, kSizes[s], star && s == 0 ? 0.3f : kSizes[s], kShrink[s] * f, 0);
  ParticleType_SetOrientation(t, 0, 360, 0, 0, false);
  Life(t, kLife[s], kLife[s], f);
  Spawn(system, x, y, t, colour, 1);
}

void Cloud(int32_t system, int32_t s, float x, float y, int32_t colour, float f) {
  constexpr float kSizes[3] = {2, 4, 8};
  const int32_t t = g_types[kCloudTypes + s];
  ParticleType_SetShape(t, 10);
  ParticleType_SetSize(t, 0, kSizes[s], kSizes[s], 0, 0);
  ParticleType_SetScale(t, 1, 0.5f);
  ParticleType_SetAlpha3(t, 0, 0.3f, 0);
  Life(t, 100, 100, f);
  Spawn(system, x, y, t, colour, 1);
}

// Rain and snow fall over the room wherever the call asks.
void Weather(int32_t system, bool snow, int32_t s, int32_t colour, float f, const EffectScene& scene) {
  if (!scene.room) return;
  const int32_t t = g_types[snow ? kSnowType : kRainType];
  const double height = scene.height, width = scene.width;
  if (snow) {
    ParticleType_SetShape(t, 13);
    ParticleType_SetSize(t, 0, 0.1f, 0.25f, 0, 0);
    ParticleType_SetAlpha1(t, 0.6f);
    ParticleType_SetOrientation(t, 0, 360, 0, 0, false);
    ParticleType_SetSpeed(t, 2.5f * f, 3 * f, 0, 0);
    ParticleType_SetDirection(t, 240, 300, 0, 20);
    const int32_t life = Steps(height * 0.5, f);
    ParticleType_SetLife(t, life, life);
  } else {
    ParticleType_SetShape(t, 3);
    ParticleType_SetSize(t, 0, 0.2f, 0.3f, 0, 0);
    ParticleType_SetOrientation(t, 0, 0, 0, 0, true);
    ParticleType_SetSpeed(t, 7 * f, 7 * f, 0, 0);
    ParticleType_SetDirection(t, 260, 260, 0, 0);
    ParticleType_SetAlpha1(t, 0.4f);
    const int32_t life = Steps(height * 0.2, f);
    ParticleType_SetLife(t, life, life);
  }
  constexpr int32_t kRain[3] = {2, 5, 9}, kSnow[3] = {1, 3, 7};
  const int32_t count = (snow ? kSnow : kRain)[s];
  for (int32_t k = 0; k < count; ++k) {
    double x = width * Random_Real(1.0) * 1.2000000476837158;
    if (snow) x -= 60;
    const double y = Random_Real(20.0) - 30;
    Spawn(system, static_cast<float>(x), static_cast<float>(y), t, colour, 1);
  }
}

}  // namespace

void Effect_EnsureTypes() {
  if (!Effect_TypesMade()) {
    Effect_TypesMade() = true;
    for (int32_t& t : g_types) t = ParticleType_Create();
  }
}

float Effect_TimeFactor(double target, double fps) {
  if (target > 30 && fps > 30) return static_cast<float>(target / fps < 1.2 ? 30 / target : 30 / fps);
  return 1;
}

void Effect_Spawn(int32_t system, int32_t kind, float x, float y, int32_t size, int32_t colour,
                  const EffectScene& scene) {
  Effect_EnsureTypes();
  const int32_t s = SizeIndex(size);
  const float f = scene.timeFactor;
  switch (kind) {
    case kEffectExplosion:
      return Explosion(system, s, x, y, colour, f);
    case kEffectRing:
      return Ring(system, g_types[kRingTypes + s], s, false, x, y, colour, f);
    case kEffectEllipse:
      return Ring(system, g_types[kEllipseTypes + s], s, true, x, y, colour, f);
    case kEffectFirework:
      return Firework(system, s, x, y, colour, f);
    case kEffectSmoke:
      return Smoke(system, g_types[kSmokeTypes + s], s, false, x, y, colour, f);
    case kEffectSmokeUp:
      return Smoke(system, g_types[kSmokeUpTypes + s], s, true, x, y, colour, f);
    case kEffectStar:
      return Flash(system, g_types[kStarTypes + s], 4, s, true, x, y, colour, f);
    case kEffectSpark:
      return Flash(system, g_types[kSparkTypes + s], 9, s, false, x, y, colour, f);
    case kEffectFlare:
      return Flash(system, g_types[kFlareTypes + s], 8, s, false, x, y, colour, f);
    case kEffectCloud:
      return Cloud(system, s, x, y, colour, f);
    case kEffectRain:
      return Weather(system, false, s, colour, f, scene);
    case kEffectSnow:
      return Weather(system, true, s, colour, f, scene);
    default:
      return;
  }
}

int32_t Effect_Type(int32_t k) {
  return Effect_TypesMade() && k >= 0 && k < kEffectTypeCount ? g_types[k] : -1;
}

void Effect_ResetTypes() {
  for (int32_t& t : g_types) t = -1;
}
