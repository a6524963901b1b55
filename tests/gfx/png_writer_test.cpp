// Writing PNG files: the bytes read back as the same pixels, and the file
// goes through the installed sink (the save area).
#include <gtest/gtest.h>
#include <png.h>

#include <string>

#include "gfx/image_decode.h"
#include "gfx/png_writer.h"
#include "image_fixtures.h"

namespace gfxtest {
namespace {

struct Written {
  std::string name;
  Bytes bytes;
};
Written g_written;
bool g_sinkResult = true;

bool RecordFile(const char* name, const uint8_t* bytes, size_t size) {
  g_written = {name, Bytes(bytes, bytes + size)};
  return g_sinkResult;
}

class PngWriterTest : public testing::Test {
 protected:
  void SetUp() override {
    previous_ = PngWriter_SetFileSink(RecordFile);
    g_written = {};
    g_sinkResult = true;
  }
  void TearDown() override {
    PngWriter_SetFileSink(previous_);
    ReadPNG_FreeCache();
  }
  PngFileSink previous_ = nullptr;
};

TEST_F(PngWriterTest, WritesEightBitRgbaThatReadsBackTheSame) {
  const std::vector<uint32_t> pixels = {Rgba(1, 2, 3, 4), Rgba(250, 0, 128, 255), Rgba(0, 0, 0, 0),
                                        Rgba(9, 8, 7, 6), Rgba(5, 5, 5, 5), Rgba(200, 100, 50, 25)};
  EXPECT_EQ(write_png_file("shots/a.png", reinterpret_cast<const uint8_t*>(pixels.data()), 3, 2), 1);
  EXPECT_EQ(g_written.name, "shots/a.png");
  int w = 0, h = 0;
  const uint8_t* back = ReadPNG(g_written.bytes.data(), static_cast<int>(g_written.bytes.size()), &w, &h, false);
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(w, 3);
  EXPECT_EQ(h, 2);
  EXPECT_EQ(Words(back, w, h), pixels);
}

TEST_F(PngWriterTest, TheHeaderSaysEightBitRgbaWithOneEightByteRowForTwoByOne) {
  const uint32_t pixels[2] = {Rgba(1, 2, 3), Rgba(4, 5, 6)};
  Bytes png;
  ASSERT_TRUE(PNG_EncodeRGBA(reinterpret_cast<const uint8_t*>(pixels), 2, 1, &png));
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  ASSERT_TRUE(png_image_begin_read_from_memory(&image, png.data(), png.size()));
  EXPECT_EQ(image.width, 2u);
  EXPECT_EQ(image.height, 1u);
  EXPECT_EQ(image.format, static_cast<png_uint_32>(PNG_FORMAT_RGBA));
  EXPECT_EQ(PNG_IMAGE_ROW_STRIDE(image), 8u);
  png_image_free(&image);
}

TEST_F(PngWriterTest, FailuresReturnZero) {
  const uint32_t pixel = 0;
  const auto* p = reinterpret_cast<const uint8_t*>(&pixel);
  g_sinkResult = false;
  EXPECT_EQ(write_png_file("x.png", p, 1, 1), 0);  // the file could not be written
  g_sinkResult = true;
  EXPECT_EQ(write_png_file("x.png", nullptr, 1, 1), 0);
  EXPECT_EQ(write_png_file("x.png", p, 0, 1), 0);
  ConsoleCapture console;
  PngWriter_SetFileSink(nullptr);
  EXPECT_EQ(write_png_file("x.png", p, 1, 1), 0);
  EXPECT_NE(console.Text().find("not written"), std::string::npos);
}

}  // namespace
}  // namespace gfxtest
