// Emitters: their slots (in use, dying, free), delays and intervals in
// frames and seconds, emission into regions with the number's rules, and
// particles created straight into a system.
#include <cmath>
#include <string>

#include "particle_env.h"

namespace {

using Emitters = ParticleTest;

int32_t LongLived() {
  const int32_t t = ParticleType_Create();
  ParticleType_SetLife(t, 1000, 1000);
  return t;
}

// Particles emitted in each of `steps` updates.
std::vector<int32_t> PerStep(int32_t ps, int steps) {
  std::vector<int32_t> out;
  for (int i = 0; i < steps; ++i) {
    const int32_t before = ParticleSystem_CountParticles(ps);
    ParticleSystem_Update(ps);
    out.push_back(ParticleSystem_CountParticles(ps) - before);
  }
  return out;
}

TEST_F(Emitters, SlotsGoFromInUseToDyingToFreeAndAreCounted) {
  const int32_t ps = ParticleSystem_CreateOnLayer(-1, true);
  const int32_t t = ParticleType_Create();
  ParticleType_SetLife(t, 2, 2);
  EXPECT_EQ(ParticleEmitter_Create(ps), 0);
  EXPECT_EQ(ParticleEmitter_Create(ps), 1);
  EXPECT_EQ(ParticleEmitter_LiveCount(), 2);
  ParticleEmitter_Burst(ps, 0, t, 3);
  ParticleEmitter_Destroy(ps, 0);
  EXPECT_FALSE(ParticleEmitter_Exists(ps, 0));
  EXPECT_TRUE(Emitter(ps, 0).dying);
  EXPECT_EQ(ParticleEmitter_LiveCount(), 1);
  EXPECT_EQ(ParticleEmitter_Create(ps), 2) << "a dying slot is not reused";
  // Its particles still age; once they are gone the slot is free.
  ParticleSystem_Update(ps);
  EXPECT_EQ(Count(ps, 0), 3);
  ParticleSystem_Update(ps);
  EXPECT_EQ(Count(ps, 0), 0);
  EXPECT_FALSE(Emitter(ps, 0).dying);
  EXPECT_EQ(ParticleEmitter_Create(ps), 0);
  EXPECT_EQ(ParticleEmitter_LiveCount(), 3);
  ParticleEmitter_DestroyAll(ps);
  EXPECT_EQ(ParticleEmitter_LiveCount(), 0);
  ParticleSystem_Destroy(ps);
  EXPECT_EQ(ParticleEmitter_LiveCount(), 0);
}

TEST_F(Emitters, ADisabledDyingEmitterKeepsItsParticlesFrozen) {
  const int32_t ps = SystemWithEmitter();
  ParticleEmitter_Burst(ps, 0, LongLived(), 2);
  ParticleEmitter_SetEnabled(ps, 0, false);
  ParticleEmitter_Destroy(ps, 0);
  ParticleSystem_Update(ps);
  EXPECT_EQ(Particle(ps, 0).age, 0);
  EXPECT_TRUE(Emitter(ps, 0).dying);
  EXPECT_EQ(ParticleEmitter_Create(ps), 1);
}

TEST_F(Emitters, StreamSaysWhatIsMissingWithoutALineEnd) {
  const int32_t ps = SystemWithEmitter();
  EXPECT_EQ(Console([&] { ParticleEmitter_Stream(ps + 1, 0, 0, 1); }),
            "part_emitter_stream :: particle system does not exist!");
  EXPECT_EQ(Console([&] { ParticleEmitter_Stream(ps, 1, 0, 1); }),
            "part_emitter_stream :: specified emitter does not exist");
  // Only the range is checked: a destroyed emitter's slot takes the setting.
  ParticleEmitter_Destroy(ps, 0);
  EXPECT_EQ(Console([&] { ParticleEmitter_Stream(ps, 0, 3, 2); }), "");
  EXPECT_EQ(Emitter(ps).particleType, 3);
}

TEST_F(Emitters, DelaysAndIntervalsCountFramesOrSeconds) {
  struct Case {
    const char* name;
    float delay;
    int32_t delayUnit;
    float interval;
    int32_t intervalUnit;
    int64_t delta;  // microseconds per frame
    std::vector<int32_t> expected;
  } cases[] = {
      {"a stream every step", 0, 1, 0, 1, 0, {1, 1, 1, 1, 1, 1}},
      {"every second step", 0, 1, 2, 1, 0, {0, 1, 0, 1, 0, 1}},
      {"after a delay of 3 frames", 3, 1, 0, 1, 0, {0, 0, 1, 1, 1, 1}},
      {"a quarter-second interval at 0.1 s", 0, 1, 0.25f, 0, 100000, {0, 0, 1, 0, 0, 1}},
      {"half a second of delay at 0.2 s", 0.5f, 0, 0, 1, 200000, {0, 0, 1, 1, 1, 1}},
  };
  const int32_t t = LongLived();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Runner_Globals().deltaTime = c.delta;
    const int32_t ps = SystemWithEmitter();
    ParticleEmitter_Stream(ps, 0, t, 1);
    ParticleEmitter_SetDelay(ps, 0, c.delay, c.delay, c.delayUnit);
    ParticleEmitter_SetInterval(ps, 0, c.interval, c.interval, c.intervalUnit);
    EXPECT_EQ(PerStep(ps, 6), c.expected);
    ParticleSystem_Destroy(ps);
  }
}

