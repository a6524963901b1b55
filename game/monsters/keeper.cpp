// The keeper: a still figure that counts the steps in which the player,
// from its watch zone, looks at it through the camera item, then comes
// with a looping sound. It scares the player when it arrives while the
// camera is still up (and the save remembers it), and is called off when
// the look strays or the camera is down. The last-scare trigger wakes it
// once more: it sings and hands the game to the moon's camera.
#include "core/code/instance_model.h"
#include "game/monsters/monster_face.h"
#include "game/startup/startup_scripts.h"

TQL_BUILTIN(audio_play_sound);
TQL_BUILTIN(audio_sound_gain);
TQL_BUILTIN(event_inherited);
TQL_BUILTIN(ini_close);
TQL_BUILTIN(ini_open);
TQL_BUILTIN(ini_write_real);
TQL_BUILTIN(instance_destroy);
TQL_BUILTIN(place_meeting);
TQL_BUILTIN(string);

TQL_GLOBAL(anim);
TQL_GLOBAL(sang);
TQL_GLOBAL(onspot);
TQL_GLOBAL(setScare);
TQL_GLOBAL(lastScare);
TQL_GLOBAL(SetScare);
TQL_GLOBAL(TurnoffScare);
TQL_GLOBAL(GetHit);
TQL_GLOBAL(model);
TQL_GLOBAL(mod_keeper);
TQL_GLOBAL(look_pitch);
TQL_GLOBAL(i_weapon);
TQL_GLOBAL(focusmoon);
TQL_GLOBAL(camera_type);
TQL_GLOBAL(ost);
TQL_GLOBAL(fog_end);
TQL_GLOBAL(SetHush);
TQL_GLOBAL(camno);
TQL_GLOBAL(SetCamera);

TQL_STRING(kKeeperIdle, "idle");
TQL_STRING(kSaveFile, "save.ini");
TQL_STRING(kKeeperKey, "keeper");
TQL_STRING(kPreparing, "si prepara");
TQL_STRING(kComing, "arriva");
TQL_STRING(kLookDir, "lookdir: ");
TQL_STRING(kLookPitch, "lookpitch: ");
TQL_STRING(kHushCamera, "hush_camera");

TQL_SCRIPT(tql_Script_SetScare_tql_Object_obj_keeper_Create_0);
TQL_SCRIPT(tql_Script_TurnoffScare_tql_Object_obj_keeper_Create_0);
TQL_SCRIPT(tql_Script_GetHit_tql_Object_obj_keeper_Create_0);

