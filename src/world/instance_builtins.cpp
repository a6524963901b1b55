// The instance builtins: thin readers of their arguments over the back ends
// of instance_lifecycle.cpp and activation.cpp.
#include "core/code/builtin_args.h"
#include "core/code/builtin_table.h"
#include "core/errors/error.h"
#include "core/objects/array.h"
#include "core/values/conversions.h"
#include "world/activation.h"
#include "world/instance.h"
#include "world/instance_lifecycle.h"
#include "world/object_lists.h"
#include "world/variables/global_variables.h"

namespace {

void SetInstanceRef(RValue& result, int32_t id) {
  RValue_Free(&result);
  RValue_ConstructRefTyped(&result, REF_INSTANCE, id);
}
void SetReal(RValue& result, double d) {
  RValue_Free(&result);
  RValue_ConstructFromReal(&result, d);
}

// An id or object argument: a ref gives its index.
int32_t TargetArg(const RValue* args, int32_t i) {
  const RValue& v = args[i];
  if (v.Kind() == VALUE_REF) return v.i32;
  return Arg_GetInt32(args, i);
}

// Argument 4 of the creation builtins, when given, must be an object value.
KKObjectBase* CreationStruct(int argc, RValue* args) {
  if (argc <= 4) return nullptr;
  KKObjectBase* object = RValue_GetObject(&args[4]);
  if (args[4].Kind() != VALUE_OBJECT || !object) {
    Error_Report("argument 5 needs to be a struct");
    return nullptr;
  }
  return object;
}

void F_CreateDepth(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
  float x = Arg_GetFloat(args, 0), y = Arg_GetFloat(args, 1);
  int32_t depth = Arg_GetInt32(args, 2), object = TargetArg(args, 3);
  KKObjectBase* s = CreationStruct(argc, args);
  CInstance* i = Instance_CreateDepth(object, x, y, depth, nullptr, s);
  SetInstanceRef(result, i ? i->id : -1);
}

void F_CreateLayer(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
  float x = Arg_GetFloat(args, 0), y = Arg_GetFloat(args, 1);
  int32_t object = TargetArg(args, 3);
  KKObjectBase* s = CreationStruct(argc, args);
  CInstance* i = args[2].Kind() == VALUE_STRING
                     ? Instance_CreateLayerByName(object, x, y, args[2].Text(), nullptr, s)
                     : Instance_CreateLayer(object, x, y, Arg_GetInt32(args, 2), nullptr, s);
  SetInstanceRef(result, i ? i->id : -4);
}

void F_Copy(RValue& result, CInstance* self, CInstance*, int, RValue* args) {
  bool events = Arg_GetBool(args, 0);
  CInstance* copy = Instance_Copy(self, events);
  if (copy)
    SetInstanceRef(result, copy->id);
  else
    SetReal(result, -1);
}

void F_Change(RValue&, CInstance* self, CInstance*, int, RValue* args) {
  KKObjectBase* s = AsObject(self);
  if (s && s->objectKind == OBJECT_KIND_INSTANCE && self->objectRecord &&
      (self->objectRecord->flags & OBJECT_MANAGED) && Runner_Globals().rollbackLock != 0) {
    Error_Report("Unable to change managed object: %s", Runner_Globals().rollbackReason);
    return;
  }
  Instance_Change(self, TargetArg(args, 0), Arg_GetBool(args, 1));
}

void F_Destroy(RValue&, CInstance* self, CInstance* other, int argc, RValue* args) {
  int32_t id = argc >= 1 ? TargetArg(args, 0) : -1;
  bool events = argc >= 2 ? Arg_GetBool(args, 1) : true;
  Instance_Destroy(self, other, id, events, false);
}

void F_PositionChange(RValue&, CInstance*, CInstance*, int, RValue* args) {
  Instance_PositionChange(Arg_GetFloat(args, 0), Arg_GetFloat(args, 1), TargetArg(args, 2),
                          Arg_GetBool(args, 3));
}

void F_PositionDestroy(RValue&, CInstance*, CInstance*, int, RValue* args) {
  Instance_PositionDestroy(Arg_GetFloat(args, 0), Arg_GetFloat(args, 1));
}

bool Live(KKObjectBase* object) {
  return object && object->objectKind == OBJECT_KIND_INSTANCE && !AsInstance(object)->OutOfPlay();
}

void F_Exists(RValue& result, CInstance* self, CInstance* other, int, RValue* args) {
  const RValue& v = args[0];
  uint32_t kind = v.Kind();
  bool refOk =
      kind != VALUE_REF || (static_cast<uint32_t>(static_cast<uint64_t>(v.i64) >> 32) == REF_INSTANCE ||
                            static_cast<uint32_t>(static_cast<uint64_t>(v.i64) >> 32) == REF_OBJECT);
  if (!refOk || kind == VALUE_UNDEFINED || kind == VALUE_ARRAY) return SetReal(result, 0);
  InstanceIterator it;
  InstanceIterator_Begin(&it, TargetArg(args, 0), AsObject(self), AsObject(other), false);
  for (KKObjectBase* o; (o = InstanceIterator_Current(&it)) != nullptr; InstanceIterator_Next(&it))
    if (Live(o)) return SetReal(result, 1);
  SetReal(result, 0);
}

void F_Find(RValue& result, CInstance* self, CInstance* other, int, RValue* args) {
  int32_t n = Arg_GetInt32(args, 1);
  InstanceIterator it;
  InstanceIterator_Begin(&it, TargetArg(args, 0), AsObject(self), AsObject(other), false);
  for (KKObjectBase* o; (o = InstanceIterator_Current(&it)) != nullptr; InstanceIterator_Next(&it)) {
    if (!Live(o)) continue;
    if (n-- == 0) return SetInstanceRef(result, AsInstance(o)->id);
  }
  SetReal(result, -4);
}

void F_Number(RValue& result, CInstance* self, CInstance* other, int, RValue* args) {
  int32_t id = TargetArg(args, 0);
  if (id == -1 || id == -2) return SetReal(result, Live(AsObject(id == -1 ? self : other)) ? 1 : 0);
  SetReal(result, Instance_Number(id));
}

void SetInstanceOrNoone(RValue& result, CInstance* i) {
  if (i)
    SetInstanceRef(result, i->id);
  else
    SetReal(result, -4);
}

void F_Nearest(RValue& result, CInstance*, CInstance*, int, RValue* args) {
  SetInstanceOrNoone(result,
                     Instance_Nearest(Arg_GetFloat(args, 0), Arg_GetFloat(args, 1), TargetArg(args, 2)));
}

void F_Furthest(RValue& result, CInstance*, CInstance*, int, RValue* args) {
  SetInstanceOrNoone(result,
                     Instance_Furthest(Arg_GetFloat(args, 0), Arg_GetFloat(args, 1), TargetArg(args, 2)));
}

void F_IdGet(RValue& result, CInstance*, CInstance*, int, RValue* args) {
  SetReal(result, Instance_IdAt(Arg_GetInt32(args, 0)));
}

}  // namespace

