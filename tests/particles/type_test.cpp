// The type table: slots reused, the clear's defaults (the additive flag and
// the last three colour words kept), setters that ignore bad indices, and
// the counts.
#include <cstring>
#include <functional>
#include <vector>

#include "particle_env.h"

namespace {

using TypeTable = ParticleTest;

TEST_F(TypeTable, FreedSlotsAreReusedAndCounted) {
  EXPECT_EQ(ParticleType_Create(), 0);
  EXPECT_EQ(ParticleType_Create(), 1);
  EXPECT_EQ(ParticleType_Create(), 2);
  ParticleType_Destroy(1);
  EXPECT_FALSE(ParticleType_Exists(1));
  int32_t last = 0, length = 0;
  EXPECT_EQ(ParticleType_GetCounts(&last, &length), 2);
  EXPECT_EQ(last, 2);
  EXPECT_EQ(length, 3);
  EXPECT_EQ(ParticleType_Create(), 1);
  ParticleType_Destroy(2);
  ParticleType_Destroy(1);
  EXPECT_EQ(ParticleType_GetCounts(&last, &length), 1);
  EXPECT_EQ(last, 0);
  EXPECT_EQ(length, 3) << "the table never shrinks";
  ParticleType_Destroy(0);
  EXPECT_EQ(ParticleType_GetCounts(&last, &length), 0);
  EXPECT_EQ(last, -1);
}

TEST_F(TypeTable, ClearRestoresTheDefaultsButKeepsAdditiveAndTheLastColourWords) {
  const int32_t t = ParticleType_Create();
  const CParticleType fresh = *ParticleType_Get(t);
  EXPECT_EQ(fresh.sprite, -1);
  EXPECT_EQ(fresh.animate, 1);
  EXPECT_EQ(fresh.lifeMin, 100);
  EXPECT_EQ(fresh.gravityDirection, 270);
  EXPECT_EQ(fresh.colours[2], 0xFFFFFF);
  EXPECT_EQ(fresh.alpha3, 1);

  ParticleType_SetSprite(t, 3, false, true, true);
  ParticleType_SetSize(t, 0, 2, 3, 0.1f, 0.2f);
  ParticleType_SetLife(t, 5, 9);
  ParticleType_SetGravity(t, 1, 90);
  const int32_t words[6] = {1, 2, 3, 4, 5, 6};
  ParticleType_SetColours(t, kColourRGB, words, 6);
  ParticleType_SetAlpha3(t, 0.1f, 0.2f, 0.3f);
  ParticleType_SetBlend(t, true);
  ParticleType_Clear(t);

  CParticleType expected = fresh;
  expected.additive = 1;
  expected.colours[3] = 4, expected.colours[4] = 5, expected.colours[5] = 6;
  EXPECT_EQ(std::memcmp(ParticleType_Get(t), &expected, sizeof expected), 0);
}

TEST_F(TypeTable, AlphaTwoPutsTheMeanAtMidLife) {
  const int32_t t = ParticleType_Create();
  ParticleType_SetAlpha2(t, 1, 0);
  EXPECT_FLOAT_EQ(ParticleType_Get(t)->alpha1, 1);
  EXPECT_FLOAT_EQ(ParticleType_Get(t)->alpha2, 0.5f);
  EXPECT_FLOAT_EQ(ParticleType_Get(t)->alpha3, 0);
}

TEST_F(TypeTable, SettersIgnoreIndicesOutOfRangeAndFreeSlots) {
  const int32_t kept = ParticleType_Create();
  const int32_t freed = ParticleType_Create();
  ParticleType_Destroy(freed);
  const int32_t words[6] = {};
  const std::vector<std::function<void(int32_t)>> setters = {
      [](int32_t i) { ParticleType_SetShape(i, 4); },
      [](int32_t i) { ParticleType_SetSprite(i, 1, false, false, true); },
      [](int32_t i) { ParticleType_SetSubimage(i, 2); },
      [](int32_t i) { ParticleType_SetSize(i, 1, 2, 2, 0, 0); },
      [](int32_t i) { ParticleType_SetScale(i, 2, 2); },
      [](int32_t i) { ParticleType_SetLife(i, 1, 1); },
      [](int32_t i) { ParticleType_SetStep(i, 1, 0); },
      [](int32_t i) { ParticleType_SetDeath(i, 1, 0); },
      [](int32_t i) { ParticleType_SetSpeed(i, 1, 1, 1, 1); },
      [](int32_t i) { ParticleType_SetDirection(i, 1, 1, 1, 1); },
      [](int32_t i) { ParticleType_SetOrientation(i, 1, 1, 1, 1, true); },
      [](int32_t i) { ParticleType_SetGravity(i, 1, 1); },
      [&](int32_t i) { ParticleType_SetColours(i, kColourMix, words, 2); },
      [](int32_t i) { ParticleType_SetAlpha1(i, 0); },
      [](int32_t i) { ParticleType_SetBlend(i, true); },
      [](int32_t i) { ParticleType_Clear(i); },
      [](int32_t i) { ParticleType_Destroy(i); },
  };
  const CParticleType before = *ParticleType_Get(kept);
  for (const auto& set : setters) {
    for (int32_t bad : {-1, freed, 99}) set(bad);
  }
  EXPECT_EQ(std::memcmp(ParticleType_Get(kept), &before, sizeof before), 0);
  EXPECT_FALSE(ParticleType_Exists(freed));
}

TEST_F(TypeTable, DestroyAllEmptiesTheTableAndTheEffectsMakeTheirTypesAgain) {
  ParticleType_Create();
  ParticleType_Create();
  Effect_TypesMade() = true;
  ParticleType_DestroyAll();
  int32_t last = 0, length = 0;
  EXPECT_EQ(ParticleType_GetCounts(&last, &length), 0);
  EXPECT_EQ(length, 0);
  EXPECT_FALSE(Effect_TypesMade());
  EXPECT_EQ(ParticleType_Create(), 0);
}

}  // namespace
