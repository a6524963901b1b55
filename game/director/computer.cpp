// The director's computer overlay: the numeric keypad whose right code
// opens every window shutter, and the desktop with the agreement on offer
// and the list of agreements made. Clicks are the player's fire flag with
// the pointer in GUI units.
#include "game/common/game_assets.h"
#include "game/common/script_constants.h"
#include "game/common/script_instance.h"
#include "game/director/director_access.h"
#include "game/director/director_scripts.h"
#include "game/startup/startup_scripts.h"

TQL_BUILTIN(display_set_gui_size);
TQL_BUILTIN(gpu_set_blendmode);
TQL_BUILTIN(window_set_cursor);
TQL_BUILTIN(device_mouse_x_to_gui);
TQL_BUILTIN(device_mouse_y_to_gui);
TQL_BUILTIN(draw_set_font);
TQL_BUILTIN(draw_set_colour);
TQL_BUILTIN(draw_set_halign);
TQL_BUILTIN(draw_set_valign);
TQL_BUILTIN(draw_rectangle);
TQL_BUILTIN(draw_rectangle_color);
TQL_BUILTIN(draw_text);
TQL_BUILTIN(draw_text_ext);
TQL_BUILTIN(string_length);
TQL_BUILTIN(point_in_rectangle);
TQL_BUILTIN(array_length);
TQL_BUILTIN(audio_play_sound);

TQL_GLOBAL(VW);
TQL_GLOBAL(VH);
TQL_GLOBAL(isComputer);
TQL_GLOBAL(isCode);
TQL_GLOBAL(canCode);
TQL_GLOBAL(code_str);
TQL_GLOBAL(code_str_correct);
TQL_GLOBAL(code_solved);
TQL_GLOBAL(os_window);
TQL_GLOBAL(text_agreement);
TQL_GLOBAL(text_agreement_voices);
TQL_GLOBAL(i);
TQL_GLOBAL(k_fire);
TQL_GLOBAL(SendCode);
TQL_GLOBAL(CloseCode);
TQL_GLOBAL(CloseComputer);
TQL_GLOBAL(OpenShutter);
TQL_GLOBAL(DrawNewAgreementWindow);

TQL_STRING(kEmpty, "");
TQL_STRING(kCodeOpen, "code_openshutter");
TQL_STRING(kClose, "os_close");
TQL_STRING(kNewAgreement, "os_newagreement");
TQL_STRING(kAgreements, "os_agreement");

