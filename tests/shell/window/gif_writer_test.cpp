// Animated GIFs from surfaces on the GL renderer, decoded back with giflib.
#include "shell/window/gif_writer.h"

#include <gif_lib.h>
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/buffers/value_buffer.h"
#include "core/code/builtin_table.h"
#include "core/code/script_interface.h"
#include "core/error_env.h"
#include "draw/builtin_call.h"
#include "draw/graphics/surface.h"
#include "io/buffers/buffer_table.h"
#include "tests/support/console_capture.h"
#include "texture_test_fixture.h"
#include "world/rooms/surface_targets.h"

namespace {

using namespace gfxtest;
using builtincall::Call;
using builtincall::ErrorOf;

// A decoded GIF over bytes in memory.
struct Decoded {
  explicit Decoded(std::vector<uint8_t> bytes) : data(std::move(bytes)) {
    int error = 0;
    gif = DGifOpen(this, Read, &error);
    ok = gif && DGifSlurp(gif) == GIF_OK;
  }
  ~Decoded() {
    int error = 0;
    if (gif) DGifCloseFile(gif, &error);
  }
  static int Read(GifFileType* g, GifByteType* out, int n) {
    auto* self = static_cast<Decoded*>(g->UserData);
    int left = static_cast<int>(self->data.size() - self->at);
    n = std::min(n, left);
    std::memcpy(out, self->data.data() + self->at, static_cast<size_t>(n));
    self->at += static_cast<size_t>(n);
    return n;
  }
  uint8_t Pixel(int frame, int x, int y) const {
    const SavedImage& s = gif->SavedImages[frame];
    return s.RasterBits[y * s.ImageDesc.Width + x];
  }

  std::vector<uint8_t> data;
  size_t at = 0;
  GifFileType* gif = nullptr;
  bool ok = false;
};

class GifWriterTest : public TextureTest {
 protected:
  void SetUp() override {
    TextureTest::SetUp();
    Buffer_InitLocks();
    if (Code_Function_FindBuiltin("gif_open") < 0) Gif_RegisterBuiltins();
  }
  void TearDown() override {
    Gif_Reset();
    Buffer_FreeAll();
    GR_Surface_FreeAll();
    TextureTest::TearDown();
  }
  static int Filled(int w, int h, uint32_t colour, int format = kSurfaceRGBA8) {
    const int id = GR_Surface_Create(w, h, -1, format);
    EXPECT_GE(id, 0);
    EXPECT_TRUE(GR_Surface_SetTarget(0, id));
    GR_D3D_Clear(colour, 1.0f, 0, 7);
    EXPECT_TRUE(GR_Surface_ResetTarget());
    return id;
  }
  static int Open(int w, int h, std::vector<RValue> more = {}) {
    std::vector<RValue> args = {RValue(w), RValue(h)};
    for (RValue& v : more) args.push_back(v);
    return static_cast<int>(Call("gif_open", args).real);
  }
  static std::vector<uint8_t> Bytes(int gif) {
    int buffer = static_cast<int>(Call("gif_save_buffer", {RValue(gif)}).real);
    IBuffer* b = Buffer_Get(buffer);
    EXPECT_NE(b, nullptr);
    if (!b) return {};
    std::vector<uint8_t> out(b->data, b->data + b->usedSize);
    Buffer_Delete(buffer);
    return out;
  }
  ErrorEnv errors_;
};

TEST_F(GifWriterTest, SlotsAreTakenLowestFirstAndFreedBySaving) {
  EXPECT_EQ(ErrorOf("gif_open", {RValue(8)}), "gif_open: must specify dimensions for gif");
  EXPECT_EQ(Open(8, 8), 0);
  EXPECT_EQ(Open(8, 8), 1);
  std::vector<uint8_t> bytes = Bytes(0);
  ASSERT_GE(bytes.size(), 7u);
  EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + 6), "GIF89a");
  EXPECT_EQ(bytes.back(), 0x3B);
  EXPECT_EQ(Open(8, 8), 0);
  EXPECT_EQ(Call("gif_save_buffer", {RValue(5)}).real, -1);
  EXPECT_EQ(Call("gif_add_surface", {RValue(9), RValue(0), RValue(5)}).real, -1);
}

