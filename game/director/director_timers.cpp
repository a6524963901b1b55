// The director's alarms (the subtitle's time and cue, the announcement's
// lines, the intro's fade and camera tour, the restart after a death), its
// Step event (full screen, Alt+F4, the pad moving the pointer), its Room
// Start event and the Draw GUI event that picks the phase's 2D layer.
#include "game/common/game_assets.h"
#include "game/common/script_constants.h"
#include "game/common/script_instance.h"
#include "game/director/director_access.h"
#include "game/director/director_assets.h"
#include "game/director/director_scripts.h"
#include "game/startup/startup_scripts.h"
#include "world/instance.h"

TQL_BUILTIN(audio_sound_gain);
TQL_BUILTIN(audio_play_sound);
TQL_BUILTIN(audio_play_sound_on);
TQL_BUILTIN(audio_is_playing);
TQL_BUILTIN(audio_is_paused);
TQL_BUILTIN(audio_pause_sound);
TQL_BUILTIN(audio_resume_sound);
TQL_BUILTIN(audio_stop_all);
TQL_BUILTIN(call_later);
TQL_BUILTIN(window_get_fullscreen);
TQL_BUILTIN(window_set_fullscreen);
TQL_BUILTIN(window_mouse_set);
TQL_BUILTIN(keyboard_check_pressed);
TQL_BUILTIN(keyboard_check);
TQL_BUILTIN(device_mouse_raw_x);
TQL_BUILTIN(device_mouse_raw_y);
TQL_BUILTIN(ini_open);
TQL_BUILTIN(ini_write_real);
TQL_BUILTIN(ini_close);
TQL_BUILTIN(instance_exists);
TQL_BUILTIN(instance_create_depth);
TQL_BUILTIN(room_restart);
TQL_BUILTIN(room_goto_next);
TQL_BUILTIN(game_end);
TQL_BUILTIN(array_length);

TQL_GLOBAL(x);
TQL_GLOBAL(y);
TQL_GLOBAL(t_timer);
TQL_GLOBAL(t_timer_max);
TQL_GLOBAL(t_timer_agreement_max);
TQL_GLOBAL(showText);
TQL_GLOBAL(t_);
TQL_GLOBAL(i_);
TQL_GLOBAL(changingost);
TQL_GLOBAL(ost);
TQL_GLOBAL(cam_emit);
TQL_GLOBAL(agreement);
TQL_GLOBAL(callback);
TQL_GLOBAL(fade_alpha);
TQL_GLOBAL(switchcameraintro);
TQL_GLOBAL(skipIntro);
TQL_GLOBAL(cut_begin);
TQL_GLOBAL(target_p);
TQL_GLOBAL(text_agreement_voices);
TQL_GLOBAL(agr_text);
TQL_GLOBAL(i);
TQL_GLOBAL(textline);
TQL_GLOBAL(textnum);
TQL_GLOBAL(isComputer);
TQL_GLOBAL(startactive);
TQL_GLOBAL(isGamepad);
TQL_GLOBAL(k_rt);
TQL_GLOBAL(k_rot_r);
TQL_GLOBAL(k_lt);
TQL_GLOBAL(k_rot_l);
TQL_GLOBAL(k_up);
TQL_GLOBAL(k_dn);
// Methods and functions called.
TQL_GLOBAL(AnnounceContract);
TQL_GLOBAL(StopText);
TQL_GLOBAL(SwitchCameraIntro);
TQL_GLOBAL(LoadGame);
TQL_GLOBAL(DrawGUI);
TQL_GLOBAL(DrawComputer);
TQL_GLOBAL(DrawBegin);
TQL_GLOBAL(DrawIntro);
TQL_GLOBAL(SetCamera);
TQL_GLOBAL(ContractSign);
TQL_GLOBAL(Contract_0_text);

TQL_STRING(kSaveFile, "save.ini");
TQL_STRING(kIntroCam, "introcam");
TQL_STRING(kSkip, "skip");
TQL_STRING(kEmpty, "");

