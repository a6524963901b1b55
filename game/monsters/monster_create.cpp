// The hunting monsters' variable definitions, Create and Room End events,
// and the three functions each Create event binds: the hit it takes, the
// strike it begins and the strike that lands on the player.
#include "game/monsters/monster_face.h"

TQL_BUILTIN(audio_emitter_create);
TQL_BUILTIN(audio_emitter_falloff);
TQL_BUILTIN(audio_emitter_free);
TQL_BUILTIN(audio_falloff_set_model);
TQL_BUILTIN(collision_line);
TQL_BUILTIN(event_inherited);
TQL_BUILTIN(lengthdir_x);
TQL_BUILTIN(lengthdir_y);
TQL_BUILTIN(path_add);

TQL_GLOBAL(giveContract);
TQL_GLOBAL(model);
TQL_GLOBAL(mod_monster_doll);
TQL_GLOBAL(mod_monster_toy);
TQL_GLOBAL(anim_ambush);
TQL_GLOBAL(snd_generic);
TQL_GLOBAL(GetHit);

TQL_STRING(kIdle, "idle");
TQL_STRING(kHanged, "hanged");
TQL_STRING(kWalk, "walk");
TQL_STRING(kAttack2, "attack_2");
TQL_STRING(kAttack, "attack");
TQL_STRING(kHurt, "hurt");
TQL_STRING(kDyingClip, "dying");
TQL_STRING(kDead, "dead");
TQL_STRING(kClimbDown, "climbdown");

