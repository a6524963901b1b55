// The director's subtitle methods: the voice player, SetText with its
// gates, the countdown lines, StopText, and the agreement announcement that
// alarm 2 carries on line by line.
#include "game/common/script_constants.h"
#include "game/director/director_access.h"
#include "game/director/director_scripts.h"
#include "world/instance.h"

TQL_BUILTIN(audio_is_playing);
TQL_BUILTIN(audio_stop_sound);
TQL_BUILTIN(audio_play_sound_on);
TQL_BUILTIN(audio_sound_gain);
TQL_BUILTIN(array_length);
TQL_BUILTIN(irandom_range);
TQL_BUILTIN(call_later);

TQL_GLOBAL(t_);
TQL_GLOBAL(i_);
TQL_GLOBAL(showText);
TQL_GLOBAL(t_timer);
TQL_GLOBAL(doAgreement);
TQL_GLOBAL(isSilent);
TQL_GLOBAL(callback);
TQL_GLOBAL(snd_voice);
TQL_GLOBAL(cam_emit);
TQL_GLOBAL(i);
TQL_GLOBAL(ost);
TQL_GLOBAL(agreement);

TQL_STRING(kEmpty, "");

namespace {

using director::Asset;
using director::Get;
using director::GetReal;
using director::Set;
using director::SetBool;

constexpr int32_t kSoundCue = 56, kSoundCut = 36;
constexpr double kVoiceGain = 15, kDefaultDelay = 60, kCueLead = 20;

void StopIfPlaying(const RValue& sound) {
  if (tql::Truthy(tql::CallBuiltin(builtin_audio_is_playing, {sound})))
    tql::CallBuiltin(builtin_audio_stop_sound, {sound});
}

// Every voice still sounding, counted with the director's own i.
void StopVoices(CInstance* self) {
  Set(self, global_i, 0);
  while (tql::Less(GetReal(self, global_i),
                   tql::CallBuiltinReal(builtin_array_length, {Get(self, global_snd_voice)}))) {
    StopIfPlaying(tql::Element(Get(self, global_snd_voice), static_cast<int32_t>(GetReal(self, global_i))));
    Set(self, global_i, GetReal(self, global_i) + 1);
  }
}

void VoiceLater(CInstance* self, double seconds) {
  tql::CallBuiltin(builtin_call_later, {RValue(seconds), RValue(0), Get(self, global_callback)});
}

// The line waits for its delay; the cue comes 20 steps before it.
void Schedule(CInstance* self, double delay) {
  VoiceLater(self, 0.5);
  Set(self, global_t_timer, 0);
  self->SetAlarm(0, static_cast<int32_t>(delay));
  self->SetAlarm(1, static_cast<int32_t>(delay - kCueLead));
}

}  // namespace

// callback: one of the four voices at random on the director's emitter.
TQL_SCRIPT(tql_Script_anon_tql_Object_obj_camera_Create_0_609478_tql_Object_obj_camera_Create_0) {
  ScriptFrame frame("tql_Script_anon_tql_Object_obj_camera_Create_0_609478_tql_Object_obj_camera_Create_0");
  RValue_AssignUndefined(&result);
  StopVoices(self);
  const double pick = tql::CallBuiltinReal(builtin_irandom_range, {RValue(0), RValue(3)});
  tql::CallBuiltin(
      builtin_audio_play_sound_on,
      {Get(self, global_cam_emit), tql::Element(Get(self, global_snd_voice), static_cast<int32_t>(pick)),
       RValue(false), RValue(0), RValue(kVoiceGain)});
  return result;
}
TQL_REGISTER_CODE(tql_Script_anon_tql_Object_obj_camera_Create_0_609478_tql_Object_obj_camera_Create_0);