namespace {

using director::Asset;
using director::Get;
using director::GetReal;
using director::Set;
using director::SetBool;
using game_assets::kObjCameraSpot;
using game_assets::kObjPlayer;
using game_assets::kObjPlayerStart;

constexpr int32_t kSoundCue = 56, kSoundIntroHit = 74, kSoundAmbience = 78;
constexpr double kKeyF4 = 115, kKeyAlt = 18, kPointerStep = 10;
constexpr double kCueGain = 15;
// The camera numbers of the intro's tour, in order, each shown 450 steps.
constexpr double kTourCameras[] = {7, 21, 17, 8};
constexpr int32_t kTourShot = 450, kTourStart = 260, kTourEnd = 60, kLineGap = 20;

RValue Sound(int32_t index) {
  return Asset(REF_SOUND, index);
}
bool Flag(CInstance* self, const CompiledCodeRef& var) {
  return tql::Truthy(Get(self, var));
}
bool Pressed(double key) {
  return tql::Truthy(tql::CallBuiltin(builtin_keyboard_check_pressed, {RValue(key)}));
}

// The music back to full gain, or to half before a line, unless a change
// of music is fading it.
void MusicGain(CInstance* self, double gain, double ms) {
  if (Flag(self, global_changingost)) return;
  tql::CallBuiltin(builtin_audio_sound_gain, {Get(self, global_ost), RValue(gain), RValue(ms)});
}

}  // namespace

// Alarm 0: the subtitle line shown and counted, then hidden.
TQL_SCRIPT(tql_Object_obj_camera_Alarm_0) {
  ScriptFrame frame("tql_Object_obj_camera_Alarm_0");
  RValue_AssignUndefined(&result);
  if (tql::Greater(GetReal(self, global_t_timer), GetReal(self, global_t_timer_max))) {
    MusicGain(self, 1, 60);
    SetBool(self, global_showText, false);
    director::Set(self, global_t_, kEmpty);
    director::Set(self, global_i_, kEmpty);
  } else {
    SetBool(self, global_showText, true);
    Set(self, global_t_timer, GetReal(self, global_t_timer) + 1);
    self->SetAlarm(0, 1);
  }
  return result;
}
TQL_REGISTER_CODE(tql_Object_obj_camera_Alarm_0);

// Alarm 1: the cue before a line, the music lowered under it.
TQL_SCRIPT(tql_Object_obj_camera_Alarm_1) {
  ScriptFrame frame("tql_Object_obj_camera_Alarm_1");
  RValue_AssignUndefined(&result);
  MusicGain(self, 0.5, 30);
  tql::CallBuiltin(builtin_audio_play_sound_on, {Get(self, global_cam_emit), Sound(kSoundCue), RValue(false),
                                                 RValue(0), RValue(kCueGain)});
  return result;
}
TQL_REGISTER_CODE(tql_Object_obj_camera_Alarm_1);

// Alarm 2: the announcer's lines one after another, a gap between them.
TQL_SCRIPT(tql_Object_obj_camera_Alarm_2) {
  ScriptFrame frame("tql_Object_obj_camera_Alarm_2");
  RValue_AssignUndefined(&result);
  if (!tql::Greater(GetReal(self, global_t_timer), GetReal(self, global_t_timer_agreement_max))) {
    SetBool(self, global_showText, true);
    Set(self, global_t_timer, GetReal(self, global_t_timer) + 1);
    self->SetAlarm(2, 1);
    return result;
  }
  const RValue announcer = Get(self, global_agreement);
  if (tql::Equal(tql::Real(announcer), director_assets::kNoone)) return result;
  const double line = director::GetRealOn(self, announcer, global_textnum);
  const RValue lines = director::GetOn(self, announcer, global_textline);
  if (tql::Less(line, tql::CallBuiltinReal(builtin_array_length, {lines}) - 1)) {
    tql::CallBuiltin(builtin_call_later, {RValue(0.1), RValue(0), Get(self, global_callback)});
    tql::SetOn(announcer, global_textnum, RValue(line + 1));
    SetBool(self, global_showText, false);
    Set(self, global_t_timer, 0);
    Set(self, global_t_,
        tql::Element(director::GetOn(self, announcer, global_textline),
                     static_cast<int32_t>(director::GetRealOn(self, announcer, global_textnum))));
    self->SetAlarm(2, kLineGap);
  } else {
    director::CallIfMethod(self, self, global_StopText, {});
  }
  return result;
}
TQL_REGISTER_CODE(tql_Object_obj_camera_Alarm_2);

