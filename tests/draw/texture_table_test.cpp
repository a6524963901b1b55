// The texture table: slots, creators, free rules, readiness with its
// substitutes, and the UV size of texture handles.
#include <cstring>

#include "draw/graphics/surface.h"
#include "draw/textures/texture_quads.h"
#include "gfx/images/bitmap32.h"
#include "gfx/images/engine_images.h"
#include "image_fixtures.h"
#include "texture_test_fixture.h"

namespace gfxtest {
namespace {

using TextureTableTest = TextureTest;

TEST_F(TextureTableTest, TheWhiteTextureHasAnEntryAndFreedSlotsAreReused) {
  const TextureEntry* white = GR_Texture_Lookup(GR_D3D_WhiteTexture()->textureId);
  ASSERT_NE(white, nullptr);
  EXPECT_EQ(white->texture, GR_D3D_WhiteTexture());

  const int a = Quadrants(), b = Quadrants();
  EXPECT_EQ(b, a + 1);
  const int count = GR_Texture_Count();
  GR_Texture_Free(a);
  EXPECT_EQ(GR_Texture_Lookup(a), nullptr);
  EXPECT_EQ(Quadrants(), a);  // the first free slot
  EXPECT_EQ(GR_Texture_Count(), count);

  // A data-file page keeps its slot and can be loaded again.
  GR_Texture_Lookup(b)->dataFilePage = 3;
  GR_Texture_Free(b);
  ASSERT_NE(GR_Texture_Lookup(b), nullptr);
  EXPECT_EQ(GR_Texture_Lookup(b)->texture, nullptr);
  EXPECT_NE(Quadrants(), b);
  GR_Texture_Free(-1);
  GR_Texture_Free(count + 10);  // ignored
}

TEST_F(TextureTableTest, CreatorsTakeRawPixelsOrStoredDataBySize) {
  const std::vector<uint32_t> pixels = {kRed, kGreen, kBlue, kWhite, kRed, kGreen};
  const Bytes png = MakeRgbaPng(3, 2, pixels);
  struct Case {
    const char* name;
    int id;
    int width, height;
  } cases[] = {
      {"raw pixels", GR_Texture_Create(3, 2, pixels.data(), 24, 6), 3, 2},
      // Stored data passes to the record, which frees it.
      {"stored PNG", GR_Texture_Create(3, 2, OwnedCopy(png), png.size(), 6), 3, 2},
      {"image data", GR_Texture_CreateFromImageData(OwnedCopy(png), png.size()), 3, 2},
      {"page in the file", GR_Texture_CreateFromPage(OwnedCopy(png), png.size(), true), 3, 2},
      {"page in its own file", GR_Texture_CreateFromPage(nullptr, 0, true), 1, 1},
      {"surface", GR_Texture_CreateSurface(5, 7, true, 0, 6), 5, 7},
      {"embedded image 15", GR_Texture_AddD3D(GR_Texture_CreateEmbedded(15), 256, 128), 256, 128},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const TextureEntry* e = GR_Texture_Lookup(c.id);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->width, c.width);
    EXPECT_EQ(e->height, c.height);
    EXPECT_EQ(e->dataFilePage, -1);
    EXPECT_EQ(e->groupIndex, -1);
    EXPECT_FLOAT_EQ(e->texelWidth, 1.0f / e->allocatedWidth);
    EXPECT_TRUE(e->texture == nullptr || e->texture->textureId == c.id);
  }
  EXPECT_EQ(GR_Texture_Lookup(cases[4].id)->texture, nullptr);
  GR_Texture_Draw_Simple(cases[1].id, 0, 0);
  const std::vector<uint32_t> screen = Screen();
  EXPECT_EQ(screen[0], kRed);
  EXPECT_EQ(screen[kSize + 2], kGreen);  // the PNG decoded on first use

