// The moon and the game's end: framed through the hand-held camera from its
// floor zone for 200 steps in all, it plays its chain of hush lines, starts
// the end music, sends the player away and shows the end texts one after
// the other; the last one stays.
#include "game/common/script_constants.h"
#include "game/world/world_face.h"

TQL_BUILTIN(array_length);
TQL_BUILTIN(audio_is_playing);
TQL_BUILTIN(audio_play_sound);
TQL_BUILTIN(audio_sound_gain);
TQL_BUILTIN(place_meeting);
TQL_BUILTIN(point_direction);
TQL_BUILTIN(show_debug_message);
TQL_BUILTIN(string);

TQL_GLOBAL(model);
TQL_GLOBAL(tex);
TQL_GLOBAL(mod_moon);
TQL_GLOBAL(tex_moon);
TQL_GLOBAL(timer);
TQL_GLOBAL(endtime);
TQL_GLOBAL(endtext);
TQL_GLOBAL(ostend);
TQL_GLOBAL(camera_type);
TQL_GLOBAL(look_dir);
TQL_GLOBAL(look_pitch);
TQL_GLOBAL(focusmoon);
TQL_GLOBAL(focusend);
TQL_GLOBAL(t_hush);
TQL_GLOBAL(str_end);
TQL_GLOBAL(fo_end);
TQL_GLOBAL(showEnd);
TQL_GLOBAL(SetHush);
TQL_GLOBAL(StopText);

TQL_STRING(kPreparing, "si prepara");
TQL_STRING(kLookDir, "lookdir: ");
TQL_STRING(kLookPitch, "lookpitch: ");
TQL_STRING(kNoHush, "");
TQL_STRING(kCredits1, "credits_1");
TQL_STRING(kCredits2, "credits_2");
TQL_STRING(kCredits3, "credits_3");
TQL_STRING(kCredits4, "credits_4");
TQL_STRING(kCredits5, "credits_5");
TQL_STRING(kMoon1, "moon_1");
TQL_STRING(kMoon2, "moon_2");
TQL_STRING(kMoon3, "moon_3");
TQL_STRING(kMoon4, "moon_4");
TQL_STRING(kMoon5, "moon_5");
TQL_STRING(kMoon6, "moon_6");
TQL_STRING(kMoon7, "moon_7");

TQL_SCRIPT(tql_Object_obj_moon_Create_0);
TQL_SCRIPT(tql_Object_obj_moon_Step_1);
TQL_SCRIPT(tql_Object_obj_moon_Alarm_0);
TQL_SCRIPT(tql_Object_obj_moon_Alarm_1);
TQL_SCRIPT(tql_Object_obj_moon_Alarm_2);
TQL_SCRIPT(tql_Object_obj_moon_Alarm_3);
TQL_SCRIPT(tql_Object_obj_moon_Alarm_5);
TQL_SCRIPT(tql_Object_obj_moon_Alarm_6);
TQL_SCRIPT(tql_Object_obj_moon_Alarm_7);
TQL_SCRIPT(tql_Object_obj_moon_Alarm_8);
TQL_SCRIPT(tql_Object_obj_moon_Alarm_9);
TQL_SCRIPT(tql_Object_obj_moon_Alarm_10);

