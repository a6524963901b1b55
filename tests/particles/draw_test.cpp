// Drawing particles on the renderer and reading the pixels back: the
// built-in shapes as quads around the integer centre, an embedded image in
// place of a shape, additive runs that leave the blend states as they were,
// the draw order, global space, and a system drawn by the room's layers.
#include <cstring>
#include <vector>

#include "draw/sprites/sprite.h"
#include "draw/sprites/sprite_table.h"
#include "draw/textures/texture_table.h"
#include "gfx/images/embedded_images.h"
#include "gfx/images/engine_images.h"
#include "gfx/images/texture_page.h"
#include "gfx_fixture.h"
#include "particle_env.h"
#include "shell/writer/assets/texture_chunks.h"
#include "world/rooms/room_draw.h"

namespace {

using gfxtest::Rgba;

constexpr int kSide = 96;
constexpr uint32_t kBlack = Rgba(0, 0, 0), kRed = Rgba(255, 0, 0), kGreen = Rgba(0, 255, 0);

// The renderer of the graphics tests with the engine's images known, on a
// window of kSide pixels whose view maps one unit to one pixel.
class Renderer : public gfxtest::GfxTest {
 public:
  void TestBody() override {}
  void Up() {
    GfxTest::SetUp();
    GR_Texture_FreeTable();
    size_t size = 0;
    const uint8_t* table = EngineImageTable_Get(&size);
    EmbeddedTextures_Init(table, size);
    Start(kSide, kSide);
    ASSERT_TRUE(GR_D3D_Start_Frame());
    GR_D3D_Clear(kBlack, 1.0f, 0, 7);
  }
  void Down() {
    GR_Batch_Flush();
    Particle_FreeShapeTextures();
    GR_Texture_FreeAll();
    EmbeddedImage_Clear();
    TPageEntry_ForgetAll();
    GfxTest::TearDown();
  }
  std::vector<uint32_t> Screen() {
    GR_Batch_Flush();
    return Read(GR_D3D_ScreenTexture());
  }
  using GfxTest::Rect;
};

class Drawing : public ParticleTest {
 protected:
  void SetUp() override {
    ParticleTest::SetUp();
    renderer_.Up();
    Particle_CreateShapeTextures();
  }
  void TearDown() override {
    renderer_.Down();
    ParticleTest::TearDown();
  }
  // A still particle type of the shape, its colour and size.
  static int32_t Shape(int32_t shape, int32_t colour, float size = 1) {
    const int32_t t = ParticleType_Create();
    ParticleType_SetShape(t, shape);
    ParticleType_SetColours(t, kColourOne, &colour, 1);
    ParticleType_SetSize(t, 0, size, size, 0, 0);
    return t;
  }
  uint32_t Pixel(int x, int y) {
    screen_ = renderer_.Screen();
    return screen_[static_cast<size_t>(y) * kSide + x];
  }
  // Lit pixels of row y, from the last Pixel read.
  std::vector<int> LitColumns(int y) const {
    std::vector<int> out;
    for (int x = 0; x < kSide; ++x)
      if ((screen_[static_cast<size_t>(y) * kSide + x] & 0xFFFFFF) != 0) out.push_back(x);
    return out;
  }

