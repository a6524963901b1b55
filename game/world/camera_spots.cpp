// obj_camera_spot, the fixed cameras the rooms are seen through, and
// obj_camera_trigger, the regions that make a spot the active one while the
// player stands in them. The active spot is whatever the director's
// target_c names; a spot applies itself by writing its eye and field of
// view into the director.
#include "game/common/script_constants.h"
#include "game/postfx/postfx_scripts.h"
#include "game/world/world_face.h"
#include "game/world/world_scripts.h"

TQL_BUILTIN(audio_is_paused);
TQL_BUILTIN(audio_is_playing);
TQL_BUILTIN(audio_pause_sound);
TQL_BUILTIN(audio_resume_sound);
TQL_BUILTIN(point_direction);

TQL_GLOBAL(startactive);
TQL_GLOBAL(camno);
TQL_GLOBAL(tracking);
TQL_GLOBAL(z);
TQL_GLOBAL(xto);
TQL_GLOBAL(yto);
TQL_GLOBAL(zto);
TQL_GLOBAL(fov);
TQL_GLOBAL(cx);
TQL_GLOBAL(cy);
TQL_GLOBAL(cz);
TQL_GLOBAL(crotx);
TQL_GLOBAL(croty);
TQL_GLOBAL(crotz);
TQL_GLOBAL(model);
TQL_GLOBAL(mod_camera_head);
TQL_GLOBAL(camera_getdown);
TQL_GLOBAL(SetCamera);
TQL_GLOBAL(CameraGetDown);
TQL_GLOBAL(target_c);
TQL_GLOBAL(cut_begin);
TQL_GLOBAL(i_weapon_equip);
TQL_GLOBAL(stance);

TQL_STRING(kAiming, "aiming");
TQL_STRING(kInstances, "Instances");

namespace {

using namespace world;

// The camera that comes down to the floor and the ambience it alone lets play.
constexpr double kCameraDown = 26, kAmbience = 78;
constexpr double kLowest = 14, kHighest = 50;
// The camera item: carried as weapon 3, left on the floor by camera 26.
constexpr double kCameraWeapon = 3;
constexpr double kPlayerEyeRise = 16;

void Define(CInstance* self, const CompiledCodeRef& var, const RValue& value) {
  tql::SetSelfMember(self, var, value);
}

bool IsActive(CInstance* self) {
  return tql::Equals(Director(global_target_c), IdOf(self));
}

void SetEffects(CInstance* self, double noise, double vhs, double chromatic) {
  tql::CallScript(tql_Script_rodivad_noise_set, {RValue(true), RValue(noise)}, self, self);
  tql::CallScript(tql_Script_rodivad_vhs_set, {RValue(true), RValue(vhs)}, self, self);
  tql::CallScript(tql_Script_rodivad_chromaticab_set, {RValue(true), RValue(chromatic)}, self, self);
}

RValue PlayerVar(const CompiledCodeRef& var) {
  return tql::GetOn(RValue(kObjPlayer), var);
}
// The player's position, a builtin of its first instance; the runtime's
// missing-instance error without one.
RValue PlayerBuiltin(const char* name) {
  KKObjectBase* player = Instance_FirstLiveOfObject(kObjPlayer);
  if (!player) {
    Error_Report("Unable to find any instance for object index '%d' name '%s'", kObjPlayer, "obj_player");
    return RValue(0);
  }
  return tql::GetBuiltin(AsInstance(player), name);
}

}  // namespace

TQL_SCRIPT(tql_Object_obj_camera_spot_PreCreate_0) {
  ScriptFrame frame("tql_Object_obj_camera_spot_PreCreate_0");
  Define(self, global_startactive, RValue(false));
  Define(self, global_camno, RValue(0));
  Define(self, global_tracking, RValue(true));
  Define(self, global_z, RValue(48));
  Define(self, global_xto, RValue(0));
  Define(self, global_yto, RValue(0));
  Define(self, global_zto, RValue(0));
  Define(self, global_fov, RValue(50));
  Define(self, global_cx, RValue(self->x));
  Define(self, global_cy, RValue(self->y));
  Define(self, global_cz, RValue(48));
  Define(self, global_crotx, RValue(0));
  Define(self, global_croty, RValue(0));
  Define(self, global_crotz, RValue(0));
  Define(self, global_model, tql::Global(global_mod_camera_head));
  return result;
}
TQL_REGISTER_CODE(tql_Object_obj_camera_spot_PreCreate_0);

TQL_SCRIPT(tql_Object_obj_camera_spot_Create_0) {
  ScriptFrame frame("tql_Object_obj_camera_spot_Create_0");
  tql::Set(self, global_camera_getdown, RValue(false));
  tql::BindMethod(self, global_SetCamera, tql_Script_SetCamera_tql_Object_obj_camera_spot_Create_0);
  if (tql::GetBool(self, global_startactive) && Exists(kObjPlayer))
    tql::CallMethodOf(self, global_SetCamera, {}, self);
  tql::BindMethod(self, global_CameraGetDown, tql_Script_CameraGetDown_tql_Object_obj_camera_spot_Create_0);
  return result;
}
TQL_REGISTER_CODE(tql_Object_obj_camera_spot_Create_0);