namespace {

using namespace world;

constexpr double kCameraItemView = 4, kFramedSteps = 200, kStarted = 201;
constexpr double kDirWindow = 20, kPitchLow = -40, kPitchHigh = -20;
constexpr double kSoundFramed = 29, kSoundEnd = 44, kWhite = 16777215;
constexpr double kAwayX = 2000, kAwayY = 2000;
constexpr double kFontFirst = 4, kFontRest = 3;
constexpr int32_t kFirstTextDelay = 460, kNextTextDelay = 240;

void DebugLine(const RValue& text) {
  tql::CallBuiltin(builtin_show_debug_message, {text});
}
void DebugValue(const tql::StringConstant& label, CInstance* player, const CompiledCodeRef& var) {
  DebugLine(tql::Add(label, tql::CallBuiltin(builtin_string, {tql::Get(player, var)})));
}
bool Playing(double sound) {
  return tql::Truthy(tql::CallBuiltin(builtin_audio_is_playing, {RValue(sound)}));
}
void Hush(CInstance* self, const tql::StringConstant& key, double sound, double seconds) {
  CallDirector(self, global_SetHush, {T(self, key), RValue(sound), RValue(seconds), RValue(kWhite)});
}
// A waiting alarm comes back next step while a hush line is still shown.
bool HushShown(CInstance* self, int32_t alarm) {
  if (tql::Equals(Director(global_t_hush), kNoHush)) return false;
  self->SetAlarm(alarm, 1);
  return true;
}

// One step of the player's look, the player as self and the moon as other.
void Frame(CInstance* player, CInstance* moon) {
  const bool inZone = tql::Truthy(tql::CallBuiltin(
      builtin_place_meeting, {RValue(player->x), RValue(player->y), RValue(kObjFloorM)}, player, moon));
  if (!inZone || !tql::Equal(tql::Real(Director(global_camera_type)), kCameraItemView)) return;
  const double d = tql::Real(tql::CallBuiltin(
      builtin_point_direction, {RValue(player->x), RValue(player->y), RValue(moon->x), RValue(moon->y)}));
  const double dir = tql::GetReal(player, global_look_dir), pitch = tql::GetReal(player, global_look_pitch);
  // Plain comparisons: no wrapping at 0 or 360 degrees.
  const bool framed = dir > d - kDirWindow && dir < d + kDirWindow && pitch > kPitchLow && pitch < kPitchHigh;
  if (framed) {
    tql::Set(player, global_focusmoon, RValue(true));
    if (tql::Equal(tql::GetReal(moon, global_timer), 0) && !Playing(kSoundFramed)) {
      CallDirector(moon, global_StopText, {});
      tql::CallBuiltin(builtin_audio_play_sound, {RValue(kSoundFramed), RValue(1), RValue(true), RValue(0)});
      tql::CallBuiltin(builtin_audio_sound_gain, {RValue(kSoundFramed), RValue(0.5), RValue(6000)});
    }
    DebugLine(kPreparing);
    tql::Set(moon, global_timer, tql::GetReal(moon, global_timer) + 1);
  }
  DebugValue(kLookDir, player, global_look_dir);
  DebugValue(kLookPitch, player, global_look_pitch);
}

}  // namespace

TQL_SCRIPT(tql_Object_obj_moon_Create_0) {
  ScriptFrame frame("tql_Object_obj_moon_Create_0");
  tql::Set(self, global_model, tql::Global(global_mod_moon));
  tql::Set(self, global_tex, tql::Global(global_tex_moon));
  tql::Set(self, global_timer, 0);
  tql::Set(self, global_endtime, 0);
  tql::Set(self, global_endtext,
           tql::NewArray({T(self, kCredits1), T(self, kCredits2), T(self, kCredits3), T(self, kCredits4),
                          T(self, kCredits5)}));
  return result;
}
TQL_REGISTER_CODE(tql_Object_obj_moon_Create_0);

TQL_SCRIPT(tql_Object_obj_moon_Step_1) {
  ScriptFrame frame("tql_Object_obj_moon_Step_1");
  if (KKObjectBase* player = Instance_FirstLiveOfObject(kObjPlayer)) Frame(AsInstance(player), self);
  if (tql::Equal(tql::GetReal(self, global_timer), kFramedSteps)) {
    tql::Set(self, global_timer, kStarted);
    self->SetAlarm(0, 1);
  }
  return result;
}
TQL_REGISTER_CODE(tql_Object_obj_moon_Step_1);

// The chain of hush lines: each alarm sets the next; alarm 4 is not one.