void Fast_instance_destroy(CInstance* self, CInstance* other, int32_t argc, RValue** args) {
  int32_t id = argc >= 1 ? RValue_AsInt32(args[0]) : -1;
  bool events = argc >= 2 ? RValue_AsBool(args[1]) : true;
  Instance_Destroy(self, other, id, events, false);
}

void InstanceBuiltins_Register() {
  Code_Function_Add("instance_create_depth", F_CreateDepth, 4);
  Code_Function_Add("instance_create_layer", F_CreateLayer, 4);
  Code_Function_Add("instance_copy", F_Copy, 1);
  Code_Function_Add("instance_change", F_Change, 2);
  Code_Function_Add("instance_destroy", F_Destroy, -1);
  Code_Function_Add("position_change", F_PositionChange, 4);
  Code_Function_Add("position_destroy", F_PositionDestroy, 2);
  Code_Function_Add("instance_exists", F_Exists, 1);
  Code_Function_Add("instance_find", F_Find, 2);
  Code_Function_Add("instance_number", F_Number, 1);
  Code_Function_Add("instance_nearest", F_Nearest, 3);
  Code_Function_Add("instance_furthest", F_Furthest, 3);
  Code_Function_Add("instance_id_get", F_IdGet, 1);
  Activation_RegisterBuiltins();
}
