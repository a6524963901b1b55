// Particles: births with the generator's draws in their fixed order, the
// random helper, colours and alpha over a life, motion with gravity and the
// wiggles, and the life pass with its spawns, its error and its limits.
#include <cmath>
#include <set>
#include <string>
#include <vector>

#include "gfx/pipeline/colour.h"
#include "particle_env.h"

namespace {

using Particles = ParticleTest;

// A type that draws nothing at birth but its size factor and seed.
int32_t PlainType(int32_t lifeMin = 100, int32_t lifeMax = 100) {
  const int32_t t = ParticleType_Create();
  ParticleType_SetLife(t, lifeMin, lifeMax);
  return t;
}

float Uniform(float a, float b) {
  return static_cast<float>(Random_Real(1.0) * (b - a) + a);
}

TEST_F(Particles, BirthDrawsSpeedDirectionAngleLifeColourSizeSubimageThenSeed) {
  const int32_t ps = SystemWithEmitter();
  const int32_t t = ParticleType_Create();
  ParticleType_SetSpeed(t, 1, 3, 0, 0);
  ParticleType_SetDirection(t, 10, 20, 0, 0);
  ParticleType_SetOrientation(t, 0, 90, 0, 0, false);
  ParticleType_SetLife(t, 10, 20);
  const int32_t mix[2] = {0x0000FF, 0xFF0000};
  ParticleType_SetColours(t, kColourMix, mix, 2);
  ParticleType_SetSize(t, 0, 1, 2, 0, 0);
  ParticleType_SetSprite(t, -1, true, false, true);
  ParticleType_SetAlpha3(t, 0.25f, 1, 1);
  Random_SetSeed(99);
  ParticleSystem_AddParticles(ps, 0, 5, 6, t, 1, false, 0);
  const CParticle p = Particle(ps, 0);

  Random_SetSeed(99);
  EXPECT_FLOAT_EQ(p.speed, Uniform(1, 3));
  EXPECT_FLOAT_EQ(p.direction, Uniform(10, 20));
  EXPECT_FLOAT_EQ(p.angle, Uniform(0, 90));
  EXPECT_EQ(p.lifetime, static_cast<int32_t>(Uniform(10, 20)));
  EXPECT_EQ(static_cast<uint32_t>(p.colour),
            Colour_Merge(0x0000FF, 0xFF0000, static_cast<float>(Random_Real(1.0))));
  const float h = static_cast<float>(Random_Real(1.0));
  EXPECT_FLOAT_EQ(p.sizeX, 1 + h);
  EXPECT_FLOAT_EQ(p.sizeY, 1 + h);
  EXPECT_EQ(p.subimage, static_cast<int32_t>(Random_IRandom(10000)));
  EXPECT_EQ(p.seed, static_cast<int32_t>(Random_IRandom(100000)));
  EXPECT_EQ(p.x, 5);
  EXPECT_EQ(p.yprevious, 6);
  EXPECT_EQ(p.age, 0);
  EXPECT_FLOAT_EQ(p.alpha, 0.25f);
}

TEST_F(Particles, LifetimesTakeTheWholePartOfTheirRangeAndEqualEndsDrawNothing) {
  const int32_t ps = SystemWithEmitter();
  struct Case {
    int32_t min, max;
    int32_t lowest, highest;
    int draws;  // per birth: the size factor, the seed, and the life when its range is not empty
  } cases[] = {{10, 15, 10, 14, 3}, {5, 5, 5, 5, 2}, {0, 0, 0, 0, 2}, {7, 3, 7, 7, 2}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.min << ".." << c.max);
    const int32_t t = PlainType(c.min, c.max);
    EXPECT_EQ(DrawsBy([&] { ParticleSystem_AddParticles(ps, 0, 0, 0, t, 1, false, 0); }), c.draws);
    std::set<int32_t> seen;
    ParticleSystem_AddParticles(ps, 0, 0, 0, t, 300, false, 0);
    for (int32_t i = 0; i < Count(ps); ++i) seen.insert(Particle(ps, i).lifetime);
    EXPECT_EQ(*seen.begin(), c.lowest);
    EXPECT_EQ(*seen.rbegin(), c.highest);
    ParticleSystem_ClearParticles(ps);
  }
}

