#pragma once
// What the world's objects share: the director's variables they read and
// write, its subtitle, the text lookup, the sounds they place in the room,
// and short forms of the instance calls they make.
#include <cstdint>

#include "core/code/instance_model.h"
#include "core/objects/method_value.h"
#include "game/common/game_assets.h"
#include "game/common/script_instance.h"
#include "game/common/script_struct.h"
#include "game/startup/startup_scripts.h"
#include "instance/instance.h"
#include "instance/instance_ids.h"

TQL_BUILTIN(audio_play_sound_at);
TQL_BUILTIN(instance_exists);
TQL_BUILTIN(instance_destroy);

TQL_GLOBAL(SetText);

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

// obj_camera.SetText(text), fetched through the director's object; a
// director without its subtitle method yet keeps the call's place with a
// line on the debug console.
inline void SetText(CInstance* self, const RValue& text) {
  const RValue method = Director(global_SetText);
  if (!Value_GetMethod(&method)) {
    DebugConsole->Output("%s: the director has no SetText, subtitle skipped\n",
                         g_StackTraceHead ? g_StackTraceHead->name : "world");
    return;
  }
  KKObjectBase* director = Instance_FirstLiveOfObject(kObjCamera);
  tql::CallMethodOf(AsInstance(director), global_SetText, {text}, self);
}

// A sound at the instance's place: reference 64, farthest 360, falloff 3,
// once, priority 1.
inline void PlayAt(CInstance* self, double sound, double z) {
  tql::CallBuiltin(builtin_audio_play_sound_at,
                   {RValue(sound), RValue(self->x), RValue(self->y), RValue(z), RValue(64), RValue(360), RValue(3),
                    RValue(false), RValue(1)},
                   self, self);
}

inline void DestroySelf(CInstance* self) {
  tql::CallBuiltin(builtin_instance_destroy, {}, self, self);
}

}  // namespace world