// Alarm 3: the intro's first sound.
TQL_SCRIPT(tql_Object_obj_camera_Alarm_3) {
  ScriptFrame frame("tql_Object_obj_camera_Alarm_3");
  RValue_AssignUndefined(&result);
  tql::CallBuiltin(builtin_audio_play_sound, {Sound(kSoundIntroHit), RValue(1), RValue(false)});
  return result;
}
TQL_REGISTER_CODE(tql_Object_obj_camera_Alarm_3);

// Alarm 4: the intro's fade-in; half way the music resumes and the first
// agreement is read out (once: the music is no longer paused after it).
TQL_SCRIPT(tql_Object_obj_camera_Alarm_4) {
  ScriptFrame frame("tql_Object_obj_camera_Alarm_4");
  RValue_AssignUndefined(&result);
  const double fade = GetReal(self, global_fade_alpha);
  if (!tql::Greater(fade, 0)) {
    self->SetAlarm(5, kTourStart);
    return result;
  }
  const RValue ost = Get(self, global_ost);
  if (tql::Less(fade, 0.5) && tql::Truthy(tql::CallBuiltin(builtin_audio_is_paused, {ost}))) {
    tql::CallBuiltin(builtin_audio_resume_sound, {ost});
    director::CallIfMethod(
        self, self, global_AnnounceContract,
        {RValue(static_cast<double>(self->id)), tql::Element(Get(self, global_textline), 0)});
  }
  Set(self, global_fade_alpha, GetReal(self, global_fade_alpha) - 0.01);
  self->SetAlarm(4, 1);
  return result;
}
TQL_REGISTER_CODE(tql_Object_obj_camera_Alarm_4);

// Alarm 5: the camera tour, one camera a call.
TQL_SCRIPT(tql_Object_obj_camera_Alarm_5) {
  ScriptFrame frame("tql_Object_obj_camera_Alarm_5");
  RValue_AssignUndefined(&result);
  const double step = GetReal(self, global_switchcameraintro);
  for (int32_t k = 0; k < 4; ++k) {
    if (!tql::Equal(step, k)) continue;
    director::CallIfMethod(self, self, global_SwitchCameraIntro, {RValue(kTourCameras[k])});
    Set(self, global_switchcameraintro, GetReal(self, global_switchcameraintro) + 1);
    break;
  }
  if (!tql::Greater(GetReal(self, global_switchcameraintro), 3)) {
    self->SetAlarm(5, kTourShot);
  } else {
    self->SetAlarm(6, kTourEnd);
  }
  return result;
}
TQL_REGISTER_CODE(tql_Object_obj_camera_Alarm_5);

// Alarm 6: the tour is over and seen; play begins.
TQL_SCRIPT(tql_Object_obj_camera_Alarm_6) {
  ScriptFrame frame("tql_Object_obj_camera_Alarm_6");
  RValue_AssignUndefined(&result);
  tql::CallBuiltin(builtin_ini_open, {kSaveFile});
  tql::CallBuiltin(builtin_ini_write_real, {kIntroCam, kSkip, RValue(1)});
  tql::CallBuiltin(builtin_ini_close, {});
  SetBool(self, global_skipIntro, true);
  Set(self, global_cut_begin, 0);
  return result;
}
TQL_REGISTER_CODE(tql_Object_obj_camera_Alarm_6);