TEST_F(Particles, ALifeOfZeroDiesInItsFirstStepAndStillSpawns) {
  const int32_t ps = SystemWithEmitter();
  const int32_t child = PlainType(10, 10);
  const int32_t t = PlainType(0, 0);
  ParticleType_SetDeath(t, 3, child);
  ParticleSystem_AddParticles(ps, 0, 4, 4, t, 1, false, 0);
  ParticleSystem_Update(ps);
  ASSERT_EQ(Count(ps), 3);
  for (int32_t i = 0; i < 3; ++i) {
    EXPECT_EQ(Particle(ps, i).type, child);
    EXPECT_EQ(Particle(ps, i).age, 1) << "spawned particles are stepped in the same pass";
    EXPECT_EQ(Particle(ps, i).x, 4);
  }
}

TEST_F(Particles, RandomInRangeDrawsOnceLinearlyTwiceATryOtherwiseAndNeverForAnEmptyRange) {
  for (int32_t distribution : {0, 1, 2, 7}) {
    SCOPED_TRACE(distribution);
    EXPECT_EQ(DrawsBy([&] { Particle_RandomInRange(2, 2, distribution); }), 0);
    EXPECT_EQ(DrawsBy([&] { Particle_RandomInRange(3, 1, distribution); }), 0);
    for (int k = 0; k < 50; ++k) {
      float value = 0;
      const int draws = DrawsBy([&] { value = Particle_RandomInRange(10, 20, distribution); });
      if (distribution == 1 || distribution == 2)
        EXPECT_EQ(draws % 2, 0);
      else
        EXPECT_EQ(draws, 1);
      EXPECT_GE(value, 10);
      EXPECT_LT(value, 20);
    }
  }
}

TEST_F(Particles, GaussianCrowdsTheMiddleAndInverseGaussianTheEnds) {
  int middle[3] = {}, ends[3] = {};
  for (int32_t distribution : {0, 1, 2}) {
    for (int k = 0; k < 3000; ++k) {
      const float v = Particle_RandomInRange(0, 1, distribution);
      if (v > 0.4f && v < 0.6f) ++middle[distribution];
      if (v < 0.1f || v > 0.9f) ++ends[distribution];
    }
  }
  EXPECT_GT(middle[1], 2 * middle[0]);
  EXPECT_GT(ends[2], 2 * ends[0]);
  EXPECT_LT(middle[2], middle[0] / 2);
}

TEST_F(Particles, BirthColourOfEachModeUsesTheLowTwentyFourBits) {
  const int32_t ps = SystemWithEmitter();
  struct Case {
    int32_t mode;
    std::vector<int32_t> words;
    uint32_t colour;
  } cases[] = {
      {kColourOne, {0x123456}, 0x123456},
      {kColourTwo, {0x112233, 0x445566}, 0x112233},
      {kColourThree, {0x010203, 0, 0}, 0x010203},
      {kColourRGB, {10, 10, 20, 20, 30, 30}, 0x1E140A},
      {kColourRGB, {0x1FF, 0x1FF, 0, 0, 0, 0}, 0xFF},  // only the low byte of a channel counts
      {kColourHSV, {0, 0, 255, 255, 255, 255}, 0x0000FF},
      {kColourHSV, {0, 0, 0, 0, 300, 300}, 0xFFFFFF},  // clamped to 255
      {kColourMix, {0x00FF00, 0x00FF00}, 0x00FF00},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mode);
    const int32_t t = PlainType();
    ParticleType_SetColours(t, c.mode, c.words.data(), static_cast<int32_t>(c.words.size()));
    ParticleSystem_AddParticles(ps, 0, 0, 0, t, 1, false, 0);
    EXPECT_EQ(static_cast<uint32_t>(Particle(ps, Count(ps) - 1).colour), c.colour);
  }
  // A colour given at birth replaces the type's.
  ParticleSystem_AddParticles(ps, 0, 0, 0, PlainType(), 1, true, 0x0A0B0C);
  EXPECT_EQ(Particle(ps, Count(ps) - 1).colour, 0x0A0B0C);
}

