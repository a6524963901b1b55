// The graphics builtin table (names, argument counts, order), the colour
// helpers, and the draw builtins driven through the table and read back.
#include "draw/graphics/graphics_builtins.h"

#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "core/code/builtin_table.h"
#include "core/error_env.h"
#include "core/objects/array.h"
#include "core/values/hash.h"
#include "draw/sprites/sprite.h"
#include "draw/sprites/sprite_table.h"
#include "draw/text/builtin_font.h"
#include "draw/text/text.h"
#include "gfx/images/image_decode.h"
#include "gfx/images/texture_page.h"
#include "gfx/pipeline/colour.h"
#include "gfx/pipeline/draw_state.h"
#include "graphics_registry.h"
#include "io/files/save_area.h"
#include "texture_test_fixture.h"
#include "world/motion/path_table.h"
#include "world/run/game_builtins.h"

namespace {

using namespace gfxtest;
namespace fs = std::filesystem;

// Every entry in registration order, with its argument count (v: any).
const char* const kExpectedTable =
    "display_get_width 0 display_get_height 0 display_get_frequency 0 display_get_orientation 0 "
    "display_reset 1 display_mouse_get_x 0 display_mouse_get_y 0 display_mouse_set 2 "
    "draw_enable_drawevent 1 display_set_windows_alternate_sync 1 display_set_ui_visibility 1 "
    "display_set_timing_method 1 display_get_timing_method 0 display_set_sleep_margin 1 "
    "display_get_sleep_margin 0 window_set_visible 1 window_get_visible 0 window_set_fullscreen 1 "
    "window_get_fullscreen 0 window_set_showicons 1 window_get_showicons 0 window_set_stayontop 1 "
    "window_get_stayontop 0 window_set_sizeable 1 window_get_sizeable 0 window_set_showborder 1 "
    "window_get_showborder 0 window_set_caption 1 window_get_caption 0 window_set_cursor 1 "
    "window_get_cursor 0 window_set_color 1 window_set_colour 1 window_get_color 0 "
    "window_get_colour 0 window_set_min_width 1 window_set_max_width 1 window_set_min_height 1 "
    "window_set_max_height 1 window_set_position 2 window_set_size 2 window_set_rectangle 4 "
    "window_center 0 window_default 0 window_get_x 0 window_get_y 0 window_get_width 0 "
    "window_get_height 0 window_get_visible_rects 4 window_mouse_get_x 0 window_mouse_get_y 0 "
    "window_mouse_set 2 window_mouse_set_locked 1 window_mouse_get_locked 0 "
    "window_mouse_get_delta_x 0 window_mouse_get_delta_y 0 window_view_mouse_get_x 1 "
    "window_view_mouse_get_y 1 window_view_mouse_set 3 window_views_mouse_get_x 0 "
    "window_views_mouse_get_y 0 window_views_mouse_set 2 screen_save 1 screen_save_part 5 "
    "draw_getpixel 2 draw_getpixel_ext 2 draw_set_color 1 draw_set_colour 1 draw_set_alpha 1 "
    "draw_get_color 0 draw_get_colour 0 draw_get_alpha 0 make_color_rgb 3 make_colour_rgb 3 "
    "make_color_hsv 3 make_colour_hsv 3 color_get_red 1 colour_get_red 1 color_get_green 1 "
    "colour_get_green 1 color_get_blue 1 colour_get_blue 1 color_get_hue 1 colour_get_hue 1 "
    "color_get_saturation 1 colour_get_saturation 1 color_get_value 1 colour_get_value 1 "
    "merge_color 3 merge_colour 3 draw_clear 1 draw_clear_alpha 2 draw_point 2 draw_line 4 "
    "draw_line_width 5 draw_rectangle 5 draw_roundrect 5 draw_roundrect_ext 5 draw_triangle 7 "
    "draw_circle 4 draw_ellipse 5 draw_arrow 5 draw_button 5 draw_healthbar 11 draw_path 4 "
    "draw_point_color 3 draw_point_colour 3 draw_line_color 6 draw_line_colour 6 "
    "draw_line_width_color 7 draw_line_width_colour 7 draw_rectangle_color 9 draw_rectangle_colour 9 "
    "draw_roundrect_color 7 draw_roundrect_colour 7 draw_roundrect_color_ext 7 "
    "draw_roundrect_colour_ext 7 draw_triangle_color 10 draw_triangle_colour 10 draw_circle_color 6 "
    "draw_circle_colour 6 draw_ellipse_color 7 draw_ellipse_colour 7 draw_get_circle_precision 0 "
    "draw_set_circle_precision 1 draw_primitive_begin 1 draw_primitive_begin_texture 2 "
    "draw_primitive_end 0 draw_vertex 2 draw_vertex_color 4 draw_vertex_colour 4 "
    "draw_vertex_texture 4 draw_vertex_texture_color 6 draw_vertex_texture_colour 6 sprite_get_uvs 2 "
    "font_get_uvs 2 font_get_info 1 font_cache_glyph 2 sprite_get_texture 2 sprite_get_info 1 "
    "font_get_texture 1 font_enable_sdf 2 font_get_sdf_enabled 1 font_sdf_spread 2 "
    "font_get_sdf_spread 1 font_enable_effects 2 texture_get_width 1 texture_get_height 1 "
    "texture_preload 1 texture_set_priority 2 texture_global_scale 1 texture_get_uvs 1 "
    "draw_get_font 0 draw_set_font 1 draw_get_halign 0 draw_set_halign 1 draw_get_valign 0 "
    "draw_set_valign 1 string_width 1 string_height 1 string_width_ext 3 string_height_ext 3 "
    "draw_text 3 draw_text_ext 5 draw_text_transformed 6 draw_text_ext_transformed 8 "
    "draw_text_color 8 draw_text_colour 8 draw_text_transformed_color 11 "
    "draw_text_transformed_colour 11 draw_text_ext_color 10 draw_text_ext_colour 10 "
    "draw_text_ext_transformed_color 13 draw_text_ext_transformed_colour 13 draw_self 0 "
    "draw_sprite 4 draw_sprite_ext 9 draw_sprite_pos 11 draw_sprite_stretched 6 "
    "draw_sprite_stretched_ext 8 draw_sprite_part 8 draw_sprite_part_ext 12 draw_sprite_general 16 "
    "draw_sprite_tiled 4 draw_sprite_tiled_ext 8 shader_enable_corner_id 1 surface_create v "
    "surface_create_ext 3 surface_format_is_supported 1 surface_get_format 1 surface_resize 3 "
    "surface_free 1 surface_exists 1 surface_get_width 1 surface_get_height 1 surface_get_texture 1 "
    "surface_get_target 0 surface_set_target 1 surface_get_target_ext 1 surface_set_target_ext 2 "
    "surface_reset_target 0 surface_depth_disable 1 surface_get_depth_disable 0 draw_surface 3 "
    "draw_surface_ext 8 draw_surface_stretched 5 draw_surface_stretched_ext 7 draw_surface_part 7 "
    "draw_surface_part_ext 11 draw_surface_general 15 draw_surface_tiled 3 draw_surface_tiled_ext 7 "
    "surface_save 2 surface_save_part 6 surface_getpixel 3 surface_getpixel_ext 3 surface_copy 4 "
    "surface_copy_part 8 skeleton_animation_set 1 skeleton_animation_get 0 skeleton_animation_mix 3 "
    "skeleton_animation_set_ext 2 skeleton_animation_get_ext 1 skeleton_animation_get_duration 1 "
    "skeleton_animation_get_frames 1 skeleton_animation_clear 1 skeleton_skin_set 2 "
    "skeleton_skin_get 2 skeleton_skin_create 2 skeleton_attachment_set 2 skeleton_attachment_get 2 "
    "skeleton_attachment_create 8 skeleton_attachment_create_colour 10 "
    "skeleton_attachment_create_color 10 skeleton_attachment_replace 8 "
    "skeleton_attachment_replace_colour 10 skeleton_attachment_replace_color 10 "
    "skeleton_attachment_destroy 1 skeleton_attachment_exists 1 skeleton_collision_draw_set 1 "
    "skeleton_bone_data_get 2 skeleton_bone_data_set 2 skeleton_bone_state_get 2 "
    "skeleton_bone_state_set 2 draw_skeleton 11 draw_skeleton_time 11 draw_skeleton_instance 11 "
    "draw_skeleton_collision 9 draw_enable_skeleton_blendmodes 1 "
    "draw_get_enable_skeleton_blendmodes 0 skeleton_animation_list 2 skeleton_skin_list 2 "
    "skeleton_bone_list 2 skeleton_slot_list 2 skeleton_slot_data 2 skeleton_slot_data_instance 1 "
    "skeleton_slot_colour_set 3 skeleton_slot_color_set 3 skeleton_slot_colour_get 1 "
    "skeleton_slot_color_get 1 skeleton_slot_alpha_get 1 skeleton_animation_get_frame 1 "
    "skeleton_animation_set_frame 2 skeleton_animation_is_looping 1 skeleton_animation_is_finished 1 "
    "skeleton_animation_get_position 1 skeleton_animation_set_position 2 "
    "skeleton_animation_get_event_frames 2 skeleton_get_minmax 0 skeleton_get_num_bounds 0 "
    "skeleton_get_bounds 1 skeleton_find_slot 3 draw_enable_swf_aa 1 draw_set_swf_aa_level 1 "
    "draw_get_swf_aa_level 0 ref_create v dbg_view v dbg_section 1 dbg_slider v dbg_drop_down v "
    "dbg_watch v dbg_same_line 0 dbg_button v dbg_text_input v dbg_checkbox v dbg_colour v "
    "dbg_color v dbg_text 1 dbg_sprite v dbg_view_delete 1 dbg_section_delete 1 dbg_slider_int v ";

RValue Call(const char* name, std::vector<RValue> values) {
  std::vector<RValue*> pointers;
  for (RValue& v : values) pointers.push_back(&v);
  RValue result;
  const int32_t index = Code_Function_FindBuiltin(name);
  EXPECT_GE(index, 0) << name;
  Builtin_Call(nullptr, nullptr, result, static_cast<int>(pointers.size()), index, pointers.data());
  return result;
}

double Real(const char* name, std::vector<RValue> values = {}) {
  return Call(name, std::move(values)).real;
}

RValue N(double d) {
  return RValue(d);
}

std::string ErrorOf(const char* name, std::vector<RValue> values) {
  try {
    Call(name, std::move(values));
  } catch (const KKTQLException& e) {
    const RValue* message = ThrownMember(e, "message");
    return message ? message->Text() : "?";
  }
  return "";
}

TEST(GraphicsTable, NamesAndCountsFollowTheTableOrderWithOneEntryEach) {
  RegisterGraphicsBuiltinsOnce();
  const int32_t first = Code_Function_FindBuiltin("display_get_width");
  ASSERT_GE(first, 0);
  std::istringstream expected(kExpectedTable);
  std::string name, count;
  int32_t index = first;
  while (expected >> name >> count) {
    const char* actualName = nullptr;
    TQL_BuiltinFunction function = nullptr;
    int32_t actualCount = -2;
    Code_Function_GetInfo(index, &actualName, &function, &actualCount);
    ASSERT_NE(actualName, nullptr) << "missing entry " << index - first + 1 << " " << name;
    EXPECT_EQ(actualName, name) << "entry " << index - first + 1;
    EXPECT_EQ(actualCount, count == "v" ? -1 : std::stoi(count)) << name;
    EXPECT_EQ(Code_Function_FindBuiltin(name.c_str()), index) << name << " is registered earlier as well";
    ++index;
  }
  EXPECT_EQ(index - first, 292);
}

TEST(GraphicsTable, SharedStubAnswersZeroAndNoOpLeavesTheResult) {
  RegisterGraphicsBuiltinsOnce();
  EXPECT_EQ(Real("window_get_showicons"), 0.0);
  EXPECT_EQ(Real("display_set_ui_visibility", {N(1)}), 0.0);
  EXPECT_EQ(Call("window_default", {}).Kind(), VALUE_UNDEFINED);
}

TEST(ColourHelpers, HsvConversionsBothWays) {
  struct ToHsv {
    uint32_t colour;
    float h, s, v;
  };
  const ToHsv toHsv[] = {
      {0x0000FF, 0, 255, 255},    // red
      {0x00FF00, 85, 255, 255},   // green: 120 degrees
      {0xFF0000, 170, 255, 255},  // blue
      {0xFFFFFF, 0, 0, 255},        {0x808080, 0, 0, 128}, {0, 0, 0, 0},
      {0xFF00FF, 212.5f, 255, 255},  // magenta: 300 degrees
      {0xFF000000, 0, 0, 0},         // the alpha byte is ignored
  };
  for (const ToHsv& c : toHsv) {
    const ColourHSV hsv = Colour_ToHSV(c.colour);
    EXPECT_FLOAT_EQ(hsv.h, c.h) << std::hex << c.colour;
    EXPECT_FLOAT_EQ(hsv.s, c.s) << std::hex << c.colour;
    EXPECT_FLOAT_EQ(hsv.v, c.v) << std::hex << c.colour;
  }
  struct ToRgb {
    float h, s, v;
    uint32_t colour;
  };
  const ToRgb toRgb[] = {
      {255, 255, 255, 0x0000FF},  // hue 255 is 360 degrees, which wraps to red
      {0, 0, 255, 0xFFFFFF},     {85, 255, 255, 0x00FF00},    {170, 255, 255, 0xFF0000},
      {0, 0, 128, 0x808080},     {42.5f, 255, 255, 0x00FFFF},  // yellow, sector 1 from its edge
      {-20, 300, 999, 0x0000FF},                               // clamped to 0..255 first
  };
  for (const ToRgb& c : toRgb)
    EXPECT_EQ(ColourHSV_ToRGB(ColourHSV_Set(c.h, c.s, c.v)), c.colour) << c.h << " " << c.s << " " << c.v;
}

TEST(ColourHelpers, MergeMultiplyPackedRecordAndStrings) {
  EXPECT_EQ(Colour_Merge(0, 0xFFFFFF, 0.5f), 0x808080u) << "127.5 rounds to the even 128";
  EXPECT_EQ(Colour_Merge(0x7F123456, 0xFFFFFF, 0.0f), 0x123456u) << "no alpha bits";
  EXPECT_EQ(Colour_Merge(0x000001, 0x000002, 0.5f), 0x000002u) << "1.5 rounds to the even 2";
  EXPECT_EQ(Colour_Merge(0x000002, 0x000003, 0.5f), 0x000002u) << "2.5 rounds to the even 2";
  EXPECT_EQ(Colour_Multiply(0xFF80FF, 0x80FFFF), 0x8080FFu);
  EXPECT_EQ(Colour_Multiply(0xFFFFFFFF, 0x01FFFFFF), 0xFFFFFFu);
  const ColourRGB rgb = ColourRGB_Set(1, 2, 3);
  EXPECT_EQ(rgb.b, 3);
  EXPECT_EQ(rgb.r, 1);
  EXPECT_EQ(ColourRGB_ToColour(rgb), 0x030201u);
  EXPECT_EQ(CalcStringHash(""), 0u);
  EXPECT_EQ(CalcStringHash("draw_text"), MurmurHash3_x86_32("draw_text", 9, 0));
  EXPECT_TRUE(StringsEqual("abc", "abc"));
  EXPECT_FALSE(StringsEqual("abc", "abd"));
  EXPECT_FALSE(StringsEqual("abc", "ab"));
}

TEST(GraphicsTable, ColourBuiltins) {
  RegisterGraphicsBuiltinsOnce();
  struct Case {
    const char* name;
    std::vector<double> args;
    double expected;
  };
  const Case cases[] = {
      {"make_colour_rgb", {300, 0, 0}, 300},  // no masking
      {"make_color_rgb", {1, 2, 3}, 0x030201},      {"make_colour_hsv", {0, 0, 255}, 0xFFFFFF},
      {"make_color_hsv", {85, 255, 255}, 0x00FF00}, {"colour_get_red", {0x030201}, 1},
      {"color_get_green", {0x030201}, 2},           {"colour_get_blue", {0x030201}, 3},
      {"colour_get_hue", {0x00FF00}, 85},           {"color_get_value", {0xFFFFFF}, 255},
      {"colour_get_saturation", {0x808080}, 0},     {"merge_colour", {0, 0xFFFFFF, 0.5}, 0x808080},
  };
  for (const Case& c : cases) {
    std::vector<RValue> args;
    for (double a : c.args) args.push_back(N(a));
    EXPECT_EQ(Real(c.name, args), c.expected) << c.name;
  }
  EXPECT_EQ(Colour_MakeRGB(300, 0, 0), 300);
  EXPECT_EQ(Colour_GetBlue(0x7F030201), 3);
}

TEST(GraphicsTable, SettingsAndTheirChecks) {
  RegisterGraphicsBuiltinsOnce();
  ErrorEnv errors;
  const int margin = Timing_SleepMargin();
  Call("display_set_sleep_margin", {N(25)});
  EXPECT_EQ(Real("display_get_sleep_margin"), 25);
  Call("display_set_sleep_margin", {N(-1)});
  EXPECT_EQ(Real("display_get_sleep_margin"), 4294967295.0) << "read back unsigned";
  Timing_SleepMargin() = margin;

  Call("display_set_timing_method", {N(0)});
  EXPECT_EQ(Real("display_get_timing_method"), 0);
  Call("display_set_timing_method", {N(2)});
  EXPECT_EQ(Real("display_get_timing_method"), 0) << "only 0 and 1 are taken";
  Call("display_set_timing_method", {N(1)});
  EXPECT_EQ(Real("display_get_timing_method"), 1);

  const char* scaleMessage =
      "texture global scale needs to be a positive power of 2 integer (i.e. 1, 2, 4, 8....)";
  for (double bad : {3.0, 0.0, -2.0})
    EXPECT_EQ(ErrorOf("texture_global_scale", {N(bad)}), scaleMessage) << bad;
  EXPECT_EQ(ErrorOf("texture_global_scale", {N(4)}), "");
  EXPECT_EQ(TextureGlobalScale, 4);
  TextureGlobalScale = 1;

  Call("draw_set_swf_aa_level", {N(3)});
  EXPECT_EQ(Real("draw_get_swf_aa_level"), 1.0);
  Call("draw_set_swf_aa_level", {N(-1)});
  EXPECT_EQ(Real("draw_get_swf_aa_level"), 0.0);
  Call("draw_set_swf_aa_level", {N(1)});
  Call("draw_enable_skeleton_blendmodes", {N(0)});
  EXPECT_EQ(Real("draw_get_enable_skeleton_blendmodes"), 0);
  Call("draw_enable_skeleton_blendmodes", {N(1)});
  EXPECT_EQ(Real("display_get_orientation"), 0);
}

class GraphicsDrawTest : public TextureTest {
 protected:
  void SetUp() override {
    TextureTest::SetUp();
    RegisterGraphicsBuiltinsOnce();
    savedColour_ = DrawColour;
    area_ = fs::temp_directory_path() / ("graphics_builtins_" + std::to_string(::getpid()));
    fs::create_directories(area_);
    savedRoots_ = LoadSave_Roots();
    LoadSave_Roots().saveArea = area_.string() + "/";
  }
  void TearDown() override {
    LoadSave_Roots() = savedRoots_;
    fs::remove_all(area_);
    ReadPNG_FreeCache();
    GR_Draw_RestoreColourWord(savedColour_);
    TextureTest::TearDown();
  }
  // The saved PNG decoded as colour words, with its size.
  std::vector<uint32_t> SavedImage(const std::string& name, int* w, int* h) {
    std::ifstream in(area_ / name, std::ios::binary);
    const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (bytes.empty()) return {};
    ReadPNG_FreeCache();
    const uint8_t* pixels = ReadPNG(bytes.data(), static_cast<int>(bytes.size()), w, h, false);
    if (pixels == nullptr) return {};
    std::vector<uint32_t> words(static_cast<size_t>(*w) * static_cast<size_t>(*h));
    std::memcpy(words.data(), pixels, words.size() * 4);
    return words;
  }
  uint32_t savedColour_ = 0;
  fs::path area_;
  LoadSaveRoots savedRoots_;
  ErrorEnv errors_;
};

TEST_F(GraphicsDrawTest, DrawStateBuiltinsKeepColourAndAlphaApart) {
  Call("draw_set_colour", {N(0x123456)});
  Call("draw_set_alpha", {N(0.5)});
  EXPECT_EQ(Real("draw_get_colour"), 0x123456) << "the 24-bit colour only";
  EXPECT_NEAR(Real("draw_get_alpha"), 0.5, 1.0 / 255);
  Call("draw_set_alpha", {N(1)});
  Call("draw_set_circle_precision", {N(30)});
  EXPECT_EQ(Real("draw_get_circle_precision"), 28);
  Call("draw_set_circle_precision", {N(24)});
}

TEST_F(GraphicsDrawTest, PrimitivesThroughTheTableReachTheScreen) {
  Call("draw_clear", {N(0x0000FF)});
  ExpectSamples({{0, 0, kRed}, {31, 31, kRed}});
  Call("draw_set_colour", {N(0x00FF00)});
  Call("draw_rectangle", {N(4), N(4), N(11), N(11), N(0)});
  Call("draw_rectangle_colour",
       {N(20), N(4), N(27), N(11), N(0xFF0000), N(0xFF0000), N(0xFF0000), N(0xFF0000), N(0)});
  ExpectSamples({{8, 8, kGreen}, {24, 8, kBlue}, {16, 8, kRed}});
  Wipe();
  // A triangle outline flag is read as a real that counts when above 0.
  Call("draw_triangle", {N(0), N(0), N(30), N(0), N(0), N(30), N(0.5)});
  ExpectSamples({{8, 8, kBlack}});
  Call("draw_triangle", {N(0), N(0), N(30), N(0), N(0), N(30), N(-1)});
  ExpectSamples({{8, 8, kGreen}});
  Wipe();
  Call("draw_primitive_begin", {N(6)});  // a triangle list of one
  for (auto [x, y] : {std::pair{0, 20}, {31, 20}, {0, 31}})
    Call("draw_vertex_colour", {N(x), N(y), N(0xFFFFFF), N(1)});
  Call("draw_primitive_end", {});
  ExpectSamples({{4, 24, kWhite}, {4, 4, kBlack}});
}

TEST_F(GraphicsDrawTest, ScreenSaveWritesOpaquePixelsOfTheWindow) {
  Call("draw_clear_alpha", {N(0x0000FF), N(0)});  // transparent red
  Call("draw_set_colour", {N(0xFF0000)});
  Call("draw_rectangle", {N(0), N(0), N(7), N(7), N(0)});
  GR_Batch_Flush();
  Call("screen_save", {RValue("whole.png")});
  int w = 0, h = 0;
  std::vector<uint32_t> image = SavedImage("whole.png", &w, &h);
  ASSERT_FALSE(image.empty());
  EXPECT_EQ(w, kSize);
  EXPECT_EQ(h, kSize);
  EXPECT_EQ(image[static_cast<size_t>(20) * kSize + 20], kRed) << "alpha forced to 255";

  // x -10 with w 50 saves 40 columns from x 0, cut to the window.
  Call("screen_save_part", {RValue("part.png"), N(-10), N(2), N(50), N(4)});
  image = SavedImage("part.png", &w, &h);
  ASSERT_FALSE(image.empty());
  EXPECT_EQ(w, kSize);
  EXPECT_EQ(h, 4);
  Call("screen_save_part", {RValue("none.png"), N(40), N(0), N(5), N(5)});
  EXPECT_FALSE(fs::exists(area_ / "none.png"));
}

TEST_F(GraphicsDrawTest, TextBuiltinsDrawWithTheTextStateTheySet) {
  auto lit = [this](int fromX, int toX) {
    const std::vector<uint32_t> screen = Screen();
    int count = 0;
    for (int y = 0; y < kSize; ++y)
      for (int x = fromX; x < toX; ++x) count += (screen[static_cast<size_t>(y) * kSize + x] & 0xFF) > 128;
    return count;
  };
  Call("draw_set_colour", {N(0xFFFFFF)});
  Call("draw_text", {N(0), N(0), RValue("A")});
  EXPECT_GT(lit(0, 16), 0);
  EXPECT_EQ(lit(16, kSize), 0);
  Wipe();
  // Right-aligned at x 32 the glyph lands on the right half.
  Call("draw_set_halign", {N(2)});
  EXPECT_EQ(Real("draw_get_halign"), 2);
  Call("draw_text", {N(32), N(0), RValue("A")});
  EXPECT_EQ(lit(0, 16), 0);
  EXPECT_GT(lit(16, kSize), 0);
  Call("draw_set_halign", {N(0)});
  Wipe();
  // The colour form takes its own colours, not the draw colour.
  Call("draw_set_colour", {N(0)});
  Call("draw_text_colour",
       {N(0), N(0), RValue("A"), N(0x0000FF), N(0x0000FF), N(0x0000FF), N(0x0000FF), N(1)});
  EXPECT_GT(lit(0, 16), 0);
  const RValue font = Call("draw_get_font", {});
  EXPECT_EQ(font.Kind(), VALUE_REF);
  GR_Text_Shutdown();
}

// Textures without the keep mark lose their GPU objects and are made again
// from their pixels when next drawn.
TEST_F(GraphicsDrawTest, TextureFlushReleasesAndTheNextDrawRemakes) {
  if (Code_Function_FindBuiltin("draw_texture_flush") < 0) Graphics3D_RegisterBuiltins();
  const int q = Quadrants();
  D3DTexture* texture = GR_Texture_GetD3D(q);
  ASSERT_NE(texture, nullptr);
  const uint32_t colours[4] = {0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu};
  const float xs[4] = {0, 16, 16, 0}, ys[4] = {0, 0, 16, 16};
  GR_Batch_WriteQuad(texture, xs, ys, 0, 0, 0, 1, 1, colours);
  ExpectSamples({{2, 2, kRed}, {14, 14, kWhite}});
  EXPECT_EQ(Real("draw_texture_flush"), 0);
  EXPECT_EQ(texture->objects, nullptr);
  Wipe();
  GR_Batch_WriteQuad(texture, xs, ys, 0, 0, 0, 1, 1, colours);
  ExpectSamples({{2, 2, kRed}, {14, 14, kWhite}});
  EXPECT_EQ(Real("draw_flush"), 0);
}

TEST_F(GraphicsDrawTest, TextureUvsOfPageEntriesAndOtherValues) {
  const int q = Quadrants();  // 4 x 4
  TPageEntry entry = {1, 2, 2, 1, 3, 4, 2, 1, 8, 4, 0};
  entry.texture = static_cast<int16_t>(q);
  TPageEntry_Register(&entry);
  RValue pointer;
  pointer.i64 = TextureHandle_FromEntry(&entry);
  pointer.flags = 0;
  pointer.kind = VALUE_PTR;
  auto uvs = [](const RValue& v) {
    std::vector<double> out;
    for (int i = 0; v.Kind() == VALUE_ARRAY && i < v.array->length; ++i)
      out.push_back(v.array->items[i].real);
    return out;
  };
  EXPECT_EQ(uvs(Call("texture_get_uvs", {pointer})),
            (std::vector<double>{0.25, 0.5, 0.75, 0.75, 3, 4, 0.25, 0.25}));
  const std::vector<double> whole = {0, 0, 1, 1, 0, 0, 1, 1};
  EXPECT_EQ(uvs(Call("texture_get_uvs", {N(q)})), whole) << "a texture id";
  TPageEntry_Unregister(&entry);
  EXPECT_EQ(uvs(Call("texture_get_uvs", {pointer})), whole) << "an entry no longer live is not read";
}

TEST_F(GraphicsDrawTest, VisibleRectsClipToEachDisplay) {
  auto values = [](const RValue& v) {
    std::vector<double> out;
    for (int i = 0; v.Kind() == VALUE_ARRAY && i < v.array->length; ++i)
      out.push_back(v.array->items[i].real);
    return out;
  };
  const std::vector<double> all =
      values(Call("window_get_visible_rects", {N(-1e6), N(-1e6), N(1e6), N(1e6)}));
  ASSERT_FALSE(all.empty());
  ASSERT_EQ(all.size() % 8, 0u);
  for (size_t d = 0; d < all.size(); d += 8) {
    const std::vector<double> display(all.begin() + d + 4, all.begin() + d + 8);
    EXPECT_EQ(std::vector<double>(all.begin() + d, all.begin() + d + 4), display)
        << "a rectangle covering it all";
  }
  const double left = all[4], top = all[5];
  const std::vector<double> part =
      values(Call("window_get_visible_rects", {N(left - 10), N(top - 10), N(left + 5), N(top + 5)}));
  EXPECT_EQ(std::vector<double>(part.begin(), part.begin() + 4),
            (std::vector<double>{left, top, left + 5, top + 5}));
  const std::vector<double> away =
      values(Call("window_get_visible_rects", {N(-1e6), N(-1e6), N(-1e6 + 5), N(-1e6 + 5)}));
  for (size_t d = 0; d < away.size(); d += 8)
    EXPECT_EQ(std::vector<double>(away.begin() + d, away.begin() + d + 4), (std::vector<double>{0, 0, 0, 0}));
}

}  // namespace
