// obj_player's Step: the floor penalties, the seated start, the death, the
// looking and the tank-like walking with collision, the footsteps, and the
// weapon phases (player_weapons.cpp) in their places; then the model's
// advance, the gun's bend and the emitter.
#include <cmath>

#include "core/code/instance_model.h"
#include "game/common/script_constants.h"
#include "game/player/player_face.h"
#include "game/startup/startup_scripts.h"

TQL_BUILTIN(angle_difference);
TQL_BUILTIN(audio_emitter_position);
TQL_BUILTIN(display_mouse_set);
TQL_BUILTIN(gamepad_button_check);
TQL_BUILTIN(ini_close);
TQL_BUILTIN(ini_open);
TQL_BUILTIN(ini_write_real);
TQL_BUILTIN(instance_create_layer);
TQL_BUILTIN(instance_place);
TQL_BUILTIN(irandom_range);
TQL_BUILTIN(keyboard_check);
TQL_BUILTIN(move_and_collide);
TQL_BUILTIN(window_get_height);
TQL_BUILTIN(window_get_width);
TQL_BUILTIN(window_mouse_get_x);
TQL_BUILTIN(window_mouse_get_y);

TQL_GLOBAL(gp);
TQL_GLOBAL(VW);
TQL_GLOBAL(VH);
TQL_GLOBAL(deaths);
TQL_GLOBAL(agr_norun_green);
TQL_GLOBAL(agr_weak_white);
TQL_GLOBAL(agr_nogun_red);
TQL_GLOBAL(agr_lure_red);
TQL_GLOBAL(isComputer);
TQL_GLOBAL(camera_type);
TQL_GLOBAL(cut_begin);
TQL_GLOBAL(malus_norun);
TQL_GLOBAL(malus_weak);
TQL_GLOBAL(malus_lure);
TQL_GLOBAL(p_health);
TQL_GLOBAL(lowHealth);
TQL_GLOBAL(stance_sit);
TQL_GLOBAL(anim_sit);
TQL_GLOBAL(anim_getup);
TQL_GLOBAL(anim_walk);
TQL_GLOBAL(anim_walk_bkwd);
TQL_GLOBAL(anim_run);
TQL_GLOBAL(isGamepad);
TQL_GLOBAL(focusmoon);
TQL_GLOBAL(focusend);
TQL_GLOBAL(look_pitch);
TQL_GLOBAL(pointerOnScreen);
TQL_GLOBAL(max_spd);
TQL_GLOBAL(walk_spd);
TQL_GLOBAL(run_spd);
TQL_GLOBAL(acc_spd);
TQL_GLOBAL(snd_step);
TQL_GLOBAL(k_up);
TQL_GLOBAL(k_dn);
TQL_GLOBAL(k_lt);
TQL_GLOBAL(k_rt);
TQL_GLOBAL(k_run);
TQL_GLOBAL(k_rot_l);
TQL_GLOBAL(k_rot_l_2);
TQL_GLOBAL(k_rot_r);
TQL_GLOBAL(k_rot_r_2);
TQL_GLOBAL(k_rot_u);
TQL_GLOBAL(k_rot_d);

TQL_STRING(kSit, "sit");
TQL_STRING(kNormal, "normal");
TQL_STRING(kDying, "dying");
TQL_STRING(kAiming, "aiming");
TQL_STRING(kFiring, "firing");
TQL_STRING(kSaveFile, "save.ini");
TQL_STRING(kAgreement, "agreement");
TQL_STRING(kDeaths, "deaths");
TQL_STRING(kInstances, "Instances");