TEST_F(Particles, TwoAndThreeColourModesFadeOverTheLifeIgnoringAlphaBytes) {
  const int32_t ps = SystemWithEmitter();
  const int32_t two = PlainType(10, 10);
  const int32_t twoWords[2] = {static_cast<int32_t>(0xFF000000), static_cast<int32_t>(0xFF0000FF)};
  ParticleType_SetColours(two, kColourTwo, twoWords, 2);
  const int32_t three = PlainType(10, 10);
  const int32_t threeWords[3] = {0x0000FF, 0x00FF00, 0xFF0000};
  ParticleType_SetColours(three, kColourThree, threeWords, 3);
  ParticleSystem_AddParticles(ps, 0, 0, 0, two, 1, false, 0);
  ParticleSystem_AddParticles(ps, 0, 0, 0, three, 1, false, 0);
  for (int step = 1; step <= 9; ++step) {
    ParticleSystem_Update(ps);
    const float f = static_cast<float>(step) / 10;
    EXPECT_EQ(static_cast<uint32_t>(Particle(ps, 0).colour), Colour_Merge(0, 0xFF, f)) << step;
    const uint32_t expected =
        step < 5 ? Colour_Merge(0x0000FF, 0x00FF00, 2 * f) : Colour_Merge(0x00FF00, 0xFF0000, 2 * f - 1);
    EXPECT_EQ(static_cast<uint32_t>(Particle(ps, 1).colour), expected) << step;
  }
  // The last colour shown is nine tenths of the way: the end colour never is.
  EXPECT_NE(Particle(ps, 0).colour, 0xFF);
  ParticleSystem_Update(ps);
  EXPECT_EQ(Count(ps), 0);
}

TEST_F(Particles, AlphaRunsThroughItsThreeValuesOverTheLife) {
  const int32_t ps = SystemWithEmitter();
  const int32_t t = PlainType(10, 10);
  ParticleType_SetAlpha3(t, 1, 0.5f, 0);
  ParticleSystem_AddParticles(ps, 0, 0, 0, t, 1, false, 0);
  EXPECT_FLOAT_EQ(Particle(ps, 0).alpha, 1);
  const float expected[10] = {1, 0.9f, 0.8f, 0.7f, 0.6f, 0.5f, 0.4f, 0.3f, 0.2f, 0.1f};
  for (int step = 1; step <= 9; ++step) {
    ParticleSystem_Update(ps);
    EXPECT_NEAR(Particle(ps, 0).alpha, expected[step], 1e-6) << step;
  }
}

TEST_F(Particles, GravityTurnsAndSpeedsAStillParticle) {
  const int32_t ps = SystemWithEmitter();
  for (float increment : {0.0f, -1.0f}) {
    SCOPED_TRACE(increment);
    const int32_t t = PlainType();
    ParticleType_SetGravity(t, 0.5f, 270);
    ParticleType_SetSpeed(t, 0, 0, increment, 0);
    ParticleSystem_AddParticles(ps, 0, 0, 0, t, 1, false, 0);
    CParticle& p = Particle(ps, Count(ps) - 1);
    ParticleSystem_Update(ps);
    EXPECT_FLOAT_EQ(p.direction, 270);
    EXPECT_FLOAT_EQ(p.speed, 0.5f);
    EXPECT_NEAR(p.y, 0.5f, 1e-6);
    ParticleSystem_Update(ps);
    // The increment clamps the speed back to 0 before gravity adds to it.
    EXPECT_FLOAT_EQ(p.speed, increment < 0 ? 0.5f : 1.0f);
    ParticleSystem_ClearParticles(ps);
  }
}

