#pragma once
// The director as the game's OBJ reader needs it, for programs that run
// the reader without rooms: a struct holding the director's vertex format
// (position, normal, colour, texture coordinate), kept alive by a global
// and found as obj_camera's one instance through the instance hooks.
#include "core/code/builtin_table.h"
#include "core/code/instance_model.h"
#include "core/code/script_interface.h"
#include "core/code/variable_names.h"
#include "core/objects/object_base.h"
#include "core/objects/struct_pool.h"
#include "game/common/game_assets.h"

namespace director_stand_in {

inline KKObjectBase*& Director() {
  static KKObjectBase* director = nullptr;
  return director;
}

inline RValue CallByName(const char* name) {
  RValue result;
  RValue_ConstructUndefined(&result);
  const int32_t index = Code_Function_FindBuiltin(name);
  if (index >= 0) Builtin_Call(nullptr, nullptr, result, 0, index, nullptr);
  return result;
}

// The format the director builds at its creation.
inline RValue MakeFormat() {
  CallByName("vertex_format_begin");
  CallByName("vertex_format_add_position_3d");
  CallByName("vertex_format_add_normal");
  CallByName("vertex_format_add_colour");
  CallByName("vertex_format_add_textcoord");
  return CallByName("vertex_format_end");
}

inline void SetVariable(KKObjectBase* object, const char* name, const RValue& value) {
  RValue_Assign(KKObjectBase_GetOwnVarRef(object, Code_Variable_FindAllocByKind(name, 0)), &value);
}

// Places the director (after the code table is loaded); undone by
// Instance_ModelHooks() = {}.
inline void Place() {
  RValue holder;
  Director() = Struct_New(&holder);
  SetVariable(Object_GlobalObject(), "director_stand_in", holder);
  SetVariable(Director(), "vertex_format", MakeFormat());
  InstanceModelHooks& h = Instance_ModelHooks();
  h.firstOfObject = [](int32_t index, InstanceModelHooks::InstanceMatch) -> KKObjectBase* {
    return index == game_assets::kObjCamera ? Director() : nullptr;
  };
  h.objectExists = [](int32_t index) { return index == game_assets::kObjCamera; };
  h.objectName = [](int32_t) -> const char* { return "obj_camera"; };
}

}  // namespace director_stand_in
