// GIF and JPEG decoding.
#include <gtest/gtest.h>

#include "core/memory/memory_manager.h"
#include "gfx/images/image_decode.h"
#include "image_fixtures.h"

namespace gfxtest {
namespace {

std::vector<uint32_t> DecodeGif(const Bytes& gif, int* w, int* h, bool bleed = false) {
  uint8_t* p = ReadGIF(gif.data(), static_cast<int>(gif.size()), w, h, false, bleed);
  if (p == nullptr) return {};
  std::vector<uint32_t> words = Words(p, *w, *h);
  MemoryManager_Free(p);
  return words;
}

TEST(Gif, FirstImageIsPlacedOnATransparentScreen) {
  const uint32_t k0 = Rgba(0, 0, 0, 0);
  const uint32_t red = Rgba(255, 0, 0), green = Rgba(0, 255, 0), blue = Rgba(0, 0, 255);
  struct Case {
    const char* name;
    GifSpec spec;
    std::vector<uint32_t> expected;
  } cases[] = {
      {"global map, transparent index",
       {2, 1, 0, 0, 2, 1, {0, 1}, {0xFF0000, 0x00FF00}, {}, 0},
       {Rgba(255, 0, 0, 0), green}},
      {"image at an offset", {3, 2, 1, 1, 2, 1, {1, 0}, {0xFF0000, 0x00FF00}}, {k0, k0, k0, k0, green, red}},
      {"index beyond the colour map",
       {3, 1, 0, 0, 3, 1, {0, 1, 3}, {0xFF0000, 0x0000FF}, {1, 2, 3, 4}, -1, false, true},
       {red, blue, k0}},
      {"the image's own map",
       {2, 1, 0, 0, 2, 1, {0, 1}, {0xFFFFFF, 0xFFFFFF}, {0x0000FF, 0xFF0000}},
       {blue, red}},
      {"interlaced",
       {1, 5, 0, 0, 1, 5, {0, 1, 0, 1, 1}, {0xFF0000, 0x00FF00}, {}, -1, true},
       {red, green, red, green, green}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Bytes gif = MakeGif(c.spec);
    int w = 0, h = 0;
    EXPECT_EQ(DecodeGif(gif, &w, &h), c.expected);
    EXPECT_EQ(w, c.spec.screenWidth);
    EXPECT_EQ(h, c.spec.screenHeight);
    w = h = 0;
    EXPECT_TRUE(ReadGIF_GetSize(gif.data(), static_cast<int>(gif.size()), &w, &h));
    EXPECT_EQ(w, c.spec.screenWidth);
  }
}

TEST(Gif, BleedFillsTransparentPixelsWithTheirOpaqueNeighboursAverage) {
  // A 3 x 3 opaque square with a transparent hole, and a transparent pixel
  // with no opaque neighbour at all.
  GifSpec s{5,
            3,
            0,
            0,
            5,
            3,
            {1, 2, 1, 0, 0, /**/ 2, 0, 2, 0, 0, /**/ 1, 2, 1, 0, 0},
            {0x000000, 0x102030, 0x304050},
            {},
            0};
  int w = 0, h = 0;
  const std::vector<uint32_t> p = DecodeGif(MakeGif(s), &w, &h, true);
  ASSERT_EQ(p.size(), 15u);
  EXPECT_EQ(p[6], Rgba(0x20, 0x30, 0x40, 0));  // (4 x 0x304050 + 4 x 0x102030) / 8
  EXPECT_EQ(p[8], Rgba(26, 42, 58, 0));        // right of the square: (2 x 0x102030 + 0x304050) / 3
  EXPECT_EQ(p[4], Rgba(0, 0, 0, 0));           // nothing opaque around
  EXPECT_EQ(p[0], Rgba(0x10, 0x20, 0x30));     // opaque pixels keep their colour
}

TEST(Gif, DamagedDataGivesNullWithoutHarm) {
  const Bytes gif = MakeGif({4, 4, 0, 0, 4, 4, std::vector<uint8_t>(16, 1), {0, 0xFFFFFF}});
  ConsoleCapture console;
  int w = 0, h = 0;
  // Cut after the screen descriptor: opens, then cannot be read.
  EXPECT_EQ(ReadGIF(gif.data(), 20, &w, &h, false, false), nullptr);
  EXPECT_NE(console.Text().find("ReadGIF :: a GIF error occured\n"), std::string::npos);
  // Every cut fails, except those that keep the whole first image (what
  // follows it is not read).
  for (size_t n = 0; n < gif.size(); ++n) {
    uint8_t* p = ReadGIF(gif.data(), static_cast<int>(n), &w, &h, false, true);
    EXPECT_TRUE(p == nullptr || n >= gif.size() - 3) << n;
    EXPECT_TRUE(p == nullptr || w * h == 16) << n;
    MemoryManager_Free(p);
  }
  const Bytes emptyScreen = MakeGif({0, 0, 0, 0, 1, 1, {0}, {0, 0}});
  EXPECT_EQ(ReadGIF(emptyScreen.data(), static_cast<int>(emptyScreen.size()), &w, &h, false, false), nullptr);
}

TEST(Jpeg, GreyAndColourBecomeOpaqueRgba) {
  int w = 0, h = 0;
  const Bytes grey = MakeJpeg(8, 8, 1, Bytes(64, 77));
  uint8_t* p = ReadJPEG(grey.data(), static_cast<int>(grey.size()), &w, &h);
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(w, 8);
  for (uint32_t word : Words(p, w, h)) EXPECT_EQ(word, Rgba(77, 77, 77));
  MemoryManager_Free(p);

  Bytes rgb;
  for (int i = 0; i < 16 * 8; ++i) rgb.insert(rgb.end(), {200, 40, 90});
  const Bytes colour = MakeJpeg(16, 8, 3, rgb);
  p = ReadJPEG(colour.data(), static_cast<int>(colour.size()), &w, &h);
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(w, 16);
  EXPECT_EQ(h, 8);
  for (int c = 0; c < 3; ++c) EXPECT_NEAR(p[c], rgb[c], 3);
  EXPECT_EQ(p[3], 255);
  MemoryManager_Free(p);
  EXPECT_TRUE(ReadJPEG_GetSize(colour.data(), static_cast<int>(colour.size()), &w, &h));
  EXPECT_EQ(w, 16);
}

TEST(Jpeg, DamagedDataLogsLibjpegsMessageAndGivesNull) {
  const Bytes jpeg = MakeJpeg(8, 8, 3, Bytes(192, 128));
  ConsoleCapture console;
  int w = 0, h = 0;
  const Bytes notJpeg = {0xFF, 0xD8, 0xFF, 0x00, 0x13, 0x37};
  EXPECT_EQ(ReadJPEG(notJpeg.data(), static_cast<int>(notJpeg.size()), &w, &h), nullptr);
  EXPECT_EQ(console.Text().rfind("ReadJPEG :: ", 0), 0u) << console.Text();
  EXPECT_FALSE(ReadJPEG_GetSize(notJpeg.data(), static_cast<int>(notJpeg.size()), &w, &h));
  // Cut anywhere: either null or a whole image (the decoder pads a cut scan).
  for (size_t n = 0; n < jpeg.size(); n += 7) {
    uint8_t* p = ReadJPEG(jpeg.data(), static_cast<int>(n), &w, &h);
    if (p != nullptr) {
      EXPECT_EQ(w * h, 64);
    }
    MemoryManager_Free(p);
  }
}

}  // namespace
}  // namespace gfxtest
