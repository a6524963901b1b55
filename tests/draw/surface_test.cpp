// Surfaces: the table, the target slots and stack below the cameras,
// read-back through the builtins, and the display reset that frees them.
#include "draw/graphics/surface.h"

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "core/code/builtin_table.h"
#include "core/error_env.h"
#include "core/errors/debugger_messages.h"
#include "core/errors/debugger_notes.h"
#include "core/objects/array.h"
#include "draw/textures/texture_table.h"
#include "gfx/display/display_mode.h"
#include "gfx/images/bitmap.h"
#include "graphics_registry.h"
#include "texture_test_fixture.h"

namespace {

using namespace gfxtest;

RValue Call(const char* name, std::vector<RValue> values) {
  std::vector<RValue*> pointers;
  for (RValue& v : values) pointers.push_back(&v);
  RValue result;
  const int32_t index = Code_Function_FindBuiltin(name);
  EXPECT_GE(index, 0) << name;
  Builtin_Call(nullptr, nullptr, result, static_cast<int>(pointers.size()), index, pointers.data());
  return result;
}

RValue N(double d) {
  return RValue(d);
}

// The script error a call raised, "" for none.
std::string ErrorOf(const char* name, std::vector<RValue> values) {
  try {
    Call(name, std::move(values));
  } catch (const KKTQLException& e) {
    const RValue* message = ThrownMember(e, "message");
    return message ? message->Text() : "?";
  }
  return "";
}

class SurfaceTest : public TextureTest {
 protected:
  void SetUp() override {
    TextureTest::SetUp();
    RegisterGraphicsBuiltinsOnce();
  }
  void TearDown() override {
    while (GR_Surface_StackDepth() > 0) GR_Surface_ResetTargetNoCamera();
    GR_Surface_FreeAll();
    DebuggerNotes_SetWanted(false);
    TextureTest::TearDown();
  }
  // A surface filled with one colour word.
  static int Filled(int w, int h, uint32_t colour, int format = kSurfaceRGBA8) {
    const int id = GR_Surface_Create(w, h, -1, format);
    EXPECT_GE(id, 0);
    EXPECT_TRUE(GR_Surface_SetTargetNoCamera(0, id));
    GR_D3D_Clear(colour, 1.0f, 0, 7);
    EXPECT_TRUE(GR_Surface_ResetTargetNoCamera());
    return id;
  }
  ErrorEnv errors_;
};

TEST_F(SurfaceTest, IdsComeFromAForwardCounterAndFreedIdsAreNotReused) {
  const int a = GR_Surface_Create(8, 8, -1, kSurfaceRGBA8);
  const int b = GR_Surface_Create(8, 8, -1, kSurfaceRGBA8);
  EXPECT_EQ(b, a + 1);
  GR_Surface_Free(a, false);
  EXPECT_FALSE(GR_Surface_Exists(a));
  EXPECT_EQ(GR_Surface_Create(8, 8, -1, kSurfaceRGBA8), b + 1);
  EXPECT_EQ(GR_Surface_Create(8, 8, 12345, kSurfaceRGBA8), -1) << "re-use of an id that has no record";
  EXPECT_EQ(GR_Surface_GetWidth(999), -1);
  EXPECT_EQ(GR_Surface_ApplicationId(), kNoApplicationSurface);
}

TEST_F(SurfaceTest, DrawingIntoASurfaceReadsBackWithRowZeroOnTop) {
  const int id = Filled(8, 8, kBlack);
  ASSERT_TRUE(GR_Surface_SetTargetNoCamera(0, id));
  Rect(0, 0, 8, 2, kRed);  // the top two rows
  ASSERT_TRUE(GR_Surface_ResetTargetNoCamera());
  GR_Batch_Flush();
  EXPECT_EQ(Call("surface_getpixel_ext", {N(id), N(3), N(0)}).real, double{kRed});
  EXPECT_EQ(Call("surface_getpixel_ext", {N(id), N(3), N(7)}).real, double{kBlack});
  EXPECT_EQ(Call("surface_getpixel", {N(id), N(3), N(0)}).real, double{kRed & 0xFFFFFF});

  // Nested targets: the outer surface is drawn again after the inner reset.
  const int inner = Filled(4, 4, kBlack);
  ASSERT_TRUE(GR_Surface_SetTargetNoCamera(0, id));
  ASSERT_TRUE(GR_Surface_SetTargetNoCamera(0, inner));
  Rect(0, 0, 4, 4, kGreen);
  ASSERT_TRUE(GR_Surface_ResetTargetNoCamera());
  EXPECT_EQ(GR_Surface_GetTarget(), id);
  Rect(0, 6, 8, 8, kBlue);
  ASSERT_TRUE(GR_Surface_ResetTargetNoCamera());
  EXPECT_EQ(GR_Surface_GetTarget(), -1);
  GR_Batch_Flush();
  EXPECT_EQ(Call("surface_getpixel_ext", {N(inner), N(1), N(1)}).real, double{kGreen});
  EXPECT_EQ(Call("surface_getpixel_ext", {N(id), N(1), N(7)}).real, double{kBlue});
  EXPECT_EQ(Call("surface_getpixel_ext", {N(id), N(1), N(0)}).real, double{kRed});
}

TEST_F(SurfaceTest, EachFormatRoundTripsThroughGetPixelExt) {
  // Cleared with (r, g, b, a) = (1, 0.5, 0.25, 1)-ish: the colour word's
  // bytes scaled to 0..1 by the clear.
  const uint32_t colour = Rgba(255, 0, 0, 255);
  struct Case {
    int format;
    std::vector<double> expected;  // one number, or the array's elements
  };
  const Case cases[] = {
      {kSurfaceRGBA8, {double{colour}}},
      {kSurfaceR16F, {1, 0, 0, 0}},
      {kSurfaceR32F, {1, 0, 0, 0}},
      {kSurfaceRGBA4, {double{0xFF0000FFu}}},
      {kSurfaceR8, {255}},
      {kSurfaceRG8, {255}},
      {kSurfaceRGBA16F, {1, 0, 0, 1}},
      {kSurfaceRGBA32F, {1, 0, 0, 1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(GR_Surface_FormatName(c.format));
    if (!GR_Surface_FormatSupported(c.format)) continue;
    const int id = Filled(2, 2, colour, c.format);
    EXPECT_EQ(GR_Surface_GetFormat(id), c.format);
    GR_Batch_Flush();
    const RValue v = Call("surface_getpixel_ext", {N(id), N(0), N(0)});
    if (c.expected.size() == 1) {
      EXPECT_EQ(v.real, c.expected[0]);
    } else {
      ASSERT_EQ(v.Kind(), uint32_t{VALUE_ARRAY});
      ASSERT_EQ(v.array->length, 4);
      for (int i = 0; i < 4; ++i) EXPECT_EQ(v.array->items[i].real, c.expected[i]) << i;
    }
  }
}

TEST_F(SurfaceTest, PixelConversionOfPackedFormats) {
  // rgba4: bits 12-15 go to the top byte, bits 8-11 to the low one.
  const uint8_t rgba4[2] = {0x0F, 0xF0};  // 0xF00F
  RValue v;
  ASSERT_TRUE(GR_Surface_PixelToValue(kSurfaceRGBA4, rgba4, &v));
  EXPECT_EQ(static_cast<uint32_t>(v.real), 0xFFFF0000u);
  EXPECT_EQ(static_cast<uint32_t>(v.real) & 0xFFFFFF, 0xFF0000u);
  const uint8_t half[8] = {0x00, 0x3C, 0x00, 0xB8, 0x00, 0x00, 0x00, 0x7C};  // 1, -0.5, 0, inf
  ASSERT_TRUE(GR_Surface_PixelToValue(kSurfaceRGBA16F, half, &v));
  EXPECT_EQ(v.array->items[0].real, 1.0);
  EXPECT_EQ(v.array->items[1].real, -0.5);
  EXPECT_TRUE(std::isinf(v.array->items[3].real));
  EXPECT_FALSE(GR_Surface_PixelToValue(7, half, &v));
  RValue_Release(&v);
}

TEST_F(SurfaceTest, ViewportAndViewAreRestoredAndCamerasForgotten) {
  GR_D3D_SetViewPort(1, 2, 20, 10);
  GR_D3D_SetViewArea(5, 6, 20, 10, 0);
  const int s = Filled(8, 4, kBlack);
  GR_D3D_SetViewPort(1, 2, 20, 10);
  GR_D3D_SetViewArea(5, 6, 20, 10, 0);
  ASSERT_TRUE(GR_Surface_SetTargetNoCamera(0, s));
  int x, y, w, h;
  GR_D3D_GetViewPort(&x, &y, &w, &h);
  EXPECT_EQ(w, 8);
  EXPECT_EQ(h, 4);
  EXPECT_EQ(GR_D3D_GetViewArea().w, 8.0f);
  // A camera saved on the stack that goes away is marked gone.
  SurfaceStackEntry* top = const_cast<SurfaceStackEntry*>(GR_Surface_StackEntry(0));
  top->camera = 7;
  GR_Surface_ForgetCamera(7);
  EXPECT_EQ(GR_Surface_StackEntry(0)->camera, kStackCameraGone);
  ASSERT_TRUE(GR_Surface_ResetTargetNoCamera());
  GR_D3D_GetViewPort(&x, &y, &w, &h);
  EXPECT_EQ(x, 1);
  EXPECT_EQ(w, 20);
  EXPECT_EQ(GR_D3D_GetViewArea().x, 5.0f);
  EXPECT_EQ(GR_D3D_GetViewArea().h, 10.0f);
}

TEST_F(SurfaceTest, BuiltinsRefuseBadSizesFormatsAndMissingSurfaces) {
  struct Case {
    const char* name;
    std::vector<RValue> args;
    std::string error;
  };
  const Case cases[] = {
      {"surface_create",
       {N(0), N(4)},
       "Can't create a surface with either a width or height with a value less than or equal to zero"},
      {"surface_create", {N(4), N(4), N(7)}, "Surface can't be created with format 7\n"},
      {"surface_create", {N(4)}, "surface_create() - wrong number of arguments"},
      {"surface_create_ext", {N(1), N(1), N(1)}, "surface_create_ext() not supported"},
      {"surface_resize", {N(0), N(8193), N(10)}, "Invalid surface dimensions"},
      {"surface_resize", {N(77), N(8), N(8)}, "Surface does not exist"},
      {"surface_getpixel_ext", {N(77), N(0), N(0)}, "Trying to use non-existing surface."},
      {"draw_surface", {N(77), N(0), N(0)}, "Trying to use non-existing surface."},
  };
  for (const Case& c : cases) EXPECT_EQ(ErrorOf(c.name, c.args), c.error) << c.name;
  EXPECT_EQ(GR_Surface_Count(), 0) << "nothing was created";
  EXPECT_EQ(GR_Surface_FormatName(8), std::string("surface_unknown"));
  EXPECT_EQ(GR_Surface_FormatName(11), std::string("surface_rgba4unorm"));
}

TEST_F(SurfaceTest, ResizeGivesFormat6AndKeepsTheId) {
  if (!GR_Surface_FormatSupported(kSurfaceRGBA32F)) GTEST_SKIP();
  const int id = GR_Surface_Create(4, 4, -1, kSurfaceRGBA32F);
  EXPECT_EQ(Call("surface_resize", {N(id), N(6), N(3)}).real, 1.0);
  EXPECT_EQ(GR_Surface_GetFormat(id), kSurfaceRGBA8);
  EXPECT_EQ(GR_Surface_GetWidth(id), 6);
  EXPECT_EQ(GR_Surface_GetHeight(id), 3);
}

TEST_F(SurfaceTest, ApplicationSurfaceResizeIsARequestAndTheDebuggerHasNotes) {
  DebuggerNotes_SetWanted(true);
  Debug_TakeMessages(nullptr);
  const int id = static_cast<int>(Call("surface_create", {N(4), N(3)}).real);
  GR_Surface_ApplicationId() = id;
  EXPECT_EQ(Call("surface_resize", {N(id), N(16), N(9)}).real, 1.0);
  int w = 0, h = 0;
  ASSERT_TRUE(GR_Surface_TakeApplicationResize(&w, &h));
  EXPECT_EQ(w, 16);
  EXPECT_EQ(h, 9);
  EXPECT_FALSE(GR_Surface_TakeApplicationResize(&w, &h));
  EXPECT_EQ(GR_Surface_Get(id)->width, 4) << "the room renderer makes the new one";
  GR_Surface_ApplicationId() = kNoApplicationSurface;
  Call("surface_free", {N(id)});
  std::vector<std::string> messages;
  for (const DebugMessage& note : Debug_TakeMessages(nullptr))
    messages.push_back(std::to_string(note.category) + ":" + note.text);
  const std::vector<std::string> expected = {"4:Create 4x3 surface (id " + std::to_string(id) + ")",
                                             "4:Free surface (id " + std::to_string(id) + ")"};
  EXPECT_EQ(messages, expected);
  // Without a debugger wanting notes nothing is kept.
  DebuggerNotes_SetWanted(false);
  Call("surface_free", {N(static_cast<int>(Call("surface_create", {N(2), N(2)}).real))});
  EXPECT_TRUE(Debug_TakeMessages(nullptr).empty());
}

TEST_F(SurfaceTest, ScreenshotPartPadsOutsideAndRefusesEmptyRectangles) {
  const int id = Filled(4, 4, kRed);
  EXPECT_EQ(GR_Surface_Screenshot_Part(id, 0, 0, 0, 4), nullptr);
  EXPECT_EQ(GR_Surface_Screenshot_Part(id, 0, 0, 4, -5), nullptr);
  LogCapture log;
  TBitmap* b = GR_Surface_Screenshot_Part(id, 2, -1, 4, 2);
  ASSERT_NE(b, nullptr);
  EXPECT_TRUE(log.Has("Trying to grab data from outside surface bounds: x = 2, y = -1, w = 4, h = 2"));
  uint8_t* row = nullptr;
  int pitch = 0;
  auto at = [&](int x, int y) {
    b->GetScanline(y, &row, &pitch);
    uint32_t p;
    std::memcpy(&p, row + x * 4, 4);
    return p;
  };
  EXPECT_EQ(at(0, 0), 0u);
  EXPECT_EQ(at(0, 1), kRed);
  EXPECT_EQ(at(1, 1), kRed);
  EXPECT_EQ(at(2, 1), 0u);
  delete b;
}

TEST_F(SurfaceTest, DrawingASurfaceAndStretchingIt) {
  const int id = Filled(2, 2, kGreen);
  Call("draw_surface_stretched", {N(id), N(4), N(4), N(0), N(8)});  // width 0: nothing
  Call("draw_surface_stretched", {N(id), N(10), N(10), N(4), N(4)});
  Call("draw_surface", {N(id), N(0), N(0)});
  ExpectSamples({{0, 0, kGreen},
                 {1, 1, kGreen},
                 {2, 2, kBlack},
                 {4, 4, kBlack},
                 {10, 10, kGreen},
                 {13, 13, kGreen},
                 {14, 14, kBlack}});
}

TEST_F(SurfaceTest, DisplayResetFreesEverySurface) {
  const int a = Filled(4, 4, kRed);
  const int b = Filled(4, 4, kRed);
  GR_Surface_ApplicationId() = b;
  // While the countdown runs nothing goes; at 1 the display resets.
  g_Display.displayResetCountdown = 2;
  EXPECT_TRUE(GR_Surface_DisplayCountdownStep());
  EXPECT_TRUE(GR_Surface_Exists(a));
  EXPECT_FALSE(GR_Surface_DisplayCountdownStep());
  EXPECT_EQ(g_Display.displayResetCountdown, 0);
  EXPECT_FALSE(GR_Surface_Exists(a));
  EXPECT_FALSE(GR_Surface_Exists(b));
  EXPECT_EQ(GR_Surface_ApplicationId(), kNoApplicationSurface);
  EXPECT_EQ(Call("surface_exists", {N(a)}).real, 0.0);
}

TEST_F(SurfaceTest, ADeviceMadeAgainTakesTheSurfacesWithIt) {
  const int a = Filled(4, 4, kRed);
  GR_Surface_AfterDeviceChange();  // the device stayed: the surface too
  EXPECT_TRUE(GR_Surface_Exists(a));
  GR_D3D_RecreateDevice();
  ASSERT_NE(GR_D3D_Device(), nullptr);
  GR_Surface_AfterDeviceChange();
  EXPECT_FALSE(GR_Surface_Exists(a));
  // A surface made on the new device draws.
  const int b = Filled(4, 4, kGreen);
  EXPECT_TRUE(GR_Surface_Exists(b));
  GR_Surface_AfterDeviceChange();
  EXPECT_TRUE(GR_Surface_Exists(b));
}

}  // namespace
