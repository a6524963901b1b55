// How obj_player acts on the world and the world on it: the interaction
// search and the attack probe along the character's facing, the damage it
// takes from the monsters, and Alarm 0, the action timer that lands attacks
// inside their animation and ends every action.
#include "game/common/script_constants.h"
#include "game/player/player_face.h"

TQL_BUILTIN(collision_line);
TQL_BUILTIN(lengthdir_x);
TQL_BUILTIN(lengthdir_y);

TQL_GLOBAL(p_health);
TQL_GLOBAL(canInteract);
TQL_GLOBAL(doCrouch);
TQL_GLOBAL(doDoor);
TQL_GLOBAL(doNothing);
TQL_GLOBAL(search_and_hit);
TQL_GLOBAL(CheckDoor);
TQL_GLOBAL(CheckItem);
TQL_GLOBAL(CheckJump);
TQL_GLOBAL(CheckTrigger);
TQL_GLOBAL(HitTrigger);
TQL_GLOBAL(GetHit);

TQL_STRING(kNormal, "normal");
TQL_STRING(kAiming, "aiming");
TQL_STRING(kFiring, "firing");
TQL_STRING(kDying, "dying");
TQL_STRING(kDoorOpen, "door_open");
TQL_STRING(kPickup, "pickup");
TQL_STRING(kPickupCrouch, "pickup_crouch");
TQL_STRING(kJumpOver, "jumpover");
TQL_STRING(kIsHurt, "ishurt");

namespace {

using namespace player;

// The interaction reaches up to 7 pixels in front, the crowbar 15, the gun 63.
constexpr int32_t kInteractEnd = 8, kSwingEnd = 16, kShotEnd = 64;
constexpr double kJumpTime = 30;

void PutFlag(CInstance* self, const CompiledCodeRef& var, bool value) {
  tql::Set(self, var, RValue(value));
}

// The line from 1 pixel behind the character to `reach` pixels in front,
// along its facing; each kind is tested on it in the order asked.
class ProbeLine {
 public:
  ProbeLine(CInstance* self, int32_t reach) : self_(self) {
    const RValue angle(self->image_angle);
    auto dx = [&](double length) {
      return tql::Real(tql::CallBuiltin(builtin_lengthdir_x, {RValue(length), angle}));
    };
    auto dy = [&](double length) {
      return tql::Real(tql::CallBuiltin(builtin_lengthdir_y, {RValue(length), angle}));
    };
    x1_ = self->x - dx(1);
    y1_ = self->y - dy(1);
    x2_ = self->x + dx(reach);
    y2_ = self->y + dy(reach);
  }
  // The instance of the object (or a child) the line touches, precise, the
  // player itself not counted.
  CInstance* Find(double object) const {
    return InstanceOf(tql::CallBuiltin(
        builtin_collision_line,
        {RValue(x1_), RValue(y1_), RValue(x2_), RValue(y2_), RValue(object), RValue(true), RValue(true)},
        self_, self_));
  }

 private:
  CInstance* self_;
  double x1_ = 0, y1_ = 0, x2_ = 0, y2_ = 0;
};

}  // namespace

// The nearest door, item, jump point or trigger in front is worked; a
// collider stops the search, a trigger that cannot be worked does not.
TQL_SCRIPT(PLAYER_METHOD(search_and_interact)) {
  ScriptFrame frame("tql_Script_anon_search_and_interact_tql_Object_obj_player_Create_0");
  RValue_AssignUndefined(&result);
  CInstance *wall = nullptr, *jump = nullptr, *door = nullptr, *item = nullptr, *trigger = nullptr;
  for (int32_t i = 1; i < kInteractEnd; ++i) {
    const ProbeLine line(self, i);
    wall = line.Find(kObjWalls);
    jump = line.Find(kObjJump);
    door = line.Find(kObjDoor);
    item = line.Find(kObjItem);
    trigger = line.Find(kObjTrigger);
    if ((trigger && Flag(trigger, global_canInteract)) || door || item || jump || wall) break;
  }
  const RValue me(static_cast<double>(self->id));
  if (door) {
    PutFlag(self, global_isActing, true);
    tql::Set(self, global_anim_act, kDoorOpen);
    CallIfMethod(door, global_CheckDoor, {me}, self);
  }
  if (item) {
    PutFlag(self, global_isActing, true);
    if (Flag(item, global_doCrouch))
      tql::Set(self, global_anim_act, kPickupCrouch);
    else if (Flag(item, global_doDoor))
      tql::Set(self, global_anim_act, kDoorOpen);
    else if (Flag(item, global_doNothing))
      PutFlag(self, global_isActing, false);
    else
      tql::Set(self, global_anim_act, kPickup);
    CallIfMethod(item, global_CheckItem, {me}, self);
  }
  if (jump && StanceIs(self, kNormal)) {
    PutFlag(self, global_isActing, true);
    PlayOn(self, kSndClimb, 1);
    tql::Set(self, global_anim_act, kJumpOver);
    CallIfMethod(jump, global_CheckJump, {RValue(kJumpTime)}, self);
  }
  if (trigger) CallIfMethod(trigger, global_CheckTrigger, {}, self);
  return result;
}
PLAYER_METHOD_REGISTER(search_and_interact);

