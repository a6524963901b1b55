// obj_trigger_lock, the padlock that holds a door shut. A gunshot breaks
// it for good: the door under it is freed and the padlock rises a little,
// drops to the floor and tips over. The crowbar only shakes it. While the
// agreements have armed it, the padlock also watches for the player
// running out of bullets and then brings the bullets' offer to the player.
#include "game/common/script_constants.h"
#include "game/world/world_face.h"

TQL_BUILTIN(random_range);

TQL_GLOBAL(model);
TQL_GLOBAL(tex);
TQL_GLOBAL(mod_lock);
TQL_GLOBAL(tex_lock);
TQL_GLOBAL(z);
TQL_GLOBAL(rot_x);
TQL_GLOBAL(rot_y);
TQL_GLOBAL(scale_x);
TQL_GLOBAL(scale_y);
TQL_GLOBAL(scale_z);
TQL_GLOBAL(broken);
TQL_GLOBAL(hit);
TQL_GLOBAL(hit_sfx);
TQL_GLOBAL(broken_sfx);
TQL_GLOBAL(grav);
TQL_GLOBAL(agr);
TQL_GLOBAL(canInteract);
TQL_GLOBAL(hasLock);
TQL_GLOBAL(isSilent);
TQL_GLOBAL(bullets);
TQL_GLOBAL(i_weapon_equip);
TQL_GLOBAL(CheckTrigger);
TQL_GLOBAL(HitTrigger);

TQL_SCRIPT(tql_Object_obj_trigger_lock_Create_0);
TQL_SCRIPT(tql_Object_obj_trigger_lock_Alarm_0);
TQL_SCRIPT(tql_Object_obj_trigger_lock_Step_0);
TQL_SCRIPT(tql_Script_CheckTrigger_tql_Object_obj_trigger_lock_Create_0);
TQL_SCRIPT(tql_Script_HitTrigger_tql_Object_obj_trigger_lock_Create_0);

namespace {

using namespace world;

constexpr double kSndBlow = 62, kSndBreak = 65, kGain = 5;
constexpr double kCrowbar = 1, kGun = 2;
constexpr int32_t kShake = 20;
constexpr double kFloor = 1, kFall = 0.1, kTipStep = 2, kTipped = -85;

double Num(CInstance* self, const CompiledCodeRef& var) {
  return tql::GetReal(self, var);
}
bool Flag(CInstance* self, const CompiledCodeRef& var) {
  return tql::GetBool(self, var);
}
void Put(CInstance* self, const CompiledCodeRef& var, const RValue& value) {
  tql::Set(self, var, value);
}

// The player's x or y, on every contract trigger of the bullets' offer.
void BringOffer(CInstance* self, const char* axis) {
  const RValue at = tql::GetBuiltin(AsInstance(Instance_FirstLiveOfObject(kObjPlayer)), axis);
  CInstance* offer = self;
  CInstance* lock = self;
  for (WithScope with(offer, lock, RValue(kObjTrContract2bis)); with.Next();)
    tql::SetBuiltin(offer, axis, at);
}

}  // namespace

TQL_SCRIPT(tql_Object_obj_trigger_lock_Create_0) {
  ScriptFrame frame("tql_Object_obj_trigger_lock_Create_0");
  Put(self, global_model, tql::Global(global_mod_lock));
  Put(self, global_tex, tql::Global(global_tex_lock));
  Put(self, global_z, RValue(14));
  Put(self, global_rot_x, RValue(0));
  Put(self, global_rot_y, RValue(0));
  for (const CompiledCodeRef* scale : {&global_scale_x, &global_scale_y, &global_scale_z})
    Put(self, *scale, RValue(1));
  Put(self, global_broken, RValue(false));
  Put(self, global_hit, RValue(false));
  Put(self, global_hit_sfx, RValue(false));
  Put(self, global_broken_sfx, RValue(false));
  Put(self, global_grav, RValue(-1));
  Put(self, global_agr, RValue(true));
  // The interaction looks past the padlock to the door behind it.
  Put(self, global_canInteract, RValue(false));
  tql::BindMethod(self, global_CheckTrigger, tql_Script_CheckTrigger_tql_Object_obj_trigger_lock_Create_0);
  tql::BindMethod(self, global_HitTrigger, tql_Script_HitTrigger_tql_Object_obj_trigger_lock_Create_0);
  return result;
}
TQL_REGISTER_CODE(tql_Object_obj_trigger_lock_Create_0);