namespace monsters {
namespace {

constexpr double kSndScare = 23, kSndHushVoice = 33, kSndLastSong = 41, kSndApproach = 83;
constexpr double kCameraItemView = 4;
constexpr double kWatchSteps = 180, kArrivalY = 960, kApproachStep = 0.2, kDriftStep = 0.1;
constexpr double kScareX = 336, kScareY = 692, kScareFogEnd = 120;
constexpr double kAway = -1000, kMoonCamera = 50, kMoonPitch = -30;
constexpr double kLoudGain = 15, kSongPitch = 0.9;
constexpr int32_t kSongSteps = 120;

bool InCameraView() {
  return tql::Equal(tql::Real(Director(global_camera_type)), kCameraItemView);
}

// Inside the look window only strictly, by the runtime's comparison.
bool LooksAtKeeper(CInstance* player) {
  const double dir = Value(player, global_look_dir), pitch = Value(player, global_look_pitch);
  return Between(dir, 250, 280) && Between(pitch, -14, 14);
}

void Fade(const RValue& sound, double gain, double ms) {
  tql::CallBuiltin(builtin_audio_sound_gain, {sound, RValue(gain), RValue(ms)});
}

void DebugValue(const tql::StringConstant& label, CInstance* player, const CompiledCodeRef& var) {
  DebugLine(tql::Add(label, tql::CallBuiltin(builtin_string, {tql::Get(player, var)})));
}

// One step of the player's watch, the player as self and the keeper as
// other: counting while the look holds in the zone with the camera up, the
// music faded as the count begins; an approach called off as soon as the
// look strays, wherever the player stands.
void Watch(CInstance* player, CInstance* keeper) {
  const bool looking = LooksAtKeeper(player);
  const bool inZone = tql::Truthy(tql::CallBuiltin(
      builtin_place_meeting, {RValue(player->x), RValue(player->y), RValue(kObjFloorK)}, player, keeper));
  if (inZone && InCameraView()) {
    if (looking) {
      const RValue music = Director(global_ost);
      if (tql::Equal(Value(keeper, global_timer), 0) && IsPlaying(music)) Fade(music, 0, 1000);
      DebugLine(kPreparing);
      tql::Set(keeper, global_timer, Value(keeper, global_timer) + 1);
    }
    DebugValue(kLookDir, player, global_look_dir);
    DebugValue(kLookPitch, player, global_look_pitch);
  }
  if (!looking && Flag(keeper, global_onspot)) tql::CallMethodOf(keeper, global_TurnoffScare, {}, player);
}

// The scare takes the camera item from the player and the hush line says
// why; without a player there is nothing to take.
void Scare(CInstance* self) {
  tql::CallMethodOf(self, global_SetScare, {}, self);
  tql::CallBuiltin(builtin_audio_play_sound, {RValue(kSndScare), RValue(1), RValue(false)});
  tql::SetOn(RValue(kObjPlayer), global_i_weapon, RValue(false), kCamera);
  tql::SetOn(RValue(kObjPlayer), global_i_weapon_equip, RValue(kBareHands));
  tql::SetOn(RValue(kObjPlayer), global_stance, kStanceNormal);
  KKObjectBase* director = Instance_FirstLiveOfObject(kObjCamera);
  const RValue line = tql::CallScript(tql_Script_T, {kHushCamera}, self, self);
  tql::CallMethodOf(AsInstance(director), global_SetHush, {line, RValue(kSndHushVoice)}, self);
}

void Approach(CInstance* self) {
  if (!IsPlaying(RValue(kSndApproach)))
    tql::CallBuiltin(builtin_audio_play_sound,
                     {RValue(kSndApproach), RValue(1), RValue(true), RValue(kLoudGain)});
  DebugLine(kComing);
  self->SetPosition(self->x, static_cast<float>(self->y - kApproachStep));
  if (!tql::Less(self->y, kArrivalY)) return;
  if (!InCameraView()) {
    tql::CallMethodOf(self, global_TurnoffScare, {}, self);
  } else {
    Scare(self);
  }
}

// The song starts once; the drift goes on every step after.
void LastScare(CInstance* self) {
  if (!IsPlaying(RValue(kSndLastSong)) && !Flag(self, global_sang)) {
    PutFlag(self, global_sang, true);
    self->SetAlarm(0, kSongSteps);
    tql::CallBuiltin(builtin_audio_play_sound, {RValue(kSndLastSong), RValue(1), RValue(false),
                                                RValue(kLoudGain), RValue(0), RValue(kSongPitch)});
  }
  self->SetPosition(static_cast<float>(self->x - kDriftStep), self->y);
}

void KeeperStep(CInstance* self) {
  const bool approaching =
      tql::Greater(Value(self, global_timer), kWatchSteps) && !Flag(self, global_setScare);
  tql::Set(self, global_onspot, approaching ? 1 : 0);
  if (Exists(kObjPlayer) && !Flag(self, global_setScare)) {
    CInstance* player = self;
    CInstance* keeper = self;
    for (WithScope with(player, keeper, RValue(kObjPlayer)); with.Next();) Watch(player, keeper);
  }
  if (Flag(self, global_onspot)) Approach(self);
  if (Flag(self, global_lastScare)) LastScare(self);
}

// Either end of the scare uses it up, so only the first takes effect.
void UseUpScare(CInstance* self) {
  PutFlag(self, global_setScare, true);
  PutFlag(self, global_onspot, false);
}

void SetScareNow(CInstance* self) {
  if (Flag(self, global_setScare)) return;
  tql::CallBuiltin(builtin_ini_open, {kSaveFile});
  tql::CallBuiltin(builtin_ini_write_real, {kKeeperKey, kKeeperKey, RValue(1)});
  tql::CallBuiltin(builtin_ini_close, {});
  UseUpScare(self);
  self->SetImageAngle(static_cast<float>(self->image_angle + 90));
  self->SetPosition(kScareX, kScareY);
  SetDirector(global_fog_end, RValue(kScareFogEnd));
}

// The call-off remembers nothing: a later run watches again.
void TurnOff(CInstance* self) {
  if (Flag(self, global_setScare)) return;
  UseUpScare(self);
  self->SetPosition(kAway, kAway);
  if (Exists(kObjKeeperOmen))
    tql::CallBuiltin(builtin_instance_destroy, {RValue(kObjKeeperOmen)}, self, self);
  Fade(RValue(kSndApproach), 0, 4000);
  Fade(Director(global_ost), 1, 8000);
}

// The player is taken out of the room's way and looks through the moon's
// camera. The moon is framed only through the camera item, and only
// strictly inside the look the ending clamps to: the scare may have taken
// the camera, and a look clamped from anywhere else lands on the window's
// edge, so the camera is put back in hand and the look starts on the moon,
// in the middle of the window.
void HandToMoon(CInstance* self) {
  KKObjectBase* moon = Instance_FirstLiveOfObject(kObjMoon);
  CInstance* player = self;
  CInstance* keeper = self;
  for (WithScope with(player, keeper, RValue(kObjPlayer)); with.Next();) {
    player->SetPosition(kAway, kAway);
    PutFlag(player, global_focusmoon, true);
    tql::Set(player, global_i_weapon, RValue(true), kCamera);
    tql::Set(player, global_i_weapon_equip, RValue(kCamera));
    if (!moon) continue;
    tql::Set(player, global_look_dir,
             tql::CallBuiltin(builtin_point_direction,
                              {RValue(player->x), RValue(player->y), RValue(AsInstance(moon)->x),
                               RValue(AsInstance(moon)->y)}));
    tql::Set(player, global_look_pitch, RValue(kMoonPitch));
  }
  CInstance* spot = self;
  CInstance* caller = self;
  for (WithScope with(spot, caller, RValue(kObjCameraSpot)); with.Next();)
    if (tql::Equal(Value(spot, global_camno), kMoonCamera))
      tql::CallMethodOf(spot, global_SetCamera, {}, caller);
}

void CreateKeeper(CInstance* self, CInstance* other) {
  PutFlag(self, global_sang, false);
  tql::Set(self, global_enemy_health, 0);
  PutFlag(self, global_onspot, false);
  tql::Set(self, global_timer, 0);
  PutFlag(self, global_setScare, false);
  PutFlag(self, global_lastScare, false);
  tql::BindMethod(self, global_SetScare, tql_Script_SetScare_tql_Object_obj_keeper_Create_0);
  tql::BindMethod(self, global_TurnoffScare, tql_Script_TurnoffScare_tql_Object_obj_keeper_Create_0);
  tql::BindMethod(self, global_GetHit, tql_Script_GetHit_tql_Object_obj_keeper_Create_0);
  HoldPose(self, other, global_mod_keeper);
}

}  // namespace

void DefineStillFigure(CInstance* self, CInstance* other, const RValue& anim) {
  tql::CallBuiltin(builtin_event_inherited, {}, self, other);
  tql::Set(self, global_z, 0);
  tql::Set(self, global_anim, anim);
}

// The figures that never move: their model instance made, started at
// speed 0 and stepped once, so it holds the first pose of `anim`.
void HoldPose(CInstance* self, CInstance* other, const CompiledCodeRef& modelGlobal) {
  tql::Set(self, global_model, tql::Global(modelGlobal));
  tql::Set(self, global_mainInst,
           tql::CallScript(tql_Script_pmf_instance_create, {tql::Get(self, global_model)}, self, other));
  tql::CallScript(tql_Script_pmf_instance_play_animation,
                  {Model(self), tql::Get(self, global_anim), RValue(0), RValue(1), RValue(false)}, self,
                  other);
  tql::CallScript(tql_Script_pmf_instance_step, {Model(self), RValue(1)}, self, other);
}

}  // namespace monsters

