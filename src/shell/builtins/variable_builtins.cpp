// Variables by name or hash on the global object, instances and structs,
// deep copies (variable_clone), the member walk (struct_foreach) and static
// structs. The variable_instance_, variable_struct_ and struct_ forms of an
// operation share one handler.
#include <cstring>

#include "core/code/builtin_args.h"
#include "core/code/builtin_table.h"
#include "core/code/builtin_variables.h"
#include "core/code/script_interface.h"
#include "core/code/variable_names.h"
#include "core/code/variables.h"
#include "core/errors/error.h"
#include "core/gc/gc_roots.h"
#include "core/objects/array.h"
#include "core/objects/member_map.h"
#include "core/objects/method_value.h"
#include "core/objects/struct_pool.h"
#include "core/objects/var_hash_map.h"
#include "shell/builtins/misc_builtins.h"
#include "world/instance.h"
#include "world/instance_flags.h"
#include "world/object_lists.h"

namespace {

constexpr int32_t kDefaultCloneDepth = 128;
// Copies recurse once per nesting level: a deeper value (a script-built
// chain cloned with a huge depth) reports instead of exhausting the stack.
constexpr int32_t kMaxCloneNesting = 2048;

// The builtin variable's index, else the name's id (read: -1 for a name
// never used; write: a new id for a new name).
int32_t ReadId(const char* name) {
  int32_t id = Variable_BuiltIn_Find(name);
  return id >= 0 ? id : Code_Variable_FindSlot(name);
}
int32_t WriteId(const char* name) {
  int32_t id = Variable_BuiltIn_Find(name);
  return id >= 0 ? id : Code_Variable_FindAllocSlot(name);
}

// An object value itself, else the first instance the number selects.
KKObjectBase* Target(const RValue* args, int32_t i, CInstance* self, CInstance* other) {
  if (args[i].Kind() == VALUE_OBJECT) return args[i].obj;
  InstanceIterator it;
  InstanceIterator_Begin(&it, Arg_GetInt32(args, i), AsObject(self), AsObject(other), false);
  return InstanceIterator_Current(&it);
}

// A read through the variable interface; unset and failed reads are
// undefined.
void ReadInto(RValue& result, KKObjectBase* target, int32_t id) {
  RValue_AssignUndefined(&result);
  if (!target || id < 0) return;
  RValue value;
  if (Variable_GetFromObject(target, id, kNoArrayIndex, &value, false, false) && !value.IsUnset())
    RValue_CopyAssign(&result, &value);
}

// The set operations' name checks; false after the report.
bool NameAllowed(const char* name, const char* emptyText) {
  if (name[0] == '@' && name[1] == '@') {
    Error_Report("illegal to use internal names (names that start with @@)");
    return false;
  }
  if (!*name) {
    Error_Report("%s", emptyText);
    return false;
  }
  return true;
}

constexpr const char* kSetEmptyName = "variable_struct_set: illegal to use empty names";

// ---- Exists, get, set ----

void F_VariableStructExists(RValue& result, CInstance* self, CInstance* other, int, RValue* args) {
  RValue_AssignBool(&result, false);
  const char* name = Arg_GetString(args, 1);
  if (args[0].Kind() == VALUE_OBJECT) {
    RValue_AssignBool(&result, Variable_ExistsInObject(args[0].obj, name));
    return;
  }
  InstanceIterator it;
  InstanceIterator_Begin(&it, Arg_GetInt32(args, 0), AsObject(self), AsObject(other), false);
  for (KKObjectBase* o; (o = InstanceIterator_Current(&it)) != nullptr; InstanceIterator_Next(&it)) {
    if (o->objectKind == OBJECT_KIND_INSTANCE && Instance_FlagsOutOfPlay(AsInstance(o)->instanceFlags))
      continue;
    if (Variable_ExistsInObject(o, name)) {
      RValue_AssignBool(&result, true);
      return;
    }
  }
}

void F_VariableStructGet(RValue& result, CInstance* self, CInstance* other, int, RValue* args) {
  KKObjectBase* target = Target(args, 0, self, other);
  ReadInto(result, target, ReadId(Arg_GetString(args, 1)));
}

void F_VariableStructSet(RValue&, CInstance* self, CInstance* other, int, RValue* args) {
  const char* name = Arg_GetString(args, 1);
  if (!NameAllowed(name, kSetEmptyName)) return;
  KKObjectBase* target = Target(args, 0, self, other);
  if (target) KKObjectBase_SetVariable(target, WriteId(name), kNoArrayIndex, &args[2]);
}

// The value before (post) or after (pre) the write goes to the result.
void SetWithResult(RValue& result, CInstance* self, CInstance* other, RValue* args, bool pre,
                   const char* emptyText) {
  const char* name = Arg_GetString(args, 1);
  if (!NameAllowed(name, emptyText)) return;
  KKObjectBase* target = Target(args, 0, self, other);
  if (!target) return;
  int32_t id = WriteId(name);
  GCRootGuard root(target);
  if (!pre) ReadInto(result, target, id);
  KKObjectBase_SetVariable(target, id, kNoArrayIndex, &args[2]);
  if (pre) ReadInto(result, target, id);
}

void F_VariableStructSetPre(RValue& result, CInstance* self, CInstance* other, int, RValue* args) {
  SetWithResult(result, self, other, args, true, "illegal to use empty names");
}

void F_VariableStructSetPost(RValue& result, CInstance* self, CInstance* other, int, RValue* args) {
  SetWithResult(result, self, other, args, false, kSetEmptyName);
}

// ---- Names, count, remove ----

bool HasName(int32_t id) {
  const char* name = Code_Variable_GetName(0, id);
  return !(name[0] == '<' && name[1] == 'u');
}

void F_VariableStructGetNames(RValue& result, CInstance* self, CInstance* other, int, RValue* args) {
  KKObjectBase* target = Target(args, 0, self, other);
  RValue_Release(&result);
  RValueArray* names = RValue_NewArray(&result, 0);
  if (!target || !target->variables) return;
  GCRootGuard root(names->thing);
  MemberMap_ForEach(target->variables, [&](int32_t id, RValue*) {
    if (!HasName(id)) return;
    if (!Array_GrowByOne(names)) return;
    RValue_InitString(&names->items[names->length - 1], Code_Variable_GetName(0, id));
  });
}

void F_VariableStructNamesCount(RValue& result, CInstance* self, CInstance* other, int, RValue* args) {
  KKObjectBase* target = Target(args, 0, self, other);
  RValue_AssignReal(&result, !target ? -1 : (target->variables ? MemberMap_Count(target->variables) : 0));
}

// A builtin variable's name finds no member of that id, and the name's own
// id is then tried, so a builtin is never removed.
void F_VariableStructRemove(RValue&, CInstance* self, CInstance* other, int, RValue* args) {
  KKObjectBase* target = Target(args, 0, self, other);
  const char* name = Arg_GetString(args, 1);
  int32_t id = ReadId(name);
  if (!target || !target->variables || id < 0) return;
  RValue* slot = MemberMap_Find(target->variables, id);
  if (!slot) {
    id = Code_Variable_FindSlot(name);
    slot = id < 0 ? nullptr : MemberMap_Find(target->variables, id);
  }
  if (!slot) return;
  RValue_AssignUndefined(slot);
  target->variables->Remove(id);
  MemberMap_NoteSlotsReleased();
  MemberSlot_Free(slot);
}

// ---- Hashes ----

void F_VariableGetHash(RValue& result, CInstance*, CInstance*, int, RValue* args) {
  const char* name = Arg_GetString(args, 0);
  RValue_AssignReal(&result, std::strcmp(name, "@@Dispose@@") == 0 ? -1 : Code_Variable_FindAllocSlot(name));
}

void F_StructGetFromHash(RValue& result, CInstance* self, CInstance* other, int, RValue* args) {
  KKObjectBase* target = Target(args, 0, self, other);
  ReadInto(result, target, Arg_GetInt32(args, 1));
}

void F_StructSetFromHash(RValue&, CInstance* self, CInstance* other, int, RValue* args) {
  KKObjectBase* target = Target(args, 0, self, other);
  if (target) KKObjectBase_SetVariable(target, Arg_GetInt32(args, 1), kNoArrayIndex, &args[2]);
}

// ---- Globals ----

bool IsInstanceBuiltin(int32_t id) {
  return id >= 0 && id < Variable_BuiltIn_FirstGlobal();
}

void F_VariableGlobalExists(RValue& result, CInstance*, CInstance*, int, RValue* args) {
  RValue_AssignBool(&result, false);
  KKObjectBase* global = Object_GlobalObject();
  int32_t id = ReadId(Arg_GetString(args, 0));
  if (!global || id < 0) return;
  RValue value;
  RValue_AssignBool(
      &result, Variable_GetFromObject(global, id, kNoArrayIndex, &value, false, false) && !value.IsUnset());
}

void F_VariableGlobalGet(RValue& result, CInstance*, CInstance*, int, RValue* args) {
  RValue_AssignUndefined(&result);
  int32_t id = ReadId(Arg_GetString(args, 0));
  if (IsInstanceBuiltin(id)) return;
  if (id >= 0 && id < kBuiltinVariableIdLimit) {
    RValue value;
    if (Variable_BuiltIn_Get(AsInstance(Object_GlobalObject()), id, kNoArrayIndex, &value) &&
        !value.IsUnset())
      RValue_CopyAssign(&result, &value);
    return;
  }
  ReadInto(result, Object_GlobalObject(), id);
}

void F_VariableGlobalSet(RValue&, CInstance*, CInstance*, int, RValue* args) {
  const char* name = Arg_GetString(args, 0);
  int32_t builtin = Variable_BuiltIn_Find(name);
  if (IsInstanceBuiltin(builtin)) return;
  // A global builtin is written through its setter, the way it is read.
  if (builtin >= 0) {
    Variable_BuiltIn_Set(AsInstance(Object_GlobalObject()), builtin, kNoArrayIndex, &args[1]);
    return;
  }
  Variable_Global_Set(Code_Variable_FindAllocSlot(name), kNoArrayIndex, &args[1]);
}

// ---- variable_clone ----

// One call's copies, keyed by the array record or object copied, so shared
// and cyclic values stay shared in the copy.
class Cloner {
 public:
  void Copy(const RValue* value, int32_t depth, RValue* out);