TEST_F(Emitters, ADelayOfThirtyFramesBurstsInTheThirtiethUpdate) {
  const int32_t ps = SystemWithEmitter();
  ParticleEmitter_Stream(ps, 0, LongLived(), 1);
  ParticleEmitter_SetDelay(ps, 0, 30, 30, kUnitFrames);
  const std::vector<int32_t> steps = PerStep(ps, 31);
  for (int i = 0; i < 29; ++i) EXPECT_EQ(steps[i], 0) << i;
  EXPECT_EQ(steps[29], 1);
  EXPECT_EQ(steps[30], 1) << "the stream follows";
}

TEST_F(Emitters, RearmingDrawsWholeFramesOrSecondsAndNothingForAZeroMaximum) {
  const int32_t ps = SystemWithEmitter();
  CParticleEmitter& e = Emitter(ps);
  EXPECT_EQ(DrawsBy([&] { ParticleEmitter_SetDelay(ps, 0, 0, 0, kUnitFrames); }), 0);
  EXPECT_EQ(e.delayRemaining, 0);
  EXPECT_EQ(DrawsBy([&] { ParticleEmitter_SetDelay(ps, 0, 4, 4.5f, kUnitFrames); }), 0);
  EXPECT_EQ(e.delayRemaining, 4);
  for (int k = 0; k < 20; ++k) {
    ParticleEmitter_SetInterval(ps, 0, 2, 6, kUnitFrames);
    EXPECT_EQ(e.intervalRemaining, std::floor(e.intervalRemaining));
    EXPECT_GE(e.intervalRemaining, 2);
    EXPECT_LT(e.intervalRemaining, 6);
    ParticleEmitter_SetInterval(ps, 0, 1, 1.5f, kUnitSeconds);
    EXPECT_GE(e.intervalRemaining, 1);
    EXPECT_LT(e.intervalRemaining, 1.5);
  }
}

TEST_F(Emitters, TheNumberRules) {
  struct Case {
    const char* name;
    float number;
    bool relative;
    double low, high;  // mean particles per emission
  } cases[] = {
      {"whole", 4, false, 4, 4},
      {"a half", 0.5f, false, 0.4, 0.6},
      {"minus three", -3, false, 0.25, 0.42},
      {"between minus one and zero: one, always", -0.5f, false, 1, 1},
      {"relative over 100 x 100: just below three, made three by the fraction", 10, true, 3, 3},
  };
  const int32_t t = LongLived();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const int32_t ps = SystemWithEmitter();
    ParticleEmitter_SetRegion(ps, 0, 0, 100, 0, 100, kRegionRectangle, kDistributionLinear);
    ParticleEmitter_SetRelative(ps, 0, c.relative);
    ParticleEmitter_Stream(ps, 0, t, c.number);
    const int steps = 600;
    int total = 0;
    for (int32_t n : PerStep(ps, steps)) total += n;
    const double mean = static_cast<double>(total) / steps;
    EXPECT_GE(mean, c.low);
    EXPECT_LE(mean, c.high);
    ParticleSystem_Destroy(ps);
  }
}

TEST_F(Emitters, ANumberBetweenMinusOneAndZeroDrawsNoWholeNumber) {
  const int32_t ps = SystemWithEmitter();
  const int32_t t = LongLived();
  ParticleEmitter_SetRegion(ps, 0, 0, 0, 0, 0, kRegionRectangle, kDistributionLinear);
  // One particle: its two region draws, its size factor and its seed.
  EXPECT_EQ(DrawsBy([&] { ParticleEmitter_Burst(ps, 0, t, -0.5f); }), 4);
  EXPECT_EQ(Count(ps), 1);
}