  Renderer renderer_;
  std::vector<uint32_t> screen_;
};

TEST_F(Drawing, TheSquareShapeIsSixtyFourPixelsAtSizeOneAndThirtyTwoAtAHalf) {
  for (float size : {1.0f, 0.5f}) {
    SCOPED_TRACE(size);
    GR_D3D_Clear(kBlack, 1.0f, 0, 7);
    const int32_t ps = SystemWithEmitter();
    ParticleSystem_CreateParticles(ps, 48, 48, Shape(2, 0x0000FF, size), 1);
    ParticleSystem_Draw(ps, 0xFFFFFF, 1);
    EXPECT_EQ(Pixel(48, 48), kRed);
    // The square stops a tenth of its half-size short of the quad's edge.
    const std::vector<int> lit = LitColumns(48);
    ASSERT_FALSE(lit.empty());
    const int half = static_cast<int>(32 * size);
    EXPECT_NEAR(lit.front(), 48 - half * 0.9, 1.0);
    EXPECT_NEAR(lit.back(), 48 + half * 0.9 - 1, 1.0);
    ParticleSystem_Destroy(ps);
  }
}

TEST_F(Drawing, AShapeIsCentredOnTheIntegerPartOfItsPosition) {
  const int32_t ps = SystemWithEmitter();
  // A 4 x 4 square: columns 8 to 11 around x = 10 (not 9 to 12 around 10.7).
  ParticleSystem_CreateParticles(ps, 10.7f, 20.9f, Shape(2, 0xFFFFFF, 1.0f / 16), 1);
  ParticleSystem_Draw(ps, 0xFFFFFF, 1);
  Pixel(0, 0);
  EXPECT_EQ(LitColumns(20), (std::vector<int>{8, 9, 10, 11}));
  EXPECT_TRUE(LitColumns(17).empty());
  EXPECT_EQ(LitColumns(18).size(), 4u);
  EXPECT_EQ(LitColumns(21).size(), 4u);
  EXPECT_TRUE(LitColumns(22).empty());
}

TEST_F(Drawing, TheSizeWiggleRepeatsEverySixteenSteps) {
  const int32_t ps = SystemWithEmitter();
  const int32_t t = Shape(2, 0xFFFFFF, 0.25f);
  ParticleType_SetSize(t, 0, 0.25f, 0.25f, 0, 0.125f);
  ParticleType_SetLife(t, 100, 100);
  ParticleSystem_CreateParticles(ps, 48, 48, t, 1);
  CParticle& p = Particle(ps, 0);
  p.seed = 0;
  // Half-width 32 x (0.25 + wave x 0.125), the square a tenth inside it.
  const struct {
    int32_t age;
    size_t lit;
  } cases[] = {{0, 8}, {4, 14}, {8, 22}, {12, 14}, {16, 8}, {17, 10}, {33, 10}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.age);
    GR_D3D_Clear(kBlack, 1.0f, 0, 7);
    p.age = c.age;
    ParticleSystem_Draw(ps, 0xFFFFFF, 1);
    Pixel(0, 0);
    EXPECT_NEAR(static_cast<double>(LitColumns(48).size()), static_cast<double>(c.lit), 1.0);
  }
}

TEST_F(Drawing, ARecordLeftDeadByAnInterruptedStepIsNotDrawn) {
  const int32_t ps = SystemWithEmitter();
  const int32_t dying = Shape(2, 0xFFFFFF, 1.0f / 16);
  ParticleType_SetLife(dying, 1, 1);
  const int32_t faulty = Shape(2, 0xFFFFFF, 1.0f / 16);
  ParticleType_SetStep(faulty, 1, faulty);
  ParticleSystem_CreateParticles(ps, 10, 10, dying, 1);
  ParticleSystem_CreateParticles(ps, 40, 40, faulty, 1);
  EXPECT_NE(Raised([&] { ParticleSystem_Update(ps); }), "");
  ASSERT_EQ(Count(ps), 2);
  ParticleSystem_Draw(ps, 0xFFFFFF, 1);
  EXPECT_EQ(Pixel(10, 10), kBlack);
  EXPECT_NE(Pixel(40, 40), kBlack);
}

TEST_F(Drawing, AnEmbeddedImageNamedForAShapeReplacesIt) {
  // A red 64 x 64 page entry named like the star.
  std::vector<uint32_t> red(64 * 64, kRed);
  const int texture = GR_Texture_Create(64, 64, red.data(), red.size() * 4, 6);
  datafile::DataWriter w;
  const std::vector<datafile::TexturePageEntry> entries = {
      {0, 0, 64, 64, 0, 0, 64, 64, 64, 64, static_cast<int16_t>(texture)}};
  const std::vector<datafile::DataWriter::Label> labels = datafile::WriteTPAG(w, entries);
  const std::vector<datafile::EmbeddedImageDef> images = {{"my_pt_shape_star", labels[0]}};
  datafile::WriteEMBI(w, images);
  const std::vector<uint8_t> file = w.Finish();
  const auto embi = datafile::FindChunk(file, "EMBI");
  ASSERT_TRUE(embi && EMBI_Load(file.data(), file.size(), embi->data, embi->size));
  Particle_FindShapeImages();

  const int32_t ps = SystemWithEmitter();
  ParticleSystem_CreateParticles(ps, 48, 48, Shape(4, 0xFFFFFF), 1);
  ParticleSystem_CreateParticles(ps, 10, 10, Shape(2, 0x00FF00, 1.0f / 16), 1);
  ParticleSystem_Draw(ps, 0xFFFFFF, 1);
  // The built-in star leaves the left middle clear; the image fills it.
  EXPECT_EQ(Pixel(20, 48), kRed);
  EXPECT_EQ(Pixel(78, 20), kRed);
  EXPECT_EQ(Pixel(10, 10), kGreen) << "the other shapes keep theirs";
}