 private:
  void CopyArray(RValueArray* source, int32_t depth, RValue* out);
  void CopyObject(KKObjectBase* source, int32_t depth, RValue* out);
  void CopyMember(KKObjectBase* source, KKObjectBase* copy, int32_t id, const RValue* member, int32_t depth);

  ObjectPointerHashMap copies_;
  int32_t nesting_ = 0;
};

// out holds nothing on entry; kinds that cannot be copied leave it unset.
void Cloner::Copy(const RValue* value, int32_t depth, RValue* out) {
  RValue_ConstructUnset(out);
  if (nesting_ >= kMaxCloneNesting) {
    Error_Report("variable_clone :: value nested more than %d levels deep", kMaxCloneNesting);
    return;
  }
  struct Level {
    int32_t& n;
    explicit Level(int32_t& count) : n(count) { ++n; }
    ~Level() { --n; }
  } level(nesting_);
  switch (value->Kind()) {
    case VALUE_UNSET:
      Error_Report("HASH argument is unset");
      return;
    case VALUE_ARRAY:
      if (value->array) {
        CopyArray(value->array, depth, out);
        return;
      }
      break;
    case VALUE_OBJECT:
      if (value->obj) {
        CopyObject(value->obj, depth, out);
        return;
      }
      break;
    case VALUE_VEC3:
    case VALUE_VEC4:
    case VALUE_VEC44:
    case VALUE_ACCESSOR:
    case VALUE_NULL:
    case VALUE_ITERATOR:
      return;
    default:
      break;
  }
  RValue_CopyInto(out, value);
}

void Cloner::CopyArray(RValueArray* source, int32_t depth, RValue* out) {
  if (void** done = copies_.FindValue(source)) {
    out->array = static_cast<RValueArray*>(*done);
    out->flags = 0;
    out->kind = VALUE_ARRAY;
    return;
  }
  if (depth <= 0) {
    out->array = source;
    out->flags = 0;
    out->kind = VALUE_ARRAY;
    return;
  }
  RValueArray* copy = RValue_NewArray(out, source->length);
  copies_.Insert(source, copy);
  GCRootGuard root(copy->thing);
  for (int32_t i = source->length - 1; i >= 0; --i) {
    if (i >= source->length) continue;
    RValue element;
    Copy(&source->items[i], depth - 1, &element);
    if (i < copy->length) RValue_CopyAssign(&copy->items[i], &element);
  }
}

void Cloner::CopyObject(KKObjectBase* source, int32_t depth, RValue* out) {
  if (source->objectKind == OBJECT_KIND_PROTOTYPE) {
    Error_Report("Unable to clone a static structure");
    return;
  }
  if (void** done = copies_.FindValue(source)) {
    RValue_SetObject(out, static_cast<KKObjectBase*>(*done));
    return;
  }
  if (depth <= 0) {
    RValue_SetObject(out, source);
    return;
  }
  KKObjectBase* copy = Struct_New(out);
  KKObjectBase_InitAsStruct(copy);
  copy->className = source->className;
  copy->SetPrototype(source->prototype);
  copies_.Insert(source, copy);
  if (!source->variables) return;
  GCRootGuard root(copy);
  MemberMap_ForEach(source->variables,
                    [&](int32_t id, RValue* member) { CopyMember(source, copy, id, member, depth); });
}

// A method bound to the source is bound to the copy in a new method value
// with every other field the same.
void Cloner::CopyMember(KKObjectBase* source, KKObjectBase* copy, int32_t id, const RValue* member,
                        int32_t depth) {
  RValue value;
  CScriptRef* method = member->Kind() == VALUE_OBJECT && member->obj && member->obj->IsMethod()
                           ? static_cast<CScriptRef*>(member->obj)
                           : nullptr;
  if (method && method->BoundSelf() == source) {
    auto* rebound = new CScriptRef(0, VALUE_UNSET);
    rebound->script = method->script;
    rebound->builtinEntry = method->builtinEntry;
    rebound->compiledEntry = method->compiledEntry;
    rebound->staticObject = method->staticObject;
    rebound->hasInstance = method->hasInstance;
    rebound->construct = method->construct;
    rebound->name = method->name;
    rebound->className = method->className;
    rebound->flags = method->flags;
    rebound->SetPrototype(method->prototype);
    {
      GCRootGuard holder(rebound);
      RValue_CopyAssign(&rebound->scope, &method->scope);
      RValue_SetObject(&rebound->boundSelf, copy);
    }
    if (method->staticObject) GC_WriteBarrier(rebound, method->staticObject);
    GC_WriteBarrier(rebound, copy);
    RValue_SetObject(&value, rebound);
  } else if (method) {
    RValue_CopyInto(&value, member);
  } else {
    Copy(member, depth - 1, &value);
  }
  RValue* slot = copy->GetOwnVarRef(id);
  RValue_CopyAssign(slot, &value);
  slot->flags = member->flags;
  GC_WriteBarrier(copy, RValue_GetObject(&value));
}

void F_VariableClone(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
  int32_t depth = kDefaultCloneDepth;
  if (argc >= 2) {
    depth = Arg_GetInt32(args, 1);
    if (depth < 0) depth = 0;
  }
  Cloner cloner;
  RValue copy;
  cloner.Copy(&args[0], depth, &copy);
  RValue_AssignUndefined(&result);
  if (!copy.IsUnset()) RValue_CopyAssign(&result, &copy);
}

// ---- struct_foreach, static structs ----

// The member map is read again before each step: members the callable adds
// in slots not yet visited are visited too.
void F_StructForeach(RValue& result, CInstance* self, CInstance* other, int, RValue* args) {
  RValue_AssignUndefined(&result);
  if (args[0].kind != VALUE_OBJECT) {
    Error_Report("struct_foreach :: argument 0 should be of type struct");
    return;
  }
  KKObjectBase* target = args[0].obj;
  const RValue* callable = Arg_GetMethod(args, 1, self, other);
  if (!callable || !target || !target->variables) return;
  RValue method = *callable;
  GCRootGuard root(target);
  for (int32_t i = 0; target->variables && i < target->variables->capacity; ++i) {
    const MemberMap::Element& e = target->variables->elements[i];
    if (e.hash == 0) continue;
    RValue pair[2];
    RValue_InitString(&pair[0], Code_Variable_GetName(0, e.key));
    pair[1] = *e.value;
    RValue ignored;
    Method_TryCall(self, other, &ignored, &method, 2, pair);
  }
}

void F_StaticGet(RValue& result, CInstance*, CInstance*, int, RValue* args) {
  KKObjectBase* found = nullptr;
  if (args[0].kind == VALUE_OBJECT && args[0].obj && args[0].obj->objectKind != OBJECT_KIND_INSTANCE)
    found = args[0].obj->prototype;
  else
    found = Script_GetStaticObject(Arg_GetInt32(args, 0));
  if (found)
    RValue_SetObject(&result, found);
  else
    RValue_AssignUndefined(&result);
}

void F_StaticSet(RValue& result, CInstance*, CInstance*, int, RValue* args) {
  RValue_AssignUndefined(&result);
  KKObjectBase* target = Arg_GetStruct(args, 0);
  KKObjectBase* statics = Arg_GetStruct(args, 1);
  if (target && statics) target->SetPrototype(statics);
}

}  // namespace

