// Debug drawing read back from the renderer: the world as Box2D draws it
// for each flag, one instance's fixtures and joints in the draw colour, the
// kit colours as runner colours, and the draw colour left as it was.
#include <vector>

#include "gfx/pipeline/draw_state.h"
#include "gfx_fixture.h"
#include "physics/physics_debug_draw.h"
#include "physics_env.h"

namespace {

using gfxtest::Rgba;

constexpr int kSide = 64;

// The renderer of the graphics tests on a window of kSide pixels, one unit
// a pixel, a frame begun on black.
class Renderer : public gfxtest::GfxTest {
 public:
  void TestBody() override {}
  void Up() {
    GfxTest::SetUp();
    Start(kSide, kSide);
    ASSERT_TRUE(GR_D3D_Start_Frame());
    GR_D3D_Clear(Rgba(0, 0, 0), 1.0f, 0, 7);
  }
  void Down() {
    GR_Batch_Flush();
    GfxTest::TearDown();
  }
  std::vector<uint32_t> Screen() {
    GR_Batch_Flush();
    return Read(GR_D3D_ScreenTexture());
  }
};

struct Lit {
  int x, y;
  uint32_t colour;  // without alpha
};

class DebugDrawing : public PhysicsTest {
 protected:
  void SetUp() override {
    PhysicsTest::SetUp();
    LoadObjects({{}, {}});
    MakeWorld(0.1f);
    World()->SetGravity(0, 0);
    renderer_.Up();
    GR_Draw_SetColour(0xFFFFFF);
  }
  void TearDown() override {
    renderer_.Down();
    GR_Draw_SetColour(0);
    PhysicsTest::TearDown();
  }
  std::vector<Lit> Drawn() {
    std::vector<Lit> out;
    const std::vector<uint32_t> screen = renderer_.Screen();
    for (int y = 0; y < kSide; ++y)
      for (int x = 0; x < kSide; ++x)
        if (uint32_t c = screen[static_cast<size_t>(y) * kSide + x] & 0xFFFFFF) out.push_back({x, y, c});
    return out;
  }
  static std::vector<Lit> OfColour(const std::vector<Lit>& lit, uint32_t colour) {
    std::vector<Lit> out;
    for (const Lit& l : lit)
      if (l.colour == colour) out.push_back(l);
    return out;
  }
  void DrawWorld(uint32_t flags) {
    GR_D3D_Clear(Rgba(0, 0, 0), 1.0f, 0, 7);
    Call("physics_world_draw_debug", {RValue(static_cast<double>(flags))});
  }