TEST_F(Particles, SpeedAndDirectionWigglesRepeatEveryTwentyAndTwentyFourSteps) {
  const int32_t ps = SystemWithEmitter();
  const int32_t t = PlainType(1000, 1000);
  ParticleType_SetSpeed(t, 2, 2, 0, 1);
  ParticleType_SetDirection(t, 0, 0, 0, 30);
  ParticleSystem_AddParticles(ps, 0, 0, 0, t, 1, false, 0);
  const CParticle& p = Particle(ps, 0);
  std::vector<float> dx, dy;
  for (int step = 0; step < 60; ++step) {
    ParticleSystem_Update(ps);
    dx.push_back(p.x - p.xprevious);
    dy.push_back(p.y - p.yprevious);
  }
  // Distance per step is speed plus its wiggle (period 20); the heading
  // swings with the direction wiggle (period 24); neither changes the
  // stored speed and direction.
  for (int i = 0; i < 20; ++i) {
    const float len = std::hypot(dx[i], dy[i]), later = std::hypot(dx[i + 20], dy[i + 20]);
    EXPECT_NEAR(len, later, 1e-4) << i;
  }
  for (int i = 0; i < 24; ++i)
    EXPECT_NEAR(std::atan2(dy[i], dx[i]), std::atan2(dy[i + 24], dx[i + 24]), 1e-4) << i;
  std::set<float> lengths(dx.begin(), dx.end());
  EXPECT_GT(lengths.size(), 5u);
  EXPECT_FLOAT_EQ(p.speed, 2);
  EXPECT_FLOAT_EQ(p.direction, 0);
}

TEST_F(Particles, StepSpawnsAreSteppedInTheSamePassAndNegativeNumbersSpawnSometimes) {
  const int32_t ps = SystemWithEmitter();
  const int32_t child = PlainType(50, 50);
  const int32_t parent = PlainType(1000, 1000);
  ParticleType_SetStep(parent, 2, child);
  ParticleSystem_AddParticles(ps, 0, 0, 0, parent, 1, false, 0);
  ParticleSystem_Update(ps);
  ASSERT_EQ(Count(ps), 3);
  EXPECT_EQ(Particle(ps, 1).age, 1);
  EXPECT_EQ(Particle(ps, 2).age, 1);

  // -4: one particle in about a quarter of the steps.
  ParticleSystem_ClearParticles(ps);
  ParticleType_SetStep(parent, -4, child);
  ParticleType_SetLife(child, 2, 2);  // alive after the step that made it, gone after the next
  ParticleSystem_AddParticles(ps, 0, 0, 0, parent, 1, false, 0);
  int spawned = 0;
  for (int step = 0; step < 800; ++step) {
    ParticleSystem_Update(ps);
    spawned += Count(ps) - 1;
  }
  EXPECT_GT(spawned, 140);
  EXPECT_LT(spawned, 260);

  // A negative death number follows the same rule: -1 always spawns one.
  ParticleSystem_ClearParticles(ps);
  const int32_t dies = PlainType(1, 1);
  ParticleType_SetDeath(dies, -1, child);
  ParticleType_SetLife(child, 5, 5);
  ParticleSystem_AddParticles(ps, 0, 0, 0, dies, 10, false, 0);
  ParticleSystem_Update(ps);
  EXPECT_EQ(Count(ps), 10);
  EXPECT_EQ(Particle(ps, 0).type, child);
}

TEST_F(Particles, AParticleCannotSpawnItsOwnTypeEachStep) {
  const int32_t ps = SystemWithEmitter();
  const int32_t t = PlainType();
  ParticleType_SetStep(t, 1, t);
  ParticleSystem_AddParticles(ps, 0, 0, 0, t, 1, false, 0);
  EXPECT_EQ(Raised([&] { ParticleSystem_Update(ps); }),
            "Error: a particle cannot spawn another of the same type");
  // Dying into one's own type is allowed.
  ParticleType_SetStep(t, 0, 0);
  ParticleType_SetLife(t, 2, 2);
  ParticleType_SetDeath(t, 1, t);
  ParticleSystem_ClearParticles(ps);
  ParticleSystem_AddParticles(ps, 0, 0, 0, t, 1, false, 0);
  EXPECT_EQ(Raised([&] {
              ParticleSystem_Update(ps);
              ParticleSystem_Update(ps);
            }),
            "");
  EXPECT_EQ(Count(ps), 1);
}