// Alarm 7: after a death, silence and the room again from the intro phase.
TQL_SCRIPT(tql_Object_obj_camera_Alarm_7) {
  ScriptFrame frame("tql_Object_obj_camera_Alarm_7");
  RValue_AssignUndefined(&result);
  tql::CallBuiltin(builtin_audio_stop_all, {});
  Set(self, global_fade_alpha, 1);
  Set(self, global_cut_begin, 2);
  tql::CallBuiltin(builtin_room_restart, {});
  return result;
}
TQL_REGISTER_CODE(tql_Object_obj_camera_Alarm_7);

// Alarm 10: the short fade-in of an intro seen before.
TQL_SCRIPT(tql_Object_obj_camera_Alarm_10) {
  ScriptFrame frame("tql_Object_obj_camera_Alarm_10");
  RValue_AssignUndefined(&result);
  Set(self, global_cut_begin, 0);
  const RValue ost = Get(self, global_ost);
  if (tql::Truthy(tql::CallBuiltin(builtin_audio_is_paused, {ost})))
    tql::CallBuiltin(builtin_audio_resume_sound, {ost});
  const double fade = GetReal(self, global_fade_alpha);
  if (tql::Greater(fade, 0)) {
    Set(self, global_fade_alpha, fade - 0.025);
    self->SetAlarm(10, 1);
  } else {
    Set(self, global_fade_alpha, 0);
  }
  return result;
}
TQL_REGISTER_CODE(tql_Object_obj_camera_Alarm_10);

// Step: F4 toggles full screen (Alt+F4 then ends the game); on a pad the
// player's direction flags move the mouse pointer.
TQL_SCRIPT(tql_Object_obj_camera_Step_0) {
  ScriptFrame frame("tql_Object_obj_camera_Step_0");
  RValue_AssignUndefined(&result);
  if (Pressed(kKeyF4))
    tql::CallBuiltin(builtin_window_set_fullscreen,
                     {RValue(!tql::Truthy(tql::CallBuiltin(builtin_window_get_fullscreen, {})))});
  if (Pressed(kKeyF4) && tql::Truthy(tql::CallBuiltin(builtin_keyboard_check, {RValue(kKeyAlt)})))
    tql::CallBuiltin(builtin_game_end, {});
  const RValue player(kObjPlayer);
  if (!tql::Truthy(director::GetOn(self, player, global_isGamepad))) return result;
  auto flag = [&](const CompiledCodeRef& var) { return tql::Truthy(director::GetOn(self, player, var)); };
  double mx = tql::CallBuiltinReal(builtin_device_mouse_raw_x, {RValue(0)});
  double my = tql::CallBuiltinReal(builtin_device_mouse_raw_y, {RValue(0)});
  if (flag(global_k_rt) || flag(global_k_rot_r)) mx += kPointerStep;
  if (flag(global_k_lt) || flag(global_k_rot_l)) mx -= kPointerStep;
  my += kPointerStep * director::GetRealOn(self, player, global_k_dn);
  my -= kPointerStep * director::GetRealOn(self, player, global_k_up);
  tql::CallBuiltin(builtin_window_mouse_set, {RValue(mx), RValue(my)});
  return result;
}
TQL_REGISTER_CODE(tql_Object_obj_camera_Step_0);

