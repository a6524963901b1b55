// The hunting monsters' alarms: path finding (11), the strike and hurt
// reaction (0), the death (1), the per-monster watchers (2) and the dolls'
// climb-down signal (3).
#include "game/monsters/monster_face.h"

TQL_BUILTIN(audio_stop_sound);
TQL_BUILTIN(dcos);
TQL_BUILTIN(dsin);
TQL_BUILTIN(instance_destroy);
TQL_BUILTIN(move_and_collide);
TQL_BUILTIN(mp_grid_path);
TQL_BUILTIN(path_add);
TQL_BUILTIN(path_delete);
TQL_BUILTIN(path_end);
TQL_BUILTIN(path_exists);
TQL_BUILTIN(path_start);
TQL_BUILTIN(string);

TQL_GLOBAL(grid);
TQL_GLOBAL(isSilent);
TQL_GLOBAL(target_c);

TQL_STRING(kDentroAttack, "DENTRO ATTACK");
TQL_STRING(kDentroHit, "DENTRO HIT");
TQL_STRING(kComma, ",");
TQL_STRING(kFine, "FINE");

namespace monsters {
namespace {

void DeletePath(CInstance* self) {
  const RValue path = tql::Get(self, global_path);
  if (tql::Truthy(tql::CallBuiltin(builtin_path_exists, {path})))
    tql::CallBuiltin(builtin_path_delete, {path});
}

// A new path from here to where the player stands now, over the player's
// grid with diagonals; reading the grid raises the runtime's error when
// there is no player, which ends the event before the alarm is re-armed.
void NewRoute(CInstance* self) {
  DeletePath(self);
  tql::Set(self, global_path, tql::CallBuiltin(builtin_path_add, {}));
  const RValue grid = PlayerValue(global_grid);
  const double px = PlayerBuiltin("x"), py = PlayerBuiltin("y");
  tql::CallBuiltin(builtin_mp_grid_path,
                   {grid, tql::Get(self, global_path), RValue(self->x), RValue(self->y), RValue(px),
                    RValue(py), RValue(true)},
                   self, self);
}

void StartPath(CInstance* self) {
  tql::CallBuiltin(builtin_path_start,
                   {tql::Get(self, global_path), tql::Get(self, global_spd), RValue(0), RValue(true)}, self,
                   self);
}

RValue Text(double v) {
  return tql::CallBuiltin(builtin_string, {RValue(v)});
}

// One unit along (dx, dy), sliding on the walls, with the strike's line.
void StrikeMove(CInstance* self, double dx, double dy) {
  DebugLine(tql::Add(tql::Add(tql::Add(kDentroAttack, Text(dx)), kComma), Text(dy)));
  tql::CallBuiltin(builtin_move_and_collide, {RValue(dx), RValue(dy), RValue(kObjWalls)}, self, self);
}

double Dcos(double angle) {
  return tql::Real(tql::CallBuiltin(builtin_dcos, {RValue(angle)}));
}
double Dsin(double angle) {
  return tql::Real(tql::CallBuiltin(builtin_dsin, {RValue(angle)}));
}

// The hand-back at the clip's end: with hit points left, back to normal
// and planning later in this same alarm phase; below 0 the step resolves a
// hit again; at exactly 0 the death alarm carries on.
void EndStrike(CInstance* self) {
  const double health = Health(self);
  if (tql::Greater(health, 0)) {
    tql::Set(self, global_stance, kStanceNormal);
    self->SetAlarm(11, 1);
    PutFlag(self, global_isAnimation, false);
  } else if (!tql::Equal(health, 0)) {
    PutFlag(self, global_isAnimation, false);
    tql::Set(self, global_stance, kStanceHit);
  }
}

void DollStrike(CInstance* self) {
  if (!tql::Less(Timer(self), 0.95)) {
    DebugLine(kFine);
    EndStrike(self);
    return;
  }
  self->SetAlarm(0, 1);
  if (Between(Timer(self), 0.2, 0.4)) {
    if (!StanceIs(self, kStanceAttack)) return;
    const double look = Value(self, global_look_dir);
    StrikeMove(self, Dcos(look), tql::Negate(RValue(Dsin(look))));
    tql::CallMethodOf(self, global_search_and_hit, {}, self);
    return;
  }
  if (Between(Timer(self), 0.5, 0.8)) {
    FacePlayer(self);
    const double look = Value(self, global_look_dir);
    if (StanceIs(self, kStanceAttack)) {
      if (!IsPlaying(RValue(kSndStrike))) PlayOn(self, kSndStrike, 0, 5);
      StrikeMove(self, tql::Negate(RValue(Dcos(look))), Dsin(look));
    } else if (StanceIs(self, kStanceHit) && tql::Greater(Health(self), 0)) {
      DebugLine(tql::Add(kDentroHit, Text(look)));
      tql::CallBuiltin(builtin_move_and_collide,
                       {RValue(tql::Negate(RValue(Dcos(look)))), RValue(Dsin(look)), RValue(kObjWalls)}, self,
                       self);
    }
  }
  TurnToLook(self);
}

void ToyStrike(CInstance* self) {
  if (!tql::Less(Timer(self), 0.9)) {
    EndStrike(self);
    return;
  }
  self->SetAlarm(0, 1);
  if (tql::Greater(Timer(self), 0.45)) {
    if (StanceIs(self, kStanceAttack)) tql::CallMethodOf(self, global_search_and_hit, {}, self);
    return;
  }
  TurnToLook(self);
}

// The dying clip nearly over: the subtitles may show again and the body
// takes its dead pose.
void Death(CInstance* self, Kind kind) {
  if (tql::Less(Timer(self), 0.9)) {
    self->SetAlarm(1, 1);
    return;
  }
  SetDirector(global_isSilent, RValue(false));
  if (kind == Kind::kDoll2) {
    self->SetAlarm(2, 1);
  } else if (kind == Kind::kToy) {
    const RValue scream = tql::Get(self, global_snd_ambush);
    if (IsPlaying(scream)) tql::CallBuiltin(builtin_audio_stop_sound, {scream});
  }
  Play(self, tql::Get(self, global_anim_dead), 0.02, 0.5, true);
}

// The first doll climbs down once the view has left the spot that shows
// it hanging; reading the spot's id raises the runtime's error without it.
void CameraWait(CInstance* self) {
  RValue spot;
  RValue_ConstructUndefined(&spot);
  Variable_GetOnIdReporting(kCameraSpotFirstDoll, tql::BuiltinId("id"), kNoArrayIndex, &spot);
  if (tql::Equals(Director(global_target_c), spot)) {
    self->SetAlarm(2, 1);
  } else {
    self->SetAlarm(3, 100);
  }
}

void RemoveBody(CInstance* self) {
  if (tql::Greater(PlayerDistance(self), 100)) {
    tql::CallBuiltin(builtin_instance_destroy, {}, self, self);
  } else {
    self->SetAlarm(2, 10);
  }
}

// The ambush clip plays to 0.6, its part from 0.2 once more, then to 0.9.
void AmbushEnd(CInstance* self) {
  const double t = Timer(self);
  if (tql::Equal(Value(self, global_ambush_timer), 0)) {
    if (!tql::Less(t, 0.6)) {
      tql::Set(self, global_ambush_timer, 1);
      tql::SetMemberOf(Model(self), global_timer, RValue(0.2));
    }
    self->SetAlarm(2, 1);
    return;
  }
  if (tql::Less(t, 0.9)) {
    self->SetAlarm(2, 1);
    return;
  }
  tql::Set(self, global_ambush, 0);
  tql::Set(self, global_stance, kStanceNormal);
  self->SetAlarm(11, 20);
}

}  // namespace

// The dolls re-plan every 30 steps while free and unoccupied; a strike or
// hit drops the path until its end re-arms the alarm. The toy plans only
// while it hunts, every 60 steps, and looks again every 10 otherwise.
void PlanPath(CInstance* self, Kind kind) {
  if (kind == Kind::kToy) {
    if (StanceIs(self, kStanceHit) || !tql::Equal(Value(self, global_ambush), 0)) return;
    if (Flag(self, global_move)) {
      NewRoute(self);
      StartPath(self);
      self->SetAlarm(11, 60);
    } else {
      DeletePath(self);
      self->SetAlarm(11, 10);
    }
    return;
  }
  if (Flag(self, global_isHanged)) return;
  if (!StanceIs(self, kStanceHit) && !StanceIs(self, kStanceAttack) && !Flag(self, global_isAnimation)) {
    NewRoute(self);
    if (Flag(self, global_move)) {
      StartPath(self);
    } else {
      tql::CallBuiltin(builtin_path_end, {}, self, self);
    }
    self->SetAlarm(11, 30);
    return;
  }
  DeletePath(self);
}

void Strike(CInstance* self, Kind kind) {
  if (kind == Kind::kToy) {
    ToyStrike(self);
  } else {
    DollStrike(self);
  }
}

}  // namespace monsters