TEST_F(Particles, APassCutShortByTheErrorDoesNotKillOrSpawnTwice) {
  const int32_t ps = SystemWithEmitter();
  const int32_t spark = PlainType(100, 100);
  const int32_t dying = PlainType(1, 1);
  ParticleType_SetDeath(dying, 1, spark);
  const int32_t faulty = PlainType(100, 100);
  ParticleType_SetStep(faulty, 1, faulty);
  ParticleSystem_AddParticles(ps, 0, 0, 0, dying, 1, false, 0);
  ParticleSystem_AddParticles(ps, 0, 0, 0, faulty, 1, false, 0);
  EXPECT_NE(Raised([&] { ParticleSystem_Update(ps); }), "");
  ParticleType_SetStep(faulty, 0, 0);
  ParticleSystem_Update(ps);
  int sparks = 0;
  for (int32_t i = 0; i < Count(ps); ++i) sparks += Particle(ps, i).type == spark;
  EXPECT_EQ(sparks, 1);
  EXPECT_EQ(Count(ps), 2);
}

TEST_F(Particles, RunawaySpawningEndsThePassAtTheLimitAndSaysSoOnce) {
  const int32_t ps = SystemWithEmitter();
  // Dying at once into itself.
  const int32_t self = PlainType(0, 0);
  ParticleType_SetDeath(self, 2, self);
  ParticleSystem_AddParticles(ps, 0, 0, 0, self, 1, false, 0);
  std::string said = Console([&] { ParticleSystem_Update(ps); });
  EXPECT_EQ(Count(ps), 0);
  size_t first = said.find("spawns no more");
  EXPECT_NE(first, std::string::npos) << said;
  EXPECT_EQ(said.find("spawns no more", first + 1), std::string::npos) << said;

  // Two types that spawn each other every step.
  ParticleSystem_ClearParticles(ps);
  const int32_t a = PlainType(), b = PlainType();
  ParticleType_SetStep(a, 1, b);
  ParticleType_SetStep(b, 1, a);
  ParticleSystem_AddParticles(ps, 0, 0, 0, a, 1, false, 0);
  said = Console([&] { ParticleSystem_Update(ps); });
  EXPECT_EQ(Count(ps), 1 + kParticleSpawnLimit);
  EXPECT_NE(said.find("spawns no more"), std::string::npos);
}

TEST_F(Particles, ACountPastTheSlotArraysCapacityAddsNothing) {
  const int32_t ps = SystemWithEmitter();
  const int32_t t = PlainType();
  ParticleSystem_AddParticles(ps, 0, 0, 0, t, 5, false, 0);
  const std::string said =
      Console([&] { ParticleSystem_AddParticles(ps, 0, 0, 0, t, 2147483600, false, 0); });
  EXPECT_EQ(Count(ps), 5);
  EXPECT_NE(said.find("none added"), std::string::npos) << said;
}

TEST_F(Particles, DeathAndStepTypesThatNameNothingSpawnNothingAndMakeNoRoom) {
  const int32_t ps = SystemWithEmitter();
  const int32_t t = PlainType(1, 1);
  ParticleType_SetDeath(t, 1000000000, 77);
  const int32_t stepping = PlainType(5, 5);
  ParticleType_SetStep(stepping, 1000000000, -3);
  ParticleSystem_AddParticles(ps, 0, 0, 0, t, 3, false, 0);
  ParticleSystem_AddParticles(ps, 0, 0, 0, stepping, 1, false, 0);
  ParticleSystem_AddParticles(ps, 0, 0, 0, 77, 1000000000, false, 0);
  EXPECT_EQ(Count(ps), 4);
  ParticleSystem_Update(ps);
  EXPECT_EQ(Count(ps), 1);
  EXPECT_LT(Emitter(ps).particleCapacity, 1000);
}

TEST_F(Particles, ParticlesOfADestroyedTypeAgeAndDieWithoutMovingOrSpawning) {
  const int32_t ps = SystemWithEmitter();
  const int32_t child = PlainType();
  const int32_t t = PlainType(3, 3);
  ParticleType_SetSpeed(t, 1, 1, 0, 0);
  ParticleType_SetDeath(t, 5, child);
  ParticleSystem_AddParticles(ps, 0, 0, 0, t, 1, false, 0);
  ParticleType_Destroy(t);
  ParticleSystem_Update(ps);
  EXPECT_EQ(Particle(ps, 0).x, 0);
  EXPECT_EQ(Particle(ps, 0).age, 1);
  ParticleSystem_Update(ps);
  ParticleSystem_Update(ps);
  EXPECT_EQ(Count(ps), 0);
}

}  // namespace