namespace {

using namespace player;

// Key codes and pad buttons of the seated start.
constexpr double kKeyW = 'W', kKeyA = 'A', kKeyS = 'S', kKeyD = 'D';
constexpr double kPadUp = 32781, kPadDown = 32782, kPadLeft = 32783, kPadRight = 32784;
constexpr double kFacingDown = 270;
constexpr double kCameraOrtho = 3, kCameraEye = 4;

void Put(CInstance* self, const CompiledCodeRef& var, double value) {
  tql::Set(self, var, value);
}
void PutFlag(CInstance* self, const CompiledCodeRef& var, bool value) {
  tql::Set(self, var, RValue(value));
}
bool AnyDirection(CInstance* self) {
  return Flag(self, global_k_up) || Flag(self, global_k_lt) || Flag(self, global_k_dn) ||
         Flag(self, global_k_rt);
}

// The penalties of the floor the character stands on, each 1 only in its
// zone while its clause is in force.
void ZonePenalties(CInstance* self) {
  for (const CompiledCodeRef* m :
       {&global_malus_norun, &global_malus_weak, &global_malus_nogun, &global_malus_lure})
    PutFlag(self, *m, false);
  auto place = [&](double object) {
    return tql::CallBuiltin(builtin_instance_place, {RValue(self->x), RValue(self->y), RValue(object)}, self,
                            self);
  };
  const RValue red = place(kObjFloorRed), green = place(kObjFloorGreen), white = place(kObjFloorWhite);
  auto inZone = [](const RValue& zone) { return Exists(tql::Real(zone)) ? 1.0 : 0.0; };
  auto clause = [](const CompiledCodeRef& flag) { return tql::Truthy(tql::Global(flag)) ? 1.0 : 0.0; };
  if (!IsNoone(green)) Put(self, global_malus_norun, inZone(green) * clause(global_agr_norun_green));
  if (!IsNoone(white)) Put(self, global_malus_weak, inZone(white) * clause(global_agr_weak_white));
  if (!IsNoone(red)) {
    Put(self, global_malus_nogun, inZone(red) * clause(global_agr_nogun_red));
    Put(self, global_malus_lure, inZone(red) * clause(global_agr_lure_red));
  }
}

// Seated at the start of a room: a direction pressed (not during the
// director's opening scene) gets the character up.
void Seated(CInstance* self) {
  const CompiledCodeRef* controls[] = {&global_k_up, &global_k_lt, &global_k_dn, &global_k_rt};
  if (tql::Truthy(Director(global_cut_begin))) {
    for (const CompiledCodeRef* c : controls) PutFlag(self, *c, false);
  } else {
    const double keys[] = {kKeyW, kKeyA, kKeyS, kKeyD};
    const double buttons[] = {kPadUp, kPadLeft, kPadDown, kPadRight};
    for (int k = 0; k < 4; ++k) {
      const bool held = tql::Truthy(tql::CallBuiltin(builtin_keyboard_check, {RValue(keys[k])})) ||
                        tql::Truthy(tql::CallBuiltin(builtin_gamepad_button_check,
                                                     {tql::Global(global_gp), RValue(buttons[k])}));
      PutFlag(self, *controls[k], held);
    }
  }
  self->SetImageAngle(static_cast<float>(kFacingDown));
  Put(self, global_look_dir, self->image_angle);
  if (tql::Equal(Value(self, global_stance_sit), 1)) {
    if (Flag(self, global_isAnimation)) {
      if (!tql::Less(Timer(self), 0.95)) {
        tql::Set(self, global_stance, kNormal);
        PutFlag(self, global_isAnimation, false);
      }
    } else {
      PutFlag(self, global_isAnimation, true);
      PlayOn(self, kSndStandUp, 1, 5);
      SetTimer(self, 0);
      Play(self, tql::Get(self, global_anim_getup), 0.0035, 0.5, true);
    }
  } else {
    Play(self, tql::Get(self, global_anim_sit), 0.02, 0.5, true);
    Put(self, global_stance_sit, AnyDirection(self) ? 1 : 0);
  }
}

// Below 1 health the character dies: the death is counted in the save at
// once, and the director restarts the room 120 frames later.
bool Died(CInstance* self) {
  if (!tql::Less(Value(self, global_p_health), 1) || StanceIs(self, kDying)) return false;
  tql::Set(self, global_stance, kDying);
  SetTimer(self, 0);
  tql::SetGlobal(global_deaths, tql::Real(tql::Global(global_deaths)) + 1);
  tql::CallBuiltin(builtin_ini_open, {kSaveFile});
  tql::CallBuiltin(builtin_ini_write_real, {kAgreement, kDeaths, tql::Global(global_deaths)});
  tql::CallBuiltin(builtin_ini_close, {});
  Play(self, RValue(kDying), 0.02, 0.1, false);
  tql::SetBuiltinOnStrict(RValue(kObjCamera), "alarm", RValue(120), 7);
  return true;
}

// The look controls: one degree a step in the eye view (and always while
// the moon holds the view), three otherwise; the mouse by its offset from
// the window's middle.
void LookControls(CInstance* self, bool oneDegree) {
  double dir = Value(self, global_look_dir);
  double pitch = Value(self, global_look_pitch);
  if (Flag(self, global_isGamepad)) {
    if (oneDegree) {
      if (Flag(self, global_k_rot_l) || Flag(self, global_k_rot_l_2)) dir += 1;
      if (Flag(self, global_k_rot_r) || Flag(self, global_k_rot_r_2)) dir -= 1;
      pitch -= Value(self, global_k_rot_u);
      pitch += Value(self, global_k_rot_d);
    } else {
      dir += 3 * Value(self, global_k_rot_l);
      dir -= 3 * Value(self, global_k_rot_r);
    }
  } else {
    const double mx = tql::Real(tql::CallBuiltin(builtin_window_mouse_get_x, {}));
    const double w = tql::Real(tql::CallBuiltin(builtin_window_get_width, {}));
    const double my = tql::Real(tql::CallBuiltin(builtin_window_mouse_get_y, {}));
    const double h = tql::Real(tql::CallBuiltin(builtin_window_get_height, {}));
    dir -= (mx - w / 2) / 20;
    pitch += (my - h / 2) / 10;
  }
  // 359 and 1 rather than 360 and 0; exactly 360 stays.
  if (tql::Less(dir, 0)) dir = 359;
  if (tql::Greater(dir, 360)) dir = 1;
  Put(self, global_look_dir, dir);
  Put(self, global_look_pitch, pitch);
}

void Looking(CInstance* self) {
  // While the computer screen was open the pointer was its own, and it is
  // still where the last click on the screen left it: this step takes no
  // look from it (the view would jump by that offset), and the director
  // centres the pointer again as it draws.
  const bool pointerFromScreen = Flag(self, global_pointerOnScreen);
  PutFlag(self, global_pointerOnScreen, false);
  if (!Flag(self, global_focusmoon)) {
    const double camera = tql::Real(Director(global_camera_type));
    if (!tql::Equal(camera, kCameraOrtho) && !StanceIs(self, kFiring) && !Flag(self, global_isAnimation) &&
        !(pointerFromScreen && !Flag(self, global_isGamepad)))
      LookControls(self, tql::Equal(camera, kCameraEye));
    Put(self, global_look_pitch, Clamp(Value(self, global_look_pitch), -100, 100));
    return;
  }
  // The ending holds the view on the moon: the camera raised, no walking.
  LookControls(self, true);
  Put(self, global_k_aim, 1);
  for (const CompiledCodeRef* c : {&global_k_lt, &global_k_rt, &global_k_up, &global_k_dn}) Put(self, *c, 0);
  if (Flag(self, global_focusend)) {
    Put(self, global_look_dir, 0);
    Put(self, global_look_pitch, 40);
    return;
  }
  // A room without the moon has nothing to hold the view on.
  KKObjectBase* moon = Instance_FirstLiveOfObject(kObjMoon);
  if (!moon) return;
  const double toMoon = DirectionTo(self, AsInstance(moon));
  Put(self, global_look_dir, Clamp(Value(self, global_look_dir), toMoon - 20, toMoon + 20));
  Put(self, global_look_pitch, Clamp(Value(self, global_look_pitch), -40, -20));
}

// The top speed of the step and the move of the direction held last.
void SpeedAndMove(CInstance* self, StepValues& step) {
  if (Flag(self, global_malus_norun)) PutFlag(self, global_k_run, false);
  const bool run = Flag(self, global_k_run);
  const double runForward = run && Flag(self, global_k_up) ? 1 : 0;
  Put(self, global_max_spd, Value(self, global_walk_spd) + Value(self, global_run_spd) * runForward);
  Put(self, global_acc_spd, 0.1 + (run ? 1 : 0));
  const bool any = AnyDirection(self);
  if (!any) Put(self, global_spd, 0);
  double spd = Value(self, global_spd) + Value(self, global_acc_spd) * (any ? 1 : 0);
  spd = Clamp(spd, 0, Value(self, global_max_spd));
  Put(self, global_spd, spd);
  if (Flag(self, global_isActing) || Flag(self, global_isAnimation)) {
    Put(self, global_spd, 0);
    return;
  }
  const double dir = Value(self, global_look_dir);
  const double s = std::sin(dir * M_PI / 180), c = std::cos(dir * M_PI / 180);
  if (Flag(self, global_k_lt)) {
    step.walkAnimation = tql::Get(self, global_anim_walk);
    step.moveX = -s * spd;
    step.moveY = -c * spd;
  }
  if (Flag(self, global_k_rt)) {
    step.walkAnimation = tql::Get(self, global_anim_walk);
    step.moveX = s * spd;
    step.moveY = c * spd;
  }
  if (Flag(self, global_k_up)) {
    step.walkAnimation = tql::Get(self, global_anim_walk);
    step.moveX = c * spd;
    step.moveY = -s * spd;
  }
  if (Flag(self, global_k_dn)) {
    step.walkAnimation =
        StanceIs(self, kAiming) ? tql::Get(self, global_anim_walk) : tql::Get(self, global_anim_walk_bkwd);
    step.moveX = -c * spd;
    step.moveY = s * spd;
  }
}

// Against the colliders with the unrotated mask; the facing is kept.
void Move(CInstance* self, const StepValues& step) {
  const float facing = self->image_angle;
  self->SetImageAngle(0);
  tql::CallBuiltin(builtin_move_and_collide, {RValue(step.moveX), RValue(step.moveY), RValue(kObjWalls)},
                   self, self);
  self->SetImageAngle(facing);
}

// Running on the red floor under its clause brings the second doll to its
// spot, once.
void Lure(CInstance* self) {
  if (!Flag(self, global_malus_lure) || Exists(kObjMonsterDoll2)) return;
  KKObjectBase* spot = Instance_FirstLiveOfObject(kObjLureSpot);
  if (!spot) return;  // a room without the spot has no lure
  CInstance* at = AsInstance(spot);
  const RValue doll =
      tql::CallBuiltin(builtin_instance_create_layer,
                       {RValue(at->x), RValue(at->y), kInstances, RValue(kObjMonsterDoll2)}, self, self);
  if (CInstance* d = InstanceOf(doll)) d->SetImageAngle(at->image_angle);
}

void WalkAndFootsteps(CInstance* self, const StepValues& step) {
  const double turn = tql::Real(tql::CallBuiltin(
      builtin_angle_difference, {tql::Get(self, global_look_dir), RValue(self->image_angle)}));
  self->SetImageAngle(static_cast<float>(self->image_angle + turn * 0.15));
  RValue animation = step.walkAnimation;
  double speed = 0.015;
  if (tql::Greater(Value(self, global_max_spd), Value(self, global_walk_spd))) {
    Lure(self);
    animation = tql::Get(self, global_anim_run);
    speed = 0.025;
  }
  Play(self, animation, speed, 0.1, false);
  const double t = Timer(self);
  if (!Between(t, 0.2, 0.3) && !Between(t, 0.7, 0.8)) return;
  const RValue n = tql::CallBuiltin(builtin_irandom_range, {RValue(0), RValue(3)});
  const RValue sounds = tql::Get(self, global_snd_step);
  for (int32_t k = 0; k < 4; ++k)
    if (IsPlaying(tql::Element(sounds, k))) return;
  tql::CallBuiltin(builtin_audio_play_sound_on,
                   {tql::Get(self, global_s_emit), tql::Element(sounds, static_cast<int32_t>(tql::Real(n))),
                    RValue(false), RValue(0)},
                   self);
}

}  // namespace

