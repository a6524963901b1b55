// The director's music and hush messages: SetHush shows a line in its own
// colour with a sound, from one second after the call to its duration;
// ChangeOst and StopOst fade the music out over four seconds and switch or
// stop it at ten. Each late step is a method made anew and scheduled; no
// handle is kept, so nothing scheduled is cancelled.
#include "game/common/script_constants.h"
#include "game/director/director_access.h"
#include "game/director/director_scripts.h"

TQL_BUILTIN(audio_play_sound);
TQL_BUILTIN(audio_play_sound_on);
TQL_BUILTIN(audio_sound_gain);
TQL_BUILTIN(audio_stop_sound);
TQL_BUILTIN(call_later);

TQL_GLOBAL(t_hush);
TQL_GLOBAL(col_hush);
TQL_GLOBAL(showHush);
TQL_GLOBAL(ShowHush);
TQL_GLOBAL(hushOff);
TQL_GLOBAL(ost);
TQL_GLOBAL(newost);
TQL_GLOBAL(changingost);
TQL_GLOBAL(changeost);
TQL_GLOBAL(stopost);
TQL_GLOBAL(cam_emit);

TQL_STRING(kEmpty, "");

TQL_SCRIPT(
    tql_Script_anon_SetHush_tql_Object_obj_camera_Create_0_804679_SetHush_tql_Object_obj_camera_Create_0);
TQL_SCRIPT(
    tql_Script_anon_SetHush_tql_Object_obj_camera_Create_0_809580_SetHush_tql_Object_obj_camera_Create_0);
TQL_SCRIPT(
    tql_Script_anon_ChangeOst_tql_Object_obj_camera_Create_0_840881_ChangeOst_tql_Object_obj_camera_Create_0);
TQL_SCRIPT(
    tql_Script_anon_StopOst_tql_Object_obj_camera_Create_0_872582_StopOst_tql_Object_obj_camera_Create_0);

namespace {

using director::Get;
using director::SetBool;

constexpr int32_t kSoundHush = 15;
constexpr double kHushSeconds = 6, kHushColour = 255, kHushGain = 15;
constexpr double kFadeOutMs = 4000, kFadeInMs = 2000, kSwitchSeconds = 10;

// var = a new method of function on self, scheduled `seconds` from now.
void Later(CInstance* self, const CompiledCodeRef& var, TQL_CompiledFunction function,
           const RValue& seconds) {
  director::BindMethod(self, var, function);
  tql::CallBuiltin(builtin_call_later, {seconds, RValue(0), Get(self, var)});
}

// The music to silence over four seconds; the text alarms leave its gain
// alone meanwhile.
void FadeOut(CInstance* self) {
  SetBool(self, global_changingost, true);
  tql::CallBuiltin(builtin_audio_sound_gain, {Get(self, global_ost), RValue(0), RValue(kFadeOutMs)});
}

}  // namespace

// ShowHush: the message on screen.
TQL_SCRIPT(
    tql_Script_anon_SetHush_tql_Object_obj_camera_Create_0_804679_SetHush_tql_Object_obj_camera_Create_0) {
  ScriptFrame frame(
      "tql_Script_anon_SetHush_tql_Object_obj_camera_Create_0_804679_SetHush_tql_Object_obj_camera_Create_0");
  RValue_AssignUndefined(&result);
  SetBool(self, global_showHush, true);
  return result;
}
TQL_REGISTER_CODE(
    tql_Script_anon_SetHush_tql_Object_obj_camera_Create_0_804679_SetHush_tql_Object_obj_camera_Create_0);

// hushOff: the message gone.
TQL_SCRIPT(
    tql_Script_anon_SetHush_tql_Object_obj_camera_Create_0_809580_SetHush_tql_Object_obj_camera_Create_0) {
  ScriptFrame frame(
      "tql_Script_anon_SetHush_tql_Object_obj_camera_Create_0_809580_SetHush_tql_Object_obj_camera_Create_0");
  RValue_AssignUndefined(&result);
  director::Set(self, global_t_hush, kEmpty);
  SetBool(self, global_showHush, false);
  return result;
}
TQL_REGISTER_CODE(
    tql_Script_anon_SetHush_tql_Object_obj_camera_Create_0_809580_SetHush_tql_Object_obj_camera_Create_0);