using monsters::Kind;

#define MONSTER_ALARM(object, number, call)                     \
  TQL_SCRIPT(tql_Object_##object##_Alarm_##number) {            \
    ScriptFrame frame("tql_Object_" #object "_Alarm_" #number); \
    call;                                                       \
    return result;                                              \
  }                                                             \
  TQL_REGISTER_CODE(tql_Object_##object##_Alarm_##number)

MONSTER_ALARM(obj_monster_doll, 0, monsters::Strike(self, Kind::kDoll));
MONSTER_ALARM(obj_monster_doll2, 0, monsters::Strike(self, Kind::kDoll2));
MONSTER_ALARM(obj_monster_1, 0, monsters::Strike(self, Kind::kToy));
MONSTER_ALARM(obj_monster_doll, 1, monsters::Death(self, Kind::kDoll));
MONSTER_ALARM(obj_monster_doll2, 1, monsters::Death(self, Kind::kDoll2));
MONSTER_ALARM(obj_monster_1, 1, monsters::Death(self, Kind::kToy));
MONSTER_ALARM(obj_monster_doll, 2, monsters::CameraWait(self));
MONSTER_ALARM(obj_monster_doll2, 2, monsters::RemoveBody(self));
MONSTER_ALARM(obj_monster_1, 2, monsters::AmbushEnd(self));
MONSTER_ALARM(obj_monster_doll, 3, tql::Set(self, global_climbdown, RValue(true)));
MONSTER_ALARM(obj_monster_doll2, 3, tql::Set(self, global_climbdown, RValue(true)));
MONSTER_ALARM(obj_monster_doll, 11, monsters::PlanPath(self, Kind::kDoll));
MONSTER_ALARM(obj_monster_doll2, 11, monsters::PlanPath(self, Kind::kDoll2));
MONSTER_ALARM(obj_monster_1, 11, monsters::PlanPath(self, Kind::kToy));

// Compiled in a batch with other files: the macros end here.
#undef MONSTER_ALARM