TEST_F(Emitters, RegionsPlaceTheirPointsByShapeAndDistribution) {
  const int32_t ps = SystemWithEmitter();
  const int32_t t = LongLived();
  auto emit = [&](int32_t shape, int32_t distribution) {
    ParticleSystem_ClearParticles(ps);
    ParticleEmitter_SetRegion(ps, 0, 0, 100, 0, 50, shape, distribution);
    ParticleEmitter_Burst(ps, 0, t, 400);
    EXPECT_EQ(Count(ps), 400);
  };
  for (int32_t distribution : {0, 1, 2}) {
    emit(kRegionLine, distribution);
    for (int32_t i = 0; i < Count(ps); ++i) EXPECT_FLOAT_EQ(Particle(ps, i).y, Particle(ps, i).x / 2);
    emit(kRegionEllipse, distribution);
    for (int32_t i = 0; i < Count(ps); ++i) {
      const float u = Particle(ps, i).x / 100 - 0.5f, v = Particle(ps, i).y / 50 - 0.5f;
      EXPECT_LE(u * u + v * v, 0.2501f);
    }
    emit(kRegionDiamond, distribution);
    for (int32_t i = 0; i < Count(ps); ++i) {
      const float u = Particle(ps, i).x / 100 - 0.5f, v = Particle(ps, i).y / 50 - 0.5f;
      EXPECT_LE(std::fabs(u) + std::fabs(v), 0.5001f);
    }
  }
  // An inverse-gaussian rectangle crowds its edges; a gaussian one its centre.
  auto nearEdge = [&] {
    int n = 0;
    for (int32_t i = 0; i < Count(ps); ++i) {
      const CParticle& p = Particle(ps, i);
      n += p.x < 10 || p.x > 90 || p.y < 5 || p.y > 45;
    }
    return n;
  };
  emit(kRegionRectangle, kDistributionInverse);
  const int inverse = nearEdge();
  emit(kRegionRectangle, kDistributionGaussian);
  const int gaussian = nearEdge();
  emit(kRegionRectangle, kDistributionLinear);
  const int linear = nearEdge();
  EXPECT_GT(inverse, linear + 50);
  EXPECT_LT(gaussian, linear - 50);
}

TEST_F(Emitters, GlobalSpaceEmitsThroughTheSystemMatrixAndLocalSpaceDoesNot) {
  const int32_t ps = SystemWithEmitter();
  const int32_t t = LongLived();
  ParticleSystem_SetPosition(ps, 10, 20);
  // A quarter turn and a move to (100, 200).
  const float quarter[16] = {0, -1, 0, 0, 1, 0, 0, 0, 0, 0, 1, 0, 100, 200, 0, 1};
  ParticleSystem_SetMatrix(ps, quarter);
  ParticleEmitter_EmitRegion(ps, 0, 5, 0, 0, 0, kRegionRectangle, kDistributionLinear, t, 1);
  EXPECT_EQ(Particle(ps, 0).x, 5) << "local space: the position is applied when drawing";
  EXPECT_EQ(Particle(ps, 0).y, 0);
  ParticleSystem_SetGlobalSpace(ps, true);
  ParticleEmitter_EmitRegion(ps, 0, 5, 0, 0, 0, kRegionRectangle, kDistributionLinear, t, 1);
  // (15, 20) through the matrix: x' = 20 + 100, y' = -15 + 200; the
  // direction turns with it.
  EXPECT_FLOAT_EQ(Particle(ps, 1).x, 120);
  EXPECT_FLOAT_EQ(Particle(ps, 1).y, 185);
  EXPECT_FLOAT_EQ(Particle(ps, 1).direction, 90);
}

TEST_F(Emitters, CreatedParticlesGoToTheFirstEnabledEmitterOrANewOne) {
  const int32_t ps = ParticleSystem_CreateOnLayer(-1, true);
  const int32_t t = LongLived();
  EXPECT_EQ(Console([&] { ParticleSystem_CreateParticles(ps + 1, 0, 0, t, 1); }),
            "part_particles_create :: particle system does not exist!");
  EXPECT_EQ(Console([&] { ParticleSystem_CreateParticlesColour(ps, 0, 0, t + 1, 0, 1); }),
            "part_particles_create :: particle type does not exist!");
  EXPECT_EQ(ParticleSystem_CountParticles(ps), 0);
  ParticleSystem_CreateParticles(ps, 3, 4, t, 2);
  EXPECT_EQ(Count(ps), 2);
  EXPECT_EQ(Particle(ps, 0).x, 3);
  EXPECT_EQ(ParticleEmitter_Create(ps), 1);
  ParticleEmitter_SetEnabled(ps, 0, false);
  ParticleSystem_CreateParticlesColour(ps, 0, 0, t, 0x123456, 1);
  EXPECT_EQ(Count(ps, 1), 1);
  EXPECT_EQ(Particle(ps, 0, 1).colour, 0x123456);
}

}  // namespace
