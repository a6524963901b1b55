// The graphics builtin table and the display, draw-state, primitive, path,
// colour, text, sprite, pixel, screen-save and texture builtins, with the
// direct entries compiled scripts call without the table.
#include "draw/graphics/graphics_builtins.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "core/code/builtin_args.h"
#include "core/code/builtin_table.h"
#include "core/errors/console.h"
#include "core/errors/error.h"
#include "core/memory/memory_manager.h"
#include "core/objects/array.h"
#include "core/objects/array_results.h"
#include "core/objects/object_base.h"
#include "core/time/timing.h"
#include "core/values/operators.h"
#include "core/values/value.h"
#include "draw/graphics/background.h"
#include "draw/graphics/primitives.h"
#include "draw/graphics/surface.h"
#include "draw/graphics/window_builtins.h"
#include "draw/sprites/sprite.h"
#include "draw/sprites/sprite_table.h"
#include "draw/text/font.h"
#include "draw/text/text.h"
#include "draw/textures/texture_table.h"
#include "gfx/display/display.h"
#include "gfx/display/display_mode.h"
#include "gfx/display/window.h"
#include "gfx/images/image_decode.h"
#include "gfx/images/png_writer.h"
#include "gfx/images/texture.h"
#include "gfx/images/texture_page.h"
#include "gfx/pipeline/batch.h"
#include "gfx/pipeline/colour.h"
#include "gfx/pipeline/draw_state.h"
#include "gfx/pipeline/transform.h"
#include "platform/window.h"

bool DrawEventsEnabled = true;
bool SwfAntiAliasEnabled = false;
float SwfAntiAliasLevel = 1.0f;
bool SkeletonBlendModesEnabled = false;
CInstance* CurrentDrawInstance = nullptr;

int Colour_GetRed(int colour) {
  return colour & 0xFF;
}
int Colour_GetGreen(int colour) {
  return colour >> 8 & 0xFF;
}
int Colour_GetBlue(int colour) {
  return colour >> 16 & 0xFF;
}
int Colour_MakeRGB(int r, int g, int b) {
  return static_cast<int>(static_cast<uint32_t>(b) * 65536u + static_cast<uint32_t>(g) * 256u +
                          static_cast<uint32_t>(r));
}

void Draw_SetFont(int font) {
  GR_Text_SetFont(font);
}
void Draw_SetHAlign(int align) {
  GR_Text_SetHAlign(align);
}
void Draw_SetVAlign(int align) {
  GR_Text_SetVAlign(align);
}

void Graphics_Stub(RValue& result, CInstance*, CInstance*, int, RValue*) {
  RValue_AssignReal(&result, 0);
}
void Graphics_NoOp(RValue&, CInstance*, CInstance*, int, RValue*) {}