namespace monsters {
namespace {

constexpr double kFalloffModel = 3, kFalloffReference = 64, kFalloffMaximum = 220, kFalloffFactor = 1;
constexpr double kDollSteps[] = {5, 82, 61, 51};
constexpr double kToySteps[] = {4, 20, 84, 27};
constexpr double kSndDollHit = 2, kSndDollDeath = 57, kSndToyLoop = 59, kSndToyScream = 10;

void Put(CInstance* self, const CompiledCodeRef& var, const RValue& value) {
  tql::Set(self, var, value);
}

void MakeEmitter(CInstance* self) {
  Put(self, global_s_emit, tql::CallBuiltin(builtin_audio_emitter_create, {}));
  tql::CallBuiltin(builtin_audio_falloff_set_model, {RValue(kFalloffModel)});
  tql::CallBuiltin(builtin_audio_emitter_falloff, {tql::Get(self, global_s_emit), RValue(kFalloffReference),
                                                   RValue(kFalloffMaximum), RValue(kFalloffFactor)});
}

// The monsters hold their sounds as references to the sound assets.
RValue Sound(double index) {
  RValue v;
  RValue_ConstructRefTyped(&v, REF_SOUND, static_cast<int32_t>(index));
  return v;
}

void PutSteps(CInstance* self, const double (&sounds)[4]) {
  for (int32_t i = 0; i < 4; ++i) tql::Set(self, global_snd_step, Sound(sounds[i]), i);
}

void BindFunctions(CInstance* self, TQL_CompiledFunction getHit, TQL_CompiledFunction attack,
                   TQL_CompiledFunction searchAndHit) {
  tql::BindMethod(self, global_GetHit, getHit);
  tql::BindMethod(self, global_Attack, attack);
  tql::BindMethod(self, global_search_and_hit, searchAndHit);
}

// Speed, strike counter, a path of its own and the first planning a
// second after it appears.
void CreateMotion(CInstance* self) {
  tql::Set(self, global_spd, 0.5);
  tql::Set(self, global_attack_timer, 0);
  tql::Set(self, global_attack_time, 60);
  Put(self, global_path, tql::CallBuiltin(builtin_path_add, {}));
  self->SetAlarm(11, 60);
  tql::Set(self, global_z, 0);
  tql::Set(self, global_look_dir, 0);
}

void MakeModel(CInstance* self, CInstance* other, const CompiledCodeRef& global) {
  Put(self, global_model, tql::Global(global));
  Put(self, global_mainInst,
      tql::CallScript(tql_Script_pmf_instance_create, {tql::Get(self, global_model)}, self, other));
}

void CreateDoll(CInstance* self, CInstance* other) {
  CreateMotion(self);
  MakeModel(self, other, global_mod_monster_doll);
  PutFlag(self, global_move, false);
  PutFlag(self, global_isAnimation, false);
  PutFlag(self, global_isHanged, true);
  PutFlag(self, global_climbdown, false);
  Put(self, global_stance, kStanceNormal);
  Put(self, global_anim_idle, kIdle);
  Put(self, global_anim_walk, kWalk);
  Put(self, global_anim_attack, kAttack2);
  Put(self, global_anim_hit, kHurt);
  Put(self, global_anim_dying, kDyingClip);
  Put(self, global_anim_dead, kDead);
  Put(self, global_anim_hanged, kHanged);
  Put(self, global_anim_cd, kClimbDown);
  tql::Set(self, global_enemy_health, 5);
  MakeEmitter(self);
  PutSteps(self, kDollSteps);
  tql::Set(self, global_snd_hit, Sound(kSndDollHit));
  tql::Set(self, global_snd_death, Sound(kSndDollDeath));
}

void CreateToy(CInstance* self, CInstance* other) {
  CreateMotion(self);
  self->SetImageAngle(0);
  MakeModel(self, other, global_mod_monster_toy);
  PutFlag(self, global_move, false);
  PutFlag(self, global_isAnimation, false);
  Put(self, global_stance, kStanceNormal);
  Put(self, global_anim_idle, kIdle);
  Put(self, global_anim_ambush, kHanged);
  Put(self, global_anim_walk, kWalk);
  Put(self, global_anim_attack, kAttack);
  Put(self, global_anim_hit, kHurt);
  Put(self, global_anim_dying, kDyingClip);
  Put(self, global_anim_dead, kDead);
  tql::Set(self, global_enemy_health, 4);
  tql::Set(self, global_ambush_timer, 0);
  // The room's creation code has run: a toy placed to lie in wait does.
  if (!tql::Equal(tql::GetReal(self, global_ambush), 0)) {
    Put(self, global_stance, kStanceAmbush);
    self->SetImageAngle(180);
  }
  MakeEmitter(self);
  PutSteps(self, kToySteps);
  tql::Set(self, global_snd_generic, Sound(kSndToyLoop));
  tql::Set(self, global_snd_ambush, Sound(kSndToyScream));
}

void DefineVariables(CInstance* self, CInstance* other, bool toy) {
  tql::CallBuiltin(builtin_event_inherited, {}, self, other);
  tql::Set(self, global_ambush, 0);
  if (toy) PutFlag(self, global_giveContract, true);
}

void FreeEmitter(CInstance* self) {
  tql::CallBuiltin(builtin_audio_emitter_free, {tql::Get(self, global_s_emit)});
}

// A hit waits for the next step, which takes the damage; a dead monster
// and one whose hit is still waiting take none.
void TakeHit(CInstance* self, bool toy) {
  if (!tql::Greater(Health(self), 0)) return;
  if (StanceIs(self, kStanceHit)) return;
  if (toy && StanceIs(self, kStanceAmbush)) return;
  const RValue playerEmitter = PlayerValue(global_s_emit);
  tql::CallBuiltin(builtin_audio_play_sound_on,
                   {playerEmitter, RValue(kSndPlayerHit), RValue(false), RValue(1)}, self);
  if (toy)
    tql::CallBuiltin(builtin_audio_play_sound_on,
                     {playerEmitter, RValue(kSndToyHit), RValue(false), RValue(1)}, self);
  SetTimer(self, 0);
  PutFlag(self, global_isAnimation, false);
  Put(self, global_stance, kStanceHit);
}

void BeginAttack(CInstance* self, bool toy) {
  if (!tql::Greater(Health(self), 0)) return;
  if (Flag(self, global_isAnimation)) return;
  if (!StanceIs(self, kStanceNormal)) return;
  if (toy) {
    tql::Set(self, global_attack_timer, 0);
    SetTimer(self, 0);
  }
  Put(self, global_stance, kStanceAttack);
}

// A line from one pixel behind the monster grows from 1 to 11 pixels ahead
// until it meets the player, whose own GetHit then runs once.
void LandStrike(CInstance* self) {
  const auto along = [&](const CompiledCodeRef& builtin, double length) {
    return tql::Real(tql::CallBuiltin(builtin, {RValue(length), RValue(self->image_angle)}));
  };
  RValue col(kNoone);
  for (double i = 1, n = 12; i < n; ++i) {
    const double x1 = self->x - along(builtin_lengthdir_x, 1), y1 = self->y - along(builtin_lengthdir_y, 1);
    const double x2 = self->x + along(builtin_lengthdir_x, i), y2 = self->y + along(builtin_lengthdir_y, i);
    col = tql::CallBuiltin(
        builtin_collision_line,
        {RValue(x1), RValue(y1), RValue(x2), RValue(y2), RValue(kObjPlayer), RValue(true), RValue(true)},
        self, self);
    if (!IsNoone(col)) break;
  }
  if (IsNoone(col)) return;
  CInstance* target = self;
  CInstance* monster = self;
  for (WithScope with(target, monster, col); with.Next();)
    tql::CallMethodOf(target, global_GetHit, {}, monster);
}

}  // namespace

void CreateMonster(CInstance* self, CInstance* other, Kind kind) {
  if (kind == Kind::kToy) {
    CreateToy(self, other);
    BindFunctions(self, MONSTER_METHOD(GetHit, obj_monster_1), MONSTER_METHOD(Attack, obj_monster_1),
                  MONSTER_METHOD(search_and_hit, obj_monster_1));
  } else if (kind == Kind::kDoll) {
    CreateDoll(self, other);
    BindFunctions(self, MONSTER_METHOD(GetHit, obj_monster_doll), MONSTER_METHOD(Attack, obj_monster_doll),
                  MONSTER_METHOD(search_and_hit, obj_monster_doll));
  } else {
    CreateDoll(self, other);
    BindFunctions(self, MONSTER_METHOD(GetHit, obj_monster_doll2), MONSTER_METHOD(Attack, obj_monster_doll2),
                  MONSTER_METHOD(search_and_hit, obj_monster_doll2));
  }
}

}  // namespace monsters

