// The weapon and stance phases of obj_player's Step: choosing the weapon
// and showing it in the hand, the aiming walk with its turn toward a near
// monster and the hand-held camera's view, raising and firing, the
// animations of actions and stances, and the bend of the arms toward the
// gun's target.
#include <cmath>

#include "game/common/script_constants.h"
#include "game/player/player_face.h"

TQL_BUILTIN(point_distance_3d);

TQL_GLOBAL(canSwitch);
TQL_GLOBAL(switchDir);
TQL_GLOBAL(i_weapon);
TQL_GLOBAL(hasEquip);
TQL_GLOBAL(anim_idle);
TQL_GLOBAL(anim_walk);
TQL_GLOBAL(anim_aim);
TQL_GLOBAL(anim_fire);
TQL_GLOBAL(lowHealth);
TQL_GLOBAL(aimcamera_timer);
TQL_GLOBAL(aimcamera_timer_max);
TQL_GLOBAL(camera_type);
TQL_GLOBAL(camera_type_last);
TQL_GLOBAL(k_switch_up);
TQL_GLOBAL(k_switch_down);
TQL_GLOBAL(enemy_health);
TQL_GLOBAL(ambush);
TQL_GLOBAL(search_and_interact);

TQL_STRING(kNormal, "normal");
TQL_STRING(kAiming, "aiming");
TQL_STRING(kFiring, "firing");
TQL_STRING(kPickup, "pickup");
TQL_STRING(kPickupCrouch, "pickup_crouch");
TQL_STRING(kIsHurt, "ishurt");
TQL_STRING(kIdle, "idle");
TQL_STRING(kIdleHurt, "idle_hurt");
TQL_STRING(kWalk, "walk");
TQL_STRING(kWalkHurt, "walk_hurt");
TQL_STRING(kAimCrowbar, "aim_crowbar");
TQL_STRING(kFireCrowbar, "fire_crowbar");
TQL_STRING(kAimGun, "aim_gun");
TQL_STRING(kFireGun, "fire_gun");
TQL_STRING(kWalkAimCrowbar, "walk_aim_crowbar");
TQL_STRING(kWalkAimGun, "walk_aim_gun");

namespace {

using namespace player;

constexpr int32_t kLastSlot = 3;
constexpr double kSwitchWait = 10;
constexpr double kCameraEye = 4;
constexpr double kCrowbarTurnRange = 16, kGunRange = 32;

void Put(CInstance* self, const CompiledCodeRef& var, const RValue& value) {
  tql::Set(self, var, value);
}
int32_t Wrap(int32_t slot) {
  if (slot > kLastSlot) return 0;
  if (slot < 0) return kLastSlot;
  return slot;
}

// A living monster near enough that is not lying in wait, or null.
CInstance* MonsterInReach(CInstance* self, double range) {
  if (!Exists(kObjMonsters)) return nullptr;
  CInstance* monster = Nearest(self, kObjMonsters);
  if (!monster || !tql::Less(DistanceTo(self, monster), range)) return nullptr;
  if (!tql::Greater(tql::GetReal(monster, global_enemy_health), 0)) return nullptr;
  if (!tql::Equal(tql::GetReal(monster, global_ambush), 0)) return nullptr;
  return monster;
}

// Both upper arms turned about x by -pitch, the pitch that points the gun
// from the character's aim height at (toX, toY, toZ). The arcsine's
// argument is kept in [-1, 1]: a target straight above or below (or one
// whose heights disagree with its distance) gives a right angle, not a
// pose of NaNs.
void BendToward(CInstance* self, double heightAbove, double toX, double toY, double toZ) {
  const double z = Value(self, global_z);
  const double distance = tql::Real(tql::CallBuiltin(
      builtin_point_distance_3d, {RValue(self->x), RValue(self->y), RValue(z + Value(self, global_zheight)),
                                  RValue(toX), RValue(toY), RValue(toZ)}));
  double ratio = distance > 0 ? (heightAbove - z) / distance : 0;
  if (std::isnan(ratio)) ratio = 0;
  const double pitch = std::asin(Clamp(ratio, -1, 1)) * 180 / M_PI;
  for (int32_t node : {kRightUpperArm, kLeftUpperArm})
    tql::CallScript(tql_Script_pmf_instance_node_rotate_x, {Model(self), RValue(node), RValue(-pitch)}, self,
                    self);
}

}  // namespace

