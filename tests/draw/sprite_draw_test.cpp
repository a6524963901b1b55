// Sprite frames drawn on the renderer: placement, rotation, mirroring, trimmed
// frames, nine-slice stretching, frame choice and failure lines.
#include <functional>

#include "core/errors/error.h"
#include "core/gc/keep_alive.h"
#include "draw/graphics/surface.h"
#include "draw/sprites/sprite.h"
#include "draw/sprites/sprite_table.h"
#include "gfx/images/bitmap.h"
#include "gfx/pipeline/draw_state.h"
#include "tests/core/error_env.h"
#include "texture_test_fixture.h"

namespace gfxtest {
namespace {

class SpriteDraw : public TextureTest {
 protected:
  void SetUp() override {
    TextureTest::SetUp();
    ObjectContainer_Create();  // keeps the nine-slice records' prototype
    Sprite_ResetTable();
    q_ = Quadrants();
    // A script error shown by an earlier test would silence the next ones.
    Error_State().endingByError = false;
    Error_State().shown = false;
  }
  void TearDown() override {
    Sprite_FreeAll();
    TextureTest::TearDown();
  }
  // A sprite whose frames are the given page entries on the quadrant texture.
  CSprite* Make(std::vector<TPageEntry>& pages, int32_t w, int32_t h, int32_t ox = 0, int32_t oy = 0) {
    CSprite* s = Sprite_Get(Sprite_CreateEmpty());
    for (TPageEntry& p : pages) {
      p.texture = static_cast<int16_t>(q_);
      s->tpes.push_back(&p);
    }
    s->hasTPEList = true;
    s->frameCount = static_cast<int32_t>(pages.size());
    s->width = w;
    s->height = h;
    s->originX = ox;
    s->originY = oy;
    s->ComputeCullRadius();
    return s;
  }
  int q_ = -1;
};

TEST_F(SpriteDraw, FramesArePlacedRotatedMirroredAndTrimmed) {
  std::vector<TPageEntry> whole = {{0, 0, 4, 4, 0, 0, 4, 4, 4, 4, 0}};
  CSprite* s = Make(whole, 4, 4, 2, 2);
  // An 8 x 4 frame whose 4 x 4 image starts at column 2.
  std::vector<TPageEntry> trimmedPage = {{0, 0, 4, 4, 2, 0, 4, 4, 8, 4, 0}};
  CSprite* trimmed = Make(trimmedPage, 8, 4);
  const uint32_t w = 0xFFFFFF;
  struct Case {
    const char* name;
    std::function<void()> draw;
    std::vector<Sample> samples;
  } cases[] = {
      {"about its origin",
       [&] { s->Draw(0, 16, 16, 4, 4, 0, w, 1); },
       {{11, 11, kRed}, {20, 11, kGreen}, {11, 20, kBlue}, {20, 20, kWhite}, {4, 4, kBlack}}},
      {"mirrored",
       [&] { s->Draw(0, 16, 16, -4, 4, 0, w, 1); },
       {{11, 11, kGreen}, {20, 11, kRed}, {11, 20, kWhite}, {20, 20, kBlue}}},
      {"a quarter turn",
       [&] { s->Draw(0, 16, 16, 4, 4, 90, w, 1); },
       {{11, 20, kRed}, {11, 11, kGreen}, {20, 20, kBlue}, {20, 11, kWhite}}},
      {"trimmed",
       [&] { trimmed->Draw(0, 0, 8, 2, 4, 0, w, 1); },
       {{2, 12, kBlack}, {5, 11, kRed}, {10, 11, kGreen}, {10, 20, kWhite}, {14, 11, kBlack}}},
      {"simple, at the origin",
       [&] { s->DrawSimple(0, 10, 10); },
       {{8, 8, kRed}, {11, 8, kGreen}, {8, 11, kBlue}, {11, 11, kWhite}, {12, 12, kBlack}}},
      {"stretched ignores the origin",
       [&] { s->DrawStretched(0, 8, 8, 16, 16, w, 1); },
       {{11, 11, kRed}, {20, 11, kGreen}, {11, 20, kBlue}, {20, 20, kWhite}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Wipe();
    c.draw();
    ExpectSamples(c.samples);
  }
}

TEST_F(SpriteDraw, FrameChoiceAndSkips) {
  // Four frames, each one quadrant of the texture.
  std::vector<TPageEntry> frames = {{0, 0, 2, 2, 0, 0, 2, 2, 2, 2, 0},
                                    {2, 0, 2, 2, 0, 0, 2, 2, 2, 2, 0},
                                    {0, 2, 2, 2, 0, 0, 2, 2, 2, 2, 0},
                                    {2, 2, 2, 2, 0, 0, 2, 2, 2, 2, 0}};
  CSprite* s = Make(frames, 2, 2);
  struct Case {
    const char* name;
    std::function<void()> draw;
    uint32_t colour;
  } cases[] = {
      {"the general draw floors -0.5 to frame 3", [&] { s->Draw(-0.5f, 8, 8, 4, 4, 0, 0xFFFFFF, 1); },
       kWhite},
      {"the simple draw truncates -0.5 to frame 0", [&] { s->DrawSimple(-0.5f, 8, 8); }, kRed},
      {"frame 5 is frame 1", [&] { s->Draw(5, 8, 8, 4, 4, 0, 0xFFFFFF, 1); }, kGreen},
      {"stretched frame -2 is frame 2", [&] { s->DrawStretched(-2, 8, 8, 8, 8, 0xFFFFFF, 1); }, kBlue},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Wipe();
    c.draw();
    ExpectSamples({{9, 9, c.colour}});
  }
  // With a sequence a negative subimage draws nothing.
  s->hasSequence = true;
  EXPECT_EQ(VerticesDrawn([&] { s->Draw(-2, 8, 8, 1, 1, 0, 0xFFFFFF, 1); }), 0);
  EXPECT_EQ(VerticesDrawn([&] { s->DrawSimple(-2, 8, 8); }), 0);
  EXPECT_EQ(VerticesDrawn([&] { s->Draw(2, 8, 8, 1, 1, 0, 0xFFFFFF, 1); }), 6);
  // Off the view the sprite is culled, unless culling is off.
  EXPECT_EQ(VerticesDrawn([&] { s->Draw(0, 500, 500, 1, 1, 0, 0xFFFFFF, 1); }), 0);
  ViewCullingOff = 1;
  EXPECT_EQ(VerticesDrawn([&] { s->Draw(0, 500, 500, 1, 1, 0, 0xFFFFFF, 1); }), 6);
  ViewCullingOff = 0;
}

TEST_F(SpriteDraw, MissingTexturesPrintTheirNumberedLines) {
  std::vector<TPageEntry> none = {{0, 0, 4, 4, 0, 0, 4, 4, 4, 4, 0}};
  CSprite* s = Make(none, 4, 4);
  s->tpes[0] = nullptr;
  LogCapture log;
  s->Draw(0, 8, 8, 1, 1, 0, 0xFFFFFF, 1);
  s->DrawSimple(0, 8, 8);
  s->DrawStretched(0, 8, 8, 4, 4, 0xFFFFFF, 1);
  const std::string name = s->name;
  EXPECT_TRUE(log.Has("Error attempting to draw sprite " + name + "\n"));
  EXPECT_TRUE(log.Has("Error attempting to draw sprite (7) " + name + "\n"));
  EXPECT_TRUE(log.Has("Error attempting to draw sprite (10) " + name + "\n"));
}

TEST_F(SpriteDraw, NineSliceStretchesOnlyTheMiddle) {
  // A 4 x 4 frame with 1-pixel borders: the middle band (columns 1 and 2)
  // stretches 11 times to fill 24 pixels.
  std::vector<TPageEntry> whole = {{0, 0, 4, 4, 0, 0, 4, 4, 4, 4, 0}};
  CSprite* s = Make(whole, 4, 4);
  const int32_t stretch[5] = {};
  s->SetNineSlice(new CNineSliceData());
  s->nineSlice->SetBorders(1, 1, 1, 1, true, stretch);
  EXPECT_EQ(VerticesDrawn([&] { s->DrawStretched(0, 4, 4, 24, 24, 0xFFFFFF, 1); }), 54);
  Wipe();
  s->DrawStretched(0, 4, 4, 24, 24, 0xFFFFFF, 1);
  ExpectSamples({{4, 4, kRed},
                 {10, 10, kRed},
                 {27, 4, kGreen},
                 {4, 27, kBlue},
                 {22, 22, kWhite},
                 {27, 27, kWhite},
                 {3, 3, kBlack},
                 {28, 28, kBlack}});
  // Mirrored through a negative scale about the origin.
  Wipe();
  s->Draw(0, 28, 4, -6, 6, 0, 0xFFFFFF, 1);
  ExpectSamples({{4, 4, kGreen}, {27, 4, kRed}, {4, 27, kWhite}, {27, 27, kBlue}});
  // Forms that cannot show nine slices refuse with the script error.
  LogCapture log;
  EXPECT_EQ(VerticesDrawn([&] { s->DrawPart(0, 0, 0, 2, 2, 0, 0, 1, 1, 0xFFFFFF, 1); }), 0);
  EXPECT_TRUE(log.Has("This function can't be used to draw sprites that have nine-slice drawing enabled"));
}

TEST_F(SpriteDraw, NineSliceTileModesOfTheCentre) {
  // Borders of 1: the centre piece is columns 1..2 (red, green over blue,
  // white), 2 x 2 pixels, in a 22 x 22 cell when drawn 24 x 24 at (4, 4).
  std::vector<TPageEntry> whole = {{0, 0, 4, 4, 0, 0, 4, 4, 4, 4, 0}};
  CSprite* s = Make(whole, 4, 4);
  s->SetNineSlice(new CNineSliceData());
  struct Case {
    const char* name;
    int32_t mode;
    std::vector<Sample> samples;
  } cases[] = {
      {"repeat",
       1,
       {{5, 5, kRed}, {6, 5, kGreen}, {7, 5, kRed}, {8, 5, kGreen}, {5, 6, kBlue}, {26, 26, kWhite}}},
      {"mirror",
       2,
       {{5, 5, kRed}, {6, 5, kGreen}, {7, 5, kGreen}, {8, 5, kRed}, {7, 7, kWhite}, {8, 8, kRed}}},
      {"one copy", 3, {{5, 5, kRed}, {6, 6, kWhite}, {10, 10, kBlack}, {27, 27, kWhite}}},
      {"hidden", 4, {{5, 5, kBlack}, {10, 10, kBlack}, {4, 4, kRed}, {27, 27, kWhite}}},
      {"unchecked value behaves as one copy", 9, {{6, 6, kWhite}, {10, 10, kBlack}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const int32_t modes[5] = {0, 0, 0, 0, c.mode};
    s->nineSlice->SetBorders(1, 1, 1, 1, true, modes);
    Wipe();
    s->DrawStretched(0, 4, 4, 24, 24, 0xFFFFFF, 1);
    ExpectSamples(c.samples);
  }
  // A 25-pixel cell of a 2-pixel piece ends in a cut tile: 13 tiles in the
  // centre row, the last one pixel wide and showing red.
  const int32_t repeat[5] = {0, 0, 0, 0, 1};
  s->nineSlice->SetBorders(1, 1, 1, 1, true, repeat);
  Wipe();
  s->DrawStretched(0, 3, 4, 27, 24, 0xFFFFFF, 1);
  ExpectSamples({{28, 5, kRed}, {29, 5, kGreen}});
  // The cache is rebuilt only for a new size, frame or setting.
  NineSliceTileCache& cache = s->nineSlice->cache;
  cache.uvs[0] = -7;
  s->DrawStretched(0, 0, 0, 27, 24, 0xFFFFFF, 1);
  s->Draw(0, 0, 0, 27.0f / 4, 6, 30, 0xFFFFFF, 1);
  EXPECT_EQ(cache.uvs[0], -7);
  s->DrawStretched(0, 0, 0, 26, 24, 0xFFFFFF, 1);
  EXPECT_NE(cache.uvs[0], -7);
  cache.uvs[0] = -7;
  s->nineSlice->changed = true;
  s->DrawStretched(0, 0, 0, 26, 24, 0xFFFFFF, 1);
  EXPECT_NE(cache.uvs[0], -7);
}

TEST_F(SpriteDraw, DuplicateReadsFramesBackAndScalesHalfSizePagesUp) {
  // The white quadrant stored at half size: a 4 x 4 frame on a 2 x 2 page.
  std::vector<TPageEntry> halved = {{2, 2, 2, 2, 0, 0, 4, 4, 4, 4, 0}};
  CSprite* source = Make(halved, 4, 4);
  const int32_t copy = Sprite_Duplicate(source->spriteIndex);
  CSprite* s = Sprite_Get(copy);
  ASSERT_EQ(s->bitmaps.size(), 1u);
  ASSERT_TRUE(s->ownsTPEs);
  const int bitmapWidth = s->bitmaps[0]->GetWidth();
  EXPECT_EQ(s->tpes[0]->crop_width, 2 * bitmapWidth);
  EXPECT_EQ(s->tpes[0]->original_height, 2 * s->bitmaps[0]->GetHeight());
  EXPECT_EQ(s->bitmaps[0]->GetData()[0], kWhite);
  // The copy draws from its own texture.
  Wipe();
  s->Draw(0, 8, 8, 1, 1, 0, 0xFFFFFF, 1);
  ExpectSamples({{9, 9, kWhite}, {7, 7, kBlack}});
}

TEST_F(SpriteDraw, MergedAddedAndAlphaFramesOfDuplicates) {
  ErrorEnv raising;
  auto errorOf = [](const std::function<void()>& fn) -> std::string {
    try {
      fn();
    } catch (const KKTQLException& e) {
      const RValue* message = ThrownMember(e, "message");
      return message ? message->Text() : "?";
    }
    return "";
  };
  // The red quadrant as a 2 x 2 sprite, the whole texture as a 4 x 4 one, and
  // the red quadrant trimmed inside a 4 x 4 frame.
  std::vector<TPageEntry> red = {{0, 0, 2, 2, 0, 0, 2, 2, 2, 2, 0}};
  std::vector<TPageEntry> whole = {{0, 0, 4, 4, 0, 0, 4, 4, 4, 4, 0}};
  std::vector<TPageEntry> trimmed = {{0, 0, 2, 2, 1, 2, 2, 2, 4, 4, 0}};
  CSprite* small = Make(red, 2, 2);
  CSprite* big = Make(whole, 4, 4);
  // Page entries give the bounds; frames outside give zeros.
  const OpaqueBounds b = Make(trimmed, 4, 4)->GetFrameBounds(0);
  EXPECT_EQ(std::vector<float>({b.left, b.top, b.right, b.bottom}), std::vector<float>({1, 2, 3, 4}));
  EXPECT_EQ(small->GetFrameBounds(1).right, 0);
  EXPECT_EQ(small->GetFrameBitmap(0), nullptr);  // no frame bitmaps

  CSprite* s = Sprite_Get(Sprite_Duplicate(small->spriteIndex));
  s->AddFromSprite(*big);  // read back from its texture and shrunk to 2 x 2
  ASSERT_EQ(s->frameCount, 2);
  ASSERT_EQ(s->bitmaps.size(), 2u);
  EXPECT_EQ(s->bitmaps[1]->GetWidth(), 2);
  EXPECT_EQ(s->tpeCount, 2);
  EXPECT_TRUE(s->ownsTPEs);
  EXPECT_EQ(s->bitmaps[1]->GetData()[0], kRed);
  EXPECT_EQ(s->bitmaps[1]->GetData()[3], kWhite);

  std::unique_ptr<TBitmap> copy(s->GetFrameBitmap(0));
  ASSERT_NE(copy, nullptr);
  s->AddFrameFromBitmap(copy.get(), false, false, true);
  EXPECT_EQ(s->frameCount, 3);
  EXPECT_EQ(s->tpeCount, 3);
  EXPECT_EQ(s->bitmaps[2]->GetData()[0], kRed);

  // Alpha from luminance: a black source clears every frame's alpha.
  CSprite* dark = Sprite_Get(Sprite_Duplicate(small->spriteIndex));
  std::fill(dark->bitmaps[0]->GetData(), dark->bitmaps[0]->GetData() + 4, 0xFF000000u);
  s->SetAlphaFromSprite(*dark);
  EXPECT_EQ(s->bitmaps[2]->GetData()[0] >> 24, 0u);
  // Frames shared with the game data refuse.
  EXPECT_EQ(errorOf([&] { big->SetAlphaFromSprite(*dark); }),
            "sprite_set_alpha_from_sprite() requires the destination sprite to have been duplicated");
  EXPECT_EQ(errorOf([&] { s->SetAlphaFromSprite(*big); }),
            "sprite_set_alpha_from_sprite() requires the source sprite to have been duplicated");
  big->fromDataFile = true;
  EXPECT_EQ(
      errorOf([&] { big->AddFromSprite(*s); }),
      "sprite_merge() requires the destination sprite to have been either duplicated or loaded dynamically");
  EXPECT_EQ(big->frameCount, 1);
}

TEST_F(SpriteDraw, MergingOntoFramesHeldOnlyOnTexturesCopiesEntriesAndTextures) {
  std::vector<TPageEntry> red = {{0, 0, 2, 2, 0, 0, 2, 2, 2, 2, 0}};
  std::vector<TPageEntry> whole = {{0, 0, 4, 4, 0, 0, 4, 4, 4, 4, 0}};
  CSprite* dest = Make(red, 2, 2);  // page entries shared with the page, no bitmaps
  CSprite* page = Make(whole, 4, 4);
  CSprite* owned = Sprite_Get(Sprite_Duplicate(page->spriteIndex));  // its own texture and entries
  ASSERT_EQ(owned->ownTextures.size(), 1u);
  ASSERT_TRUE(dest->bitmaps.empty());

  dest->AddFromSprite(*page);
  dest->AddFromSprite(*owned);
  ASSERT_EQ(dest->frameCount, 3);
  ASSERT_EQ(dest->tpeCount, 3);
  EXPECT_TRUE(dest->ownsTPEs);
  // The shared entry became a copy (the page's own entry is left alone);
  // merged entries are scaled to the 2 x 2 frame.
  EXPECT_NE(dest->tpes[0], &red[0]);
  EXPECT_EQ(red[0].crop_width, 2);
  EXPECT_EQ(dest->tpes[1]->texture, q_) << "frames on a shared page keep the page";
  EXPECT_EQ(dest->tpes[1]->crop_width, 2);
  EXPECT_EQ(dest->tpes[1]->crop_height, 2);
  ASSERT_EQ(dest->ownTextures.size(), 1u);
  EXPECT_GE(dest->ownTextures[0], 0);
  EXPECT_NE(dest->ownTextures[0], owned->ownTextures[0]) << "a copy of the source's own texture";
  EXPECT_EQ(dest->tpes[2]->texture, dest->ownTextures[0]);
  // The copied frame draws the source's pixels at the sprite's size.
  for (int frame : {1, 2}) {
    SCOPED_TRACE(frame);
    Wipe();
    dest->Draw(static_cast<float>(frame), 8, 8, 1, 1, 0, 0xFFFFFF, 1);
    ExpectSamples({{8, 8, kRed}, {9, 9, kWhite}, {10, 10, kBlack}});
  }
  // A copy of the merged sprite draws from copies of its textures, found by
  // texture (frame 2's texture is its first own one), not by frame place.
  CSprite* copy = Sprite_Get(Sprite_CreateEmpty());
  ASSERT_TRUE(Sprite_Assign(copy->spriteIndex, dest->spriteIndex));
  ASSERT_EQ(copy->ownTextures.size(), 1u);
  EXPECT_NE(copy->ownTextures[0], dest->ownTextures[0]);
  EXPECT_EQ(copy->tpes[2]->texture, copy->ownTextures[0]);
  // Freeing the merged sprite frees only what it owns.
  Sprite_Delete(dest->spriteIndex);
  page->Draw(0, 8, 8, 1, 1, 0, 0xFFFFFF, 1);
  Wipe();
  copy->Draw(2, 8, 8, 1, 1, 0, 0xFFFFFF, 1);
  ExpectSamples({{8, 8, kRed}, {9, 9, kWhite}, {10, 10, kBlack}});
}

TEST_F(SpriteDraw, FrameReadBackNeedsEightBitPages) {
  std::vector<TPageEntry> page = {{0, 0, 4, 4, 0, 0, 4, 4, 4, 4, 0}};
  CSprite* s = Make(page, 4, 4);
  std::unique_ptr<CBitmap32> bitmap(GenerateBitmapDataForFrame(s, 0));
  ASSERT_NE(bitmap, nullptr);
  EXPECT_EQ(bitmap->GetData()[3 * 4 + 3], kWhite);
  EXPECT_EQ(GenerateBitmapDataForFrame(s, 1), nullptr);  // no such frame
  const std::vector<uint16_t> half(4 * 4 * 4, 0);
  page[0].texture =
      static_cast<int16_t>(GR_Texture_Create(4, 4, half.data(), half.size() * 2, kSurfaceRGBA16F));
  LogCapture log;
  EXPECT_EQ(GenerateBitmapDataForFrame(s, 0), nullptr);
  EXPECT_TRUE(
      log.Has("GenerateBitmapDataForFrame() - can't use texture with format surface_rgba16float, must be "
              "surface_rgba8unorm"));
}

TEST_F(SpriteDraw, PlaceholderIsACircleDrawnThroughASurface) {
  const int32_t index = Sprite_CreateEmpty();
  GR_Draw_SetColour(0x00FF00);
  EXPECT_EQ(Sprite_CreatePlaceholder(index), index);
  CSprite* s = Sprite_Get(index);
  ASSERT_EQ(s->frameCount, 1);
  EXPECT_EQ(s->width, 64);
  EXPECT_STREQ(s->name, Sprite_GetName(index));
  // Its own page entry and texture; a mask from its alpha; the box of the circle.
  ASSERT_TRUE(s->ownsTPEs);
  EXPECT_TRUE(s->TestMaskPixel(32, 32, s->GetMaskData(0)));
  EXPECT_FALSE(s->TestMaskPixel(1, 1, s->GetMaskData(0)));
  EXPECT_LE(s->bboxLeft, 1);
  EXPECT_GE(s->bboxRight, 62);
  Wipe();
  s->Draw(0, 0, 0, 0.5f, 0.5f, 0, 0xFFFFFF, 1);
  ExpectSamples({{16, 16, kGreen}, {1, 1, kBlack}});
  GR_Surface_FreeAll();
}

}  // namespace
}  // namespace gfxtest