using monsters::Kind;

// The method names expand before the registration pastes them.
#define MONSTER_REGISTER(function) TQL_REGISTER_CODE(function)
#define MONSTER_OBJECT_EVENTS(object, kind, toy)                                    \
  TQL_SCRIPT(tql_Object_##object##_PreCreate_0) {                                   \
    ScriptFrame frame("tql_Object_" #object "_PreCreate_0");                        \
    monsters::DefineVariables(self, other, toy);                                    \
    return result;                                                                  \
  }                                                                                 \
  TQL_REGISTER_CODE(tql_Object_##object##_PreCreate_0);                             \
  TQL_SCRIPT(tql_Object_##object##_Create_0) {                                      \
    ScriptFrame frame("tql_Object_" #object "_Create_0");                           \
    monsters::CreateMonster(self, other, kind);                                     \
    return result;                                                                  \
  }                                                                                 \
  TQL_REGISTER_CODE(tql_Object_##object##_Create_0);                                \
  TQL_SCRIPT(tql_Object_##object##_Other_5) {                                       \
    ScriptFrame frame("tql_Object_" #object "_Other_5");                            \
    monsters::FreeEmitter(self);                                                    \
    return result;                                                                  \
  }                                                                                 \
  TQL_REGISTER_CODE(tql_Object_##object##_Other_5);                                 \
  TQL_SCRIPT(MONSTER_METHOD(GetHit, object)) {                                      \
    ScriptFrame frame("tql_Script_GetHit_tql_Object_" #object "_Create_0");         \
    RValue_AssignUndefined(&result);                                                \
    monsters::TakeHit(self, toy);                                                   \
    return result;                                                                  \
  }                                                                                 \
  MONSTER_REGISTER(MONSTER_METHOD(GetHit, object));                                 \
  TQL_SCRIPT(MONSTER_METHOD(Attack, object)) {                                      \
    ScriptFrame frame("tql_Script_Attack_tql_Object_" #object "_Create_0");         \
    RValue_AssignUndefined(&result);                                                \
    monsters::BeginAttack(self, toy);                                               \
    return result;                                                                  \
  }                                                                                 \
  MONSTER_REGISTER(MONSTER_METHOD(Attack, object));                                 \
  TQL_SCRIPT(MONSTER_METHOD(search_and_hit, object)) {                              \
    ScriptFrame frame("tql_Script_search_and_hit_tql_Object_" #object "_Create_0"); \
    RValue_AssignUndefined(&result);                                                \
    monsters::LandStrike(self);                                                     \
    return result;                                                                  \
  }                                                                                 \
  MONSTER_REGISTER(MONSTER_METHOD(search_and_hit, object))

MONSTER_OBJECT_EVENTS(obj_monster_doll, Kind::kDoll, false);
MONSTER_OBJECT_EVENTS(obj_monster_doll2, Kind::kDoll2, false);
MONSTER_OBJECT_EVENTS(obj_monster_1, Kind::kToy, true);

// Compiled in a batch with other files: the macros end here.
#undef MONSTER_OBJECT_EVENTS
#undef MONSTER_REGISTER