TQL_SCRIPT(tql_Script_CheckTrigger_tql_Object_obj_trigger_lock_Create_0) {
  ScriptFrame frame("tql_Script_CheckTrigger_tql_Object_obj_trigger_lock_Create_0");
  RValue_AssignUndefined(&result);
  return result;
}
TQL_REGISTER_CODE(tql_Script_CheckTrigger_tql_Object_obj_trigger_lock_Create_0);

// The gun breaks it; the crowbar shakes it for 20 steps, a blow while it
// shakes starting the 20 again.
TQL_SCRIPT(tql_Script_HitTrigger_tql_Object_obj_trigger_lock_Create_0) {
  ScriptFrame frame("tql_Script_HitTrigger_tql_Object_obj_trigger_lock_Create_0");
  RValue_AssignUndefined(&result);
  if (Flag(self, global_broken)) return result;
  const double weapon = tql::Real(tql::GetOn(RValue(kObjPlayer), global_i_weapon_equip));
  if (tql::Equal(weapon, kGun)) {
    Put(self, global_broken, RValue(true));
  } else if (tql::Equal(weapon, kCrowbar)) {
    self->SetAlarm(0, kShake);
    Put(self, global_hit, RValue(true));
  }
  return result;
}
TQL_REGISTER_CODE(tql_Script_HitTrigger_tql_Object_obj_trigger_lock_Create_0);

TQL_SCRIPT(tql_Object_obj_trigger_lock_Alarm_0) {
  ScriptFrame frame("tql_Object_obj_trigger_lock_Alarm_0");
  Put(self, global_hit, RValue(false));
  Put(self, global_hit_sfx, RValue(false));
  return result;
}
TQL_REGISTER_CODE(tql_Object_obj_trigger_lock_Alarm_0);

TQL_SCRIPT(tql_Object_obj_trigger_lock_Step_0) {
  ScriptFrame frame("tql_Object_obj_trigger_lock_Step_0");
  if (Flag(self, global_hit)) {
    if (!Flag(self, global_hit_sfx)) {
      Put(self, global_hit_sfx, RValue(true));
      PlayOnPlayer(self, kSndBlow, kGain);
    }
    // The shake leaves the last scales in place.
    for (const CompiledCodeRef* scale : {&global_scale_x, &global_scale_y, &global_scale_z})
      Put(self, *scale, tql::CallBuiltin(builtin_random_range, {RValue(0.95), RValue(1.05)}, self, self));
  }
  if (Flag(self, global_broken)) {
    if (!Flag(self, global_broken_sfx)) {
      Put(self, global_broken_sfx, RValue(true));
      PlayOnPlayer(self, kSndBreak, kGain);
      if (CInstance* door = Under(self, kObjDoor)) Put(door, global_hasLock, RValue(false));
    }
    const double grav = Num(self, global_grav) + kFall;
    Put(self, global_grav, RValue(grav));
    double z = Num(self, global_z) - grav;
    if (tql::Less(z, 0)) z = kFloor;
    Put(self, global_z, RValue(z));
    if (tql::Greater(Num(self, global_rot_y), kTipped))
      Put(self, global_rot_y, RValue(Num(self, global_rot_y) - kTipStep));
  } else if (!Flag(self, global_agr)) {
    // The rescue: once per arming, the first step without bullets.
    if (!tql::Truthy(Director(global_isSilent)) && Exists(kObjPlayer) &&
        tql::Equal(tql::Real(tql::GetOn(RValue(kObjPlayer), global_bullets)), 0)) {
      Put(self, global_agr, RValue(true));
      if (Exists(kObjTrContract2bis)) {
        BringOffer(self, "x");
        BringOffer(self, "y");
      }
    }
  }
  return result;
}
TQL_REGISTER_CODE(tql_Object_obj_trigger_lock_Step_0);
