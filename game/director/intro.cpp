// The director's opening: the talking face typing the monologue a quarter
// character a frame, a key or pad button moving to the next finished line,
// the skip saved after the last; then the intro's start, once, and the
// switch to a numbered camera spot that the tour walks.
#include <cmath>

#include "game/common/game_assets.h"
#include "game/common/script_constants.h"
#include "game/common/script_instance.h"
#include "game/director/director_access.h"
#include "game/director/director_scripts.h"
#include "game/startup/startup_scripts.h"
#include "world/instance.h"

TQL_BUILTIN(display_set_gui_size);
TQL_BUILTIN(gpu_set_blendmode);
TQL_BUILTIN(draw_set_colour);
TQL_BUILTIN(draw_rectangle);
TQL_BUILTIN(draw_set_font);
TQL_BUILTIN(draw_set_halign);
TQL_BUILTIN(draw_set_valign);
TQL_BUILTIN(draw_text_ext);
TQL_BUILTIN(draw_sprite_ext);
TQL_BUILTIN(string_copy);
TQL_BUILTIN(string_length);
TQL_BUILTIN(array_length);
TQL_BUILTIN(audio_play_sound);
TQL_BUILTIN(choose);
TQL_BUILTIN(round);
TQL_BUILTIN(irandom_range);
TQL_BUILTIN(keyboard_check_pressed);
TQL_BUILTIN(keyboard_check);
TQL_BUILTIN(ini_open);
TQL_BUILTIN(ini_write_real);
TQL_BUILTIN(ini_close);
TQL_BUILTIN(instance_exists);

TQL_GLOBAL(VW);
TQL_GLOBAL(VH);
TQL_GLOBAL(str_face);
TQL_GLOBAL(str_num);
TQL_GLOBAL(text_pos);
TQL_GLOBAL(text_spd);
TQL_GLOBAL(face_index);
TQL_GLOBAL(face_showkeeper);
TQL_GLOBAL(cut_begin);
TQL_GLOBAL(fade_alpha);
TQL_GLOBAL(skipIntro);
TQL_GLOBAL(camno);
TQL_GLOBAL(SetCamera);
TQL_GLOBAL(SwitchCameraIntro);

TQL_STRING(kSaveFile, "save.ini");
TQL_STRING(kIntroFace, "introface");
TQL_STRING(kSkip, "skip");

namespace {

using director::Get;
using director::GetReal;

constexpr int32_t kSpriteFace = 53, kSpriteKeeper = 40, kFontText = 0;
constexpr int32_t kSoundTypeA = 33, kSoundTypeB = 47;
constexpr double kKeeperLineA = 8, kKeeperLineB = 11, kLastLine = 12, kLastFace = 5;
constexpr double kAnyKey = 1, kKeyF4 = 115, kFirstCamera = 20;

RValue B(const CompiledCodeRef& b, std::initializer_list<RValue> a) {
  return tql::CallBuiltin(b, a);
}
double Length(const RValue& text) {
  return tql::Real(B(builtin_string_length, {text}));
}
double LastIndex(CInstance* self) {
  return tql::CallBuiltinReal(builtin_array_length, {Get(self, global_str_face)}) - 1;
}
RValue LineOf(CInstance* self, double at) {
  return tql::Element(Get(self, global_str_face), static_cast<int32_t>(at));
}

// A finished line moves on; past the last one the skip is saved and the
// tour phase begins.
void NextLine(CInstance* self) {
  director::Set(self, global_text_pos, 0);
  director::Set(self, global_str_num, GetReal(self, global_str_num) + 1);
  if (!tql::Greater(GetReal(self, global_str_num), LastIndex(self))) return;
  B(builtin_ini_open, {kSaveFile});
  B(builtin_ini_write_real, {kIntroFace, kSkip, RValue(1)});
  B(builtin_ini_close, {});
  director::Set(self, global_str_num, LastIndex(self));
  director::Set(self, global_cut_begin, 2);
}

}  // namespace

