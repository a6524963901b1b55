// DrawGUI, the director method (declared in its Create event) that draws
// the GUI layer over the view: the active camera's label, or the end
// screen with its way out; the subtitle with a black outline and the
// second text line over it; the hush message; and the full-screen fade.
#include "game/common/script_constants.h"
#include "game/director/director_access.h"
#include "game/director/director_assets.h"
#include "game/director/director_scripts.h"
#include "game/startup/startup_scripts.h"

TQL_BUILTIN(gpu_set_cullmode);
TQL_BUILTIN(display_set_gui_size);
TQL_BUILTIN(gpu_set_blendmode);
TQL_BUILTIN(draw_set_halign);
TQL_BUILTIN(draw_set_valign);
TQL_BUILTIN(draw_set_font);
TQL_BUILTIN(draw_set_colour);
TQL_BUILTIN(draw_set_alpha);
TQL_BUILTIN(draw_text);
TQL_BUILTIN(draw_text_ext);
TQL_BUILTIN(draw_text_ext_color);
TQL_BUILTIN(draw_rectangle);
TQL_BUILTIN(font_get_size);
TQL_BUILTIN(keyboard_check_pressed);
TQL_BUILTIN(game_end);
TQL_BUILTIN(string);
TQL_GLOBAL(VW);
TQL_GLOBAL(VH);
TQL_GLOBAL(showEnd);
TQL_GLOBAL(str_end);
TQL_GLOBAL(fo_end);
TQL_GLOBAL(target_c);
TQL_GLOBAL(camno);
TQL_GLOBAL(isComputer);
TQL_GLOBAL(isCode);
TQL_GLOBAL(camera_type);
TQL_GLOBAL(showText);
TQL_GLOBAL(t_);
TQL_GLOBAL(i_);
TQL_GLOBAL(t_col);
TQL_GLOBAL(t_alpha);
TQL_GLOBAL(i_col);
TQL_GLOBAL(i_alpha);
TQL_GLOBAL(showHush);
TQL_GLOBAL(t_hush);
TQL_GLOBAL(col_hush);
TQL_GLOBAL(fade_alpha);

TQL_STRING(kCredits5, "credits_5");
TQL_STRING(kCameraLabel, "camera_");
TQL_STRING(kComputerLabel, "cam_os");
TQL_STRING(kKeypadLabel, "cam_code");
TQL_STRING(kEyesLabel, "cam_eyes");

using director::Get;

namespace {

constexpr double kLeft = 0, kTop = 0, kCentre = 1, kMiddle = 1;
constexpr double kWhite = 0xFFFFFF, kRed = 255, kBlack = 0, kGreen = 0x008000, kFade = 0x070708;
constexpr double kCullCounterClockwise = 2, kBlendNormal = 0;
constexpr double kLabelX = 32, kLabelY = 32;
constexpr double kBottomMargin = 80, kSideMargin = 64;
constexpr double kEscape = 27;
constexpr double kEyeView = 4;

RValue T(CInstance* self, CInstance* other, const RValue& key) {
  return tql::CallScript(tql_Script_T, {key}, self, other);
}
void Call(const CompiledCodeRef& builtin, std::initializer_list<RValue> args) {
  tql::CallBuiltin(builtin, args);
}
RValue Font(int32_t index) {
  return director::Asset(REF_FONT, index);
}

// Where the subtitle and hush lines stand and how they wrap.
struct TextBlock {
  double x, y, sep, width;
};
TextBlock Bottom(double vw, double vh) {
  Call(builtin_draw_set_font, {Font(director_assets::kFontSubtitle)});
  Call(builtin_draw_set_halign, {RValue(kCentre)});
  Call(builtin_draw_set_valign, {RValue(kMiddle)});
  const double sep = tql::CallBuiltinReal(builtin_font_get_size, {Font(director_assets::kFontSpacing)}) * 3;
  return {vw / 2, vh - kBottomMargin, sep, vw - kSideMargin};
}
// One unit to the left, right, below and above, in this order.
constexpr double kOutline[4][2] = {{-1, 0}, {1, 0}, {0, 1}, {0, -1}};

}  // namespace