TQL_SCRIPT(tql_Object_obj_player_Step_0) {
  ScriptFrame frame("tql_Object_obj_player_Step_0");
  if (tql::Truthy(Director(global_isComputer))) {
    PutFlag(self, global_pointerOnScreen, true);
    return result;
  }
  if (tql::Truthy(tql::CallScript(tql_Script_gamepad_check_any, {}, self, other)))
    tql::CallBuiltin(builtin_display_mouse_set, {RValue(tql::Real(tql::Global(global_VW)) / 2),
                                                 RValue(tql::Real(tql::Global(global_VH)) / 2)});
  ZonePenalties(self);
  if (StanceIs(self, kSit)) {
    Seated(self);
  } else if (!StanceIs(self, kDying)) {
    if (Died(self)) return result;
    StepValues step;
    step.walkAnimation = tql::Get(self, global_anim_walk);
    SelectWeapon(self, step);
    Looking(self);
    PutFlag(self, global_lowHealth, tql::Less(Value(self, global_p_health), 2));
    SpeedAndMove(self, step);
    AimingWalk(self, step);
    Move(self, step);
    AimAndFireControls(self, other);
    const bool moved = self->x != self->xprevious || self->y != self->yprevious;
    if (moved && !StanceIs(self, kFiring))
      WalkAndFootsteps(self, step);
    else
      ActionAndStanceAnimations(self, step);
  }
  tql::CallMember(Model(self), global_step, {RValue(1)});
  BendAim(self);
  tql::CallBuiltin(builtin_audio_emitter_position, {tql::Get(self, global_s_emit), RValue(self->x),
                                                    RValue(self->y), tql::Get(self, global_z)});
  return result;
}
TQL_REGISTER_CODE(tql_Object_obj_player_Step_0);
