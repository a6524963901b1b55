#pragma once
// What the world's objects share: the director's variables they read and
// write, its subtitle, the text lookup, the sounds they place in the room,
// and short forms of the instance calls they make.
#include <cstdint>
#include <utility>
#include <vector>

#include "core/code/instance_model.h"
#include "core/objects/method_value.h"
#include "core/objects/object_protocol.h"
#include "game/common/game_assets.h"
#include "game/common/script_constants.h"
#include "game/common/script_instance.h"
#include "game/common/script_struct.h"
#include "game/startup/startup_scripts.h"
#include "world/instance.h"
#include "world/instance_ids.h"

TQL_BUILTIN(audio_play_sound_at);
TQL_BUILTIN(audio_play_sound_on);
TQL_BUILTIN(instance_exists);
TQL_BUILTIN(instance_destroy);
TQL_BUILTIN(instance_create_layer);
TQL_BUILTIN(instance_place);
TQL_BUILTIN(ini_open);
TQL_BUILTIN(ini_read_real);
TQL_BUILTIN(ini_close);

TQL_GLOBAL(SetText);
TQL_GLOBAL(s_emit);
TQL_GLOBAL(item_id);
TQL_GLOBAL(i_item);
TQL_GLOBAL(i_weapon);

TQL_STRING(kSaveIni, "save.ini");

namespace world {

using namespace game_assets;

constexpr double kNoone = -4;

inline CInstance* InstanceOf(const RValue& id) {
  if (id.Kind() == VALUE_OBJECT) return nullptr;
  const double n = tql::Real(id);
  if (n < kInstanceIdBase) return nullptr;
  return Instance_Find(static_cast<int32_t>(n));
}
inline RValue IdOf(CInstance* self) {
  return RValue(static_cast<double>(self->id));
}
inline bool Exists(double object) {
  return tql::Truthy(tql::CallBuiltin(builtin_instance_exists, {RValue(object)}));
}

// The director's variables, through its object: reading without a director
// raises the runtime's missing-instance error.
inline RValue Director(const CompiledCodeRef& var) {
  return tql::GetOn(RValue(kObjCamera), var);
}
inline void SetDirector(const CompiledCodeRef& var, const RValue& value) {
  tql::SetOnStrict(RValue(kObjCamera), var, value);
}

// T(key): the text of the current language, or the key itself.
inline RValue T(CInstance* self, const RValue& key) {
  return tql::CallScript(tql_Script_T, {key}, self, self);
}

// obj_camera.name(args...), fetched through the director's object; a
// director without that method ends in the runtime's call error.
inline void CallDirector(CInstance* self, const CompiledCodeRef& name, std::vector<RValue> args) {
  const RValue method = Director(name);
  if (!Value_GetMethod(&method)) {
    RValue ignored;
    RValue_ConstructUndefined(&ignored);
    Method_Call(self, self, ignored, 0, method, nullptr);
    return;
  }
  KKObjectBase* director = Instance_FirstLiveOfObject(kObjCamera);
  tql::CallMethodOf(AsInstance(director), name, std::move(args), self);
}
inline void SetText(CInstance* self, const RValue& text) {
  CallDirector(self, global_SetText, {text});
}

// A sound on the player's emitter: once, priority 1, at the given gain
// (the builtin's own without one). The player's emitter is read through
// its object, with the runtime's error when there is no player.
inline void PlayOnPlayer(CInstance* self, double sound, double gain = -1) {
  const RValue emitter = tql::GetOn(RValue(kObjPlayer), global_s_emit);
  if (gain < 0)
    tql::CallBuiltin(builtin_audio_play_sound_on, {emitter, RValue(sound), RValue(false), RValue(1)}, self,
                     self);
  else
    tql::CallBuiltin(builtin_audio_play_sound_on,
                     {emitter, RValue(sound), RValue(false), RValue(1), RValue(gain)}, self, self);
}

// A method value of the function bound to the instance: what a function
// made inside an event becomes.
inline RValue BoundTo(CInstance* self, TQL_CompiledFunction function) {
  RValue method;
  Method_Create(&method, function, AsObject(self));
  return method;
}

// A sound at the instance's place: reference 64, farthest 360, falloff 3,
// once, priority 1.
inline void PlayAt(CInstance* self, double sound, double z) {
  tql::CallBuiltin(builtin_audio_play_sound_at,
                   {RValue(sound), RValue(self->x), RValue(self->y), RValue(z), RValue(64), RValue(360),
                    RValue(3), RValue(false), RValue(1)},
                   self, self);
}

// A number of save.ini counted as a truth value; a missing file, section
// or key reads as 0.
inline bool Saved(const RValue& section, const RValue& key) {
  tql::CallBuiltin(builtin_ini_open, {kSaveIni});
  const RValue value = tql::CallBuiltin(builtin_ini_read_real, {section, key, RValue(0)});
  tql::CallBuiltin(builtin_ini_close, {});
  return tql::Truthy(value);
}

inline void DestroySelf(CInstance* self) {
  tql::CallBuiltin(builtin_instance_destroy, {}, self, self);
}

// instance_create_layer with image_angle in the struct of initial values,
// so that the new instance's Create event already sees its angle; the new
// instance, or none when the runtime refused.
inline CInstance* CreateTurned(CInstance* self, double x, double y, const RValue& layer, int32_t object,
                               double angle) {
  RValue initial;
  JS_NewObject(&initial);
  // The builtin's own id: a plain variable of that name would not turn it.
  const RValue turned(angle);
  RValue_Assign(KKObjectBase_GetOwnVarRef(initial.obj, tql::BuiltinId("image_angle")), &turned);
  return InstanceOf(tql::CallBuiltin(
      builtin_instance_create_layer,
      {RValue(x), RValue(y), layer, RValue(static_cast<double>(object)), initial}, self, self));
}

// The instance of the object under the instance's own mask, or none.
inline CInstance* Under(CInstance* self, int32_t object) {
  return InstanceOf(tql::CallBuiltin(builtin_instance_place,
                                     {RValue(self->x), RValue(self->y), RValue(static_cast<double>(object))},
                                     self, self));
}

// player.counts[index] += 1; false, after the array's own error, for a
// bad index, and nothing changed then.
inline bool CountUp(const RValue& player, const CompiledCodeRef& counts, int32_t index) {
  RValue array = tql::GetOn(player, counts);
  const double held = tql::ElementReal(array, index);
  if (index < 0 || !tql::IsArray(array)) return false;  // the read has reported it
  tql::SetElement(array, index, held + 1);
  return true;
}
// A weapon's pick-up: the player's count of it up and the weapon carried,
// once; false when it was taken already or its id is off the counts.
inline bool TakeWeapon(CInstance* self, const RValue& player, int32_t weapon) {
  const double id = tql::GetReal(self, global_item_id);
  if (tql::Equal(id, 0)) return false;
  if (!CountUp(player, global_i_item, static_cast<int32_t>(id))) return false;
  RValue carried = tql::GetOn(player, global_i_weapon);
  tql::SetElement(carried, weapon, RValue(true));
  tql::Set(self, global_item_id, RValue(0));
  return true;
}

}  // namespace world
