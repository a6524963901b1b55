#pragma once
// What the player's units share: the assets it names, the variables every
// phase reads, and short forms of the instance calls the player makes
// (its model instance, its emitter, the director's variables, the
// instances it finds and the methods it calls on them).
#include <cstdint>
#include <initializer_list>
#include <vector>

#include "core/objects/method_value.h"
#include "game/anim/instance_scripts.h"
#include "game/common/game_assets.h"
#include "game/common/script_instance.h"
#include "game/common/script_struct.h"
#include "game/player/player_scripts.h"
#include "world/instance.h"
#include "world/instance_ids.h"

TQL_BUILTIN(audio_play_sound_on);
TQL_BUILTIN(audio_is_playing);
TQL_BUILTIN(instance_exists);
TQL_BUILTIN(instance_nearest);
TQL_BUILTIN(distance_to_object);
TQL_BUILTIN(point_direction);

// The player's own variables that more than one phase reads.
TQL_GLOBAL(stance);
TQL_GLOBAL(mainInst);
TQL_GLOBAL(s_emit);
TQL_GLOBAL(isActing);
TQL_GLOBAL(isAnimation);
TQL_GLOBAL(isHurt);
TQL_GLOBAL(anim_act);
TQL_GLOBAL(i_weapon_equip);
TQL_GLOBAL(bullets);
TQL_GLOBAL(malus_nogun);
TQL_GLOBAL(look_dir);
TQL_GLOBAL(z);
TQL_GLOBAL(zheight);
TQL_GLOBAL(spd);
TQL_GLOBAL(k_aim);
TQL_GLOBAL(k_fire);
// Model instance members.
TQL_GLOBAL(timer);
TQL_GLOBAL(play);
TQL_GLOBAL(step);
TQL_GLOBAL(hidejak);
// Methods of the world's objects and of the player.
TQL_GLOBAL(StopJump);

namespace player {

using namespace game_assets;

constexpr double kNoone = -4;

// Sounds.
constexpr double kSndClimb = 0, kSndGunClick = 22, kSndGunRaise = 30, kSndStandUp = 46, kSndSwing = 50,
                 kSndHit = 67, kSndShot = 73;

// Weapon slots.
constexpr int32_t kBareHands = 0, kCrowbar = 1, kGun = 2, kCamera = 3;

// Nodes of the character's rig that the gun's aim bends: the upper arms.
constexpr int32_t kRightUpperArm = 6, kLeftUpperArm = 10;

inline double Value(CInstance* self, const CompiledCodeRef& var) {
  return tql::GetReal(self, var);
}
inline bool Flag(CInstance* self, const CompiledCodeRef& var) {
  return tql::GetBool(self, var);
}
// Strictly inside, by the runtime's comparison.
inline bool Between(double t, double low, double high) {
  return tql::Greater(t, low) && tql::Less(t, high);
}
inline double Clamp(double v, double low, double high) {
  return v < low ? low : (v > high ? high : v);
}

inline CInstance* InstanceOf(const RValue& id) {
  if (id.Kind() == VALUE_OBJECT) return nullptr;
  const double n = tql::Real(id);
  if (n < 100000) return nullptr;
  return Instance_Find(static_cast<int32_t>(n));
}
inline bool IsNoone(const RValue& id) {
  return InstanceOf(id) == nullptr;
}

// The stance as compared by compiled code: text equality.
inline bool StanceIs(CInstance* self, const tql::StringConstant& name) {
  return tql::Equals(tql::Get(self, global_stance), name);
}
inline double Equipped(CInstance* self) {
  return tql::GetReal(self, global_i_weapon_equip);
}
inline bool EquippedIs(CInstance* self, int32_t slot) {
  return tql::Equal(Equipped(self), slot);
}

// audio_play_sound_on(s_emit, sound, false, priority[, gain]).
inline RValue PlayOn(CInstance* self, double sound, double priority) {
  return tql::CallBuiltin(builtin_audio_play_sound_on,
                          {tql::Get(self, global_s_emit), RValue(sound), RValue(false), RValue(priority)},
                          self);
}
inline RValue PlayOn(CInstance* self, double sound, double priority, double gain) {
  return tql::CallBuiltin(
      builtin_audio_play_sound_on,
      {tql::Get(self, global_s_emit), RValue(sound), RValue(false), RValue(priority), RValue(gain)}, self);
}
inline bool IsPlaying(const RValue& sound) {
  return tql::Truthy(tql::CallBuiltin(builtin_audio_is_playing, {sound}));
}

// The model instance: its timer, play(name, speed, blend, restart), the
// timer set outright.
inline RValue Model(CInstance* self) {
  return tql::Get(self, global_mainInst);
}
inline double Timer(CInstance* self) {
  return tql::Real(tql::MemberOf(Model(self), global_timer));
}
inline void Play(CInstance* self, const RValue& name, double speed, double blend, bool restart) {
  tql::CallMember(Model(self), global_play, {name, RValue(speed), RValue(blend), RValue(restart)});
}
inline void SetTimer(CInstance* self, double time) {
  tql::CallScript(tql_Script_pmf_instance_set_timer, {Model(self), RValue(time)}, self, self);
}

// The director's variables, read and written through its object.
inline RValue Director(const CompiledCodeRef& var) {
  return tql::GetOn(RValue(kObjCamera), var);
}
inline void SetDirector(const CompiledCodeRef& var, const RValue& value) {
  tql::SetOnStrict(RValue(kObjCamera), var, value);
}

inline bool Exists(double object) {
  return tql::Truthy(tql::CallBuiltin(builtin_instance_exists, {RValue(object)}));
}
// instance_nearest(x, y, object), as an instance (null for noone).
inline CInstance* Nearest(CInstance* self, double object) {
  return InstanceOf(
      tql::CallBuiltin(builtin_instance_nearest, {RValue(self->x), RValue(self->y), RValue(object)}, self));
}
inline double DistanceTo(CInstance* self, CInstance* target) {
  return tql::Real(tql::CallBuiltin(builtin_distance_to_object, {RValue(target->id)}, self, self));
}
inline double DirectionTo(CInstance* self, CInstance* target) {
  return tql::Real(tql::CallBuiltin(
      builtin_point_direction, {RValue(self->x), RValue(self->y), RValue(target->x), RValue(target->y)}));
}

// instance.name(args...) when the instance holds that method; one that
// holds none is reported as an error and the call gives nothing.
inline void CallIfMethod(CInstance* instance, const CompiledCodeRef& name, std::vector<RValue> args,
                         CInstance* caller) {
  if (!instance) return;
  const RValue method = tql::Get(instance, name);
  if (!Value_GetMethod(&method)) {
    DebugConsole->Output("obj_player: error: instance %d holds no method %s, the call gives nothing\n",
                         instance->id, name.name);
    return;
  }
  tql::CallMethodOf(instance, name, std::move(args), caller);
}

// The end of every action: each jump point lets go of the character.
inline void StopJumps(CInstance* self) {
  CInstance* other = self;
  for (WithScope with(self, other, RValue(kObjJump)); with.Next();)
    CallIfMethod(self, global_StopJump, {}, other);
}

}  // namespace player