namespace {

using director::Get;
using director::GetReal;

constexpr int32_t kSoundRight = 13, kSoundWrong = 9;
constexpr int32_t kFontText = 0, kFontLabel = 2, kFontSmall = 3;
constexpr double kButton = 48, kCodeLength = 9;
// The list of agreements in force: a line every 32 units from y 232.
constexpr double kListTop = 232, kListStep = 32, kLineHeight = 22;
constexpr double kBlack = 0, kRed = 255, kWhite = 0xFFFFFF, kGreen = 0x008000, kNearBlack = 0x010101,
                 kButtonColour = 0x050505, kLight = 0xC0C0C0, kDark = 0x404040, kGrey = 0x808080;

// The keypad's buttons, row by row: label and offsets of the top left
// from the GUI centre.
struct Key {
  const char* label;
  double dx, dy;
};
const Key kKeys[] = {{"1", -100, -100}, {"2", -24, -100}, {"3", 52, -100}, {"4", -100, -24},
                     {"5", -24, -24},   {"6", 52, -24},   {"7", -100, 52}, {"8", -24, 52},
                     {"9", 52, 52},     {"O", -100, 128}, {"C", -24, 128}, {"X", 52, 128}};
constexpr int kSend = 9, kClear = 10, kShut = 11;

RValue Builtin(const CompiledCodeRef& b, std::initializer_list<RValue> a) {
  return tql::CallBuiltin(b, a);
}
void Colour(double c) {
  Builtin(builtin_draw_set_colour, {RValue(c)});
}
void Font(int32_t f) {
  Builtin(builtin_draw_set_font, {director::Asset(REF_FONT, f)});
}
void Align(double h, double v) {
  Builtin(builtin_draw_set_halign, {RValue(h)});
  Builtin(builtin_draw_set_valign, {RValue(v)});
}
void Rect(double x1, double y1, double x2, double y2, bool outline) {
  Builtin(builtin_draw_rectangle, {RValue(x1), RValue(y1), RValue(x2), RValue(y2), RValue(outline)});
}
bool Inside(double px, double py, double x1, double y1, double x2, double y2) {
  return tql::Truthy(Builtin(builtin_point_in_rectangle,
                             {RValue(px), RValue(py), RValue(x1), RValue(y1), RValue(x2), RValue(y2)}));
}
RValue T(CInstance* self, const RValue& key) {
  return tql::CallScript(tql_Script_T, {key}, self, self);
}
bool Fire(CInstance* self) {
  return tql::Truthy(director::GetOn(self, RValue(game_assets::kObjPlayer), global_k_fire));
}

void Keypad(CInstance* self, double cx, double cy, double px, double py) {
  Font(kFontLabel);
  Colour(kNearBlack);
  Rect(0, 0, tql::Real(director::BuiltinGlobal(self, "room_width")),
       tql::Real(director::BuiltinGlobal(self, "room_height")), false);
  Colour(kLight);
  Rect(cx - 128, cy - 128, cx + 128, cy + 192, false);
  Colour(kButtonColour);
  for (const Key& k : kKeys) Rect(cx + k.dx, cy + k.dy, cx + k.dx + kButton, cy + k.dy + kButton, false);
  Colour(kWhite);
  Align(1, 1);
  for (int n = 0; n < 12; ++n) {
    if (n == kSend) Colour(kGreen);
    if (n == kClear) Colour(kWhite);
    Builtin(builtin_draw_text,
            {RValue(cx + kKeys[n].dx + 24), RValue(cy + kKeys[n].dy + 28), RValue(kKeys[n].label)});
  }
  auto hit = [&](int n) {
    const double x = cx + kKeys[n].dx, y = cy + kKeys[n].dy;
    return Inside(px, py, x, y, x + kButton, y + kButton);
  };
  if (Fire(self) && tql::Truthy(Get(self, global_canCode))) {
    if (tql::Less(tql::Real(Builtin(builtin_string_length, {Get(self, global_code_str)})), kCodeLength)) {
      for (int n = 0; n < kSend; ++n)
        if (hit(n))
          director::Set(self, global_code_str, tql::Add(Get(self, global_code_str), RValue(kKeys[n].label)));
    }
    if (!tql::Equals(Get(self, global_code_str), T(self, kCodeOpen))) {
      if (hit(kSend)) director::CallIfMethod(self, self, global_SendCode, {});
      if (hit(kClear)) director::Set(self, global_code_str, kEmpty);
    }
    if (hit(kShut)) director::CallIfMethod(self, self, global_CloseCode, {});
  }
  Font(kFontSmall);
  Colour(kWhite);
  Builtin(builtin_draw_text, {RValue(cx), RValue(148), Get(self, global_code_str)});
}

// A tab: filled in front or behind, then outlined.
void Tab(double x1, double x2, bool front) {
  const double top = front ? 96 : 112;
  Colour(front ? kLight : kDark);
  Rect(x1, top, x2, 144, false);
  Colour(kDark);
  Rect(x1, top, x2, 144, true);
}
void TabLabel(CInstance* self, bool front, double x, double y, const RValue& key) {
  Font(front ? kFontText : kFontSmall);
  Colour(front ? kBlack : kGrey);
  Builtin(builtin_draw_text, {RValue(x), RValue(y), T(self, key)});
}

void Desktop(CInstance* self, double vw, double vh, double cx, double px, double py) {
  Colour(kGrey);
  Rect(0, 0, tql::Real(director::BuiltinGlobal(self, "room_width")),
       tql::Real(director::BuiltinGlobal(self, "room_height")), false);
  Align(1, 1);
  Colour(kLight);
  Rect(cx - 48, 64, cx + 48, 88, false);
  Colour(kDark);
  Rect(cx - 48, 64, cx + 48, 88, true);
  Font(kFontSmall);
  Colour(kRed);
  Builtin(builtin_draw_text, {RValue(cx), RValue(76), T(self, kClose)});
  const double tab = GetReal(self, global_os_window);
  Tab(cx, vw - 32, !tql::Equal(tab, 0));
  Tab(32, cx, tql::Equal(tab, 0));

  // The hit bands start at 112 whichever tab is in front; tab 1's first.
  if (Fire(self)) {
    if (Inside(px, py, cx, 112, vw - 32, 144)) {
      director::Set(self, global_os_window, 1);
    } else if (Inside(px, py, 32, 112, cx, 144)) {
      director::Set(self, global_os_window, 0);
    } else if (Inside(px, py, cx - 48, 64, cx + 48, 88)) {
      director::CallIfMethod(self, self, global_CloseComputer, {});
    }
  }

  const RValue light(kLight);
  Builtin(builtin_draw_rectangle_color, {RValue(32), RValue(144), RValue(vw - 32), RValue(vh - 32), light,
                                         light, light, light, RValue(false)});
  Colour(kDark);
  Rect(32, 144, vw - 32, vh - 32, true);
  const double shown = GetReal(self, global_os_window);
  TabLabel(self, tql::Equal(shown, 0), vw / 4, 124 + 6 * shown, kNewAgreement);
  TabLabel(self, !tql::Equal(shown, 0), vw - vw / 4, tql::Equal(shown, 0) ? 130 : 124, kAgreements);
  Font(kFontSmall);
  Colour(kBlack);
  Align(0, 0);
  if (tql::Equal(shown, 0)) {
    director::CallGlobalFunction(self, global_DrawNewAgreementWindow, {});
    return;
  }
  Builtin(builtin_draw_text_ext,
          {RValue(44), RValue(160), Get(self, global_text_agreement), RValue(kLineHeight), RValue(vw - 64)});
  // The last entry of the list is not drawn. The list is padded with the
  // number 0 after its lines: only its texts are lines, and only those
  // that fit inside the window (24 rows would run to y 936).
  director::Set(self, global_i, 0);
  while (
      tql::Less(GetReal(self, global_i),
                tql::CallBuiltinReal(builtin_array_length, {Get(self, global_text_agreement_voices)}) - 1)) {
    const double at = GetReal(self, global_i);
    const double top = kListTop + kListStep * at;
    const RValue voices = Get(self, global_text_agreement_voices);
    const RValue line = tql::Element(voices, static_cast<int32_t>(at));
    if (line.Kind() == VALUE_STRING && top + kLineHeight <= vh - 32)
      Builtin(builtin_draw_text_ext, {RValue(44), RValue(top), line, RValue(kLineHeight), RValue(vw - 64)});
    director::Set(self, global_i, at + 1);
  }
}

void CursorOff() {
  Builtin(builtin_window_set_cursor, {RValue(-1)});
}

}  // namespace