TEST_F(Drawing, SpriteFramesFollowTheAgeOrTheLifeOrStayPut) {
  // Three 4 x 4 frames side by side: red, green, blue.
  std::vector<uint32_t> pixels(12 * 4);
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 12; ++x)
      pixels[static_cast<size_t>(y * 12 + x)] = x < 4 ? kRed : x < 8 ? kGreen : Rgba(0, 0, 255);
  const int texture = GR_Texture_Create(12, 4, pixels.data(), pixels.size() * 4, 6);
  std::vector<TPageEntry> frames;
  for (int16_t f = 0; f < 3; ++f)
    frames.push_back({static_cast<int16_t>(4 * f), 0, 4, 4, 0, 0, 4, 4, 4, 4, static_cast<int16_t>(texture)});
  Sprite_ResetTable();
  const int32_t index = Sprite_CreateEmpty();
  CSprite* sprite = Sprite_Get(index);
  for (TPageEntry& e : frames) sprite->tpes.push_back(&e);
  sprite->hasTPEList = true;
  sprite->frameCount = 3;
  sprite->width = sprite->height = 4;
  sprite->originX = sprite->originY = 2;
  sprite->ComputeCullRadius();
  ViewCullingOff = 1;

  struct Case {
    const char* name;
    bool animate, stretch;
    int32_t subimage;
    std::vector<uint32_t> shown;  // after 0, 1, 2, 3 and 4 steps of a life of 6
  } cases[] = {
      {"with the age, wrapped", true, false, 1, {kGreen, Rgba(0, 0, 255), kRed, kGreen, Rgba(0, 0, 255)}},
      {"stretched over the life", true, true, 0, {kRed, kRed, kGreen, kGreen, Rgba(0, 0, 255)}},
      {"still",
       false,
       false,
       2,
       {Rgba(0, 0, 255), Rgba(0, 0, 255), Rgba(0, 0, 255), Rgba(0, 0, 255), Rgba(0, 0, 255)}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const int32_t t = ParticleType_Create();
    ParticleType_SetSprite(t, index, c.animate, c.stretch, false);
    ParticleType_SetSubimage(t, c.subimage);
    ParticleType_SetLife(t, 6, 6);
    ParticleType_SetSize(t, 0, 2, 2, 0, 0);
    const int32_t ps = SystemWithEmitter();
    ParticleSystem_CreateParticles(ps, 48, 48, t, 1);
    for (uint32_t colour : c.shown) {
      GR_D3D_Clear(kBlack, 1.0f, 0, 7);
      ParticleSystem_Draw(ps, 0xFFFFFF, 1);
      EXPECT_EQ(Pixel(48, 48), colour) << "age " << Particle(ps, 0).age;
      EXPECT_EQ(Pixel(44, 48), colour) << "8 pixels wide at size 2";
      ParticleSystem_Update(ps);
    }
    ParticleSystem_Destroy(ps);
  }
  ViewCullingOff = 0;
  Sprite_FreeAll();
}

TEST_F(Drawing, AdditiveRunsSwitchTheBlendAndLeaveItAsItWas) {
  renderer_.Rect(0, 0, kSide, kSide, Rgba(64, 64, 64));
  const int32_t grey = 0x404040;
  const int32_t additive = Shape(2, grey, 0.25f), normal = Shape(2, grey, 0.25f);
  ParticleType_SetBlend(additive, true);
  const int32_t ps = SystemWithEmitter();
  ParticleSystem_CreateParticles(ps, 16, 16, additive, 1);
  ParticleSystem_CreateParticles(ps, 48, 16, normal, 1);
  ParticleSystem_CreateParticles(ps, 80, 16, additive, 1);
  int32_t before[4];
  const int states[4] = {kRS_SrcBlend, kRS_DestBlend, kRS_SrcBlendAlpha, kRS_DestBlendAlpha};
  for (int i = 0; i < 4; ++i) before[i] = g_RenderStateManager.GetRenderState(states[i]);
  ParticleSystem_Draw(ps, 0xFFFFFF, 1);
  for (int i = 0; i < 4; ++i)
    EXPECT_EQ(g_RenderStateManager.GetRenderState(states[i]), before[i]) << states[i];
  EXPECT_EQ(Pixel(16, 16) & 0xFFFFFF, Rgba(128, 128, 128) & 0xFFFFFF);
  EXPECT_EQ(Pixel(48, 16) & 0xFFFFFF, Rgba(64, 64, 64) & 0xFFFFFF);
  EXPECT_EQ(Pixel(80, 16) & 0xFFFFFF, Rgba(128, 128, 128) & 0xFFFFFF);
}