// What the attack reaches: doors, items and colliders shield what lies
// behind them; a monster and a trigger on the same line are both hit.
TQL_SCRIPT(PLAYER_METHOD(search_and_hit)) {
  ScriptFrame frame("tql_Script_anon_search_and_hit_tql_Object_obj_player_Create_0");
  RValue_AssignUndefined(&result);
  const int32_t end = EquippedIs(self, kGun) ? kShotEnd : kSwingEnd;
  CInstance *wall = nullptr, *door = nullptr, *item = nullptr, *trigger = nullptr, *monster = nullptr;
  for (int32_t i = 1; i < end; ++i) {
    const ProbeLine line(self, i);
    wall = line.Find(kObjWalls);
    door = line.Find(kObjDoor);
    item = line.Find(kObjItem);
    trigger = line.Find(kObjTrigger);
    monster = line.Find(kObjMonsters);
    if (door || monster || item || trigger || wall) break;
  }
  if (monster) CallIfMethod(monster, global_GetHit, {}, self);
  if (trigger) CallIfMethod(trigger, global_HitTrigger, {}, self);
  return result;
}
PLAYER_METHOD_REGISTER(search_and_hit);

// A monster's blow: refused while an action runs, while already reeling
// and once dying.
TQL_SCRIPT(PLAYER_METHOD(GetHit)) {
  ScriptFrame frame("tql_Script_anon_GetHit_tql_Object_obj_player_Create_0");
  RValue_AssignUndefined(&result);
  if (Flag(self, global_isHurt) || Flag(self, global_isActing) || StanceIs(self, kDying)) return result;
  PlayOn(self, kSndHit, 1);
  tql::Set(self, global_p_health, tql::GetReal(self, global_p_health) - 1);
  tql::Set(self, global_stance, kNormal);
  PutFlag(self, global_isActing, true);
  PutFlag(self, global_isAnimation, false);
  tql::Set(self, global_anim_act, kIsHurt);
  PutFlag(self, global_isHurt, true);
  tql::Set(self, global_spd, 0);
  SetTimer(self, 0);
  return result;
}
PLAYER_METHOD_REGISTER(GetHit);

// The action timer, every frame while an action or attack animation runs.
TQL_SCRIPT(tql_Object_obj_player_Alarm_0) {
  ScriptFrame frame("tql_Object_obj_player_Alarm_0");
  const double end = 0.9 - 0.4 * (Flag(self, global_isHurt) ? 1 : 0);
  const double t = Timer(self);
  if (tql::Less(t, end)) {
    const bool firing = StanceIs(self, kFiring);
    double hit = 0.6;
    if (EquippedIs(self, kCrowbar) && firing && !IsPlaying(RValue(kSndSwing)) && Between(t, 0.3, 0.35))
      PlayOn(self, kSndSwing, 1, 5);
    if (EquippedIs(self, kGun)) hit = 0.2;
    if (Between(t, hit, hit + 0.1) && firing) {
      if (EquippedIs(self, kCrowbar)) {
        tql::CallMethodOf(self, global_search_and_hit, {}, self);
      } else if (EquippedIs(self, kGun)) {
        if (!tql::Less(tql::GetReal(self, global_bullets), 0) && !Flag(self, global_malus_nogun))
          tql::CallMethodOf(self, global_search_and_hit, {}, self);
      }
    }
    self->SetAlarm(0, 1);
    return result;
  }
  if (StanceIs(self, kDying)) return result;
  StopJumps(self);
  tql::Set(self, global_stance, StanceIs(self, kFiring) ? kAiming : kNormal);
  PutFlag(self, global_isAnimation, false);
  PutFlag(self, global_isActing, false);
  PutFlag(self, global_isHurt, false);
  return result;
}
TQL_REGISTER_CODE(tql_Object_obj_player_Alarm_0);
