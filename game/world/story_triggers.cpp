// The story triggers: invisible zones that act once when the player walks
// into them while their condition holds (music, hush lines, the voice, a
// monster sent after the player, the ambush, the keeper's last scare), then
// remove themselves. A trigger whose condition fails stays and is tried on
// every later touch.
#include "game/common/script_constants.h"
#include "game/world/world_face.h"

TQL_BUILTIN(audio_pause_sound);
TQL_BUILTIN(ini_write_real);

TQL_GLOBAL(active);
TQL_GLOBAL(deaths);
TQL_GLOBAL(ost);
TQL_GLOBAL(enemy_health);
TQL_GLOBAL(ambush);
TQL_GLOBAL(setScare);
TQL_GLOBAL(lastScare);
TQL_GLOBAL(SetHush);
TQL_GLOBAL(ChangeOst);
TQL_GLOBAL(StopOst);

TQL_STRING(kSectionTr, "tr");
TQL_STRING(kKeyVoice, "voice");
TQL_STRING(kHushSky, "hush_sky");
TQL_STRING(kVoice1, "voice_1");
TQL_STRING(kVoice2, "voice_2");

TQL_SCRIPT(tql_Object_obj_tr_lobbyost_Create_0);
TQL_SCRIPT(tql_Object_obj_tr_lobbyost_Collision_obj_player);
TQL_SCRIPT(tql_Object_obj_tr_stopost_Create_0);
TQL_SCRIPT(tql_Object_obj_tr_stopost_Collision_obj_player);
TQL_SCRIPT(tql_Object_obj_tr_hush_1_Create_0);
TQL_SCRIPT(tql_Object_obj_tr_hush_1_Collision_obj_player);
TQL_SCRIPT(tql_Object_obj_tr_voice_1_Create_0);
TQL_SCRIPT(tql_Object_obj_tr_voice_1_Collision_obj_player);
TQL_SCRIPT(tql_Object_obj_tr_voice_1_Alarm_0);
TQL_SCRIPT(tql_Object_obj_tr_voice_1_Alarm_1);
TQL_SCRIPT(tql_Object_obj_tr_1_Create_0);
TQL_SCRIPT(tql_Object_obj_tr_1_Collision_obj_player);
TQL_SCRIPT(tql_Object_obj_tr_2_Create_0);
TQL_SCRIPT(tql_Object_obj_tr_2_Collision_obj_player);
TQL_SCRIPT(tql_Object_obj_tr_ambush_pre_Create_0);
TQL_SCRIPT(tql_Object_obj_tr_ambush_pre_Collision_obj_player);
TQL_SCRIPT(tql_Object_obj_tr_ambush_Create_0);
TQL_SCRIPT(tql_Object_obj_tr_ambush_Collision_obj_player);
TQL_SCRIPT(tql_Object_obj_tr_keeper_last_Create_0);
TQL_SCRIPT(tql_Object_obj_tr_keeper_last_Collision_obj_player);

namespace {

using namespace world;

constexpr double kSoundLobby = 66, kSoundVoiceFirst = 25, kSoundVoiceSecond = 80, kSoundVoiceHush = 33;
constexpr double kVoiceHeight = 16, kVoiceSeconds = 6, kWhite = 16777215;
constexpr double kVoiceFirstDelay = 60, kVoiceSecondDelay = 180, kUnhurt = 5;
constexpr int32_t kGunSlot = 2, kCameraSlot = 3;

bool Active(CInstance* self) {
  return tql::GetBool(self, global_active);
}
void SetActive(CInstance* self) {
  tql::Set(self, global_active, RValue(true));
}
bool Carries(int32_t slot) {
  return tql::Truthy(tql::GetOn(RValue(kObjPlayer), global_i_weapon, slot));
}
void Hush(CInstance* self, const tql::StringConstant& key, double sound, double seconds, double colour) {
  CallDirector(self, global_SetHush, {T(self, key), RValue(sound), RValue(seconds), RValue(colour)});
}

// The placed monster to the release spot, planning its path next step. A
// monster already gone is left alone rather than written to.
void Release() {
  CInstance* monster = InstanceOf(RValue(static_cast<double>(kMonsterReleased)));
  if (!monster) {
    DebugConsole->Output("%s: monster %d is gone, nothing released\n",
                         g_StackTraceHead ? g_StackTraceHead->name : "", kMonsterReleased);
    return;
  }
  KKObjectBase* spot = Instance_FirstLiveOfObject(kObjReleaseSpot);
  if (!spot) {
    Error_Report("Unable to find any instance for object index '%d' name '%s'", kObjReleaseSpot,
                 "obj_release_spot");
    return;
  }
  tql::SetBuiltin(monster, "x", RValue(AsInstance(spot)->x));
  tql::SetBuiltin(monster, "y", RValue(AsInstance(spot)->y));
  monster->SetAlarm(11, 1);
}

}  // namespace