TEST_F(Drawing, ColoursAndAlphasOfSystemParticleAndCallMultiply) {
  const int32_t ps = SystemWithEmitter();
  ParticleSystem_SetColour(ps, 0x00FFFF, 1);                          // no blue
  ParticleSystem_CreateParticles(ps, 48, 48, Shape(2, 0xFFFF00), 1);  // no red
  ParticleSystem_Draw(ps, 0xFFFFFF, 1);
  EXPECT_EQ(Pixel(48, 48), kGreen);
  GR_D3D_Clear(kBlack, 1.0f, 0, 7);
  ParticleSystem_SetColour(ps, 0xFFFFFF, 0.5f);
  ParticleSystem_Draw(ps, 0xFFFFFF, 0.5f);
  const uint32_t dim = Pixel(48, 48);
  EXPECT_NEAR(static_cast<int>(dim >> 8 & 0xFF), 255 / 4, 2);
  EXPECT_EQ(dim & 0xFF, 0u);
}

TEST_F(Drawing, OldToNewPutsTheNewestOnTopAndNewToOldTheOldest) {
  const int32_t ps = SystemWithEmitter();
  ParticleSystem_CreateParticles(ps, 48, 48, Shape(2, 0x0000FF, 0.25f), 1);  // red, older
  ParticleSystem_CreateParticles(ps, 48, 48, Shape(2, 0x00FF00, 0.25f), 1);  // green, newer
  ParticleSystem_Draw(ps, 0xFFFFFF, 1);
  EXPECT_EQ(Pixel(48, 48), kGreen);
  ParticleSystem_SetDrawOrder(ps, false);
  ParticleSystem_Draw(ps, 0xFFFFFF, 1);
  EXPECT_EQ(Pixel(48, 48), kRed);
}

TEST_F(Drawing, GlobalSpaceIgnoresTheWorldMatrixAndLocalSpaceOffsetsByThePosition) {
  Matrix44 shifted = Matrix44::Identity();
  shifted.m[3][0] = 40;
  GR_D3D_SetMatrix(kMatrixWorld, shifted);
  const int32_t t = Shape(2, 0xFFFFFF, 1.0f / 16);
  const int32_t local = SystemWithEmitter(), global = SystemWithEmitter();
  for (int32_t ps : {local, global}) {
    ParticleSystem_SetPosition(ps, 10, 0);
    ParticleSystem_CreateParticles(ps, 10, 10 + 20 * ps, t, 1);
  }
  ParticleSystem_SetGlobalSpace(global, true);
  ParticleSystem_Draw(local, 0xFFFFFF, 1);
  ParticleSystem_Draw(global, 0xFFFFFF, 1);
  Matrix44 after;
  GR_D3D_GetMatrix(kMatrixWorld, &after);
  EXPECT_EQ(std::memcmp(&after, &shifted, sizeof after), 0) << "the world matrix is restored";
  Pixel(0, 0);
  const int localRow = 10 + 20 * local, globalRow = 10 + 20 * global;
  EXPECT_EQ(LitColumns(localRow), (std::vector<int>{58, 59, 60, 61})) << "10 + 10 + 40";
  EXPECT_EQ(LitColumns(globalRow), (std::vector<int>{8, 9, 10, 11}));
}

TEST_F(Drawing, TheRoomsLayersDrawAnElementThroughItsPlacement) {
  const int32_t ps = SystemWithEmitter();
  ParticleSystem_CreateParticles(ps, 10, 10, Shape(2, 0xFFFFFF, 1.0f / 16), 1);
  ParticleSystem_SetPosition(ps, 5, 0);
  auto* element =
      static_cast<CLayerParticleElement*>(room_->FindLayerElement(ParticleSystem_Get(ps)->elementId));
  ASSERT_NE(element, nullptr);
  element->x = 30;
  element->blend = 0x0000FF;
  Room_DrawLayers(ViewRect{0, 0, kSide, kSide});
  Pixel(0, 0);
  // (10 + 5) about the system's origin, placed at 30 + 5.
  EXPECT_EQ(LitColumns(10), (std::vector<int>{43, 44, 45, 46}));
  EXPECT_EQ(screen_[10 * kSide + 45], kRed);
  const Matrix44& m = ParticleSystem_Get(ps)->matrix;
  EXPECT_EQ(m.m[3][0], 30);
  // Without automatic draw the layers leave it alone.
  GR_D3D_Clear(kBlack, 1.0f, 0, 7);
  ParticleSystem_SetAutomaticDraw(ps, false);
  Room_DrawLayers(ViewRect{0, 0, kSide, kSide});
  Pixel(0, 0);
  EXPECT_TRUE(LitColumns(10).empty());
}

}  // namespace