// DrawBegin(): one frame of the talking face.
TQL_SCRIPT(tql_Script_DrawBegin_tql_Object_obj_camera_Create_0) {
  ScriptFrame frame("tql_Script_DrawBegin_tql_Object_obj_camera_Create_0");
  RValue_AssignUndefined(&result);
  const double vw = tql::Real(tql::Global(global_VW)), vh = tql::Real(tql::Global(global_VH));
  B(builtin_display_set_gui_size, {RValue(vw), RValue(vh)});
  B(builtin_gpu_set_blendmode, {RValue(0)});
  B(builtin_draw_set_colour, {RValue(0x070708)});
  B(builtin_draw_rectangle, {RValue(0), RValue(0), director::BuiltinGlobal(self, "room_width"),
                             director::BuiltinGlobal(self, "room_height"), RValue(false)});
  B(builtin_draw_set_colour, {RValue(0xFFFFFF)});
  B(builtin_draw_set_font, {director::Asset(REF_FONT, kFontText)});
  B(builtin_draw_set_halign, {RValue(1)});
  B(builtin_draw_set_valign, {RValue(1)});

  const RValue line = LineOf(self, GetReal(self, global_str_num));
  B(builtin_draw_text_ext,
    {RValue(vw / 2), RValue(vh - 80), B(builtin_string_copy, {line, RValue(1), Get(self, global_text_pos)}),
     RValue(24), RValue(vw - 64)});
  director::Set(self, global_text_pos, GetReal(self, global_text_pos) + GetReal(self, global_text_spd));
  const double num = GetReal(self, global_str_num);
  director::SetBool(self, global_face_showkeeper,
                    tql::Equal(num, kKeeperLineA) || tql::Equal(num, kKeeperLineB));

  const double pos = GetReal(self, global_text_pos);
  if (tql::Less(pos, Length(line))) {
    if (tql::Equal(tql::Real(B(builtin_round, {RValue(pos)})), pos))
      B(builtin_audio_play_sound, {B(builtin_choose, {director::Asset(REF_SOUND, kSoundTypeA),
                                                      director::Asset(REF_SOUND, kSoundTypeB)}),
                                   RValue(1), RValue(false)});
    if (tql::Equal(std::fmod(pos, 2), 0))
      director::Set(self, global_face_index, B(builtin_irandom_range, {RValue(0), RValue(5)}));
  } else {
    const bool pressed = tql::Truthy(B(builtin_keyboard_check_pressed, {RValue(kAnyKey)})) ||
                         tql::Truthy(tql::CallScript(tql_Script_gamepad_check_any, {}, self, other));
    if (pressed && !tql::Truthy(B(builtin_keyboard_check, {RValue(kKeyF4)}))) NextLine(self);
  }

  int32_t sprite = kSpriteFace;
  double scale = 3;
  if (tql::Truthy(Get(self, global_face_showkeeper))) {
    sprite = kSpriteKeeper;
    director::Set(self, global_face_index, 0);
    scale = 2;
  }
  if (tql::Equal(GetReal(self, global_str_num), kLastLine) &&
      !tql::Less(GetReal(self, global_text_pos), Length(LineOf(self, kLastLine))))
    director::Set(self, global_face_index, kLastFace);
  B(builtin_draw_set_colour, {RValue(0xFFFFFF)});
  B(builtin_draw_sprite_ext,
    {director::Asset(REF_SPRITE, sprite), Get(self, global_face_index), RValue(vw / 2), RValue(vh / 2),
     RValue(scale), RValue(scale), RValue(0), RValue(0xFFFFFF), RValue(1)});
  return result;
}
TQL_REGISTER_CODE(tql_Script_DrawBegin_tql_Object_obj_camera_Create_0);

// DrawIntro(): the intro's start, once, at full fade: the short fade-in
// of a tour seen before, else the tour from camera 20.
TQL_SCRIPT(tql_Script_DrawIntro_tql_Object_obj_camera_Create_0) {
  ScriptFrame frame("tql_Script_DrawIntro_tql_Object_obj_camera_Create_0");
  RValue_AssignUndefined(&result);
  if (!tql::Equal(GetReal(self, global_fade_alpha), 1)) return result;
  director::Set(self, global_fade_alpha, GetReal(self, global_fade_alpha) - 0.01);
  if (tql::Truthy(Get(self, global_skipIntro))) {
    self->SetAlarm(10, 100);
  } else {
    self->SetAlarm(3, 100);
    self->SetAlarm(4, 200);
    director::CallIfMethod(self, self, global_SwitchCameraIntro, {RValue(kFirstCamera)});
  }
  return result;
}
TQL_REGISTER_CODE(tql_Script_DrawIntro_tql_Object_obj_camera_Create_0);

// SwitchCameraIntro(n): the spot numbered n becomes the camera.
TQL_SCRIPT(tql_Script_SwitchCameraIntro_tql_Object_obj_camera_Create_0) {
  ScriptFrame frame("tql_Script_SwitchCameraIntro_tql_Object_obj_camera_Create_0");
  RValue_AssignUndefined(&result);
  const RValue n = tql::Arg(argc, args, 0);
  if (!tql::Truthy(B(builtin_instance_exists, {RValue(game_assets::kObjCameraSpot)}))) return result;
  CInstance* spot = self;
  CInstance* caller = other;
  for (WithScope with(spot, caller, RValue(game_assets::kObjCameraSpot)); with.Next();)
    if (tql::Equals(tql::Get(spot, global_camno), n))
      director::CallIfMethod(spot, caller, global_SetCamera, {});
  return result;
}
TQL_REGISTER_CODE(tql_Script_SwitchCameraIntro_tql_Object_obj_camera_Create_0);