// SetText(text = "", delay = 60): ignored during an announcement or a
// countdown; a new text hides the line on screen and waits its delay, the
// line already shown keeps its time.
TQL_SCRIPT(tql_Script_SetText_tql_Object_obj_camera_Create_0) {
  ScriptFrame frame("tql_Script_SetText_tql_Object_obj_camera_Create_0");
  RValue_AssignUndefined(&result);
  const RValue text = director::ArgOr(argc, args, 0, kEmpty);
  const double delay = tql::Real(director::ArgOr(argc, args, 1, RValue(kDefaultDelay)));
  if (tql::Truthy(Get(self, global_doAgreement)) || tql::Truthy(Get(self, global_isSilent))) return result;
  const bool differs = !tql::Equals(text, Get(self, global_t_));
  Set(self, global_t_, text);
  Set(self, global_i_, kEmpty);
  if (!tql::Truthy(Get(self, global_showText))) {
    Schedule(self, delay);
  } else if (differs) {
    StopVoices(self);
    SetBool(self, global_showText, false);
    Schedule(self, delay);
  }
  return result;
}
TQL_REGISTER_CODE(tql_Script_SetText_tql_Object_obj_camera_Create_0);

// StartCountdownText(text = ""): the first line of a countdown, which
// takes the subtitle from ordinary texts.
TQL_SCRIPT(tql_Script_StartCountdownText_tql_Object_obj_camera_Create_0) {
  ScriptFrame frame("tql_Script_StartCountdownText_tql_Object_obj_camera_Create_0");
  RValue_AssignUndefined(&result);
  const RValue text = director::ArgOr(argc, args, 0, kEmpty);
  StopVoices(self);
  StopIfPlaying(Asset(REF_SOUND, kSoundCue));
  SetBool(self, global_showText, false);
  SetBool(self, global_isSilent, true);
  Set(self, global_t_, text);
  VoiceLater(self, 0.5);
  Set(self, global_t_timer, 0);
  self->SetAlarm(0, 60);
  self->SetAlarm(1, 40);
  return result;
}
TQL_REGISTER_CODE(tql_Script_StartCountdownText_tql_Object_obj_camera_Create_0);

// CountdownText(text = ""): the next line at once, its voice just after.
TQL_SCRIPT(tql_Script_CountdownText_tql_Object_obj_camera_Create_0) {
  ScriptFrame frame("tql_Script_CountdownText_tql_Object_obj_camera_Create_0");
  RValue_AssignUndefined(&result);
  const RValue text = director::ArgOr(argc, args, 0, kEmpty);
  SetBool(self, global_isSilent, true);
  Set(self, global_t_, text);
  SetBool(self, global_showText, true);
  VoiceLater(self, 0.1);
  Set(self, global_t_timer, 0);
  self->SetAlarm(0, 1);
  return result;
}
TQL_REGISTER_CODE(tql_Script_CountdownText_tql_Object_obj_camera_Create_0);

// StopText(): no line, cue or announcement line fires any more; the music
// back to full gain.
TQL_SCRIPT(tql_Script_StopText_tql_Object_obj_camera_Create_0) {
  ScriptFrame frame("tql_Script_StopText_tql_Object_obj_camera_Create_0");
  RValue_AssignUndefined(&result);
  StopIfPlaying(Asset(REF_SOUND, kSoundCut));
  self->SetAlarm(0, -1);
  self->SetAlarm(1, -1);
  self->SetAlarm(2, -1);
  tql::CallBuiltin(builtin_audio_sound_gain, {Get(self, global_ost), RValue(1), RValue(60)});
  SetBool(self, global_doAgreement, false);
  Set(self, global_t_timer, 0);
  SetBool(self, global_showText, false);
  Set(self, global_t_, kEmpty);
  Set(self, global_i_, kEmpty);
  return result;
}
TQL_REGISTER_CODE(tql_Script_StopText_tql_Object_obj_camera_Create_0);

// AnnounceContract(announcer, first_line): alarm 2 reads the announcer's
// further lines.
TQL_SCRIPT(tql_Script_AnnounceContract_tql_Object_obj_camera_Create_0) {
  ScriptFrame frame("tql_Script_AnnounceContract_tql_Object_obj_camera_Create_0");
  RValue_AssignUndefined(&result);
  Set(self, global_agreement, tql::Arg(argc, args, 0));
  SetBool(self, global_doAgreement, true);
  Set(self, global_t_, tql::Arg(argc, args, 1));
  SetBool(self, global_showText, false);
  Set(self, global_t_timer, 0);
  VoiceLater(self, 0.5);
  self->SetAlarm(2, 60);
  self->SetAlarm(1, 40);
  return result;
}
TQL_REGISTER_CODE(tql_Script_AnnounceContract_tql_Object_obj_camera_Create_0);