#define STORY_TRIGGER_CREATE(object)                      \
  TQL_SCRIPT(tql_Object_##object##_Create_0) {            \
    ScriptFrame frame("tql_Object_" #object "_Create_0"); \
    tql::Set(self, global_active, RValue(false));         \
    return result;                                        \
  }                                                       \
  TQL_REGISTER_CODE(tql_Object_##object##_Create_0)
STORY_TRIGGER_CREATE(obj_tr_lobbyost);
STORY_TRIGGER_CREATE(obj_tr_stopost);
STORY_TRIGGER_CREATE(obj_tr_hush_1);
STORY_TRIGGER_CREATE(obj_tr_1);
STORY_TRIGGER_CREATE(obj_tr_2);
STORY_TRIGGER_CREATE(obj_tr_ambush_pre);
STORY_TRIGGER_CREATE(obj_tr_ambush);
STORY_TRIGGER_CREATE(obj_tr_keeper_last);
#undef STORY_TRIGGER_CREATE

TQL_SCRIPT(tql_Object_obj_tr_lobbyost_Collision_obj_player) {
  ScriptFrame frame("tql_Object_obj_tr_lobbyost_Collision_obj_player");
  if (Active(self)) return result;
  SetActive(self);
  CallDirector(self, global_ChangeOst, {RValue(kSoundLobby)});
  DestroySelf(self);
  return result;
}
TQL_REGISTER_CODE(tql_Object_obj_tr_lobbyost_Collision_obj_player);

TQL_SCRIPT(tql_Object_obj_tr_stopost_Collision_obj_player) {
  ScriptFrame frame("tql_Object_obj_tr_stopost_Collision_obj_player");
  if (Active(self)) return result;
  SetActive(self);
  CallDirector(self, global_StopOst, {});
  DestroySelf(self);
  return result;
}
TQL_REGISTER_CODE(tql_Object_obj_tr_stopost_Collision_obj_player);

// Only the text: the director's own sound, seconds and red apply.
TQL_SCRIPT(tql_Object_obj_tr_hush_1_Collision_obj_player) {
  ScriptFrame frame("tql_Object_obj_tr_hush_1_Collision_obj_player");
  if (!Carries(kCameraSlot)) return result;
  CallDirector(self, global_SetHush, {T(self, kHushSky)});
  DestroySelf(self);
  return result;
}
TQL_REGISTER_CODE(tql_Object_obj_tr_hush_1_Collision_obj_player);

// Heard once per save file: the key it writes removes it from then on.
TQL_SCRIPT(tql_Object_obj_tr_voice_1_Create_0) {
  ScriptFrame frame("tql_Object_obj_tr_voice_1_Create_0");
  tql::Set(self, global_active, RValue(false));
  if (Saved(kSectionTr, kKeyVoice)) DestroySelf(self);
  return result;
}
TQL_REGISTER_CODE(tql_Object_obj_tr_voice_1_Create_0);

TQL_SCRIPT(tql_Object_obj_tr_voice_1_Collision_obj_player) {
  ScriptFrame frame("tql_Object_obj_tr_voice_1_Collision_obj_player");
  if (!tql::Greater(tql::Real(tql::Global(global_deaths)), 0) || Active(self)) return result;
  tql::CallBuiltin(builtin_ini_open, {kSaveIni});
  tql::CallBuiltin(builtin_ini_write_real, {kSectionTr, kKeyVoice, RValue(1)});
  tql::CallBuiltin(builtin_ini_close, {});
  PlayAt(self, kSoundVoiceFirst, kVoiceHeight);
  SetActive(self);
  self->SetAlarm(0, static_cast<int32_t>(kVoiceFirstDelay));
  return result;
}
TQL_REGISTER_CODE(tql_Object_obj_tr_voice_1_Collision_obj_player);

TQL_SCRIPT(tql_Object_obj_tr_voice_1_Alarm_0) {
  ScriptFrame frame("tql_Object_obj_tr_voice_1_Alarm_0");
  PlayAt(self, kSoundVoiceSecond, kVoiceHeight);
  Hush(self, kVoice1, kSoundVoiceHush, kVoiceSeconds, kWhite);
  self->SetAlarm(1, static_cast<int32_t>(kVoiceSecondDelay));
  return result;
}
TQL_REGISTER_CODE(tql_Object_obj_tr_voice_1_Alarm_0);

TQL_SCRIPT(tql_Object_obj_tr_voice_1_Alarm_1) {
  ScriptFrame frame("tql_Object_obj_tr_voice_1_Alarm_1");
  Hush(self, kVoice2, kSoundVoiceHush, kVoiceSeconds, kWhite);
  DestroySelf(self);
  return result;
}
TQL_REGISTER_CODE(tql_Object_obj_tr_voice_1_Alarm_1);

// Pauses the music (the director resumes it) and lets the monster loose.
TQL_SCRIPT(tql_Object_obj_tr_1_Collision_obj_player) {
  ScriptFrame frame("tql_Object_obj_tr_1_Collision_obj_player");
  if (Active(self)) return result;
  tql::CallBuiltin(builtin_audio_pause_sound, {Director(global_ost)}, self, self);
  SetActive(self);
  Release();
  DestroySelf(self);
  return result;
}
TQL_REGISTER_CODE(tql_Object_obj_tr_1_Collision_obj_player);

// Only while the monster is unhurt and the player has the gun; a monster
// that is gone reads as health 0.
TQL_SCRIPT(tql_Object_obj_tr_2_Collision_obj_player) {
  ScriptFrame frame("tql_Object_obj_tr_2_Collision_obj_player");
  if (Active(self) || !Carries(kGunSlot)) return result;
  const double health = tql::Real(tql::GetOn(RValue(static_cast<double>(kMonsterReleased)),
                                             global_enemy_health, kNoArrayIndex, RValue(0)));
  if (!tql::Equal(health, kUnhurt)) return result;
  SetActive(self);
  Release();
  DestroySelf(self);
  return result;
}
TQL_REGISTER_CODE(tql_Object_obj_tr_2_Collision_obj_player);

// Crossed during the button's countdown, it arms the ambush.
TQL_SCRIPT(tql_Object_obj_tr_ambush_pre_Collision_obj_player) {
  ScriptFrame frame("tql_Object_obj_tr_ambush_pre_Collision_obj_player");
  if (!Exists(kObjTrAmbush) || !Exists(kObjButton)) return result;
  if (!tql::Truthy(tql::GetOn(RValue(kObjButton), global_active))) return result;
  tql::SetOnStrict(RValue(kObjTrAmbush), global_active, RValue(true));
  DestroySelf(self);
  return result;
}
TQL_REGISTER_CODE(tql_Object_obj_tr_ambush_pre_Collision_obj_player);

TQL_SCRIPT(tql_Object_obj_tr_ambush_Collision_obj_player) {
  ScriptFrame frame("tql_Object_obj_tr_ambush_Collision_obj_player");
  if (!Carries(kCameraSlot) && !Active(self)) return result;
  tql::SetOnStrict(RValue(static_cast<double>(kMonsterAmbush)), global_ambush, RValue(2));
  DestroySelf(self);
  return result;
}
TQL_REGISTER_CODE(tql_Object_obj_tr_ambush_Collision_obj_player);

// The scare takes the camera, so this does not wait for it: the keeper's
// hand-off to the moon gives it back.
TQL_SCRIPT(tql_Object_obj_tr_keeper_last_Collision_obj_player) {
  ScriptFrame frame("tql_Object_obj_tr_keeper_last_Collision_obj_player");
  if (!Exists(kObjKeeper) || !tql::Truthy(tql::GetOn(RValue(kObjKeeper), global_setScare))) return result;
  tql::SetOnStrict(RValue(kObjKeeper), global_lastScare, RValue(true));
  DestroySelf(self);
  return result;
}
TQL_REGISTER_CODE(tql_Object_obj_tr_keeper_last_Collision_obj_player);