// The director looks through this spot from now on.
TQL_SCRIPT(tql_Script_SetCamera_tql_Object_obj_camera_spot_Create_0) {
  ScriptFrame frame("tql_Script_SetCamera_tql_Object_obj_camera_spot_Create_0");
  RValue_AssignUndefined(&result);
  SetDirector(global_target_c, IdOf(self));
  SetDirector(global_fov, tql::Get(self, global_fov));
  tql::SetBuiltinOnStrict(RValue(kObjCamera), "x", RValue(self->x));
  tql::SetBuiltinOnStrict(RValue(kObjCamera), "y", RValue(self->y));
  SetDirector(global_z, tql::Get(self, global_z));
  // Camera 26 is the one whose picture hums; every other camera is quieter.
  if (tql::Equal(tql::GetReal(self, global_camno), kCameraDown)) {
    if (tql::Truthy(tql::CallBuiltin(builtin_audio_is_paused, {RValue(kAmbience)})))
      tql::CallBuiltin(builtin_audio_resume_sound, {RValue(kAmbience)});
    SetEffects(self, 0.3, 0.3, 0.2);
  } else {
    if (tql::Truthy(tql::CallBuiltin(builtin_audio_is_playing, {RValue(kAmbience)})))
      tql::CallBuiltin(builtin_audio_pause_sound, {RValue(kAmbience)});
    SetEffects(self, 0.17, 0.1, 0.15);
  }
  if (tql::GetBool(self, global_tracking)) {
    tql::Set(self, global_xto, PlayerBuiltin("x"));
    tql::Set(self, global_yto, PlayerBuiltin("y"));
    tql::Set(self, global_zto, tql::Add(PlayerVar(global_z), RValue(kPlayerEyeRise)));
  }
  return result;
}
TQL_REGISTER_CODE(tql_Script_SetCamera_tql_Object_obj_camera_spot_Create_0);

// One step of camera 26 coming down to the floor or going back up; the
// camera item waits on the floor while it is down.
TQL_SCRIPT(tql_Script_CameraGetDown_tql_Object_obj_camera_spot_Create_0) {
  ScriptFrame frame("tql_Script_CameraGetDown_tql_Object_obj_camera_spot_Create_0");
  RValue_AssignUndefined(&result);
  tql::Set(self, global_cz, tql::Get(self, global_z));
  const double z = tql::GetReal(self, global_z);
  if (tql::GetBool(self, global_camera_getdown)) {
    if (tql::Greater(z, kLowest)) {
      tql::Set(self, global_z, z - 1);
    } else {
      tql::Set(self, global_z, kLowest);
      if (!Exists(kObjItemCamera))
        tql::CallBuiltin(builtin_instance_create_layer,
                         {RValue(self->x), RValue(self->y), kInstances, RValue(kObjItemCamera)}, self, self);
    }
  } else {
    if (tql::Less(z, kHighest)) {
      tql::Set(self, global_z, z + 1);
    } else {
      tql::Set(self, global_z, kHighest);
      if (Exists(kObjItemCamera))
        tql::CallBuiltin(builtin_instance_destroy, {RValue(kObjItemCamera)}, self, self);
    }
  }
  return result;
}
TQL_REGISTER_CODE(tql_Script_CameraGetDown_tql_Object_obj_camera_spot_Create_0);

// The spot one looks through is not drawn and holds the view; every
// tracking head turns toward the player.
TQL_SCRIPT(tql_Object_obj_camera_spot_Step_1) {
  ScriptFrame frame("tql_Object_obj_camera_spot_Step_1");
  const bool active = IsActive(self);
  tql::SetBuiltin(self, "visible", RValue(!active));
  if (active) tql::CallMethodOf(self, global_SetCamera, {}, self);
  RValue toX, toY;
  if (tql::GetBool(self, global_tracking)) {
    toX = PlayerBuiltin("x");
    toY = PlayerBuiltin("y");
  } else {
    toX = tql::Get(self, global_xto);
    toY = tql::Get(self, global_yto);
  }
  tql::Set(self, global_crotz,
           tql::CallBuiltin(builtin_point_direction, {RValue(self->x), RValue(self->y), toX, toY}));
  if (tql::Equal(tql::GetReal(self, global_camno), kCameraDown))
    tql::CallMethodOf(self, global_CameraGetDown, {}, self);
  return result;
}
TQL_REGISTER_CODE(tql_Object_obj_camera_spot_Step_1);

TQL_SCRIPT(tql_Object_obj_camera_trigger_PreCreate_0) {
  ScriptFrame frame("tql_Object_obj_camera_trigger_PreCreate_0");
  Define(self, global_camno, RValue(0));
  return result;
}
TQL_REGISTER_CODE(tql_Object_obj_camera_trigger_PreCreate_0);

// While the player stands inside, the spots of the trigger's number are
// applied in instance order (the last stays active), unless a cut-scene
// runs or the player aims the camera item.
TQL_SCRIPT(tql_Object_obj_camera_trigger_Step_0) {
  ScriptFrame frame("tql_Object_obj_camera_trigger_Step_0");
  if (!Exists(kObjPlayer)) return result;
  const RValue inside = tql::CallBuiltin(builtin_instance_place,
                                         {RValue(self->x), RValue(self->y), RValue(kObjPlayer)}, self, self);
  if (!InstanceOf(inside) || !tql::Equals(Director(global_cut_begin), RValue(0))) return result;
  const RValue camno = tql::Get(self, global_camno);
  CInstance* spot = self;
  CInstance* trigger = self;
  for (WithScope with(spot, trigger, RValue(kObjCameraSpot)); with.Next();) {
    if (tql::Equal(tql::Real(PlayerVar(global_i_weapon_equip)), kCameraWeapon) &&
        tql::Equals(PlayerVar(global_stance), kAiming))
      continue;
    if (!tql::Equals(tql::Get(spot, global_camno), camno)) continue;
    SetDirector(global_target_c, IdOf(spot));
    tql::CallMethodOf(spot, global_SetCamera, {}, trigger);
  }
  return result;
}
TQL_REGISTER_CODE(tql_Object_obj_camera_trigger_Step_0);