  Renderer renderer_;
};

TEST_F(DebugDrawing, KitColoursTakeTheLowEightBitsOfTimes256) {
  const struct {
    float component;
    uint32_t byte;
  } cases[] = {{0.5f, 128}, {1.0f, 0}, {0.0f, 0}, {0.9f, 230}, {0.7f, 179}, {0.999f, 255}};
  for (const auto& c : cases) {
    EXPECT_EQ(PhysicsDebug_Colour(b2Color(c.component, 0, 0)), c.byte) << c.component;
    EXPECT_EQ(PhysicsDebug_Colour(b2Color(0, 0, c.component)), c.byte << 16) << c.component;
  }
  EXPECT_EQ(PhysicsDebug_Colour(b2Color(0.5f, 0.25f, 1.0f)), 128u | 64u << 8);
}

TEST_F(DebugDrawing, ScriptFlagBitsBecomeTheKitsOwn) {
  const struct {
    uint32_t script, kit;
  } cases[] = {{1, b2Draw::e_shapeBit}, {2, b2Draw::e_jointBit}, {4, b2Draw::e_centerOfMassBit},
               {8, b2Draw::e_aabbBit},  {64, b2Draw::e_pairBit}, {16 | 32 | 128, 0},
               {0xFFFFFFFFu, 0x1F}};
  for (const auto& c : cases) EXPECT_EQ(PhysicsDebug_KitFlags(c.script), c.kit) << c.script;
}

// An awake dynamic box: Box2D fills it in (0.9, 0.7, 0.7); its centre of
// mass is two 4-pixel axes, red along x and blue along y.
TEST_F(DebugDrawing, EachFlagDrawsOnlyItsOwnPart) {
  Body(0, 32, 32, Box(5, 5, 1));
  DrawWorld(1);
  std::vector<Lit> lit = Drawn();
  EXPECT_EQ(OfColour(lit, 230 | 179 << 8 | 179 << 16).size(), lit.size());
  EXPECT_GE(lit.size(), 100u);  // about 10 x 10 pixels
  EXPECT_EQ(World()->DebugRender()->GetFlags(), 0u);
  // The draw colour and its alpha come back as they were.
  GR_Draw_SetAlpha(0.5f);
  const uint32_t before = GR_Draw_GetColour();
  DrawWorld(1 | 2 | 4 | 8);
  EXPECT_EQ(GR_Draw_GetColour(), before);
  GR_Draw_SetAlpha(1);

  DrawWorld(4);
  lit = Drawn();
  const std::vector<Lit> red = OfColour(lit, 0x0000FF), blue = OfColour(lit, 0xFF0000);
  EXPECT_EQ(red.size() + blue.size(), lit.size());
  ASSERT_FALSE(red.empty());
  ASSERT_FALSE(blue.empty());
  for (const Lit& l : red) {
    EXPECT_LE(std::abs(l.y - 33), 1);
    EXPECT_GE(l.x, 32);
    EXPECT_LE(l.x, 37);
  }
  for (const Lit& l : blue) {
    EXPECT_LE(std::abs(l.x - 33), 1);
    EXPECT_GE(l.y, 32);
    EXPECT_LE(l.y, 37);
  }

  DrawWorld(32);
  EXPECT_TRUE(Drawn().empty());
}

// Self's circle as an outline and the revolute joint as an X around its
// anchor, all in the draw colour; the other body is not drawn.
TEST_F(DebugDrawing, AnInstanceDrawsItsCircleAndTheXOfItsRevoluteJoint) {
  CInstance* wheel = Body(0, 16, 32, Circle(8, 1));
  CInstance* box = Body(1, 50, 32, Box(4, 4, 1));
  Call("physics_joint_revolute_create",
       {RValue(wheel->id), RValue(box->id), RValue(36.0), RValue(32.0), RValue(0.0), RValue(0.0),
        RValue(false), RValue(0.0), RValue(0.0), RValue(false), RValue(false)});
  GR_Draw_SetColour(0x00FF00);
  CallOn(wheel, "physics_draw_debug", {});
  const std::vector<Lit> lit = Drawn();
  EXPECT_EQ(OfColour(lit, 0x00FF00).size(), lit.size());
  std::vector<Lit> circle, cross;
  for (const Lit& l : lit) (l.x < 28 ? circle : cross).push_back(l);
  // The outline: lit 8 pixels out from the centre, dark in the middle.
  ASSERT_FALSE(circle.empty());
  for (const Lit& l : circle) {
    const float r = std::hypot(l.x - 16.5f, l.y - 32.5f);
    EXPECT_NEAR(r, 8, 1.5) << l.x << ", " << l.y;
  }
  // The X: the two diagonals of the box (35, 31) to (38, 34) around the
  // anchor (36, 32) moved by the primitives' pixel, four pixels each.
  int down = 0, up = 0;
  for (const Lit& l : cross) {
    EXPECT_TRUE(l.x >= 35 && l.x <= 38 && l.y >= 31 && l.y <= 34) << l.x << ", " << l.y;
    down += l.x - l.y == 4;
    up += l.x + l.y == 69;
  }
  EXPECT_EQ(down, 4);
  EXPECT_EQ(up, 4);
  EXPECT_EQ(cross.size(), 8u);

  // Without a physics object nothing is drawn; without a world it is an error.
  GR_D3D_Clear(Rgba(0, 0, 0), 1.0f, 0, 7);
  CallOn(room_->Add(0, 0, 0), "physics_draw_debug", {});
  EXPECT_TRUE(Drawn().empty());
  RoomPhysics_DeleteWorld(room_->room->physicsWorld);
  room_->room->physicsWorld = nullptr;
  EXPECT_EQ(ErrorOf([&] { CallOn(wheel, "physics_draw_debug", {}); }),
            "The current room does not have a physics world representation");
  EXPECT_EQ(ErrorOf([&] { Call("physics_world_draw_debug", {RValue(1.0)}); }),
            "The current room does not have a physics world representation");
}

// Polygons, segments and points as Box2D asks for them; particles in their
// own colours.
TEST_F(DebugDrawing, TheDrawerConvertsEveryCallback) {
  CPhysicsDebugRender& d = *World()->DebugRender();
  const b2Vec2 square[4] = {{1, 1}, {2, 1}, {2, 2}, {1, 2}};
  d.DrawPolygon(square, 4, b2Color(0, 0.5f, 0));
  std::vector<Lit> lit = Drawn();
  ASSERT_FALSE(lit.empty());
  // The outline of (10, 10) to (20, 20) moved by the primitives' pixel.
  for (const Lit& l : lit) {
    EXPECT_EQ(l.colour, 128u << 8);
    const bool side = (l.x == 10 || l.x == 20) && l.y >= 11 && l.y <= 21;
    const bool end = (l.y == 11 || l.y == 21) && l.x >= 10 && l.x <= 20;
    EXPECT_TRUE(side || end) << l.x << ", " << l.y;
  }
  EXPECT_GE(lit.size(), 36u);
  GR_D3D_Clear(Rgba(0, 0, 0), 1.0f, 0, 7);
  d.DrawSolidPolygon(square, 2, b2Color(1, 1, 1));  // too few to fill
  d.DrawSegment(b2Vec2(4, 1), b2Vec2(4, 5), b2Color(0.5f, 0, 0));
  const b2Vec2 centres[2] = {{3, 4}, {5, 4}};
  const uint32_t colours[2] = {0xFF0000FF, 0x8000FF00};
  d.DrawParticles(centres, 0.5f, colours, 2);
  lit = Drawn();
  EXPECT_FALSE(OfColour(lit, 128).empty());
  EXPECT_FALSE(OfColour(lit, 0x0000FF).empty());
  EXPECT_FALSE(OfColour(lit, 0x00FF00).empty());
  EXPECT_EQ(OfColour(lit, 128).size() + OfColour(lit, 0x0000FF).size() + OfColour(lit, 0x00FF00).size(),
            lit.size());
  EXPECT_EQ(GR_Draw_GetColour() & 0xFFFFFF, 0xFFFFFFu);
}

}  // namespace