TEST_F(GifWriterTest, FixedPaletteFrameDecodesToItsIndices) {
  int surface = Filled(32, 32, Rgba(200, 100, 40));
  int gif = Open(32, 32);
  ASSERT_EQ(
      Call("gif_add_surface", {RValue(gif), RValue(surface), RValue(5), RValue(0), RValue(0), RValue(0)})
          .real,
      0);
  Decoded d(Bytes(gif));
  ASSERT_TRUE(d.ok);
  ASSERT_EQ(d.gif->ImageCount, 1);
  const SavedImage& frame = d.gif->SavedImages[0];
  const int want = Gif_FixedIndex(200, 100, 40);
  EXPECT_EQ(d.Pixel(0, 0, 0), want);
  EXPECT_EQ(d.Pixel(0, 31, 31), want);
  ASSERT_NE(frame.ImageDesc.ColorMap, nullptr);
  ASSERT_EQ(frame.ImageDesc.ColorMap->ColorCount, 256);
  const GifColorType& c = frame.ImageDesc.ColorMap->Colors[want];
  EXPECT_EQ(c.Red, 207);  // floor((6 + 0.5) * 255 / 8)
  EXPECT_EQ(c.Green, 111);
  EXPECT_EQ(c.Blue, 31);
  // Loop block, its sub-block, then the delay of 5 and the transparent byte.
  ASSERT_EQ(frame.ExtensionBlockCount, 3);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(frame.ExtensionBlocks[0].Bytes), 11), "NETSCAPE2.0");
  const ExtensionBlock& control = frame.ExtensionBlocks[2];
  ASSERT_EQ(control.Function, GRAPHICS_EXT_FUNC_CODE);
  EXPECT_EQ(control.Bytes[1], 5);
  EXPECT_EQ(control.Bytes[2], 0);
  EXPECT_EQ(control.Bytes[3], 0xFF);
}

TEST_F(GifWriterTest, OffsetFramesKeepTheBackgroundAtTheirEdges) {
  int surface = Filled(32, 32, Rgba(255, 255, 255));
  int gif = Open(32, 32, {RValue(0x0000FF)});  // red background
  ASSERT_EQ(
      Call("gif_add_surface", {RValue(gif), RValue(surface), RValue(1), RValue(10), RValue(10), RValue(0)})
          .real,
      0);
  Decoded d(Bytes(gif));
  ASSERT_TRUE(d.ok);
  const int background = Gif_FixedIndex(255, 0, 0), white = Gif_FixedIndex(255, 255, 255);
  EXPECT_EQ(d.gif->SBackGroundColor, background);
  EXPECT_EQ(d.Pixel(0, 0, 0), white);
  EXPECT_EQ(d.Pixel(0, 21, 21), white);
  for (int i = 0; i < 32; ++i) {
    EXPECT_EQ(d.Pixel(0, 31, i), background) << i;
    EXPECT_EQ(d.Pixel(0, i, 22), background) << i;
  }
}

TEST_F(GifWriterTest, OnlyEightBitSurfacesAreTaken) {
  int surface = Filled(32, 32, Rgba(1, 2, 3), kSurfaceRGBA16F);
  int gif = Open(32, 32);
  ConsoleCapture debug(DebugConsole);
  EXPECT_EQ(Call("gif_add_surface", {RValue(gif), RValue(surface), RValue(1)}).real, -1);
  EXPECT_EQ(debug.Text(), std::string("gif_add_surface - can't add surface with format ") +
                              GR_Surface_FormatName(kSurfaceRGBA16F) + ", must be surface_rgba8unorm\n");
}

TEST_F(GifWriterTest, QuantisedFramesLearnTheirColours) {
  // 20 x 20 is below the quantiser's smallest frame; quality 0 takes it.
  int small = Filled(20, 20, Rgba(10, 20, 30));
  int gif = Open(20, 20);
  EXPECT_EQ(ErrorOf("gif_add_surface", {RValue(gif), RValue(small), RValue(1)}), "Gif too small");
  EXPECT_EQ(
      Call("gif_add_surface", {RValue(gif), RValue(small), RValue(1), RValue(0), RValue(0), RValue(0)}).real,
      0);
  // Frames of 503 to 2,999 pixels have fewer than 100 samples to learn from.
  for (int side : {30, 64}) {
    int surface = Filled(side, side, Rgba(200, 100, 40));
    int big = Open(side, side);
    ASSERT_EQ(Call("gif_add_surface", {RValue(big), RValue(surface), RValue(2)}).real, 0) << side;
    Decoded d(Bytes(big));
    ASSERT_TRUE(d.ok) << side;
    const GifColorType& c = d.gif->SavedImages[0].ImageDesc.ColorMap->Colors[d.Pixel(0, 5, 5)];
    EXPECT_NEAR(c.Red, 200, 2) << side;
    EXPECT_NEAR(c.Green, 100, 2) << side;
    EXPECT_NEAR(c.Blue, 40, 2) << side;
  }
}

}  // namespace