// DrawComputer(): the overlay of the frame, keypad or desktop, and its clicks.
TQL_SCRIPT(tql_Script_DrawComputer_tql_Object_obj_camera_Create_0) {
  ScriptFrame frame("tql_Script_DrawComputer_tql_Object_obj_camera_Create_0");
  RValue_AssignUndefined(&result);
  const double vw = tql::Real(tql::Global(global_VW)), vh = tql::Real(tql::Global(global_VH));
  Builtin(builtin_display_set_gui_size, {RValue(vw), RValue(vh)});
  Builtin(builtin_gpu_set_blendmode, {RValue(0)});
  director::SetBool(self, global_isComputer, true);
  Builtin(builtin_window_set_cursor, {RValue(-2)});
  const double px = tql::CallBuiltinReal(builtin_device_mouse_x_to_gui, {RValue(0)});
  const double py = tql::CallBuiltinReal(builtin_device_mouse_y_to_gui, {RValue(0)});
  if (tql::Truthy(Get(self, global_isCode))) {
    Keypad(self, vw / 2, vh / 2, px, py);
  } else {
    Desktop(self, vw, vh, vw / 2, px, py);
  }
  Align(0, 0);
  Font(kFontLabel);
  Colour(kRed);
  Colour(kWhite);
  return result;
}
TQL_REGISTER_CODE(tql_Script_DrawComputer_tql_Object_obj_camera_Create_0);

// CloseComputer(): the desktop closed; canCode stays.
TQL_SCRIPT(tql_Script_CloseComputer_tql_Object_obj_camera_Create_0) {
  ScriptFrame frame("tql_Script_CloseComputer_tql_Object_obj_camera_Create_0");
  RValue_AssignUndefined(&result);
  const RValue director(game_assets::kObjCamera);
  tql::SetOn(director, global_isComputer, RValue(false));
  tql::SetOn(director, global_isCode, RValue(false));
  CursorOff();
  return result;
}
TQL_REGISTER_CODE(tql_Script_CloseComputer_tql_Object_obj_camera_Create_0);

// SendCode(): the right code opens every shutter and stays on the display;
// a wrong one is cleared.
TQL_SCRIPT(tql_Script_SendCode_tql_Object_obj_camera_Create_0) {
  ScriptFrame frame("tql_Script_SendCode_tql_Object_obj_camera_Create_0");
  RValue_AssignUndefined(&result);
  if (tql::Equals(Get(self, global_code_str), Get(self, global_code_str_correct))) {
    Builtin(builtin_audio_play_sound,
            {director::Asset(REF_SOUND, kSoundRight), RValue(1), RValue(false), RValue(5)});
    director::Set(self, global_code_str, T(self, kCodeOpen));
    director::SetBool(self, global_code_solved, true);
    CInstance* shutter = self;
    CInstance* caller = other;
    for (WithScope with(shutter, caller, RValue(game_assets::kObjWindowShutter)); with.Next();)
      director::CallIfMethod(shutter, caller, global_OpenShutter, {});
  } else {
    Builtin(builtin_audio_play_sound,
            {director::Asset(REF_SOUND, kSoundWrong), RValue(1), RValue(false), RValue(5)});
    director::Set(self, global_code_str, kEmpty);
  }
  return result;
}
TQL_REGISTER_CODE(tql_Script_SendCode_tql_Object_obj_camera_Create_0);

// CloseCode(): the keypad closed and no longer accepting.
TQL_SCRIPT(tql_Script_CloseCode_tql_Object_obj_camera_Create_0) {
  ScriptFrame frame("tql_Script_CloseCode_tql_Object_obj_camera_Create_0");
  RValue_AssignUndefined(&result);
  director::SetBool(self, global_isComputer, false);
  director::SetBool(self, global_isCode, false);
  director::SetBool(self, global_canCode, false);
  CursorOff();
  return result;
}
TQL_REGISTER_CODE(tql_Script_CloseCode_tql_Object_obj_camera_Create_0);
