// PNG decoding: every stored form becomes 8-bit RGBA, damaged data fails
// cleanly, the one-image cache and the global texture scale.
#include <gtest/gtest.h>
#include <png.h>

#include "core/memory/memory_manager.h"
#include "gfx/images/image_decode.h"
#include "image_fixtures.h"

namespace gfxtest {
namespace {

class PngTest : public testing::Test {
 protected:
  void TearDown() override {
    ReadPNG_FreeCache();
    TextureGlobalScale = 1;
  }
  std::vector<uint32_t> Decode(const Bytes& png, int* w, int* h, bool scale = false) {
    const uint8_t* p = ReadPNG(png.data(), static_cast<int>(png.size()), w, h, scale);
    std::vector<uint32_t> words = p ? Words(p, *w, *h) : std::vector<uint32_t>{};
    ReadPNG_FreeCache();
    return words;
  }
};

TEST_F(PngTest, EveryStoredFormBecomesEightBitRgba) {
  const uint32_t red = Rgba(255, 0, 0);
  struct Case {
    const char* name;
    PngSpec spec;
    std::vector<uint32_t> expected;
  } cases[] = {
      {"rgba8", {2, 1, PNG_COLOR_TYPE_RGBA, 8, {{255, 0, 0, 255, 1, 2, 3, 4}}}, {red, Rgba(1, 2, 3, 4)}},
      {"rgb8 gets opaque filler",
       {2, 1, PNG_COLOR_TYPE_RGB, 8, {{255, 0, 0, 9, 8, 7}}},
       {red, Rgba(9, 8, 7)}},
      {"grey8", {2, 1, PNG_COLOR_TYPE_GRAY, 8, {{0, 200}}}, {Rgba(0, 0, 0), Rgba(200, 200, 200)}},
      {"grey with alpha", {1, 1, PNG_COLOR_TYPE_GRAY_ALPHA, 8, {{50, 60}}}, {Rgba(50, 50, 50, 60)}},
      {"grey 1 bit",
       {3, 1, PNG_COLOR_TYPE_GRAY, 1, {{0xA0}}},
       {Rgba(255, 255, 255), Rgba(0, 0, 0), Rgba(255, 255, 255)}},
      {"grey 4 bit", {2, 1, PNG_COLOR_TYPE_GRAY, 4, {{0xF1}}}, {Rgba(255, 255, 255), Rgba(17, 17, 17)}},
      {"rgb16 keeps the high bytes",
       {1, 1, PNG_COLOR_TYPE_RGB, 16, {{0x12, 0x34, 0x56, 0x78, 0x9A, 0xBC}}},
       {Rgba(0x12, 0x56, 0x9A)}},
      {"rgba16", {1, 1, PNG_COLOR_TYPE_RGBA, 16, {{1, 0, 2, 0, 3, 0, 4, 0}}}, {Rgba(1, 2, 3, 4)}},
      {"palette",
       {2, 1, PNG_COLOR_TYPE_PALETTE, 8, {{1, 0}}, {255, 0, 0, 0, 0, 255}},
       {Rgba(0, 0, 255), red}},
      {"palette with tRNS",
       {2, 1, PNG_COLOR_TYPE_PALETTE, 8, {{1, 0}}, {255, 0, 0, 0, 0, 255}, {0}},
       {Rgba(0, 0, 255), Rgba(255, 0, 0, 0)}},
      {"palette 2 bit",
       {3, 1, PNG_COLOR_TYPE_PALETTE, 2, {{0x24}}, {1, 1, 1, 2, 2, 2, 3, 3, 3}},
       {Rgba(1, 1, 1), Rgba(3, 3, 3), Rgba(2, 2, 2)}},
      {"grey key colour",
       {2, 1, PNG_COLOR_TYPE_GRAY, 8, {{7, 8}}, {}, {7}},
       {Rgba(7, 7, 7, 0), Rgba(8, 8, 8)}},
      {"interlaced",
       {2, 2, PNG_COLOR_TYPE_RGB, 8, {{1, 1, 1, 2, 2, 2}, {3, 3, 3, 4, 4, 4}}, {}, {}, true},
       {Rgba(1, 1, 1), Rgba(2, 2, 2), Rgba(3, 3, 3), Rgba(4, 4, 4)}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Bytes png = MakePng(c.spec);
    ASSERT_FALSE(png.empty());
    int w = 0, h = 0;
    EXPECT_EQ(Decode(png, &w, &h), c.expected);
    EXPECT_EQ(w, c.spec.width);
    EXPECT_EQ(h, c.spec.height);
    EXPECT_TRUE(ReadPNG_GetSize(png.data(), static_cast<int>(png.size()), &w, &h));
    EXPECT_EQ(w, c.spec.width);
  }
}

TEST_F(PngTest, DamagedDataFailsWithItsTextsAndKeepsNoCache) {
  const Bytes good = MakeRgbaPng(3, 2, {1, 2, 3, 4, 5, 6});
  {
    ConsoleCapture console;
    const Bytes notPng = {'G', 'I', 'F', '8', '9', 'a', 0, 0, 0, 0};
    int w = 0, h = 0;
    EXPECT_EQ(ReadPNG(notPng.data(), static_cast<int>(notPng.size()), &w, &h, false), nullptr);
    EXPECT_EQ(w, -1);
    EXPECT_EQ(h, -1);
    EXPECT_EQ(console.Text(), "Not a PNG\nReadPNG :: a PNG error occured\n");
  }
  ConsoleCapture quiet;
  // Every cut of the file, and a flipped byte in each place, fails or decodes
  // whole; a failure keeps no cache, so the good image still reads after it.
  for (size_t n = 0; n < good.size(); ++n) {
    int w = 0, h = 0;
    EXPECT_EQ(ReadPNG(good.data(), static_cast<int>(n), &w, &h, false), nullptr) << n;
    EXPECT_EQ(w, -1);
    Bytes flipped = good;
    flipped[n] ^= 0x5A;
    if (ReadPNG(flipped.data(), static_cast<int>(flipped.size()), &w, &h, false) != nullptr) {
      EXPECT_EQ(static_cast<size_t>(w) * h, 6u);  // a damaged ancillary byte may still read
    }
    ReadPNG_FreeCache();
  }
  int w = 0, h = 0;
  EXPECT_NE(ReadPNG(good.data(), static_cast<int>(good.size()), &w, &h, false), nullptr);
  EXPECT_EQ(w, 3);
}

TEST_F(PngTest, RefusesImagesNoTextureCanHold) {
  PngSpec wide{kImageMaxSide + 1, 1, PNG_COLOR_TYPE_GRAY, 8, {Bytes(kImageMaxSide + 1)}};
  const Bytes png = MakePng(wide);
  ConsoleCapture quiet;
  int w = 0, h = 0;
  EXPECT_EQ(ReadPNG(png.data(), static_cast<int>(png.size()), &w, &h, false), nullptr);
  EXPECT_FALSE(ReadPNG_GetSize(png.data(), static_cast<int>(png.size()), &w, &h));
}

TEST_F(PngTest, TheCacheReturnsTheFirstImageUntilFreed) {
  const Bytes a = MakeRgbaPng(1, 1, {Rgba(1, 2, 3)});
  const Bytes b = MakeRgbaPng(2, 1, {Rgba(4, 5, 6), Rgba(7, 8, 9)});
  int w = 0, h = 0;
  const uint8_t* first = ReadPNG(a.data(), static_cast<int>(a.size()), &w, &h, false);
  EXPECT_EQ(ReadPNG(b.data(), static_cast<int>(b.size()), &w, &h, false), first);
  EXPECT_EQ(w, 1);
  ReadPNG_FreeCache();
  const uint8_t* second = ReadPNG(b.data(), static_cast<int>(b.size()), &w, &h, false);
  EXPECT_EQ(Words(second, w, h), (std::vector<uint32_t>{Rgba(4, 5, 6), Rgba(7, 8, 9)}));
}

TEST_F(PngTest, TheGlobalScaleHalvesWhileBothSidesAreAtLeastTwo) {
  struct Case {
    int scale, width, height, expectedWidth, expectedHeight;
  } cases[] = {{2, 7, 5, 3, 2}, {4, 7, 5, 1, 1}, {8, 1, 100, 1, 100}, {1, 4, 4, 4, 4}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.scale << " " << c.width << "x" << c.height);
    TextureGlobalScale = c.scale;
    const Bytes png =
        MakeRgbaPng(c.width, c.height, std::vector<uint32_t>(c.width * c.height, Rgba(9, 9, 9)));
    int w = 0, h = 0;
    EXPECT_EQ(Decode(png, &w, &h, true).size(), static_cast<size_t>(c.expectedWidth * c.expectedHeight));
    EXPECT_EQ(w, c.expectedWidth);
    EXPECT_EQ(h, c.expectedHeight);
    Decode(png, &w, &h, false);  // without the flag the scale is not applied
    EXPECT_EQ(w, c.width);
  }
}

TEST(DownsampleBox, AveragesTwoByTwoBlocksInPlace) {
  // 4 x 2 -> 2 x 1: each output channel is the sum of four values >> 2.
  std::vector<uint32_t> pixels = {Rgba(0, 4, 8, 255), Rgba(4, 4, 8, 255), Rgba(100, 0, 0, 0),
                                  Rgba(101, 0, 0, 0), Rgba(8, 4, 8, 255), Rgba(3, 4, 9, 255),
                                  Rgba(102, 0, 0, 0), Rgba(103, 0, 0, 3)};
  auto* bytes = reinterpret_cast<uint8_t*>(pixels.data());
  Image_DownsampleBox(2, 1, bytes, 4, 2, bytes);
  EXPECT_EQ(pixels[0], Rgba(3, 4, 8, 255));
  EXPECT_EQ(pixels[1], Rgba(101, 0, 0, 0));
}

}  // namespace
}  // namespace gfxtest
