// The draw colour and alpha, circle precision and the quad corner colours.
#include "gfx/pipeline/draw_state.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

class DrawState : public testing::Test {
 protected:
  void TearDown() override {
    GR_Draw_SetAlpha(1);
    GR_Draw_SetColour(0);
    CornerIdMode = false;
    GR_Draw_InitCirclePrecision();
  }
};

TEST_F(DrawState, ColourAndAlphaShareOneWord) {
  EXPECT_EQ(GR_Draw_SetColour(0x12345678), 0xFF345678u);
  struct Case {
    float alpha;
    int stored;
  } cases[] = {{0.5f, 127}, {-1, 0}, {2, 255}, {1, 255}, {0, 0}};
  for (const Case& c : cases) {
    GR_Draw_SetAlpha(c.alpha);
    EXPECT_EQ(DrawAlpha, c.stored) << c.alpha;
    EXPECT_EQ(GR_Draw_GetColour(), static_cast<uint32_t>(c.stored) << 24 | 0x345678u);
    EXPECT_FLOAT_EQ(GR_Draw_GetAlpha(), c.stored / 255.0f);
  }
  EXPECT_EQ(Colour_MakeRGBBytes(0x1FF, 0x102, -1), 0xFF02FFu);
  EXPECT_EQ(ColourWithAlpha(0xAB123456, 0x40), 0x40123456u);
}

TEST_F(DrawState, CirclePrecisionIsAMultipleOfFourInRange) {
  const int cases[][2] = {{0, 4}, {3, 4}, {5, 4}, {63, 60}, {64, 64}, {100, 64}, {24, 24}};
  for (const auto& c : cases) {
    GR_Draw_SetCirclePrecision(c[0]);
    EXPECT_EQ(GR_Draw_GetCirclePrecision(), c[1]) << c[0];
  }
  GR_Draw_SetCirclePrecision(8);
  EXPECT_FLOAT_EQ(CircleTable.cos[0], 1);
  EXPECT_NEAR(CircleTable.sin[2], 1, 1e-6);  // a quarter turn
  EXPECT_NEAR(CircleTable.cos[8], 1, 1e-6);  // the table closes the circle
  EXPECT_NEAR(CircleTable.sin[8], 0, 1e-6);
}

TEST_F(DrawState, QuadColoursCarryCornerIdsWhenAsked) {
  struct Case {
    bool cornerIds;
    uint32_t colour;
    float alpha;
    uint32_t expected[4];
  } cases[] = {
      {false, 0xFFFFFF, 1, {0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF}},
      {true, 0xFFFFFF, 1, {0xFFFEFFFE, 0xFFFEFFFF, 0xFFFFFFFE, 0xFFFFFFFF}},
      {true, 0xFFFFFF, 0.5f, {0x7FFEFFFE, 0x7FFEFFFF, 0x7FFFFFFE, 0x7FFFFFFF}},
      {false, 0xFFFFFF, 0.5f, {0x7FFFFFFF, 0x7FFFFFFF, 0x7FFFFFFF, 0x7FFFFFFF}},
      {false, 0x123456, 2, {0xFF123456, 0xFF123456, 0xFF123456, 0xFF123456}},
      {true, 0x123457, -1, {0x00123456, 0x00123457, 0x00133456, 0x00133457}},
  };
  for (const Case& c : cases) {
    CornerIdMode = c.cornerIds;
    const uint32_t* q = GR_GetQuadColours(c.colour, c.alpha);
    for (int i = 0; i < 4; ++i)
      EXPECT_EQ(q[i], c.expected[i]) << std::hex << c.colour << " " << c.alpha << " " << i;
  }
}

}  // namespace
