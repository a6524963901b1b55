#include <cstring>
#include <utility>

#include "core/errors/error.h"
#include "core/errors/error_context.h"
#include "core/memory/memory_manager.h"
#include "core/objects/array.h"
#include "gfx/images/image_qoi.h"
#include "gfx_fixture.h"
#include "image_fixtures.h"
#include "platform/gpu/device.h"

namespace gfxtest {
namespace {

class TextureTest : public GfxTest {
 protected:
  void SetUp() override {
    GfxTest::SetUp();
    Start();
  }
  void TearDown() override {
    for (int i = 0; i < 8; ++i) GR_D3D_PopRenderTargets();
    GfxTest::TearDown();
  }
  static std::vector<uint32_t> Level(D3DTexture* t, int level, int w, int h) {
    std::vector<uint32_t> out(static_cast<size_t>(w) * h);
    EXPECT_EQ(GR_D3D_Device()->ReadTexture(t->objects->texture, level, {0, 0, w, h}, out.data(),
                                           static_cast<uint32_t>(out.size() * 4)),
              gpu::Result::kOk);
    return out;
  }
  // A render target of the given size bound as target 0 on a pushed level.
  D3DTexture* PushTarget(int w, int h) {
    D3DTexture* t = GR_D3D_NewTexture(w, h, 0, kNewRenderTarget, kSurfaceRGBA8);
    EXPECT_TRUE(GR_D3D_PushRenderTargets());
    GR_D3D_SetRenderTarget(0, t);
    GR_D3D_SetViewPort(0, 0, w, h);
    GR_D3D_SetSurfaceView(0, 0, static_cast<float>(w), static_cast<float>(h), 0);
    return t;
  }
  void PopTarget() {
    GR_D3D_PopRenderTargets();
    GR_D3D_SetViewPort(0, 0, kSize, kSize);
    GR_D3D_SetViewArea(0, 0, kSize, kSize, 0);
  }
};

TEST_F(TextureTest, BoxFilterMipsWithTheMipLimit) {
  std::vector<uint32_t> row(256);
  for (int x = 0; x < 256; ++x) row[x] = Rgba(static_cast<uint8_t>(x), static_cast<uint8_t>(255 - x), 7, 255);
  struct Case {
    int limit;
    int levels;
  };
  for (Case c : {Case{0, 9}, Case{3, 4}}) {
    D3DTexture* t = GR_D3D_NewTexture(256, 1, c.limit, kNewMips, kSurfaceRGBA8);
    ASSERT_TRUE(Graphics::CopySurface(t, 0, 256, 1, row.data(), row.size() * 4, kSurfaceRGBA8));
    GR_D3D_EnsureTexture(t, true, 2);  // mips for records that want them
    ASSERT_NE(t->objects, nullptr);
    EXPECT_EQ(t->objects->desc.mip_levels, c.levels);
    std::vector<uint32_t> level1 = Level(t, 1, 128, 1);
    for (int x : {0, 1, 77, 127}) {
      EXPECT_EQ(level1[x], Rgba(static_cast<uint8_t>((2 * x + 2 * x + 1) / 2),
                                static_cast<uint8_t>((255 - 2 * x + 255 - 2 * x - 1) / 2), 7, 255));
    }
    // Mode 0 asks for no mips: the objects are remade without them.
    GR_D3D_EnsureTexture(t, true, 0);
    EXPECT_EQ(t->objects->desc.mip_levels, 1);
    GR_D3D_FreeTexture(t);
  }
  // A 2 x 2 block averages four texels, flooring.
  const uint32_t block[4] = {Rgba(0, 0, 0, 0), Rgba(1, 10, 100, 255), Rgba(2, 10, 100, 255),
                             Rgba(2, 11, 101, 255)};
  D3DTexture* square = GR_D3D_NewTexture(2, 2, 0, kNewMips, kSurfaceRGBA8);
  Graphics::CopySurface(square, 0, 2, 2, block, sizeof(block), kSurfaceRGBA8);
  GR_D3D_EnsureTexture(square, true, 1);
  EXPECT_EQ(Level(square, 1, 1, 1)[0], Rgba(1, 7, 75, 191));
  GR_D3D_FreeTexture(square);
}

TEST_F(TextureTest, CopySurfaceExtendsEdgesAndRefusesBadSources) {
  std::vector<uint32_t> src(100);
  for (int i = 0; i < 100; ++i)
    src[i] = Rgba(static_cast<uint8_t>(i % 10), static_cast<uint8_t>(i / 10), 0, 255);
  D3DTexture* t = GR_D3D_NewTexture(16, 16, 0, 0, kSurfaceRGBA8);
  std::memset(t->pixels, 0, 16 * 16 * 4);
  ASSERT_TRUE(Graphics::CopySurface(t, 0, 10, 10, src.data(), src.size() * 4, kSurfaceRGBA8));
  std::vector<uint32_t> got = Read(t);
  for (int y = 0; y < 10; ++y) EXPECT_EQ(got[y * 16 + 10], src[y * 10 + 9]) << y;
  for (int x = 0; x < 10; ++x) EXPECT_EQ(got[10 * 16 + x], src[90 + x]) << x;
  EXPECT_EQ(got[10 * 16 + 10], src[99]);
  EXPECT_EQ(got[11 * 16 + 11], 0u);

  LogCapture log;
  EXPECT_FALSE(Graphics::CopySurface(t, 0, 10, 10, src.data(), src.size() * 4, kSurfaceR8));
  EXPECT_TRUE(
      log.Has("Graphics::CopySurface - source buffer does not match format of destination texture\n"));
  EXPECT_FALSE(Graphics::CopySurface(t, 0, 10, 10, src.data(), 399, kSurfaceRGBA8));
  EXPECT_TRUE(log.Has(
      "Graphics::CopySurface - source buffer does not have enough data for specified width/height\n"));
  GR_D3D_FreeTexture(t);
}

TEST_F(TextureTest, ClippedReadBackAndWrite) {
  std::vector<uint32_t> src(16);
  for (int i = 0; i < 16; ++i) src[i] = Rgba(static_cast<uint8_t>(i + 1), 0, 0, 255);
  D3DTexture* t = GR_D3D_CreateTextureFromPixels(src.data(), src.size() * 4, 4, 4, nullptr, kSurfaceRGBA8);
  uint8_t* block = GR_Texture_ReadPixels(t, -2, -2, 4, 4);
  ASSERT_NE(block, nullptr);
  uint32_t px[16];
  std::memcpy(px, block, sizeof(px));
  MemoryManager_Free(block);
  for (int y = 0; y < 4; ++y) {
    for (int x = 0; x < 4; ++x) {
      uint32_t want = (x < 2 || y < 2) ? 0u : src[(y - 2) * 4 + (x - 2)];
      EXPECT_EQ(px[y * 4 + x], want) << x << "," << y;
    }
  }
  EXPECT_EQ(GR_Texture_ReadPixels(t, 4, 0, 2, 2), nullptr);  // wholly outside

  // A write hanging over the bottom-right corner lands its visible part.
  const uint32_t patch[4] = {Rgba(0, 1, 0), Rgba(0, 2, 0), Rgba(0, 3, 0), Rgba(0, 4, 0)};
  GR_Texture_WritePixels(patch, t, 3, 3, 2, 2);
  GR_Texture_WritePixels(patch, t, -1, -1, 2, 2);
  std::vector<uint32_t> got = Read(t);
  EXPECT_EQ(got[15], Rgba(0, 1, 0));
  EXPECT_EQ(got[0], Rgba(0, 4, 0));
  EXPECT_EQ(got[1], src[1]);

  // The CPU copy goes up by rectangles, cut to the texture.
  auto* cpu = reinterpret_cast<uint32_t*>(t->pixels);
  for (int i = 0; i < 16; ++i) cpu[i] = Rgba(0, 0, 9);
  EXPECT_TRUE(GR_D3D_UpdateTextureRect(t, 2, -1, 5, 2));  // rows 0, columns 2..3
  EXPECT_TRUE(GR_D3D_UpdateTextureRect(t, 4, 0, 2, 2));   // wholly right of it: nothing
  got = Read(t);
  EXPECT_EQ(got[2], Rgba(0, 0, 9));
  EXPECT_EQ(got[3], Rgba(0, 0, 9));
  EXPECT_EQ(got[4 + 2], src[4 + 2]);
  EXPECT_EQ(got[1], src[1]);
  D3DTexture* target = GR_D3D_NewTexture(4, 4, 0, kNewRenderTarget, kSurfaceRGBA8);
  EXPECT_FALSE(GR_D3D_UpdateTextureRect(target, 0, 0, 1, 1));  // no CPU copy
  GR_D3D_FreeTexture(target);
  GR_D3D_FreeTexture(t);
}

TEST_F(TextureTest, StoredRawDataAndUnknownTags) {
  TextureInfo info{};
  // 16-bit texels make a format-11 record.
  std::vector<uint8_t> raw16 = RawBlock(2, 1, 1, {0x0F, 0xF0, 0xFF, 0xFF});
  D3DTexture* t16 = GR_D3D_CreateTextureFromData(OwnedCopy(raw16), raw16.size(), &info, 0, true);
  ASSERT_NE(t16, nullptr);
  EXPECT_EQ(t16->format, kSurfaceRGBA4);
  EXPECT_EQ(info.bitsPerPixel, 16);
  GR_D3D_PrepareTexture(t16);
  EXPECT_NE(t16->objects, nullptr);
  GR_D3D_FreeTexture(t16);

  std::vector<uint8_t> raw32 = RawBlock(1, 2, 0, {1, 2, 3, 4, 5, 6, 7, 8});
  D3DTexture* t32 = GR_D3D_CreateTextureFromData(OwnedCopy(raw32), raw32.size(), &info, 0, true);
  ASSERT_NE(t32, nullptr);
  EXPECT_EQ(t32->format, kSurfaceRGBA8);
  EXPECT_EQ(Read(t32)[1], 0x08070605u);
  GR_D3D_FreeTexture(t32);

  // Shorter than its header says: a decode failure, never a read past it.
  std::vector<uint8_t> shortRaw = RawBlock(64, 64, 0, {1, 2, 3, 4});
  D3DTexture* bad = GR_D3D_CreateTextureFromData(OwnedCopy(shortRaw), shortRaw.size(), &info, 0, true);
  ASSERT_NE(bad, nullptr);
  LogCapture log;
  GR_D3D_PrepareTexture(bad);
  EXPECT_EQ(bad->objects, nullptr);
  EXPECT_TRUE(log.Has("RAW texture data is shorter than its 64 x 64 header\n"));
  GR_D3D_SetTexture(0, bad);  // the stage gets the empty-stage texture instead
  EXPECT_EQ(g_RenderStateManager.GetTexture(0), bad);
  GR_D3D_SetTexture(0, nullptr);
  GR_D3D_FreeTexture(bad);

  // A header whose size product would wrap 64 bits.
  std::vector<uint8_t> huge = RawBlock(0x7FFFFFFF, 0x7FFFFFFF, 0, {1, 2, 3, 4});
  D3DTexture* wrapped = GR_D3D_CreateTextureFromData(OwnedCopy(huge), huge.size(), &info, 0, true);
  ASSERT_NE(wrapped, nullptr);
  GR_D3D_PrepareTexture(wrapped);
  EXPECT_EQ(wrapped->objects, nullptr);
  GR_D3D_FreeTexture(wrapped);

  const char* unknown[] = {"BMP!....", "RAW", ""};
  for (const char* data : unknown) {
    EXPECT_EQ(GR_D3D_CreateTextureFromData(data, std::strlen(data), &info, 0, true), nullptr) << data;
  }
}

// Stored data of every kind a tag names decodes through the records' own
// dispatch: there is nothing to install, so no kind can be left without its
// decoder.
TEST_F(TextureTest, StoredDataOfEveryKindDecodes) {
  const uint32_t red = Rgba(255, 0, 0), blue = Rgba(0, 0, 255);
  const std::vector<uint32_t> pixels = {red, blue, blue, red, red, blue};  // 3 x 2
  Bytes qoi, packed;
  ASSERT_TRUE(QOI_Encode(reinterpret_cast<const uint8_t*>(pixels.data()), 3, 2, &qoi));
  ASSERT_TRUE(QOI_EncodePacked(reinterpret_cast<const uint8_t*>(pixels.data()), 3, 2, &packed));
  GifSpec gif;
  gif.screenWidth = gif.width = 3;
  gif.screenHeight = gif.height = 2;
  gif.indices = {0, 1, 1, 0, 0, 1};
  gif.globalColours = {0xFF0000, 0x0000FF};
  // JPEG is lossy: one grey level, compared with a tolerance.
  const Bytes grey(6, 0x80);
  struct Case {
    const char* name;
    Bytes data;
    ImageKind kind;
    bool exact;
  } cases[] = {
      {"png", MakeRgbaPng(3, 2, pixels), ImageKind::kPNG, true},
      {"gif", MakeGif(gif), ImageKind::kGIF, true},
      {"qoi", qoi, ImageKind::kQOI, true},
      {"packed qoi", packed, ImageKind::kQOIBzip2, true},
      {"jpeg", MakeJpeg(3, 2, 1, grey), ImageKind::kJPEG, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ImageKind kind;
    ASSERT_TRUE(GR_D3D_ImageKindOf(c.data.data(), c.data.size(), &kind));
    EXPECT_EQ(kind, c.kind);
    TextureInfo info{};
    D3DTexture* t = GR_D3D_CreateTextureFromData(OwnedCopy(c.data), c.data.size(), &info, 0, false);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(info.width, 3);
    EXPECT_EQ(info.height, 2);
    EXPECT_EQ(t->flags & kTexNoScale, kTexNoScale);
    const std::vector<uint32_t> read = Read(t);
    ASSERT_GE(read.size(), 6u);
    for (int i = 0; i < 6; ++i) {
      if (c.exact) {
        EXPECT_EQ(read[i], pixels[i]) << i;
      } else {
        EXPECT_NEAR(static_cast<int>(read[i] & 0xFF), 0x80, 4) << i;
        EXPECT_EQ(read[i] >> 24, 0xFFu) << i;
      }
    }
    EXPECT_EQ(t->flags & kTexUnpacked, kTexUnpacked);
    GR_D3D_FlushAllTextures(false);  // keeps only records marked keep
    EXPECT_EQ(t->objects, nullptr);
    EXPECT_EQ(t->flags & kTexUnpacked, 0u);
    GR_D3D_FreeTexture(t);
  }
  EXPECT_NE(GR_D3D_ScreenTexture()->objects, nullptr);

  // A tag whose size cannot be read leaves the record 1 x 1, and its decode
  // an empty texture.
  const Bytes damaged = {0x89, 'P', 'N', 'G', 0, 0, 0, 0};
  LogCapture log;
  TextureInfo info{};
  D3DTexture* failed = GR_D3D_CreateTextureFromData(OwnedCopy(damaged), damaged.size(), &info, 0, true);
  ASSERT_NE(failed, nullptr);
  EXPECT_TRUE(log.Has("an error occured"));
  EXPECT_EQ(failed->width, 1);
  EXPECT_EQ(failed->height, 1);
  GR_D3D_FreeTexture(failed);
}

TEST_F(TextureTest, TooLargeTextureIsReportedOnceAndMarkedFailed) {
  std::vector<uint8_t> raw = RawBlock(16385, 1, 0, std::vector<uint8_t>(16385 * 4, 0xFF));
  D3DTexture* t = GR_D3D_CreateTextureFromData(OwnedCopy(raw), raw.size(), nullptr, 0, true);
  ASSERT_NE(t, nullptr);
  LogCapture log;
  for (int i = 0; i < 3; ++i) GR_D3D_PrepareTexture(t);
  EXPECT_EQ(
      log.Count(
          "Attempting to create a texture of size 16385 x 1 in SetupD3DTexture, this is bigger than the "
          "maximum allowable dimension (16384)\n"),
      1u);
  EXPECT_EQ(t->objects, nullptr);
  EXPECT_EQ(t->flags & kTexFailed, kTexFailed);
  GR_D3D_FreeTexture(t);
}

TEST_F(TextureTest, GetPixelConvertsOnePixelOfTargetZero) {
  GR_D3D_Start_Frame();
  GR_D3D_Clear(Rgba(0, 0, 40, 0), 1.0f, 0, 7);
  Rect(0, 0, kSize, 1, Rgba(255, 0, 0));  // the top row only
  RValue v;
  ASSERT_TRUE(GR_D3D_GetPixel(3, 0, &v));
  EXPECT_EQ(v.real, double{Rgba(255, 0, 0)});
  ASSERT_TRUE(GR_D3D_GetPixel(3, kSize - 1, &v));
  EXPECT_EQ(v.real, double{Rgba(0, 0, 40, 0)});

  // The value takes the format of whatever is target 0 now.
  D3DTexture* floats = GR_D3D_NewTexture(4, 4, 0, kNewRenderTarget, kSurfaceRGBA32F);
  ASSERT_TRUE(GR_D3D_PushRenderTargets());
  GR_D3D_SetRenderTarget(0, floats);
  GR_D3D_SetViewPort(0, 0, 4, 4);
  GR_D3D_Clear(Rgba(255, 0, 255, 0), 1.0f, 0, 7);
  ASSERT_TRUE(GR_D3D_GetPixel(1, 2, &v));
  ASSERT_EQ(v.Kind(), uint32_t{VALUE_ARRAY});
  ASSERT_EQ(v.array->length, 4);
  const double want[4] = {1, 0, 1, 0};
  for (int i = 0; i < 4; ++i) EXPECT_EQ(v.array->items[i].real, want[i]) << i;

  // Outside the target: no read, and the old value is replaced by 0.
  for (const auto& [x, y] : {std::pair{4, 0}, std::pair{0, -1}, std::pair{-1, 3}}) {
    RValue old;
    RValue_CopyAssign(&old, &v);
    EXPECT_FALSE(GR_D3D_GetPixel(x, y, &old)) << x << "," << y;
    EXPECT_EQ(old.Kind(), uint32_t{VALUE_REAL});
    EXPECT_EQ(old.real, 0.0);
  }
  RValue_Release(&v);
  PopTarget();
  GR_D3D_FreeTexture(floats);
}

TEST_F(TextureTest, TargetStackBindingChecksAndFreeingATarget) {
  D3DTexture* t = GR_D3D_NewTexture(8, 8, 0, kNewRenderTarget, kSurfaceRGBA8);
  for (int level = 1; level <= 8; ++level) EXPECT_TRUE(GR_D3D_PushRenderTargets()) << level;
  EXPECT_FALSE(GR_D3D_PushRenderTargets());
  for (int level = 0; level < 7; ++level) GR_D3D_PopRenderTargets();
  EXPECT_EQ(GR_D3D_RenderTargetLevel(), 1);
  EXPECT_FALSE(GR_D3D_SetRenderTarget(4, t));
  ASSERT_TRUE(GR_D3D_SetRenderTarget(0, t));

  LogCapture log;
  GR_D3D_SetTexture(2, t);
  EXPECT_TRUE(log.Has("Trying to set texture that is also bound as surface - bailing...\n"));
  EXPECT_EQ(t->objects->view.valid(), true);

  {
    ErrorContext& ctx = Error_Context();
    auto saved = ctx.gameDataLoaded;
    ctx.gameDataLoaded = true;  // script errors are raised once a game runs
    EXPECT_THROW(GR_D3D_FreeTexture(t), KKTQLException);
    ctx.gameDataLoaded = saved;
  }
  ASSERT_NE(t->objects, nullptr);  // still usable
  GR_D3D_PopRenderTargets();
  GR_D3D_SetTexture(2, t);  // at level 0 nothing is checked
  EXPECT_EQ(log.Count("bailing"), 1u);
  GR_D3D_SetTexture(2, nullptr);
  GR_D3D_FreeTexture(t);
}

TEST_F(TextureTest, MultisampledTargetResolvesBeforeSampling) {
  g_Display.anti_aliasing = 4;
  GR_D3D_Start_Frame();
  D3DTexture* t = PushTarget(8, 8);
  ASSERT_NE(t->objects, nullptr);
  EXPECT_TRUE(t->objects->flags & kObjHasTwin);
  GR_D3D_Clear(Rgba(0, 0, 0), 1.0f, 0, 7);
  Rect(0, 0, 4, 8, Rgba(255, 255, 0));
  PopTarget();
  g_Display.anti_aliasing = 0;
  std::vector<uint32_t> got = Read(t);
  EXPECT_EQ(got[2 * 8 + 1], Rgba(255, 255, 0));
  EXPECT_EQ(got[2 * 8 + 6], Rgba(0, 0, 0));
  // Sampling it: the resolved picture lands on the screen.
  TexturedRect(t, 0, 0, kSize, kSize);
  GR_Batch_Flush();
  EXPECT_EQ(ScreenPixel(2, 2), Rgba(255, 255, 0));
  GR_D3D_FreeTexture(t);
}

TEST_F(TextureTest, CopyPartDrawsARegionIntoTheTarget) {
  uint32_t src[16];
  for (int i = 0; i < 16; ++i)
    src[i] = Rgba(static_cast<uint8_t>(10 * (i % 4)), static_cast<uint8_t>(10 * (i / 4)), 1);
  D3DTexture* source = GR_D3D_CreateTextureFromPixels(src, sizeof(src), 4, 4, nullptr, kSurfaceRGBA8);
  GR_D3D_Start_Frame();
  D3DTexture* dest = PushTarget(8, 8);
  GR_D3D_Clear(Rgba(0, 0, 0, 0), 1.0f, 0, 7);
  GR_Surface_CopyPart(dest, 5, 1, source, 2, 0, 2, 3);
  PopTarget();
  std::vector<uint32_t> got = Read(dest);
  for (int y = 0; y < 3; ++y) {
    for (int x = 0; x < 2; ++x) EXPECT_EQ(got[(1 + y) * 8 + 5 + x], src[y * 4 + 2 + x]) << x << "," << y;
  }
  EXPECT_EQ(got[0], 0u);
  EXPECT_EQ(got[4 * 8 + 5], 0u);
  GR_D3D_FreeTexture(source);
  GR_D3D_FreeTexture(dest);
}

TEST_F(TextureTest, ClearInsideASmallerViewportTouchesOnlyIt) {
  GR_D3D_Start_Frame();
  GR_D3D_Clear(Rgba(10, 20, 30), 1.0f, 0, 7);
  GR_D3D_SetViewPort(8, 4, 8, 4);
  GR_D3D_Clear(Rgba(200, 100, 50, 255), 1.0f, 0, 7);
  GR_D3D_SetViewPort(0, 0, kSize, kSize);
  D3DTexture* screen = GR_D3D_ScreenTexture();
  std::vector<uint32_t> got = Read(screen);
  for (int y = 0; y < kSize; ++y) {
    for (int x = 0; x < kSize; ++x) {
      bool inside = x >= 8 && x < 16 && y >= 4 && y < 8;
      ASSERT_EQ(got[y * kSize + x], inside ? Rgba(200, 100, 50) : Rgba(10, 20, 30)) << x << "," << y;
    }
  }
  // Matrices and states come back as they were.
  Matrix44 view;
  GR_D3D_GetMatrix(kMatrixView, &view);
  EXPECT_NE(view.m[3][2], 0.0f);
}

}  // namespace
}  // namespace gfxtest
