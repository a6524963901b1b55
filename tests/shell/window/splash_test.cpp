// The splash: "splash.png" among the game's files, drawn fitted to the
// window for five frames on an opaque black clear, then freed.
#include "shell/window/splash.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "core/memory/memory_manager.h"
#include "display_env.h"
#include "gfx/display/display.h"
#include "gfx/images/png_writer.h"
#include "gfx/images/texture.h"
#include "io/files/save_area.h"
#include "platform/window.h"

namespace {

namespace fs = std::filesystem;

constexpr int kWindowSize = 64;
constexpr uint32_t kRed = 0xFF0000FFu;  // RGBA bytes read as a little-endian word
constexpr uint32_t kBlack = 0xFF000000u;

class Splash : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::path(::testing::TempDir()) / ("splash_" + std::to_string(::getpid()));
    fs::create_directories(dir_);
    LoadSave_Roots() = LoadSaveRoots{};
    LoadSave_Roots().gameDirectory = dir_.string() + "/";
    LoadSave_Roots().workingDirectory = LoadSave_Roots().gameDirectory;
  }
  void TearDown() override {
    Splash_Show(-1);
    GR_D3D_Finish();
    window_.reset();
    g_Display = DisplayState{};
    LoadSave_Roots() = LoadSaveRoots{};
    fs::remove_all(dir_);
  }

  void WriteSplash(const std::vector<uint8_t>& bytes) {
    std::ofstream(dir_ / "splash.png", std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  }
  // A solid red image of that size.
  static std::vector<uint8_t> RedPng(int width, int height) {
    std::vector<uint32_t> pixels(static_cast<size_t>(width) * height, kRed);
    std::vector<uint8_t> png;
    EXPECT_TRUE(PNG_EncodeRGBA(reinterpret_cast<const uint8_t*>(pixels.data()), width, height, &png));
    return png;
  }
  void StartDisplay() { StartTestDisplay(kWindowSize, &window_); }
  static uint32_t ScreenPixel(int x, int y) {
    uint32_t value = 0;
    uint8_t* block = GR_Texture_ReadPixels(GR_D3D_ScreenTexture(), x, y, 1, 1);
    if (block) std::memcpy(&value, block, 4);
    MemoryManager_Free(block);
    return value;
  }

  fs::path dir_;
  std::unique_ptr<platform::Window> window_;
};

TEST_F(Splash, ShowsFiveFramesWithTheImageBetweenBands) {
  WriteSplash(RedPng(20, 10));  // twice as wide as tall: bands above and below
  StartDisplay();
  ASSERT_TRUE(Splash_IsAvailable());
  GR_D3D_SetTextureFiltering(false);
  Splash_Run();
  EXPECT_EQ(Splash_ShownCount(), 5);
  EXPECT_FALSE(GR_D3D_GetTextureFiltering());  // restored
  const int mid = kWindowSize / 2;
  EXPECT_EQ(ScreenPixel(mid, 4), kBlack);
  EXPECT_EQ(ScreenPixel(mid, mid), kRed);
  EXPECT_EQ(ScreenPixel(2, mid), kRed);
  EXPECT_EQ(ScreenPixel(mid, kWindowSize - 4), kBlack);
}

TEST_F(Splash, AMissingOrDamagedFileShowsNothing) {
  EXPECT_FALSE(Splash_IsAvailable());
  WriteSplash({0x89, 'P', 'N', 'G', 1, 2, 3});
  StartDisplay();
  ASSERT_TRUE(Splash_IsAvailable());
  Splash_Show(0);
  EXPECT_EQ(Splash_ShownCount(), 0);
  Splash_Show(-1);
}

struct FitCase {
  const char* name;
  int windowWidth, windowHeight, imageWidth, imageHeight;
  SplashQuad want;
};

TEST(SplashFit, KeepsTheImageAspectCentredInTheWindow) {
  const FitCase cases[] = {
      {"wider window: side bands", 200, 100, 50, 50, {50, 0, 150, 100}},
      {"narrower window: top and bottom bands", 100, 200, 50, 50, {0, 50, 100, 150}},
      {"same aspect: no bands", 300, 150, 60, 30, {0, 0, 300, 150}},
  };
  for (const FitCase& c : cases) {
    SCOPED_TRACE(c.name);
    SplashQuad q = Splash_Fit(c.windowWidth, c.windowHeight, c.imageWidth, c.imageHeight);
    EXPECT_FLOAT_EQ(q.x0, c.want.x0);
    EXPECT_FLOAT_EQ(q.y0, c.want.y0);
    EXPECT_FLOAT_EQ(q.x1, c.want.x1);
    EXPECT_FLOAT_EQ(q.y1, c.want.y1);
  }
}

}  // namespace