TQL_SCRIPT(tql_Script_DrawGUI_tql_Object_obj_camera_Create_0) {
  ScriptFrame frame("tql_Script_DrawGUI_tql_Object_obj_camera_Create_0");
  RValue_AssignUndefined(&result);
  const RValue vwValue = tql::Global(global_VW), vhValue = tql::Global(global_VH);
  const double vw = tql::Real(vwValue), vh = tql::Real(vhValue);
  Call(builtin_gpu_set_cullmode, {RValue(kCullCounterClockwise)});
  Call(builtin_display_set_gui_size, {vwValue, vhValue});
  Call(builtin_gpu_set_blendmode, {RValue(kBlendNormal)});
  Call(builtin_draw_set_halign, {RValue(kLeft)});
  Call(builtin_draw_set_valign, {RValue(kTop)});
  Call(builtin_draw_set_font, {Font(director_assets::kFontLabel)});
  Call(builtin_draw_set_colour, {RValue(kRed)});

  if (tql::Truthy(Get(self, global_showEnd))) {
    Call(builtin_draw_set_halign, {RValue(kCentre)});
    Call(builtin_draw_set_valign, {RValue(kMiddle)});
    Call(builtin_draw_set_font, {Get(self, global_fo_end)});
    Call(builtin_draw_set_colour, {RValue(kWhite)});
    Call(builtin_draw_text, {RValue(vw / 2), RValue(vh / 2), Get(self, global_str_end)});
    // Only the last credit lets the player out.
    if (tql::Equals(Get(self, global_str_end), T(self, other, kCredits5)) &&
        tql::Truthy(tql::CallBuiltin(builtin_keyboard_check_pressed, {RValue(kEscape)})))
      Call(builtin_game_end, {});
  } else if (!tql::Equals(Get(self, global_target_c), RValue(director_assets::kNoone))) {
    RValue label = tql::Add(
        kCameraLabel,
        tql::CallBuiltin(builtin_string, {director::GetOn(self, Get(self, global_target_c), global_camno)}));
    if (tql::Truthy(Get(self, global_isComputer))) {
      label = T(self, other, kComputerLabel);
      if (tql::Truthy(Get(self, global_isCode))) label = T(self, other, kKeypadLabel);
    }
    if (tql::Equals(Get(self, global_camera_type), RValue(kEyeView))) label = T(self, other, kEyesLabel);
    Call(builtin_draw_text, {RValue(kLabelX), RValue(kLabelY), T(self, other, label)});
  }

  if (tql::Truthy(Get(self, global_showText))) {
    const TextBlock b = Bottom(vw, vh);
    const RValue line = Get(self, global_t_), alpha = Get(self, global_t_alpha);
    const RValue black(kBlack);
    for (const auto& d : kOutline)
      Call(builtin_draw_text_ext_color, {RValue(b.x + d[0]), RValue(b.y + d[1]), line, RValue(b.sep),
                                         RValue(b.width), black, black, black, black, alpha});
    Call(builtin_draw_set_colour, {RValue(kWhite)});
    const RValue colour = Get(self, global_t_col);
    Call(builtin_draw_text_ext_color, {RValue(b.x), RValue(b.y), line, RValue(b.sep), RValue(b.width), colour,
                                       colour, colour, colour, alpha});
    Call(builtin_draw_set_colour, {RValue(kGreen)});
    const RValue second = Get(self, global_i_), secondColour = Get(self, global_i_col);
    Call(builtin_draw_text_ext_color,
         {RValue(b.x), RValue(b.y), second, RValue(b.sep), RValue(b.width), secondColour, secondColour,
          secondColour, secondColour, Get(self, global_i_alpha)});
  }

  if (tql::Truthy(Get(self, global_showHush))) {
    const TextBlock b = Bottom(vw, vh);
    const RValue hush = Get(self, global_t_hush);
    Call(builtin_draw_set_colour, {RValue(kBlack)});
    for (const auto& d : kOutline)
      Call(builtin_draw_text_ext,
           {RValue(b.x + d[0]), RValue(b.y + d[1]), hush, RValue(b.sep), RValue(b.width)});
    Call(builtin_draw_set_colour, {Get(self, global_col_hush)});
    Call(builtin_draw_text_ext, {RValue(b.x), RValue(b.y), hush, RValue(b.sep), RValue(b.width)});
  }

  // The fade covers the room's size, not the GUI's.
  Call(builtin_draw_set_colour, {RValue(kFade)});
  Call(builtin_draw_set_alpha, {Get(self, global_fade_alpha)});
  Call(builtin_draw_rectangle, {RValue(0), RValue(0), director::BuiltinGlobal(self, "room_width"),
                                director::BuiltinGlobal(self, "room_height"), RValue(false)});
  Call(builtin_draw_set_alpha, {RValue(1)});
  Call(builtin_draw_set_colour, {RValue(kWhite)});
  return result;
}
TQL_REGISTER_CODE(tql_Script_DrawGUI_tql_Object_obj_camera_Create_0);