#define MOON_HUSH_ALARM(n, waits, key, sound, seconds, next, delay, before) \
  TQL_SCRIPT(tql_Object_obj_moon_Alarm_##n) {                               \
    ScriptFrame frame("tql_Object_obj_moon_Alarm_" #n);                     \
    if (waits && HushShown(self, n)) return result;                         \
    before;                                                                 \
    Hush(self, key, sound, seconds);                                        \
    self->SetAlarm(next, delay);                                            \
    return result;                                                          \
  }                                                                         \
  TQL_REGISTER_CODE(tql_Object_obj_moon_Alarm_##n)

MOON_HUSH_ALARM(0, false, kMoon1, 53, 4, 1, 240, (void)0);
MOON_HUSH_ALARM(1, true, kMoon2, 42, 5, 2, 300, (void)0);
MOON_HUSH_ALARM(2, true, kMoon3, 12, 3, 3, 180, (void)0);
MOON_HUSH_ALARM(3, true, kMoon4, 72, 3, 5, 180, (void)0);
MOON_HUSH_ALARM(5, true, kMoon5, 48, 6, 6, 240, (void)0);
// The end music fades in under the sixth line.
MOON_HUSH_ALARM(6, true, kMoon6, 28, 3, 7, 220, {
  const RValue voice =
      tql::CallBuiltin(builtin_audio_play_sound, {RValue(kSoundEnd), RValue(1), RValue(false), RValue(0)});
  tql::Set(self, global_ostend, voice);
  tql::CallBuiltin(builtin_audio_sound_gain, {voice, RValue(1), RValue(3000)});
});
MOON_HUSH_ALARM(7, true, kMoon7, 81, 6, 8, 480, (void)0);
#undef MOON_HUSH_ALARM

// The player sent away with its view held.
TQL_SCRIPT(tql_Object_obj_moon_Alarm_8) {
  ScriptFrame frame("tql_Object_obj_moon_Alarm_8");
  tql::SetOnStrict(RValue(kObjPlayer), global_focusend, RValue(true));
  tql::SetBuiltinOnStrict(RValue(kObjPlayer), "x", RValue(kAwayX));
  tql::SetBuiltinOnStrict(RValue(kObjPlayer), "y", RValue(kAwayY));
  self->SetAlarm(9, 230);
  return result;
}
TQL_REGISTER_CODE(tql_Object_obj_moon_Alarm_8);

TQL_SCRIPT(tql_Object_obj_moon_Alarm_9) {
  ScriptFrame frame("tql_Object_obj_moon_Alarm_9");
  const RValue texts = tql::Get(self, global_endtext);
  SetDirector(global_str_end, tql::Element(texts, static_cast<int32_t>(tql::GetReal(self, global_endtime))));
  SetDirector(global_fo_end, RValue(kFontFirst));
  SetDirector(global_showEnd, RValue(true));
  self->SetAlarm(10, kFirstTextDelay);
  return result;
}
TQL_REGISTER_CODE(tql_Object_obj_moon_Alarm_9);

// The next end text every 240 steps; the last one stays.
TQL_SCRIPT(tql_Object_obj_moon_Alarm_10) {
  ScriptFrame frame("tql_Object_obj_moon_Alarm_10");
  const RValue texts = tql::Get(self, global_endtext);
  const double last = tql::CallBuiltinReal(builtin_array_length, {texts}) - 1;
  const double now = tql::GetReal(self, global_endtime);
  if (!tql::Less(now, last)) return result;
  tql::Set(self, global_endtime, now + 1);
  SetDirector(global_fo_end, RValue(kFontRest));
  SetDirector(global_str_end, tql::Element(texts, static_cast<int32_t>(now + 1)));
  self->SetAlarm(10, kNextTextDelay);
  return result;
}
TQL_REGISTER_CODE(tql_Object_obj_moon_Alarm_10);