// Room Start, in every room and after every restart: the saved progress,
// the signed agreements again, the player at its start point, the starting
// camera, the ambience and the music (waiting for the intro unless in
// play); the first room prepares the texts and models and moves on.
TQL_SCRIPT(tql_Object_obj_camera_Other_4) {
  ScriptFrame frame("tql_Object_obj_camera_Other_4");
  RValue_AssignUndefined(&result);
  director::CallIfMethod(self, self, global_LoadGame, {});
  director::CallGlobalFunction(self, global_ContractSign, {RValue(true)});

  if (tql::Truthy(tql::CallBuiltin(builtin_instance_exists, {RValue(kObjPlayerStart)}))) {
    const RValue start(kObjPlayerStart);
    const RValue p = tql::CallBuiltin(builtin_instance_create_depth,
                                      {director::GetOn(self, start, global_x),
                                       director::GetOn(self, start, global_y), RValue(0), RValue(kObjPlayer)},
                                      self, other);
    Set(self, global_target_p, p);
  }

  if (tql::Truthy(tql::CallBuiltin(builtin_instance_exists, {RValue(kObjCameraSpot)}))) {
    CInstance* spotSelf = self;
    CInstance* spotOther = other;
    for (WithScope with(spotSelf, spotOther, RValue(kObjCameraSpot)); with.Next();) {
      if (tql::Truthy(tql::Get(spotSelf, global_startactive)))
        director::CallIfMethod(spotSelf, spotOther, global_SetCamera, {});
    }
    if (!tql::Truthy(tql::CallBuiltin(builtin_audio_is_playing, {Sound(kSoundAmbience)})))
      tql::CallBuiltin(builtin_audio_play_sound, {Sound(kSoundAmbience), RValue(1), RValue(true)});
    if (!tql::Truthy(tql::CallBuiltin(builtin_audio_is_playing, {Sound(director_assets::kSoundMusic)})))
      Set(self, global_ost,
          tql::CallBuiltin(
              builtin_audio_play_sound_on,
              {Get(self, global_cam_emit), Sound(director_assets::kSoundMusic), RValue(true), RValue(1)}));
    if (!tql::Equal(GetReal(self, global_cut_begin), 0)) {
      tql::CallBuiltin(builtin_audio_pause_sound, {Get(self, global_ost)});
    } else {
      tql::CallBuiltin(builtin_audio_resume_sound, {Get(self, global_ost)});
    }
  }

  if (tql::Equal(tql::Real(director::BuiltinGlobal(self, "room")), 0)) {
    // The voices' texts come from the agreement lines; without the script
    // that writes them there is nothing to copy.
    if (director::CallGlobalFunction(self, global_Contract_0_text, {})) {
      Set(self, global_i, 0);
      while (tql::Less(GetReal(self, global_i),
                       tql::CallBuiltinReal(builtin_array_length, {Get(self, global_agr_text)}))) {
        const int32_t at = static_cast<int32_t>(GetReal(self, global_i));
        RValue voices = Get(self, global_text_agreement_voices);
        const bool wasArray = tql::IsArray(voices);
        tql::SetElement(voices, at, tql::Element(Get(self, global_agr_text), at));
        if (!wasArray) Set(self, global_text_agreement_voices, voices);
        Set(self, global_i, GetReal(self, global_i) + 1);
      }
    }
    tql::CallScript(tql_Script_InitModels, {}, self, other);
    tql::CallBuiltin(builtin_room_goto_next, {});
  }
  return result;
}
TQL_REGISTER_CODE(tql_Object_obj_camera_Other_4);

// Draw GUI: the phase's 2D layer over the frame.
TQL_SCRIPT(tql_Object_obj_camera_Draw_64) {
  ScriptFrame frame("tql_Object_obj_camera_Draw_64");
  RValue_AssignUndefined(&result);
  const double phase = GetReal(self, global_cut_begin);
  if (tql::Equal(phase, 0)) {
    if (Flag(self, global_isComputer)) director::CallIfMethod(self, self, global_DrawComputer, {});
    director::CallIfMethod(self, self, global_DrawGUI, {});
  } else if (tql::Equal(phase, 1)) {
    director::CallIfMethod(self, self, global_DrawBegin, {});
  } else {
    director::CallIfMethod(self, self, global_DrawGUI, {});
    director::CallIfMethod(self, self, global_DrawIntro, {});
  }
  return result;
}
TQL_REGISTER_CODE(tql_Object_obj_camera_Draw_64);