// SetHush(text = "", sound = 15, duration = 6, colour = 255).
TQL_SCRIPT(tql_Script_SetHush_tql_Object_obj_camera_Create_0) {
  ScriptFrame frame("tql_Script_SetHush_tql_Object_obj_camera_Create_0");
  RValue_AssignUndefined(&result);
  const RValue text = director::ArgOr(argc, args, 0, kEmpty);
  const RValue sound = director::ArgOr(argc, args, 1, director::Asset(REF_SOUND, kSoundHush));
  const RValue duration = director::ArgOr(argc, args, 2, RValue(kHushSeconds));
  const RValue colour = director::ArgOr(argc, args, 3, RValue(kHushColour));
  director::Set(self, global_t_hush, text);
  director::Set(self, global_col_hush, colour);
  tql::CallBuiltin(builtin_audio_play_sound, {sound, RValue(1), RValue(false), RValue(kHushGain)});
  // Both steps are made before either is scheduled.
  director::BindMethod(
      self, global_ShowHush,
      tql_Script_anon_SetHush_tql_Object_obj_camera_Create_0_804679_SetHush_tql_Object_obj_camera_Create_0);
  director::BindMethod(
      self, global_hushOff,
      tql_Script_anon_SetHush_tql_Object_obj_camera_Create_0_809580_SetHush_tql_Object_obj_camera_Create_0);
  tql::CallBuiltin(builtin_call_later, {RValue(1), RValue(0), Get(self, global_ShowHush)});
  tql::CallBuiltin(builtin_call_later, {duration, RValue(0), Get(self, global_hushOff)});
  return result;
}
TQL_REGISTER_CODE(tql_Script_SetHush_tql_Object_obj_camera_Create_0);

// changeost: the old music stopped, the new one from silence.
TQL_SCRIPT(
    tql_Script_anon_ChangeOst_tql_Object_obj_camera_Create_0_840881_ChangeOst_tql_Object_obj_camera_Create_0) {
  ScriptFrame frame(
      "tql_Script_anon_ChangeOst_tql_Object_obj_camera_Create_0_840881_ChangeOst_tql_Object_obj_camera_"
      "Create_0");
  RValue_AssignUndefined(&result);
  tql::CallBuiltin(builtin_audio_stop_sound, {Get(self, global_ost)});
  director::Set(
      self, global_ost,
      tql::CallBuiltin(builtin_audio_play_sound_on, {Get(self, global_cam_emit), Get(self, global_newost),
                                                     RValue(true), RValue(1), RValue(0)}));
  tql::CallBuiltin(builtin_audio_sound_gain, {Get(self, global_ost), RValue(1), RValue(kFadeInMs)});
  SetBool(self, global_changingost, false);
  return result;
}
TQL_REGISTER_CODE(
    tql_Script_anon_ChangeOst_tql_Object_obj_camera_Create_0_840881_ChangeOst_tql_Object_obj_camera_Create_0);

// ChangeOst(sound): the music that the switch, ten seconds on, starts.
TQL_SCRIPT(tql_Script_ChangeOst_tql_Object_obj_camera_Create_0) {
  ScriptFrame frame("tql_Script_ChangeOst_tql_Object_obj_camera_Create_0");
  RValue_AssignUndefined(&result);
  director::Set(self, global_newost, tql::Arg(argc, args, 0));
  FadeOut(self);
  Later(
      self, global_changeost,
      tql_Script_anon_ChangeOst_tql_Object_obj_camera_Create_0_840881_ChangeOst_tql_Object_obj_camera_Create_0,
      RValue(kSwitchSeconds));
  return result;
}
TQL_REGISTER_CODE(tql_Script_ChangeOst_tql_Object_obj_camera_Create_0);

// stopost: the faded music stopped.
TQL_SCRIPT(
    tql_Script_anon_StopOst_tql_Object_obj_camera_Create_0_872582_StopOst_tql_Object_obj_camera_Create_0) {
  ScriptFrame frame(
      "tql_Script_anon_StopOst_tql_Object_obj_camera_Create_0_872582_StopOst_tql_Object_obj_camera_Create_0");
  RValue_AssignUndefined(&result);
  tql::CallBuiltin(builtin_audio_stop_sound, {Get(self, global_ost)});
  SetBool(self, global_changingost, false);
  return result;
}
TQL_REGISTER_CODE(
    tql_Script_anon_StopOst_tql_Object_obj_camera_Create_0_872582_StopOst_tql_Object_obj_camera_Create_0);

// StopOst(): the music out over four seconds, stopped at ten.
TQL_SCRIPT(tql_Script_StopOst_tql_Object_obj_camera_Create_0) {
  ScriptFrame frame("tql_Script_StopOst_tql_Object_obj_camera_Create_0");
  RValue_AssignUndefined(&result);
  FadeOut(self);
  Later(self, global_stopost,
        tql_Script_anon_StopOst_tql_Object_obj_camera_Create_0_872582_StopOst_tql_Object_obj_camera_Create_0,
        RValue(kSwitchSeconds));
  return result;
}
TQL_REGISTER_CODE(tql_Script_StopOst_tql_Object_obj_camera_Create_0);
