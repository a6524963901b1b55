// Physics particles drawn with a sprite frame and read back: the flag and
// category filter, the frame chosen from the end, runs of the vertex batch,
// the one reservation of the extended form and its turn, and a zero crop
// size mended for the draw alone. Also the debug drawer's particle circles.
#include <vector>

#include "draw/sprites/sprite.h"
#include "draw/sprites/sprite_table.h"
#include "draw/textures/texture_table.h"
#include "gfx/images/texture_page.h"
#include "gfx/pipeline/batch.h"
#include "gfx/pipeline/draw_state.h"
#include "gfx_fixture.h"
#include "physics/physics_debug_draw.h"
#include "physics/physics_particles.h"
#include "physics_env.h"

namespace {

using gfxtest::Rgba;

constexpr int kSide = 64;
constexpr uint32_t kBlack = Rgba(0, 0, 0), kRed = Rgba(255, 0, 0), kGreen = Rgba(0, 255, 0),
                   kBlue = Rgba(0, 0, 255);

class ParticleDrawing : public PhysicsTest {
 protected:
  void SetUp() override {
    PhysicsTest::SetUp();
    LoadObjects({{}});
    MakeWorld(0.1f);
    renderer_.Up(kSide);
    // Three 4 x 4 frames side by side: red, green, blue; origin at the centre.
    std::vector<uint32_t> pixels(12 * 4);
    for (int y = 0; y < 4; ++y)
      for (int x = 0; x < 12; ++x)
        pixels[static_cast<size_t>(y * 12 + x)] = x < 4 ? kRed : x < 8 ? kGreen : kBlue;
    const int texture = GR_Texture_Create(12, 4, pixels.data(), pixels.size() * 4, 6);
    for (int16_t f = 0; f < 3; ++f)
      frames_.push_back(
          {static_cast<int16_t>(4 * f), 0, 4, 4, 0, 0, 4, 4, 4, 4, static_cast<int16_t>(texture)});
    Sprite_ResetTable();
    sprite_ = Sprite_CreateEmpty();
    CSprite* s = Sprite_Get(sprite_);
    for (TPageEntry& e : frames_) s->tpes.push_back(&e);
    s->hasTPEList = true;
    s->frameCount = 3;
    s->width = s->height = 4;
    s->originX = s->originY = 2;
  }
  void TearDown() override {
    renderer_.Down();
    Sprite_FreeAll();
    PhysicsTest::TearDown();
  }
  void Particle(uint32_t flags, double x, double y, int32_t category = 0, uint32_t colour = 0xFFFFFF) {
    Call("physics_particle_create",
         {RValue(static_cast<double>(flags)), RValue(x), RValue(y), RValue(0.0), RValue(0.0),
          RValue(static_cast<double>(colour)), RValue(1.0), RValue(static_cast<double>(category))});
  }
  void Draw(uint32_t mask, int32_t category, int32_t frame) {
    Call("physics_particle_draw", {RValue(static_cast<double>(mask)), RValue(static_cast<double>(category)),
                                   RValue(static_cast<double>(sprite_)), RValue(static_cast<double>(frame))});
  }
  uint32_t Pixel(int x, int y) {
    const std::vector<uint32_t> screen = renderer_.Screen();
    return screen[static_cast<size_t>(y) * kSide + x] & 0xFFFFFF;
  }

