#pragma once
// What the hunting monsters' units share: their methods' names, the
// variables more than one event reads, and short forms of the calls they
// make on the player, the director and their own model. The monsters call
// the model, the emitter and the director as the player does, so they use
// the player's short forms for those.
#include <cstdint>

#include "game/common/script_constants.h"
#include "game/player/player_face.h"

// The functions each monster's Create event binds to the instance.
#define MONSTER_METHOD(name, object) tql_Script_##name##_tql_Object_##object##_Create_0
TQL_SCRIPT(MONSTER_METHOD(GetHit, obj_monster_doll));
TQL_SCRIPT(MONSTER_METHOD(Attack, obj_monster_doll));
TQL_SCRIPT(MONSTER_METHOD(search_and_hit, obj_monster_doll));
TQL_SCRIPT(MONSTER_METHOD(GetHit, obj_monster_doll2));
TQL_SCRIPT(MONSTER_METHOD(Attack, obj_monster_doll2));
TQL_SCRIPT(MONSTER_METHOD(search_and_hit, obj_monster_doll2));
TQL_SCRIPT(MONSTER_METHOD(GetHit, obj_monster_1));
TQL_SCRIPT(MONSTER_METHOD(Attack, obj_monster_1));
TQL_SCRIPT(MONSTER_METHOD(search_and_hit, obj_monster_1));

TQL_BUILTIN(angle_difference);
TQL_BUILTIN(show_debug_message);

TQL_GLOBAL(enemy_health);
TQL_GLOBAL(attack_timer);
TQL_GLOBAL(attack_time);
TQL_GLOBAL(path);
TQL_GLOBAL(move);
TQL_GLOBAL(isHanged);
TQL_GLOBAL(climbdown);
TQL_GLOBAL(ambush);
TQL_GLOBAL(ambush_timer);
TQL_GLOBAL(anim_idle);
TQL_GLOBAL(anim_walk);
TQL_GLOBAL(anim_attack);
TQL_GLOBAL(anim_hit);
TQL_GLOBAL(anim_dying);
TQL_GLOBAL(anim_dead);
TQL_GLOBAL(anim_hanged);
TQL_GLOBAL(anim_cd);
TQL_GLOBAL(snd_step);
TQL_GLOBAL(snd_hit);
TQL_GLOBAL(snd_death);
TQL_GLOBAL(snd_ambush);
TQL_GLOBAL(Attack);
TQL_GLOBAL(search_and_hit);

TQL_STRING(kStanceNormal, "normal");
TQL_STRING(kStanceAttack, "attack");
TQL_STRING(kStanceHit, "hit");
TQL_STRING(kStanceAmbush, "ambush");

namespace monsters {

using namespace player;

// Which of the three monsters an event shared between them runs for.
enum class Kind { kDoll, kDoll2, kToy };

constexpr double kSndClimbDown = 24, kSndPlayerHit = 39, kSndToyHit = 60, kSndStrike = 71;
constexpr int32_t kCameraSpotFirstDoll = 100108;

inline double Health(CInstance* self) {
  return tql::GetReal(self, global_enemy_health);
}
inline void PutFlag(CInstance* self, const CompiledCodeRef& var, bool value) {
  tql::Set(self, var, RValue(value));
}
inline double PathSpeed(CInstance* self) {
  return tql::Real(tql::GetBuiltin(self, "path_speed"));
}
inline void SetPathSpeed(CInstance* self, double speed) {
  tql::SetBuiltin(self, "path_speed", RValue(speed));
}
// image_angle moves 0.15 of the way to look_dir.
inline void TurnToLook(CInstance* self) {
  const double angle = self->image_angle;
  const double difference =
      tql::Real(tql::CallBuiltin(builtin_angle_difference, {tql::Get(self, global_look_dir), RValue(angle)}));
  self->SetImageAngle(static_cast<float>(angle + 0.15 * difference));
}
inline void DebugLine(const RValue& text) {
  tql::CallBuiltin(builtin_show_debug_message, {text});
}
// distance_to_object(obj_player): the runtime's far distance without one.
inline double PlayerDistance(CInstance* self) {
  return tql::Real(tql::CallBuiltin(builtin_distance_to_object, {RValue(kObjPlayer)}, self, self));
}
// obj_player.var, strict: the runtime's error when there is no player.
inline RValue PlayerValue(const CompiledCodeRef& var) {
  return tql::GetOn(RValue(kObjPlayer), var);
}
inline double PlayerBuiltin(const char* name) {
  RValue out;
  RValue_ConstructUndefined(&out);
  Variable_GetOnIdReporting(kObjPlayer, tql::BuiltinId(name), kNoArrayIndex, &out);
  return tql::Real(out);
}
// look_dir = point_direction(x, y, obj_player.x, obj_player.y).
inline void FacePlayer(CInstance* self) {
  tql::Set(
      self, global_look_dir,
      tql::CallBuiltin(builtin_point_direction, {RValue(self->x), RValue(self->y), RValue(PlayerBuiltin("x")),
                                                 RValue(PlayerBuiltin("y"))}));
}

// The events shared by two or three objects, told apart by kind.
void CreateMonster(CInstance* self, CInstance* other, Kind kind);
void PlanPath(CInstance* self, Kind kind);
void Strike(CInstance* self, Kind kind);
void DollStep(CInstance* self, Kind kind);
// Shared by the dolls' and the toy's Step: the walk with the clip at the
// given speed, and a waiting hit resolved into hurt or death.
void Walk(CInstance* self, double clipSpeed);
void ResolveHit(CInstance* self, Kind kind);
// The end of every monster's Step: the model's frame, the emitter moved
// to the monster.
void FinishFrame(CInstance* self);
// Every instance of the object set onto the player (none without one).
void MoveOntoPlayer(double object);
// The toy's death: its growl gives way to the scream, and the contract
// comes to a hurt player.
void GrowlSwap(CInstance* self);
void ContractMove(CInstance* self);
// The still figures (the keeper, the hanged toy): their definitions (the
// inherited ones, `z` 0, the clip `anim`), and at creation `model` from the global,
// `mainInst` made, started on `anim` at speed 0 and stepped once.
void DefineStillFigure(CInstance* self, CInstance* other, const RValue& anim);
void HoldPose(CInstance* self, CInstance* other, const CompiledCodeRef& modelGlobal);

}  // namespace monsters
