// The dolls' Step: hanging and the climb-down, the chase by distance, the
// walk with its footsteps, the stances (the strike begun, a hit resolved
// into hurt or death), then the model's frame and the emitter moved.
#include "game/monsters/monster_face.h"

TQL_BUILTIN(audio_emitter_position);
TQL_BUILTIN(irandom_range);
TQL_BUILTIN(random_range);

TQL_GLOBAL(malus_weak);

namespace monsters {
namespace {

constexpr double kHuntRange = 240, kNearRange = 32, kStrikeRange = 16, kNoticeRange = 64;
constexpr double kFarSpeed = 0.8, kNearSpeed = 0.4, kClimbSpeed = 0.25;

void Chase(CInstance* self) {
  if (!tql::Greater(Health(self), 0) || !StanceIs(self, kStanceNormal)) return;
  const double distance = PlayerDistance(self);
  PutFlag(self, global_move, tql::Less(distance, kHuntRange));
  if (tql::Greater(distance, kNearRange)) {
    tql::Set(self, global_spd, kFarSpeed);
  } else if (tql::Less(distance, kNearRange)) {
    tql::Set(self, global_spd, kNearSpeed);
  }
  if (!tql::Less(distance, kStrikeRange)) return;
  PutFlag(self, global_move, false);
  SetPathSpeed(self, 0);
  tql::Set(self, global_attack_timer, Value(self, global_attack_timer) + 1);
  if (!tql::Less(Value(self, global_attack_timer), Value(self, global_attack_time)))
    tql::CallMethodOf(self, global_Attack, {}, self);
}

// At most one footstep per window of the walk clip, and none while one of
// the doll's footsteps still sounds.
void Footsteps(CInstance* self) {
  const double t = Timer(self);
  if (!Between(t, 0.2, 0.3) && !Between(t, 0.7, 0.8)) return;
  const int32_t pick =
      static_cast<int32_t>(tql::Real(tql::CallBuiltin(builtin_irandom_range, {RValue(0), RValue(3)})));
  const RValue steps = tql::Get(self, global_snd_step);
  for (int32_t i = 0; i < 4; ++i)
    if (IsPlaying(tql::Element(steps, i))) return;
  PlayOn(self, tql::ElementReal(steps, pick), 0);
}

void Die(CInstance* self, Kind kind) {
  tql::Set(self, global_enemy_health, 0);
  // The first doll's death sends the object 90 instances onto the player.
  if (kind == Kind::kDoll && Exists(kObjTrContract2)) MoveOntoPlayer(kObjTrContract2);
  if (kind == Kind::kToy) ContractMove(self);
  Play(self, tql::Get(self, global_anim_dying), 0.02, 0.5, true);
  self->SetAlarm(1, 1);
  self->SetAlarm(11, -1);
  PutFlag(self, global_isAnimation, true);
}

// The hurt reaction: the dolls cry out (the toy stays silent) and the
// clip runs until the strike alarm hands the monster back.
void Hurt(CInstance* self, Kind kind) {
  if (kind != Kind::kToy) {
    const RValue pitch = tql::CallBuiltin(builtin_random_range, {RValue(0.9), RValue(1.1)});
    tql::CallBuiltin(builtin_audio_play_sound_on,
                     {tql::Get(self, global_s_emit), tql::Get(self, global_snd_hit), RValue(false), RValue(1),
                      RValue(1), RValue(0), pitch},
                     self);
  }
  Play(self, tql::Get(self, global_anim_hit), 0.03, kind == Kind::kDoll ? 0.1 : 0.5, true);
  self->SetAlarm(11, -1);
  self->SetAlarm(0, 1);
  PutFlag(self, global_isAnimation, true);
}

// The dolls' death cry, or the toy's growl giving way to its scream.
void DeathSound(CInstance* self, Kind kind) {
  if (kind == Kind::kToy) {
    GrowlSwap(self);
    return;
  }
  tql::CallBuiltin(
      builtin_audio_play_sound_on,
      {tql::Get(self, global_s_emit), tql::Get(self, global_snd_death), RValue(false), RValue(1)}, self);
}

}  // namespace

// The damage of the weapon the player holds: the crowbar one point (none
// while weak), the gun three. The first doll takes damage from one point
// up, the others only above one; below that the hit kills outright.
void ResolveHit(CInstance* self, Kind kind) {
  const bool damage = kind == Kind::kDoll ? !tql::Less(Health(self), 1) : tql::Greater(Health(self), 1);
  if (!damage) {
    if (kind == Kind::kToy) GrowlSwap(self);
    SetPathSpeed(self, 0);
    Die(self, kind);
    return;
  }
  const double weapon = tql::Real(PlayerValue(global_i_weapon_equip));
  if (tql::Equal(weapon, 1)) {
    if (!tql::Truthy(PlayerValue(global_malus_weak))) tql::Set(self, global_enemy_health, Health(self) - 1);
  } else if (tql::Equal(weapon, 2)) {
    tql::Set(self, global_enemy_health, Health(self) - 3);
  }
  if (kind != Kind::kDoll2) SetPathSpeed(self, 0);
  if (tql::Greater(Health(self), 0)) {
    Hurt(self, kind);
    return;
  }
  DeathSound(self, kind);
  Die(self, kind);
}

void Walk(CInstance* self, double clipSpeed) {
  tql::Set(self, global_look_dir, tql::GetBuiltin(self, "direction"));
  TurnToLook(self);
  Play(self, tql::Get(self, global_anim_walk), clipSpeed, 0.1, false);
  Footsteps(self);
}

void MoveOntoPlayer(double object) {
  const double px = PlayerBuiltin("x"), py = PlayerBuiltin("y");
  tql::SetBuiltinOnStrict(RValue(object), "x", RValue(px));
  tql::SetBuiltinOnStrict(RValue(object), "y", RValue(py));
}

namespace {

void ActOnStance(CInstance* self, Kind kind) {
  if (StanceIs(self, kStanceNormal)) {
    FacePlayer(self);
    Play(self, tql::Get(self, global_anim_idle), 0.03, 0.1, false);
  } else if (StanceIs(self, kStanceAttack)) {
    if (Flag(self, global_isAnimation)) return;
    FacePlayer(self);
    PutFlag(self, global_isAnimation, true);
    tql::Set(self, global_attack_timer, 0);
    SetTimer(self, 0);
    self->SetAlarm(0, 1);
    Play(self, tql::Get(self, global_anim_attack), 0.01, 0.1, true);
  } else if (StanceIs(self, kStanceHit)) {
    if (!Flag(self, global_isAnimation)) ResolveHit(self, kind);
  }
}

// Hanging, the hanging clip asked for from its start every frame; once the
// climb-down begins the doll slides forward until the clip is at 0.9, and
// path finding starts ten frames later. The second doll lets go by itself
// when the player comes near.
void Hang(CInstance* self, Kind kind) {
  tql::Set(self, global_look_dir, RValue(self->image_angle));
  if (kind == Kind::kDoll2 && tql::Less(PlayerDistance(self), kNoticeRange))
    PutFlag(self, global_climbdown, true);
  if (!Flag(self, global_climbdown)) {
    Play(self, tql::Get(self, global_anim_hanged), 0.02, 0.5, true);
    return;
  }
  tql::SetBuiltin(self, "direction", tql::Get(self, global_look_dir));
  tql::SetBuiltin(self, "speed", RValue(kClimbSpeed));
  if (!Flag(self, global_isAnimation)) {
    PutFlag(self, global_isAnimation, true);
    PlayOn(self, kSndClimbDown, 0, 5);
    SetTimer(self, 0);
    Play(self, tql::Get(self, global_anim_cd), 0.01, 0.5, true);
  } else if (!tql::Less(Timer(self), 0.9)) {
    PutFlag(self, global_isAnimation, false);
    PutFlag(self, global_isHanged, false);
    tql::SetBuiltin(self, "speed", RValue(0));
    self->SetAlarm(11, 10);
  }
}

}  // namespace

void DollStep(CInstance* self, Kind kind) {
  if (Flag(self, global_isHanged)) {
    Hang(self, kind);
  } else {
    Chase(self);
    if (!tql::Equal(PathSpeed(self), 0) && !StanceIs(self, kStanceHit)) {
      Walk(self, 0.06);
    } else {
      ActOnStance(self, kind);
    }
  }
  FinishFrame(self);
}

void FinishFrame(CInstance* self) {
  tql::CallMember(Model(self), global_step, {RValue(1)});
  tql::CallBuiltin(builtin_audio_emitter_position, {tql::Get(self, global_s_emit), RValue(self->x),
                                                    RValue(self->y), tql::Get(self, global_z)});
}

}  // namespace monsters

TQL_SCRIPT(tql_Object_obj_monster_doll_Step_0) {
  ScriptFrame frame("tql_Object_obj_monster_doll_Step_0");
  monsters::DollStep(self, monsters::Kind::kDoll);
  return result;
}
TQL_REGISTER_CODE(tql_Object_obj_monster_doll_Step_0);

TQL_SCRIPT(tql_Object_obj_monster_doll2_Step_0) {
  ScriptFrame frame("tql_Object_obj_monster_doll2_Step_0");
  monsters::DollStep(self, monsters::Kind::kDoll2);
  return result;
}
TQL_REGISTER_CODE(tql_Object_obj_monster_doll2_Step_0);