  gfxtest::ScreenRenderer renderer_;
  std::vector<TPageEntry> frames_;
  int32_t sprite_ = -1;
};

TEST_F(ParticleDrawing, TheMaskAndCategoryChooseWhichParticlesAreDrawn) {
  Particle(0, 10, 10, 1);
  Particle(1, 30, 10, 1);
  Particle(0, 50, 10, 2);
  Draw(0, 0, 0);
  EXPECT_EQ(Pixel(10, 10), kRed & 0xFFFFFF);
  EXPECT_EQ(Pixel(30, 10), kBlack & 0xFFFFFF) << "flags 1 share no bit with mask 0";
  EXPECT_EQ(Pixel(50, 10), kRed & 0xFFFFFF);
  GR_D3D_Clear(kBlack, 1.0f, 0, 7);
  Draw(1, 2, 0);
  EXPECT_EQ(Pixel(10, 10), kBlack & 0xFFFFFF);
  EXPECT_EQ(Pixel(50, 10), kRed & 0xFFFFFF);
}

TEST_F(ParticleDrawing, NegativeFramesCountFromTheEnd) {
  Particle(0, 20, 20);
  const std::pair<int32_t, uint32_t> cases[] = {{-1, kBlue}, {-2, kGreen}, {4, kGreen}, {3, kRed}};
  for (auto [frame, colour] : cases) {
    GR_D3D_Clear(kBlack, 1.0f, 0, 7);
    Draw(0, 0, frame);
    EXPECT_EQ(Pixel(20, 20), colour & 0xFFFFFF) << frame;
  }
}

TEST_F(ParticleDrawing, TheQuadSpansTheCropSizeFromTheOrigin) {
  Particle(0, 20, 20);
  Draw(0, 0, 2);
  const std::vector<uint32_t> screen = renderer_.Screen();
  int lit = 0;
  for (uint32_t c : screen)
    if (c & 0xFFFFFF) ++lit;
  EXPECT_EQ(lit, 16);
  EXPECT_EQ(Pixel(18, 18), kBlue & 0xFFFFFF);
  EXPECT_EQ(Pixel(21, 21), kBlue & 0xFFFFFF);
  EXPECT_EQ(Pixel(17, 17), kBlack & 0xFFFFFF);
  EXPECT_EQ(Pixel(22, 22), kBlack & 0xFFFFFF);
}

TEST_F(ParticleDrawing, PlainDrawsGoOutInRunsAndTheExtendedFormInOne) {
  for (int k = 0; k < 3000; ++k) Particle(0, k % 60, k / 60);
  const BatchStats before = GR_Batch_Stats();
  Draw(0, 0, 0);
  GR_Batch_Flush();
  const BatchStats plain = GR_Batch_Stats();
  EXPECT_EQ(plain.reservations - before.reservations, 2);  // 2730 and 270 quads
  EXPECT_EQ(plain.vertices - before.vertices, 18000);
  Call("physics_particle_draw_ext",
       {RValue(0.0), RValue(0.0), RValue(static_cast<double>(sprite_)), RValue(0.0), RValue(1.0), RValue(1.0),
        RValue(0.0), RValue(static_cast<double>(0xFFFFFF)), RValue(1.0)});
  GR_Batch_Flush();
  EXPECT_EQ(GR_Batch_Stats().reservations - plain.reservations, 1);
}

TEST_F(ParticleDrawing, TheExtendedFormScalesTurnsAndColoursEveryQuad) {
  Particle(0, 32, 32, 0, 0x0000FF);
  auto ext = [&](double xscale, double angle) {
    GR_D3D_Clear(kBlack, 1.0f, 0, 7);
    Call("physics_particle_draw_ext",
         {RValue(0.0), RValue(0.0), RValue(static_cast<double>(sprite_)), RValue(0.0), RValue(xscale),
          RValue(1.0), RValue(angle), RValue(static_cast<double>(0x00FF00)), RValue(1.0)});
  };
  ext(1, 0);
  EXPECT_EQ(Pixel(32, 32), kBlack & 0xFFFFFF) << "red frame times green, not the particle's red";
  // A white frame shows the colour and the quad's extent: paint frame 0 white.
  std::vector<uint32_t> white(16, Rgba(255, 255, 255));
  const int texture = GR_Texture_Create(4, 4, white.data(), white.size() * 4, 6);
  frames_[0] = {0, 0, 4, 4, 0, 0, 4, 4, 4, 4, static_cast<int16_t>(texture)};
  ext(4, 0.0001);  // 16 x 4, unturned
  EXPECT_EQ(Pixel(25, 32), kGreen & 0xFFFFFF);
  EXPECT_EQ(Pixel(32, 28), kBlack & 0xFFFFFF);
  ext(4, 90);  // 4 x 16, turned
  EXPECT_EQ(Pixel(25, 32), kBlack & 0xFFFFFF);
  EXPECT_EQ(Pixel(32, 25), kGreen & 0xFFFFFF);
}

TEST_F(ParticleDrawing, AZeroCropSizeIsMendedForThisDrawOnly) {
  frames_[0].crop_width = 0;
  frames_[0].crop_height = 0;
  Particle(0, 20, 20);
  Draw(0, 0, 0);
  EXPECT_EQ(Pixel(18, 18), kRed & 0xFFFFFF);  // a 1 x 1 quad at the frame's corner
  EXPECT_EQ(frames_[0].crop_width, 0);
  EXPECT_EQ(frames_[0].crop_height, 0);
}

TEST_F(ParticleDrawing, NoSpriteOrNoParticleDrawsNothing) {
  const BatchStats before = GR_Batch_Stats();
  Draw(0, 0, 0);  // no particles yet
  Particle(0, 20, 20);
  Call("physics_particle_draw", {RValue(0.0), RValue(0.0), RValue(99.0), RValue(0.0)});
  Draw(0, 7, 0);  // no particle of that category
  EXPECT_EQ(GR_Batch_Stats().reservations, before.reservations);
}

TEST_F(ParticleDrawing, TheDebugDrawerOutlinesEachParticleInItsColour) {
  Call("physics_particle_set_radius", {RValue(8.0)});
  Particle(0, 32, 32, 0, 0x0000FF);
  GR_Draw_SetColour(0xFFFFFF);
  World()->Particles().DebugDraw(World()->DebugRender());
  const std::vector<uint32_t> screen = renderer_.Screen();
  int red = 0, other = 0;
  for (uint32_t c : screen) {
    if ((c & 0xFFFFFF) == (kRed & 0xFFFFFF))
      ++red;
    else if (c & 0xFFFFFF)
      ++other;
  }
  EXPECT_GT(red, 30);
  EXPECT_EQ(other, 0);
  EXPECT_EQ(Pixel(32, 32), kBlack & 0xFFFFFF) << "outlined";
  EXPECT_EQ(GR_Draw_GetColour() & 0xFFFFFF, 0xFFFFFFu);
  GR_Draw_SetColour(0);
}

}  // namespace