  const int count = GR_Texture_Count();
  const Bytes unknown = {'Q', 'Q', 'Q', 'Q', 1, 2, 3};
  EXPECT_EQ(GR_Texture_Create(3, 2, unknown.data(), unknown.size(), 6), -1);
  EXPECT_EQ(GR_Texture_CreateFromImageData(unknown.data(), unknown.size()), -1);
  EXPECT_EQ(GR_Texture_CreateEmbedded(17), nullptr);
  EXPECT_EQ(GR_Texture_CreateFromBitmap(nullptr), -1);
  EXPECT_EQ(GR_Texture_Count(), count);
  EXPECT_EQ(Quadrants(), count);  // the failed creations left no slot in use before it
}

TEST_F(TextureTableTest, FromBitmapAndFromAlphaReadBackTheirPixels) {
  CBitmap32 bitmap;
  bitmap.InitFilled(2, 2, 0x0000FF);  // red in the colour's low byte
  const int fromBitmap = GR_Texture_CreateFromBitmap(&bitmap);
  ASSERT_GE(fromBitmap, 0);
  EXPECT_EQ(Read(GR_Texture_Lookup(fromBitmap)->texture)[3], 0xFFFF0000u);

  const uint8_t alpha[4] = {0, 64, 128, 255};
  const int fromAlpha = GR_Texture_CreateFromAlpha(2, 2, alpha);
  ASSERT_GE(fromAlpha, 0);
  EXPECT_EQ(Read(GR_Texture_Lookup(fromAlpha)->texture),
            (std::vector<uint32_t>{0x00FFFFFFu, 0x40FFFFFFu, 0x80FFFFFFu, 0xFFFFFFFFu}));
  EXPECT_EQ(GR_Texture_CreateFromAlpha(0, 2, alpha), -1);
}

TEST_F(TextureTableTest, ATextureStillLoadingIsDrawnWithTheFallbackThroughItsPageEntry) {
  const int loaded = Quadrants();
  const int external = GR_Texture_CreateFromPage(nullptr, 0, true);
  // Sized as the page file's reader sizes it.
  TextureEntry* pending = GR_Texture_Lookup(external);
  pending->width = pending->height = pending->allocatedWidth = pending->allocatedHeight = 4;
  pending->texelWidth = pending->texelHeight = 0.25f;
  TPageEntry page{1, 1, 2, 2, 0, 0, 2, 2, 2, 2, static_cast<int16_t>(external)};
  EXPECT_FALSE(GR_Texture_Prepare(external, false, false, false, true));
  EXPECT_EQ(GR_Texture_Get(external, false, false, false, true), nullptr);  // no substitute yet
  EXPECT_FALSE(GR_Texture_Draw_TPE(&page, 0, 0, 0, 0, 1, 1, 0, 0xFFFFFF, 1));

  // An EMBI chunk naming the fallback image, whose entry covers the whole
  // loaded texture, in a little file of its own.
  std::vector<uint8_t> file(80, 0);
  const uint32_t chunk[4] = {1, 1, 60, 16};
  std::memcpy(file.data(), chunk, sizeof(chunk));
  const TPageEntry whole{0, 0, 4, 4, 0, 0, 4, 4, 4, 4, static_cast<int16_t>(loaded)};
  std::memcpy(file.data() + 16, &whole, sizeof(whole));
  std::memcpy(file.data() + 60, "the_fallbacktexture", 20);
  ASSERT_TRUE(EMBI_Load(file.data(), file.size(), 0, 16));
  ASSERT_NE(EmbeddedImage_FindFallback(), nullptr);

  // The page is drawn with the fallback's texture (and the page's own
  // coordinates); a draw by id still draws nothing.
  EXPECT_TRUE(GR_Texture_Draw_TPE(&page, 0, 0, 8, 8, 4, 4, 0, 0xFFFFFF, 1));
  EXPECT_TRUE(GR_Texture_Lookup(external)->borrowed);
  EXPECT_FALSE(GR_Texture_Draw(external, 0, 0, 0, 0, 1, 1, 0, 0xFFFFFF, 1));
  ExpectSamples({{9, 9, kRed}, {14, 9, kGreen}, {9, 14, kBlue}, {14, 14, kWhite}});
  EXPECT_EQ(GR_Texture_GetD3D(external), nullptr);  // borrowed records are not handed out
  GR_Texture_Free(external);                        // frees nothing that was borrowed
  EXPECT_NE(GR_Texture_Lookup(loaded)->texture, nullptr);
}

TEST_F(TextureTableTest, RenderTargetsAskForDepthWhileSurfacesWantIt) {
  SurfaceDepthEnabled() = true;
  const D3DTexture* withDepth = GR_Texture_Lookup(GR_Texture_CreateSurface(8, 8, true, 0, 6))->texture;
  SurfaceDepthEnabled() = false;
  const D3DTexture* without = GR_Texture_Lookup(GR_Texture_CreateSurface(8, 8, true, 0, 6))->texture;
  const D3DTexture* plain = GR_Texture_Lookup(GR_Texture_CreateSurface(8, 8, false, 0, 6))->texture;
  SurfaceDepthEnabled() = true;
  EXPECT_NE(withDepth->flags & kTexHasDepth, 0u);
  EXPECT_EQ(without->flags & kTexHasDepth, 0u);
  EXPECT_EQ(plain->flags & kTexHasDepth, 0u);
}

TEST_F(TextureTableTest, UVSizesOfHandles) {
  const int id = Quadrants();
  TextureEntry* e = GR_Texture_Lookup(id);
  e->width = 3;  // logical size below the allocated size
  static TPageEntry page{0, 0, 4, 4, 0, 0, 4, 4, 4, 4, 0};
  page.texture = static_cast<int16_t>(id);
  TPageEntry_Register(&page);
  TPageEntry unregistered = page;
  struct Case {
    int64_t handle;
    float width, height;
  } cases[] = {
      {-1, 1, 1},
      {id, 0.75f, 1},
      {TextureHandle_FromEntry(&page), 0.75f, 1},
      {TextureHandle_FromEntry(&unregistered), 1, 1},
      {GR_Texture_Count() + 5, 1, 1},
  };
  for (const Case& c : cases) {
    EXPECT_FLOAT_EQ(GR_Texture_GetUVWidth(c.handle), c.width) << c.handle;
    EXPECT_FLOAT_EQ(GR_Texture_GetUVHeight(c.handle), c.height) << c.handle;
  }
}

}  // namespace
}  // namespace gfxtest