namespace {

#define BUILTIN(name)                                                                           \
  void name([[maybe_unused]] RValue& result, CInstance*, CInstance*, [[maybe_unused]] int argc, \
            [[maybe_unused]] RValue* args)

void Real(RValue& result, double value) {
  RValue_AssignReal(&result, value);
}

// Display and settings.

BUILTIN(F_DisplayGetWidth) {
  Real(result, GR_Display_GetWidth());
}
BUILTIN(F_DisplayGetHeight) {
  Real(result, GR_Display_GetHeight());
}
BUILTIN(F_DisplayGetFrequency) {
  Real(result, std::trunc(platform::Display_CurrentRefreshRate()));
}
BUILTIN(F_DisplayGetOrientation) {
  Real(result, 0);
}
// Registered with one argument: the vsync flag is read only when passed.
BUILTIN(F_DisplayReset) {
  GR_Display_RequestReset(Arg_GetInt32(args, 0) & 0xFF, argc > 1 && Arg_GetBool(args, 1));
}
BUILTIN(F_DisplayMouseGetX) {
  Real(result, GR_Display_GetMouseX());
}
BUILTIN(F_DisplayMouseGetY) {
  Real(result, GR_Display_GetMouseY());
}
BUILTIN(F_DisplayMouseSet) {
  GR_Display_SetMouse(Arg_GetInt32(args, 0), Arg_GetInt32(args, 1));
}
BUILTIN(F_DrawEnableDrawEvent) {
  DrawEventsEnabled = Arg_GetBool(args, 0);
}
BUILTIN(F_DisplaySetTimingMethod) {
  const int method = Arg_GetInt32(args, 0);
  if (method == 0 || method == 1) g_Display.timing_method = static_cast<TimingMethod>(method);
}
BUILTIN(F_DisplayGetTimingMethod) {
  Real(result, static_cast<int>(g_Display.timing_method));
}
BUILTIN(F_DisplaySetSleepMargin) {
  Timing_SleepMargin() = Arg_GetInt32(args, 0);
}
BUILTIN(F_DisplayGetSleepMargin) {
  Real(result, static_cast<uint32_t>(Timing_SleepMargin()));
}
BUILTIN(F_DrawEnableSwfAa) {
  SwfAntiAliasEnabled = Arg_GetBool(args, 0);
}
BUILTIN(F_DrawSetSwfAaLevel) {
  const float level = Arg_GetFloat(args, 0);
  SwfAntiAliasLevel = level < 0.0f ? 0.0f : (level > 1.0f ? 1.0f : level);
}
BUILTIN(F_DrawGetSwfAaLevel) {
  Real(result, SwfAntiAliasLevel);
}
BUILTIN(F_DrawEnableSkeletonBlendModes) {
  SkeletonBlendModesEnabled = Arg_GetBool(args, 0);
}
BUILTIN(F_DrawGetEnableSkeletonBlendModes) {
  Real(result, SkeletonBlendModesEnabled ? 1 : 0);
}
BUILTIN(F_ShaderEnableCornerId) {
  CornerIdMode = Arg_GetBool(args, 0);
}

// Draw state and primitives.

uint32_t Col(RValue* args, int i) {
  return static_cast<uint32_t>(Arg_GetInt32(args, i));
}
float F(RValue* args, int i) {
  return Arg_GetFloat(args, i);
}
// Flags read as reals that count when above 0.
bool Above0(RValue* args, int i) {
  return Arg_GetReal(args, i) > 0.0;
}

BUILTIN(F_DrawSetColour) {
  GR_Draw_SetColour(Col(args, 0));
}
BUILTIN(F_DrawGetColour) {
  Real(result, GR_Draw_GetColour() & 0xFFFFFF);
}
BUILTIN(F_DrawSetAlpha) {
  GR_Draw_SetAlpha(F(args, 0));
}
BUILTIN(F_DrawGetAlpha) {
  Real(result, GR_Draw_GetAlpha());
}
BUILTIN(F_DrawSetCirclePrecision) {
  GR_Draw_SetCirclePrecision(Arg_GetInt32(args, 0));
}
BUILTIN(F_DrawGetCirclePrecision) {
  Real(result, GR_Draw_GetCirclePrecision());
}
BUILTIN(F_DrawClear) {
  GR_Draw_Clear(Col(args, 0) | 0xFF000000u);
}
BUILTIN(F_DrawClearAlpha) {
  GR_Draw_ClearAlpha(Col(args, 0), F(args, 1));
}
BUILTIN(F_DrawPoint) {
  GR_Draw_Point(F(args, 0), F(args, 1));
}
BUILTIN(F_DrawPointColour) {
  GR_Draw_PointColour(F(args, 0), F(args, 1), Col(args, 2));
}
BUILTIN(F_DrawLine) {
  GR_Draw_Line(F(args, 0), F(args, 1), F(args, 2), F(args, 3));
}
BUILTIN(F_DrawLineColour) {
  GR_Draw_LineColour(F(args, 0), F(args, 1), F(args, 2), F(args, 3), Col(args, 4), Col(args, 5));
}
BUILTIN(F_DrawLineWidth) {
  GR_Draw_LineWidth(F(args, 0), F(args, 1), F(args, 2), F(args, 3), F(args, 4));
}
BUILTIN(F_DrawLineWidthColour) {
  GR_Draw_LineWidthColour(F(args, 0), F(args, 1), F(args, 2), F(args, 3), F(args, 4), Col(args, 5),
                          Col(args, 6));
}
BUILTIN(F_DrawRectangle) {
  GR_Draw_Rectangle(F(args, 0), F(args, 1), F(args, 2), F(args, 3), Arg_GetBool(args, 4));
}
BUILTIN(F_DrawRectangleColour) {
  GR_Draw_RectangleColour(F(args, 0), F(args, 1), F(args, 2), F(args, 3), Col(args, 4), Col(args, 5),
                          Col(args, 6), Col(args, 7), Arg_GetBool(args, 8));
}
constexpr float kRoundRadius = 10.0f;
BUILTIN(F_DrawRoundRect) {
  GR_Draw_RoundRectExt(F(args, 0), F(args, 1), F(args, 2), F(args, 3), kRoundRadius, kRoundRadius,
                       Arg_GetBool(args, 4));
}
BUILTIN(F_DrawRoundRectExt) {
  GR_Draw_RoundRectExt(F(args, 0), F(args, 1), F(args, 2), F(args, 3), F(args, 4), F(args, 5),
                       Above0(args, 6));
}
BUILTIN(F_DrawRoundRectColour) {
  GR_Draw_RoundRectColourExt(F(args, 0), F(args, 1), F(args, 2), F(args, 3), kRoundRadius, kRoundRadius,
                             Col(args, 4), Col(args, 5), Arg_GetBool(args, 6));
}
BUILTIN(F_DrawRoundRectColourExt) {
  GR_Draw_RoundRectColourExt(F(args, 0), F(args, 1), F(args, 2), F(args, 3), F(args, 4), F(args, 5),
                             Col(args, 6), Col(args, 7), Arg_GetBool(args, 8));
}
BUILTIN(F_DrawTriangle) {
  GR_Draw_Triangle(F(args, 0), F(args, 1), F(args, 2), F(args, 3), F(args, 4), F(args, 5), Above0(args, 6));
}
BUILTIN(F_DrawTriangleColour) {
  GR_Draw_TriangleColour(F(args, 0), F(args, 1), F(args, 2), F(args, 3), F(args, 4), F(args, 5), Col(args, 6),
                         Col(args, 7), Col(args, 8), Arg_GetBool(args, 9));
}
BUILTIN(F_DrawCircle) {
  GR_Draw_Circle(F(args, 0), F(args, 1), F(args, 2), Arg_GetBool(args, 3));
}
BUILTIN(F_DrawCircleColour) {
  GR_Draw_CircleColour(F(args, 0), F(args, 1), F(args, 2), Col(args, 3), Col(args, 4), Arg_GetBool(args, 5));
}
BUILTIN(F_DrawEllipse) {
  GR_Draw_Ellipse(F(args, 0), F(args, 1), F(args, 2), F(args, 3), Arg_GetBool(args, 4));
}
BUILTIN(F_DrawEllipseColour) {
  GR_Draw_EllipseColour(F(args, 0), F(args, 1), F(args, 2), F(args, 3), Col(args, 4), Col(args, 5),
                        Arg_GetBool(args, 6));
}
BUILTIN(F_DrawArrow) {
  GR_Draw_Arrow(F(args, 0), F(args, 1), F(args, 2), F(args, 3), F(args, 4));
}
BUILTIN(F_DrawButton) {
  GR_Draw_Button(F(args, 0), F(args, 1), F(args, 2), F(args, 3), Arg_GetBool(args, 4));
}
BUILTIN(F_DrawHealthbar) {
  const uint32_t minColour = Col(args, 6), maxColour = Col(args, 7);
  GR_Draw_Healthbar(F(args, 0), F(args, 1), F(args, 2), F(args, 3), F(args, 4), Col(args, 5), minColour,
                    Colour_Merge(minColour, maxColour, 0.5f), maxColour, Arg_GetInt32(args, 8),
                    Arg_GetBool(args, 9), Arg_GetBool(args, 10));
}
BUILTIN(F_DrawPrimitiveBegin) {
  GR_Draw_PrimitiveBegin(Arg_GetInt32(args, 0), -1);
}
BUILTIN(F_DrawPrimitiveBeginTexture) {
  GR_Draw_PrimitiveBegin(Arg_GetInt32(args, 0), Arg_GetNumberOrPointer(args, 1));
}
BUILTIN(F_DrawPrimitiveEnd) {
  GR_Draw_PrimitiveEnd();
}
BUILTIN(F_DrawVertex) {
  GR_Draw_Vertex(F(args, 0), F(args, 1));
}
BUILTIN(F_DrawVertexColour) {
  GR_Draw_VertexColour(F(args, 0), F(args, 1), Col(args, 2), F(args, 3));
}
BUILTIN(F_DrawVertexTexture) {
  GR_Draw_VertexTexture(F(args, 0), F(args, 1), F(args, 2), F(args, 3));
}
BUILTIN(F_DrawVertexTextureColour) {
  GR_Draw_VertexTextureColour(F(args, 0), F(args, 1), F(args, 2), F(args, 3), Col(args, 4), F(args, 5));
}

// Colours.

BUILTIN(F_MakeColourRGB) {
  Real(result, Colour_MakeRGB(Arg_GetInt32(args, 0), Arg_GetInt32(args, 1), Arg_GetInt32(args, 2)));
}
BUILTIN(F_MakeColourHSV) {
  Real(result, ColourHSV_ToRGB(ColourHSV_Set(F(args, 0), F(args, 1), F(args, 2))));
}
BUILTIN(F_ColourGetRed) {
  Real(result, Colour_GetRed(Arg_GetInt32(args, 0)));
}
BUILTIN(F_ColourGetGreen) {
  Real(result, Colour_GetGreen(Arg_GetInt32(args, 0)));
}
BUILTIN(F_ColourGetBlue) {
  Real(result, Colour_GetBlue(Arg_GetInt32(args, 0)));
}
BUILTIN(F_ColourGetHue) {
  Real(result, Colour_ToHSV(Col(args, 0)).h);
}
BUILTIN(F_ColourGetSaturation) {
  Real(result, Colour_ToHSV(Col(args, 0)).s);
}
BUILTIN(F_ColourGetValue) {
  Real(result, Colour_ToHSV(Col(args, 0)).v);
}
BUILTIN(F_MergeColour) {
  Real(result, Colour_Merge(Col(args, 0), Col(args, 1), F(args, 2)));
}

// Text: x, y and the string first; separation and width -1 where not given.

const char* Str(RValue* args, int i) {
  return Arg_GetString(args, i);
}
int I(RValue* args, int i) {
  return Arg_GetInt32(args, i);
}

BUILTIN(F_DrawText) {
  GR_Text_Draw(F(args, 0), F(args, 1), Str(args, 2), -1, -1);
}
BUILTIN(F_DrawTextExt) {
  GR_Text_Draw(F(args, 0), F(args, 1), Str(args, 2), I(args, 3), I(args, 4));
}
BUILTIN(F_DrawTextTransformed) {
  GR_Text_DrawTransformed(F(args, 0), F(args, 1), Str(args, 2), -1, -1, F(args, 3), F(args, 4), F(args, 5));
}
BUILTIN(F_DrawTextExtTransformed) {
  GR_Text_DrawTransformed(F(args, 0), F(args, 1), Str(args, 2), I(args, 3), I(args, 4), F(args, 5),
                          F(args, 6), F(args, 7));
}
BUILTIN(F_DrawTextColour) {
  GR_Text_DrawColour(F(args, 0), F(args, 1), Str(args, 2), -1, -1, Col(args, 3), Col(args, 4), Col(args, 5),
                     Col(args, 6), F(args, 7));
}
BUILTIN(F_DrawTextExtColour) {
  GR_Text_DrawColour(F(args, 0), F(args, 1), Str(args, 2), I(args, 3), I(args, 4), Col(args, 5), Col(args, 6),
                     Col(args, 7), Col(args, 8), F(args, 9));
}
BUILTIN(F_DrawTextTransformedColour) {
  GR_Text_DrawTransformedColour(F(args, 0), F(args, 1), Str(args, 2), -1, -1, F(args, 3), F(args, 4),
                                F(args, 5), Col(args, 6), Col(args, 7), Col(args, 8), Col(args, 9),
                                F(args, 10));
}
BUILTIN(F_DrawTextExtTransformedColour) {
  GR_Text_DrawTransformedColour(F(args, 0), F(args, 1), Str(args, 2), I(args, 3), I(args, 4), F(args, 5),
                                F(args, 6), F(args, 7), Col(args, 8), Col(args, 9), Col(args, 10),
                                Col(args, 11), F(args, 12));
}
BUILTIN(F_DrawSetFont) {
  GR_Text_SetFont(Arg_GetRefIndex(args, 0, REF_FONT, Font_Number(), nullptr, true));
}
BUILTIN(F_DrawGetFont) {
  RValue_ConstructRefTyped(&result, REF_FONT, GR_Text_GetFont());
}
BUILTIN(F_DrawSetHAlign) {
  GR_Text_SetHAlign(I(args, 0));
}
BUILTIN(F_DrawGetHAlign) {
  Real(result, GR_Text_GetHAlign());
}
BUILTIN(F_DrawSetVAlign) {
  GR_Text_SetVAlign(I(args, 0));
}
BUILTIN(F_DrawGetVAlign) {
  Real(result, GR_Text_GetVAlign());
}

// Per display, in the system's order: the part of the rectangle inside it
// (zeros when they do not overlap), then the display's own rectangle.
BUILTIN(F_WindowGetVisibleRects) {
  const int x1 = I(args, 0), y1 = I(args, 1), x2 = I(args, 2), y2 = I(args, 3);
  std::vector<double> values;
  const int count = platform::Window::GetDisplayCount();
  for (int i = 0; i < count; ++i) {
    platform::Window::DisplayBounds d{};
    if (!platform::Window::GetDisplayBounds(i, &d)) continue;
    const int left = d.x, top = d.y, right = d.x + d.w, bottom = d.y + d.h;
    const bool overlaps = x2 > left && x1 < right && y2 > top && y1 < bottom;
    const int clipped[4] = {overlaps ? std::max(x1, left) : 0, overlaps ? std::max(y1, top) : 0,
                            overlaps ? std::min(x2, right) : 0, overlaps ? std::min(y2, bottom) : 0};
    const double inside[4] = {double(clipped[0]), double(clipped[1]), double(clipped[2]), double(clipped[3])};
    values.insert(values.end(), inside, inside + 4);
    values.insert(values.end(), {double(left), double(top), double(right), double(bottom)});
  }
  CreateRealArrayOf(&result, values.data(), static_cast<int32_t>(values.size()));
}

// Sprites: the sprite and subimage first.

// Screen saving.

// Reads the rectangle of the current render target, forces it opaque and
// writes it as PNG.
void SaveScreen(const char* file, int x, int y, int w, int h, const char* formatMessage) {
  GR_Batch_Flush();
  int format = 0;
  uint8_t* pixels = GR_D3D_Screen_ReadPixels(x, y, &w, &h, &format);
  if (pixels == nullptr) return;
  if (format != kSurfaceRGBA8) {
    MemoryManager_Free(pixels);
    Error_Report(formatMessage, GR_Surface_FormatName(format));
    return;
  }
  const size_t count = static_cast<size_t>(w) * static_cast<size_t>(h);
  for (size_t i = 0; i < count; ++i) pixels[i * 4 + 3] = 255;
  write_png_file(file, pixels, w, h);
  MemoryManager_Free(pixels);
}

BUILTIN(F_ScreenSave) {
  float x1 = 0, y1 = 0, x2 = 0, y2 = 0;
  GR_GetApplicationSurfaceRect(&x1, &y1, &x2, &y2);
  const int x = static_cast<int>(x1), y = static_cast<int>(y1);
  const int w = static_cast<int>(x2) - x, h = static_cast<int>(y2) - y;
  if (w <= 0 || h <= 0) return;
  SaveScreen(Arg_GetString(args, 0), x, y, w, h,
             "screen_save() trying to save screen from surface with unsupported format %s");
}

BUILTIN(F_ScreenSavePart) {
  int x = Arg_GetInt32(args, 1), y = Arg_GetInt32(args, 2), w = Arg_GetInt32(args, 3),
      h = Arg_GetInt32(args, 4);
  if (x < 0) w += x, x = 0;
  if (y < 0) h += y, y = 0;
  if (w > GR_Window_GetWidth() - x) w = GR_Window_GetWidth() - x;
  if (h > GR_Window_GetHeight() - y) h = GR_Window_GetHeight() - y;
  if (w <= 0 || h <= 0) return;
  SaveScreen(Arg_GetString(args, 0), x, y, w, h,
             "screen_save_part() trying to save screen from surface with unsupported format %s");
}

// Textures.

BUILTIN(F_TextureGetWidth) {
  Real(result, GR_Texture_GetUVWidth(Arg_GetNumberOrPointer(args, 0)));
}
BUILTIN(F_TextureGetHeight) {
  Real(result, GR_Texture_GetUVHeight(Arg_GetNumberOrPointer(args, 0)));
}
// The texture id a texture value names (a texture id or a live page entry).
bool TextureId(RValue* args, int* id, const TPageEntry** entry = nullptr) {
  TextureHandleRef ref;
  if (!TextureHandle_Resolve(Arg_GetNumberOrPointer(args, 0), GR_Texture_Count(), &ref)) return false;
  *id = ref.id;
  if (entry != nullptr) *entry = ref.entry;
  return GR_Texture_Lookup(ref.id) != nullptr;
}
float Ratio(float a, float b) {
  return b == 0.0f ? 0.0f : a / b;
}
// The 8 values of a texture value's page entry, else [0, 0, 1, 1, 0, 0, 1, 1].
void PageUVs(RValue& result, int64_t handle) {
  float uvs[8] = {0, 0, 1, 1, 0, 0, 1, 1};
  TextureHandleRef ref;
  const TextureEntry* t = nullptr;
  if (TextureHandle_Resolve(handle, GR_Texture_Count(), &ref)) t = GR_Texture_Lookup(ref.id);
  if (const TPageEntry* e = t != nullptr ? ref.entry : nullptr) {
    const float tw = t->texelWidth, th = t->texelHeight;
    const float values[8] = {e->x * tw,
                             e->y * th,
                             (e->x + e->crop_width) * tw,
                             (e->y + e->crop_height) * th,
                             static_cast<float>(e->x_offset),
                             static_cast<float>(e->y_offset),
                             Ratio(e->w, e->original_width),
                             Ratio(e->h, e->original_height)};
    std::copy(values, values + 8, uvs);
  }
  CreateRealArrayOf(&result, uvs, 8);
}
BUILTIN(F_TextureGetUVs) {
  PageUVs(result, Arg_GetNumberOrPointer(args, 0));
}
// The tileset that tileset_get_uvs and tileset_get_texture name.
const CBackground* TilesetArg(RValue* args) {
  const int index = Arg_GetInt32(args, 0);
  if (!Background_Exists(index)) {
    Error_Report("Trying to get texture from non-existing background.");
    return nullptr;
  }
  return Background_Get(index);
}
BUILTIN(F_TexturePreload) {
  int id = 0;
  if (TextureId(args, &id)) GR_Texture_Preload(id);
}
BUILTIN(F_TextureSetPriority) {
  int id = 0;
  if (TextureId(args, &id)) GR_Texture_Touch(id);
}
BUILTIN(F_TextureGlobalScale) {
  const int scale = Arg_GetInt32(args, 0);
  if (scale <= 0 || (scale & (scale - 1)) != 0) {
    Error_Report("texture global scale needs to be a positive power of 2 integer (i.e. 1, 2, 4, 8....)");
    return;
  }
  TextureGlobalScale = scale;
}

#undef BUILTIN

struct Entry {
  const char* name;
  TQL_BuiltinFunction function;  // null: the surface builtins go here
  int32_t argumentCount;
};

constexpr TQL_BuiltinFunction kStub = Graphics_Stub;
constexpr TQL_BuiltinFunction kNoOp = Graphics_NoOp;

// clang-format off
const Entry kTable[] = {
    {"display_get_width", F_DisplayGetWidth, 0}, {"display_get_height", F_DisplayGetHeight, 0},
    {"display_get_frequency", F_DisplayGetFrequency, 0}, {"display_get_orientation", F_DisplayGetOrientation, 0},
    {"display_reset", F_DisplayReset, 1}, {"display_mouse_get_x", F_DisplayMouseGetX, 0},
    {"display_mouse_get_y", F_DisplayMouseGetY, 0}, {"display_mouse_set", F_DisplayMouseSet, 2},
    {"draw_enable_drawevent", F_DrawEnableDrawEvent, 1},
    {"display_set_windows_alternate_sync", kStub, 1}, {"display_set_ui_visibility", kStub, 1},
    {"display_set_timing_method", F_DisplaySetTimingMethod, 1},
    {"display_get_timing_method", F_DisplayGetTimingMethod, 0},
    {"display_set_sleep_margin", F_DisplaySetSleepMargin, 1},
    {"display_get_sleep_margin", F_DisplayGetSleepMargin, 0},
    {"window_set_visible", kNoOp, 1},
    {"window_get_visible", F_WindowGetVisible, 0}, {"window_set_fullscreen", F_WindowSetFullscreen, 1}, {"window_get_fullscreen", F_WindowGetFullscreen, 0},
    {"window_set_showicons", kNoOp, 1}, {"window_get_showicons", F_WindowGetZero, 0},
    {"window_set_stayontop", kNoOp, 1}, {"window_get_stayontop", F_WindowGetZero, 0},
    {"window_set_sizeable", kNoOp, 1}, {"window_get_sizeable", F_WindowGetZero, 0},
    {"window_set_showborder", F_WindowSetShowBorder, 1}, {"window_get_showborder", F_WindowGetShowBorder, 0},
    {"window_set_caption", F_WindowSetCaption, 1}, {"window_get_caption", F_WindowGetCaption, 0},
    {"window_set_cursor", F_WindowSetCursor, 1}, {"window_get_cursor", F_WindowGetCursor, 0},
    {"window_set_color", F_WindowSetColour, 1}, {"window_set_colour", F_WindowSetColour, 1},
    {"window_get_color", F_WindowGetColour, 0}, {"window_get_colour", F_WindowGetColour, 0},
    {"window_set_min_width", F_WindowSetMinWidth, 1}, {"window_set_max_width", F_WindowSetMaxWidth, 1},
    {"window_set_min_height", F_WindowSetMinHeight, 1}, {"window_set_max_height", F_WindowSetMaxHeight, 1},
    {"window_set_position", F_WindowSetPosition, 2}, {"window_set_size", F_WindowSetSize, 2},
    {"window_set_rectangle", F_WindowSetRectangle, 4}, {"window_center", F_WindowCenter, 0},
    {"window_default", kNoOp, 0},
    {"window_get_x", F_WindowGetX, 0}, {"window_get_y", F_WindowGetY, 0}, {"window_get_width", F_WindowGetWidth, 0},
    {"window_get_height", F_WindowGetHeight, 0},
    {"window_get_visible_rects", F_WindowGetVisibleRects, 4},
    {"window_mouse_get_x", kStub, 0}, {"window_mouse_get_y", kStub, 0}, {"window_mouse_set", F_WindowMouseSet, 2},
    {"window_mouse_set_locked", kStub, 1}, {"window_mouse_get_locked", F_WindowMouseGetLocked, 0},
    {"window_mouse_get_delta_x", kStub, 0}, {"window_mouse_get_delta_y", kStub, 0},
    {"window_view_mouse_get_x", kStub, 1}, {"window_view_mouse_get_y", kStub, 1},
    {"window_view_mouse_set", kNoOp, 3},
    {"window_views_mouse_get_x", kStub, 0}, {"window_views_mouse_get_y", kStub, 0},
    {"window_views_mouse_set", kNoOp, 2},
    {"screen_save", F_ScreenSave, 1}, {"screen_save_part", F_ScreenSavePart, 5},
    {"draw_getpixel", kStub, 2}, {"draw_getpixel_ext", kStub, 2},
    {"draw_set_color", F_DrawSetColour, 1}, {"draw_set_colour", F_DrawSetColour, 1},
    {"draw_set_alpha", F_DrawSetAlpha, 1},
    {"draw_get_color", F_DrawGetColour, 0}, {"draw_get_colour", F_DrawGetColour, 0},
    {"draw_get_alpha", F_DrawGetAlpha, 0},
    {"make_color_rgb", F_MakeColourRGB, 3}, {"make_colour_rgb", F_MakeColourRGB, 3},
    {"make_color_hsv", F_MakeColourHSV, 3}, {"make_colour_hsv", F_MakeColourHSV, 3},
    {"color_get_red", F_ColourGetRed, 1}, {"colour_get_red", F_ColourGetRed, 1},
    {"color_get_green", F_ColourGetGreen, 1}, {"colour_get_green", F_ColourGetGreen, 1},
    {"color_get_blue", F_ColourGetBlue, 1}, {"colour_get_blue", F_ColourGetBlue, 1},
    {"color_get_hue", F_ColourGetHue, 1}, {"colour_get_hue", F_ColourGetHue, 1},
    {"color_get_saturation", F_ColourGetSaturation, 1}, {"colour_get_saturation", F_ColourGetSaturation, 1},
    {"color_get_value", F_ColourGetValue, 1}, {"colour_get_value", F_ColourGetValue, 1},
    {"merge_color", F_MergeColour, 3}, {"merge_colour", F_MergeColour, 3},
    {"draw_clear", F_DrawClear, 1}, {"draw_clear_alpha", F_DrawClearAlpha, 2},
    {"draw_point", F_DrawPoint, 2}, {"draw_line", F_DrawLine, 4}, {"draw_line_width", F_DrawLineWidth, 5},
    {"draw_rectangle", F_DrawRectangle, 5}, {"draw_roundrect", F_DrawRoundRect, 5},
    {"draw_roundrect_ext", F_DrawRoundRectExt, 5}, {"draw_triangle", F_DrawTriangle, 7},
    {"draw_circle", F_DrawCircle, 4}, {"draw_ellipse", F_DrawEllipse, 5}, {"draw_arrow", F_DrawArrow, 5},
    {"draw_button", F_DrawButton, 5}, {"draw_healthbar", F_DrawHealthbar, 11}, {"draw_path", kStub, 4},
    {"draw_point_color", F_DrawPointColour, 3}, {"draw_point_colour", F_DrawPointColour, 3},
    {"draw_line_color", F_DrawLineColour, 6}, {"draw_line_colour", F_DrawLineColour, 6},
    {"draw_line_width_color", F_DrawLineWidthColour, 7}, {"draw_line_width_colour", F_DrawLineWidthColour, 7},
    {"draw_rectangle_color", F_DrawRectangleColour, 9}, {"draw_rectangle_colour", F_DrawRectangleColour, 9},
    {"draw_roundrect_color", F_DrawRoundRectColour, 7}, {"draw_roundrect_colour", F_DrawRoundRectColour, 7},
    {"draw_roundrect_color_ext", F_DrawRoundRectColourExt, 7},
    {"draw_roundrect_colour_ext", F_DrawRoundRectColourExt, 7},
    {"draw_triangle_color", F_DrawTriangleColour, 10}, {"draw_triangle_colour", F_DrawTriangleColour, 10},
    {"draw_circle_color", F_DrawCircleColour, 6}, {"draw_circle_colour", F_DrawCircleColour, 6},
    {"draw_ellipse_color", F_DrawEllipseColour, 7}, {"draw_ellipse_colour", F_DrawEllipseColour, 7},
    {"draw_get_circle_precision", F_DrawGetCirclePrecision, 0},
    {"draw_set_circle_precision", F_DrawSetCirclePrecision, 1},
    {"draw_primitive_begin", F_DrawPrimitiveBegin, 1},
    {"draw_primitive_begin_texture", F_DrawPrimitiveBeginTexture, 2},
    {"draw_primitive_end", F_DrawPrimitiveEnd, 0}, {"draw_vertex", F_DrawVertex, 2},
    {"draw_vertex_color", F_DrawVertexColour, 4}, {"draw_vertex_colour", F_DrawVertexColour, 4},
    {"draw_vertex_texture", F_DrawVertexTexture, 4},
    {"draw_vertex_texture_color", F_DrawVertexTextureColour, 6},
    {"draw_vertex_texture_colour", F_DrawVertexTextureColour, 6},
    {"sprite_get_uvs", kStub, 2},
    {"font_get_uvs", kStub, 2}, {"font_get_info", kStub, 1}, {"font_cache_glyph", kStub, 2},
    {"sprite_get_texture", kStub, 2}, {"sprite_get_info", kStub, 1},
    {"font_get_texture", kStub, 1}, {"font_enable_sdf", kStub, 2}, {"font_get_sdf_enabled", kStub, 1},
    {"font_sdf_spread", kStub, 2}, {"font_get_sdf_spread", kStub, 1}, {"font_enable_effects", kStub, 2},
    {"texture_get_width", F_TextureGetWidth, 1}, {"texture_get_height", F_TextureGetHeight, 1},
    {"texture_preload", F_TexturePreload, 1}, {"texture_set_priority", F_TextureSetPriority, 2},
    {"texture_global_scale", F_TextureGlobalScale, 1}, {"texture_get_uvs", F_TextureGetUVs, 1},
    {"draw_get_font", F_DrawGetFont, 0}, {"draw_set_font", F_DrawSetFont, 1},
    {"draw_get_halign", F_DrawGetHAlign, 0}, {"draw_set_halign", F_DrawSetHAlign, 1},
    {"draw_get_valign", F_DrawGetVAlign, 0}, {"draw_set_valign", F_DrawSetVAlign, 1},
    {"string_width", kStub, 1}, {"string_height", kStub, 1},
    {"string_width_ext", kStub, 3}, {"string_height_ext", kStub, 3},
    {"draw_text", F_DrawText, 3}, {"draw_text_ext", F_DrawTextExt, 5},
    {"draw_text_transformed", F_DrawTextTransformed, 6}, {"draw_text_ext_transformed", F_DrawTextExtTransformed, 8},
    {"draw_text_color", F_DrawTextColour, 8}, {"draw_text_colour", F_DrawTextColour, 8},
    {"draw_text_transformed_color", F_DrawTextTransformedColour, 11}, {"draw_text_transformed_colour", F_DrawTextTransformedColour, 11},
    {"draw_text_ext_color", F_DrawTextExtColour, 10}, {"draw_text_ext_colour", F_DrawTextExtColour, 10},
    {"draw_text_ext_transformed_color", F_DrawTextExtTransformedColour, 13}, {"draw_text_ext_transformed_colour", F_DrawTextExtTransformedColour, 13},
    {"draw_self", kStub, 0}, {"draw_sprite", kStub, 4}, {"draw_sprite_ext", kStub, 9},
    {"draw_sprite_pos", kStub, 11}, {"draw_sprite_stretched", kStub, 6},
    {"draw_sprite_stretched_ext", kStub, 8}, {"draw_sprite_part", kStub, 8},
    {"draw_sprite_part_ext", kStub, 12}, {"draw_sprite_general", kStub, 16},
    {"draw_sprite_tiled", kStub, 4}, {"draw_sprite_tiled_ext", kStub, 8},
    {"shader_enable_corner_id", F_ShaderEnableCornerId, 1},
    {nullptr, nullptr, 32},  // the surface builtins
    {"skeleton_animation_set", kStub, 1}, {"skeleton_animation_get", kStub, 0},
    {"skeleton_animation_mix", kStub, 3}, {"skeleton_animation_set_ext", kStub, 2},
    {"skeleton_animation_get_ext", kStub, 1}, {"skeleton_animation_get_duration", kStub, 1},
    {"skeleton_animation_get_frames", kStub, 1}, {"skeleton_animation_clear", kStub, 1},
    {"skeleton_skin_set", kStub, 2}, {"skeleton_skin_get", kStub, 2}, {"skeleton_skin_create", kStub, 2},
    {"skeleton_attachment_set", kStub, 2}, {"skeleton_attachment_get", kStub, 2},
    {"skeleton_attachment_create", kStub, 8}, {"skeleton_attachment_create_colour", kStub, 10},
    {"skeleton_attachment_create_color", kStub, 10}, {"skeleton_attachment_replace", kStub, 8},
    {"skeleton_attachment_replace_colour", kStub, 10}, {"skeleton_attachment_replace_color", kStub, 10},
    {"skeleton_attachment_destroy", kStub, 1}, {"skeleton_attachment_exists", kStub, 1},
    {"skeleton_collision_draw_set", kStub, 1}, {"skeleton_bone_data_get", kStub, 2},
    {"skeleton_bone_data_set", kStub, 2}, {"skeleton_bone_state_get", kStub, 2},
    {"skeleton_bone_state_set", kStub, 2}, {"draw_skeleton", kStub, 11}, {"draw_skeleton_time", kStub, 11},
    {"draw_skeleton_instance", kStub, 11}, {"draw_skeleton_collision", kStub, 9},
    {"draw_enable_skeleton_blendmodes", F_DrawEnableSkeletonBlendModes, 1},
    {"draw_get_enable_skeleton_blendmodes", F_DrawGetEnableSkeletonBlendModes, 0},
    {"skeleton_animation_list", kStub, 2}, {"skeleton_skin_list", kStub, 2}, {"skeleton_bone_list", kStub, 2},
    {"skeleton_slot_list", kStub, 2}, {"skeleton_slot_data", kStub, 2}, {"skeleton_slot_data_instance", kStub, 1},
    {"skeleton_slot_colour_set", kStub, 3}, {"skeleton_slot_color_set", kStub, 3},
    {"skeleton_slot_colour_get", kStub, 1}, {"skeleton_slot_color_get", kStub, 1},
    {"skeleton_slot_alpha_get", kStub, 1}, {"skeleton_animation_get_frame", kStub, 1},
    {"skeleton_animation_set_frame", kStub, 2}, {"skeleton_animation_is_looping", kStub, 1},
    {"skeleton_animation_is_finished", kStub, 1}, {"skeleton_animation_get_position", kStub, 1},
    {"skeleton_animation_set_position", kStub, 2}, {"skeleton_animation_get_event_frames", kStub, 2},
    {"skeleton_get_minmax", kStub, 0}, {"skeleton_get_num_bounds", kStub, 0}, {"skeleton_get_bounds", kStub, 1},
    {"skeleton_find_slot", kStub, 3},
    {"draw_enable_swf_aa", F_DrawEnableSwfAa, 1}, {"draw_set_swf_aa_level", F_DrawSetSwfAaLevel, 1},
    {"draw_get_swf_aa_level", F_DrawGetSwfAaLevel, 0},
    {"ref_create", kStub, -1}, {"dbg_view", kStub, -1}, {"dbg_section", kStub, 1}, {"dbg_slider", kStub, -1},
    {"dbg_drop_down", kStub, -1}, {"dbg_watch", kStub, -1}, {"dbg_same_line", kStub, 0},
    {"dbg_button", kStub, -1}, {"dbg_text_input", kStub, -1}, {"dbg_checkbox", kStub, -1},
    {"dbg_colour", kStub, -1}, {"dbg_color", kStub, -1}, {"dbg_text", kStub, 1}, {"dbg_sprite", kStub, -1},
    {"dbg_view_delete", kStub, 1}, {"dbg_section_delete", kStub, 1}, {"dbg_slider_int", kStub, -1},
};
// clang-format on

}  // namespace

void Graphics_TilesetGetUVs(RValue& result, CInstance*, CInstance*, int, RValue* args) {
  if (const CBackground* set = TilesetArg(args)) PageUVs(result, set->GetTPE());
}

void Graphics_TilesetGetTexture(RValue& result, CInstance*, CInstance*, int, RValue* args) {
  const CBackground* set = TilesetArg(args);
  if (set == nullptr) return;
  result.i64 = set->GetTPE();
  result.flags = 0;
  result.kind = VALUE_PTR;
}

void Graphics_RegisterBuiltins() {
  for (const Entry& e : kTable) {
    if (e.function == nullptr)
      Surface_InitFunctions();
    else
      Code_Function_Add(e.name, e.function, e.argumentCount);
  }
}

void Graphics_TakeBuiltin(const char* name, TQL_BuiltinFunction function, int argumentCount) {
  if (Code_Function_Replace(name, function) < 0) Code_Function_Add(name, function, argumentCount);
}