namespace player {

void SelectWeapon(CInstance* self, StepValues& step) {
  int32_t slot = static_cast<int32_t>(Equipped(self));
  if (StanceIs(self, kNormal)) {
    const double wait = Clamp(Value(self, global_canSwitch) - 1, 0, kSwitchWait);
    tql::Set(self, global_canSwitch, wait);
    if (tql::Equal(wait, 0)) {
      if (Flag(self, global_k_switch_up)) {
        slot += 1;
        tql::Set(self, global_canSwitch, kSwitchWait);
        tql::Set(self, global_switchDir, 1);
      } else if (Flag(self, global_k_switch_down)) {
        slot -= 1;
        tql::Set(self, global_canSwitch, kSwitchWait);
        tql::Set(self, global_switchDir, -1);
      }
    }
  }
  slot = Wrap(slot);
  // Slots not carried are skipped in the direction of the switch. Slot 0
  // is always carried; should another object have taken it away, the
  // search still ends after one round, on bare hands.
  const RValue carried = tql::Get(self, global_i_weapon);
  const int32_t direction = tql::Less(Value(self, global_switchDir), 0) ? -1 : 1;
  for (int32_t tried = 0; !tql::Equal(tql::ElementReal(carried, slot), 1); ++tried) {
    if (tried > kLastSlot) {
      slot = kBareHands;
      break;
    }
    slot = Wrap(slot + direction);
  }
  tql::Set(self, global_i_weapon_equip, slot);
  Put(self, global_hasEquip, RValue(slot != kBareHands));
  RValue hidden = tql::MemberOf(Model(self), global_hidejak);
  for (int32_t part = 1; part <= kLastSlot; ++part) tql::SetElement(hidden, part, RValue(slot != part));
  switch (slot) {
    case kCrowbar:
      step.fireSpeed = 0.015;
      Put(self, global_anim_aim, kAimCrowbar);
      Put(self, global_anim_fire, kFireCrowbar);
      break;
    case kGun:
      step.fireSpeed = 0.02;
      Put(self, global_anim_aim, kAimGun);
      Put(self, global_anim_fire, kFireGun);
      break;
    case kCamera:
      step.fireSpeed = 0.02;
      Put(self, global_anim_aim, kAimGun);
      break;
    default:
      step.fireSpeed = 0.02;
      break;
  }
}

void AimingWalk(CInstance* self, StepValues& step) {
  if (!StanceIs(self, kAiming)) {
    SetDirector(global_camera_type, Director(global_camera_type_last));
    tql::Set(self, global_aimcamera_timer, 0);
    return;
  }
  const int32_t slot = static_cast<int32_t>(Equipped(self));
  if (slot == kCrowbar || slot == kGun) {
    step.walkAnimation = slot == kCrowbar ? RValue(kWalkAimCrowbar) : RValue(kWalkAimGun);
    if (CInstance* monster = MonsterInReach(self, slot == kCrowbar ? kCrowbarTurnRange : kGunRange))
      tql::Set(self, global_look_dir, DirectionTo(self, monster));
  } else if (slot == kCamera) {
    step.walkAnimation = kWalkAimGun;
    const double steps = Value(self, global_aimcamera_timer);
    if (tql::Less(steps, Value(self, global_aimcamera_timer_max)))
      tql::Set(self, global_aimcamera_timer, steps + 1);
    else
      SetDirector(global_camera_type, RValue(kCameraEye));
  }
}

void AimAndFireControls(CInstance* self, CInstance* other) {
  if (Flag(self, global_k_fire) && !Flag(self, global_isActing) && !Flag(self, global_k_aim))
    tql::CallMethodOf(self, global_search_and_interact, {}, other);
  if (Flag(self, global_isActing)) {
    Put(self, global_anim_idle, kPickup);
    return;
  }
  const bool hurt = Flag(self, global_lowHealth);
  Put(self, global_anim_idle, hurt ? kIdleHurt : kIdle);
  Put(self, global_anim_walk, hurt ? kWalkHurt : kWalk);
  if (Flag(self, global_k_aim) && Flag(self, global_hasEquip)) {
    if (StanceIs(self, kNormal)) {
      Put(self, global_stance, kAiming);
      if (EquippedIs(self, kGun)) PlayOn(self, kSndGunRaise, 1, 5);
      SetTimer(self, 0);
    }
    if (StanceIs(self, kAiming) && Flag(self, global_k_fire) && !EquippedIs(self, kCamera))
      Put(self, global_stance, kFiring);
  } else if (StanceIs(self, kAiming)) {
    Put(self, global_stance, kNormal);
  }
}

void ActionAndStanceAnimations(CInstance* self, StepValues& step) {
  if (Flag(self, global_isActing)) {
    if (Flag(self, global_isAnimation)) return;
    const RValue act = tql::Get(self, global_anim_act);
    const double speed = tql::Equals(act, kPickupCrouch) || tql::Equals(act, kIsHurt) ? 0.01 : 0.02;
    Play(self, act, speed, 0.1, true);
    self->SetAlarm(0, 1);
    Put(self, global_isAnimation, RValue(true));
    return;
  }
  if (StanceIs(self, kNormal)) {
    self->SetImageAngle(static_cast<float>(Value(self, global_look_dir)));
    Play(self, tql::Get(self, global_anim_idle), 0.01, 0.1, false);
  } else if (StanceIs(self, kAiming)) {
    self->SetImageAngle(static_cast<float>(Value(self, global_look_dir)));
    Play(self, tql::Get(self, global_anim_aim), 0.01, 0.1, false);
  } else if (StanceIs(self, kFiring)) {
    if (Flag(self, global_isAnimation)) return;
    RValue animation = tql::Get(self, global_anim_fire);
    if (EquippedIs(self, kGun)) {
      if (!tql::Greater(Value(self, global_bullets), 0) || Flag(self, global_malus_nogun)) {
        animation = tql::Get(self, global_anim_aim);
        step.fireSpeed = 0.3;
        PlayOn(self, kSndGunClick, 1, 10);
      } else {
        tql::Set(self, global_bullets, Value(self, global_bullets) - 1);
        PlayOn(self, kSndShot, 1, 5);
      }
    }
    Play(self, animation, step.fireSpeed, 0.5, true);
    self->SetAlarm(0, 1);
    Put(self, global_isAnimation, RValue(true));
  }
}

void BendAim(CInstance* self) {
  if (!Flag(self, global_k_aim) || !StanceIs(self, kAiming) || !EquippedIs(self, kGun)) return;
  if (CInstance* monster = MonsterInReach(self, kGunRange)) {
    BendToward(self, tql::GetReal(monster, global_z), monster->x, monster->y,
               tql::GetReal(monster, global_zheight));
    return;
  }
  if (!Exists(kObjTriggerLock)) return;
  CInstance* lock = Nearest(self, kObjTriggerLock);
  if (!lock || !tql::Less(DistanceTo(self, lock), kGunRange)) return;
  const double lockZ = tql::GetReal(lock, global_z);
  BendToward(self, lockZ, lock->x, lock->y, lockZ + 8);
}

}  // namespace player