TQL_SCRIPT(tql_Object_obj_keeper_PreCreate_0) {
  ScriptFrame frame("tql_Object_obj_keeper_PreCreate_0");
  monsters::DefineStillFigure(self, other, kKeeperIdle);
  return result;
}
TQL_REGISTER_CODE(tql_Object_obj_keeper_PreCreate_0);

TQL_SCRIPT(tql_Object_obj_keeper_Create_0) {
  ScriptFrame frame("tql_Object_obj_keeper_Create_0");
  monsters::CreateKeeper(self, other);
  return result;
}
TQL_REGISTER_CODE(tql_Object_obj_keeper_Create_0);

TQL_SCRIPT(tql_Object_obj_keeper_Step_0) {
  ScriptFrame frame("tql_Object_obj_keeper_Step_0");
  monsters::KeeperStep(self);
  return result;
}
TQL_REGISTER_CODE(tql_Object_obj_keeper_Step_0);

TQL_SCRIPT(tql_Object_obj_keeper_Alarm_0) {
  ScriptFrame frame("tql_Object_obj_keeper_Alarm_0");
  monsters::HandToMoon(self);
  return result;
}
TQL_REGISTER_CODE(tql_Object_obj_keeper_Alarm_0);

TQL_SCRIPT(tql_Script_SetScare_tql_Object_obj_keeper_Create_0) {
  ScriptFrame frame("tql_Script_SetScare_tql_Object_obj_keeper_Create_0");
  RValue_AssignUndefined(&result);
  monsters::SetScareNow(self);
  return result;
}
TQL_REGISTER_CODE(tql_Script_SetScare_tql_Object_obj_keeper_Create_0);

TQL_SCRIPT(tql_Script_TurnoffScare_tql_Object_obj_keeper_Create_0) {
  ScriptFrame frame("tql_Script_TurnoffScare_tql_Object_obj_keeper_Create_0");
  RValue_AssignUndefined(&result);
  monsters::TurnOff(self);
  return result;
}
TQL_REGISTER_CODE(tql_Script_TurnoffScare_tql_Object_obj_keeper_Create_0);

// The keeper cannot be hurt.
TQL_SCRIPT(tql_Script_GetHit_tql_Object_obj_keeper_Create_0) {
  ScriptFrame frame("tql_Script_GetHit_tql_Object_obj_keeper_Create_0");
  RValue_AssignUndefined(&result);
  return result;
}
TQL_REGISTER_CODE(tql_Script_GetHit_tql_Object_obj_keeper_Create_0);
