// Writing PNG files into the save area: the bytes read back as the same
// pixels; names the save area refuses, and bad pixels, write nothing.
#include "gfx/images/png_writer.h"

#include <gtest/gtest.h>
#include <png.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "gfx/images/image_decode.h"
#include "image_fixtures.h"
#include "io/files/save_area.h"

namespace gfxtest {
namespace {

namespace fs = std::filesystem;

class PngWriterTest : public testing::Test {
 protected:
  void SetUp() override {
    area_ = fs::temp_directory_path() / ("png_writer_" + std::to_string(::getpid()));
    fs::create_directories(area_);
    saved_ = LoadSave_Roots();
    LoadSave_Roots().saveArea = area_.string() + "/";
  }
  void TearDown() override {
    LoadSave_Roots() = saved_;
    ReadPNG_FreeCache();
    fs::remove_all(area_);
  }
  Bytes FileBytes(const std::string& name) {
    std::ifstream in(area_ / name, std::ios::binary);
    return Bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  }
  fs::path area_;
  LoadSaveRoots saved_;
};

TEST_F(PngWriterTest, WritesEightBitRgbaIntoTheSaveAreaThatReadsBackTheSame) {
  const std::vector<uint32_t> pixels = {Rgba(1, 2, 3, 4), Rgba(250, 0, 128, 255), Rgba(0, 0, 0, 0),
                                        Rgba(9, 8, 7, 6), Rgba(5, 5, 5, 5),       Rgba(200, 100, 50, 25)};
  EXPECT_EQ(write_png_file("shots\\a.png", reinterpret_cast<const uint8_t*>(pixels.data()), 3, 2), 1);
  const Bytes written = FileBytes("shots/a.png");  // the missing folder was made
  int w = 0, h = 0;
  const uint8_t* back = ReadPNG(written.data(), static_cast<int>(written.size()), &w, &h, false);
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(w, 3);
  EXPECT_EQ(h, 2);
  EXPECT_EQ(Words(back, w, h), pixels);
}

TEST_F(PngWriterTest, TwoByOneIsOneRowOfEightBytes) {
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

TEST_F(PngWriterTest, FailuresReturnZeroAndWriteNothing) {
  const uint32_t pixel = 0;
  const auto* p = reinterpret_cast<const uint8_t*>(&pixel);
  ConsoleCapture quiet;
  EXPECT_EQ(write_png_file("../outside.png", p, 1, 1), 0);  // outside the save area
  EXPECT_FALSE(fs::exists(area_.parent_path() / "outside.png"));
  EXPECT_EQ(write_png_file("x.png", nullptr, 1, 1), 0);
  EXPECT_EQ(write_png_file("x.png", p, 0, 1), 0);
  EXPECT_EQ(write_png_file(nullptr, p, 1, 1), 0);
  EXPECT_FALSE(fs::exists(area_ / "x.png"));
  LoadSave_Roots().saveArea.clear();  // a game without a name saves nothing
  EXPECT_EQ(write_png_file("x.png", p, 1, 1), 0);
}

}  // namespace
}  // namespace gfxtest