bool Variable_ExistsInObject(KKObjectBase* object, const char* name) {
  int32_t id = ReadId(name);
  if (id < 0 || !object) return false;
  if (object->objectKind == OBJECT_KIND_INSTANCE) {
    RValue value;
    return Variable_GetFromObject(object, id, kNoArrayIndex, &value, false, false) && !value.IsUnset();
  }
  for (KKObjectBase* o = object; o; o = o->prototype) {
    if (o->slots || KKObjectBase_FindVarRef(o, id)) return true;
  }
  return false;
}

void VariableBuiltins_Register() {
  Code_Function_Add("variable_global_exists", F_VariableGlobalExists, 1);
  Code_Function_Add("variable_global_get", F_VariableGlobalGet, 1);
  Code_Function_Add("variable_global_set", F_VariableGlobalSet, 2);
  Code_Function_Add("variable_instance_exists", F_VariableStructExists, 2);
  Code_Function_Add("variable_instance_get", F_VariableStructGet, 2);
  Code_Function_Add("variable_instance_set", F_VariableStructSet, 3);
  Code_Function_Add("variable_instance_get_names", F_VariableStructGetNames, 1);
  Code_Function_Add("variable_instance_names_count", F_VariableStructNamesCount, 1);
  Code_Function_Add("variable_struct_exists", F_VariableStructExists, 2);
  Code_Function_Add("variable_struct_get", F_VariableStructGet, 2);
  Code_Function_Add("variable_struct_set", F_VariableStructSet, 3);
  Code_Function_Add("variable_struct_set_pre", F_VariableStructSetPre, 3);
  Code_Function_Add("variable_struct_set_post", F_VariableStructSetPost, 3);
  Code_Function_Add("variable_struct_get_names", F_VariableStructGetNames, 1);
  Code_Function_Add("variable_struct_names_count", F_VariableStructNamesCount, 1);
  Code_Function_Add("variable_struct_remove", F_VariableStructRemove, 2);
  Code_Function_Add("variable_get_hash", F_VariableGetHash, 1);
  Code_Function_Add("variable_clone", F_VariableClone, -1);
  Code_Function_Add("struct_exists", F_VariableStructExists, 2);
  Code_Function_Add("struct_get", F_VariableStructGet, 2);
  Code_Function_Add("struct_set", F_VariableStructSet, 3);
  Code_Function_Add("struct_get_names", F_VariableStructGetNames, 1);
  Code_Function_Add("struct_names_count", F_VariableStructNamesCount, 1);
  Code_Function_Add("struct_remove", F_VariableStructRemove, 2);
  Code_Function_Add("struct_get_from_hash", F_StructGetFromHash, 2);
  Code_Function_Add("struct_set_from_hash", F_StructSetFromHash, 3);
  Code_Function_Add("struct_foreach", F_StructForeach, 2);
  Code_Function_Add("static_get", F_StaticGet, 1);
  Code_Function_Add("static_set", F_StaticSet, 2);
}
