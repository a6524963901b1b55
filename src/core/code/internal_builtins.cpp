// The internal builtins through which compiled scripts and byte code express
// literals, this/global/other, throw and try, typeof and delete, and the
// test-failure builtins; registered in their fixed order.
#include "core/code/internal_builtins.h"

#include <array>
#include <vector>

#include "core/code/instance_model.h"
#include "core/code/variable_names.h"
#include "core/errors/console.h"
#include "core/errors/exceptions.h"
#include "core/objects/array.h"
#include "core/objects/method_value.h"
#include "core/objects/object_protocol.h"
#include "core/values/conversions.h"
#include "core/values/counted_string.h"
#include "core/values/js_conversions.h"

namespace {

void SetObject(RValue& result, KKObjectBase* object) {
  RValue_Release(&result);
  result.obj = object;
  result.flags = 0;
  result.kind = VALUE_OBJECT;
}

void NewTQLArray(RValue& result, CInstance* self, CInstance*, int argc, RValue* args) {
  RValue_Release(&result);
  RValue_ConstructUnset(&result);
  RValue_NewArray(&result, 0);
  KKObjectBase*& owner = Array_CurrentOwner();
  KKObjectBase* savedOwner = owner;
  owner = nullptr;
  GCRootGuard root(AsObject(self));
  for (int i = argc - 1; i >= 0; --i) RValue_ArraySet(&result, &args[i], nullptr, i);
  owner = savedOwner;
}

void This(RValue& result, CInstance* self, CInstance*, int, RValue*) {
  SetObject(result, AsObject(self));
}

void Global(RValue& result, CInstance*, CInstance*, int, RValue*) {
  SetObject(result, Object_GlobalObject());
}

void Other(RValue& result, CInstance*, CInstance* other, int, RValue*) {
  SetObject(result, AsObject(other));
}

void TryHook(RValue&, CInstance* self, CInstance* other, int argc, RValue* args) {
  if (argc < 2) return;
  VM_TryHook(AsObject(self), AsObject(other), RValue_AsInt32(&args[0]), RValue_AsInt32(&args[1]));
}

void TryUnhook(RValue&, CInstance*, CInstance*, int, RValue*) {
  VM_TryUnhook();
}

// Compiled code (no interpreter try around it) throws natively, so its own
// try blocks and the runner's catchers see the value.
void Throw(RValue&, CInstance*, CInstance*, int argc, RValue* args) {
  const RValue& value = argc > 0 ? args[0] : RValue_Undefined;
  if (VM_HasActiveTry()) {
    VM_ThrowValue(&value);
    return;
  }
  Script_Throw(value);
}

void FinishCatch(RValue&, CInstance*, CInstance*, int, RValue*) {
  ExceptionState& s = Exception_State();
  s.exceptionPending = false;
  s.handlerContext = nullptr;
}

void FinishFinally(RValue& result, CInstance*, CInstance*, int, RValue*) {
  ExceptionState& s = Exception_State();
  if (s.exceptionPending) VM_DispatchException();
  result = s.pendingException;
}

void Print(RValue&, CInstance*, CInstance*, int argc, RValue* args) {
  RValue text;
  if (argc > 0) JS_ToString(&text, &args[0]);
  DebugConsole->Output("%s", text.Text());
}

void Fail(RValue&, CInstance*, CInstance*, int argc, RValue* args) {
  RValue text;
  if (argc > 0) JS_ToString(&text, &args[0]);
  Error_ReportText(text.Text());
}

void TypeOf(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
  RValue_SetString(&result, argc > 0 ? InternalBuiltin_TypeName(&args[0]) : "undefined");
}

void Delete(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
  if (argc > 0) RValue_AssignUndefined(&args[0]);
  RValue_AssignUndefined(&result);
}

void Null(RValue& result, CInstance*, CInstance*, int, RValue*) {
  RValue_Release(&result);
  result.i64 = 0;
  result.flags = 0;
  result.kind = VALUE_NULL;
}

void NullObject(RValue& result, CInstance*, CInstance*, int, RValue*) {
  SetObject(result, nullptr);
}

// The first active instance the id selects for this self and other.
void GetInstance(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
  int32_t id = argc > 0 ? RValue_AsInt32(&args[0]) : -4;
  KKObjectBase* found = nullptr;
  if (id == -1) found = AsObject(self);
  if (id == -2) found = AsObject(other);
  if (id == -5) found = Object_GlobalObject();
  // Compiled code looks instances up through here on each access: the
  // gathered list reuses one buffer per thread.
  thread_local std::vector<KKObjectBase*> list;
  list.clear();
  if (id == -3) {
    Instance_GatherLiveInRoom(&list);
    if (!list.empty()) found = list.front();
  }
  if (id >= 0 && id < FUNCTION_ID_SCRIPT_BASE) {
    if (Instance_GatherLiveOfObject(id, &list) && !list.empty()) found = list.front();
  }
  if (id >= FUNCTION_ID_SCRIPT_BASE) found = Instance_FindLive(id);
  SetObject(result, found);
}

// The member id of a name value. A struct literal passes the same name
// strings each time it runs, so the ids of the last few strings are kept,
// each entry holding a count of its string: while it does, the address names
// the same text (a string's text never changes).
int32_t MemberIdOf(const RValue& name) {
  struct Entry {
    CountedString* string;
    int32_t id;
  };
  static std::array<Entry, 8> entries{};
  static size_t next = 0;
  CountedString* string = name.Kind() == VALUE_STRING ? name.str : nullptr;
  if (string) {
    for (const Entry& e : entries)
      if (e.string == string) return e.id;
  }
  const int32_t id = Code_Variable_FindAllocSlot(name.Text());
  if (!string) return id;
  Entry& entry = entries[next++ % entries.size()];
  CountedString_Release(entry.string);
  CountedString_AddRef(string);
  entry = {string, id};
  return id;
}

void NewObject(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
  RValue_Release(&result);
  JS_NewObject(&result);
  KKObjectBase* object = result.obj;
  GCRootGuard root(object);
  // A new struct holds no member (a pooled one comes emptied), so its first
  // name, and a second one unlike it, become members without a search of
  // the map; the names after them find their slots.
  const bool empty = !object->slots && (!object->variables || MemberMap_Count(object->variables) == 0);
  int32_t first = -1;
  for (int k = 0; 2 * k + 1 < argc; ++k) {
    const int32_t id = MemberIdOf(args[2 * k]);
    const bool unsearched = empty && (k == 0 || (k == 1 && id != first));
    if (k == 0) first = id;
    RValue* slot = unsearched ? object->AddOwnVar(id) : object->GetVarSlot(id);
    RValue_CopyAssign(slot, &args[2 * k + 1]);
    slot->flags = RVALUE_FLAG_ALL_ATTRIBUTES;
  }
}

// args[0] the setter, args[1] the getter.
void NewProperty(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
  const RValue& setter = argc > 0 ? args[0] : RValue_Undefined;
  const RValue& getter = argc > 1 ? args[1] : RValue_Undefined;
  SetObject(result, AccessorPair_Create(&getter, &setter));
}

}  // namespace

const char* InternalBuiltin_TypeName(const RValue* v) {
  switch (v->kind & RVALUE_KIND_MASK) {
    case VALUE_REAL:
    case VALUE_INT32:
    case VALUE_INT64:
    case VALUE_REF:
      return "number";
    case VALUE_STRING:
      return "string";
    case VALUE_UNDEFINED:
    case VALUE_UNSET:
      return "undefined";
    case VALUE_OBJECT:
      return v->obj && v->obj->IsMethod() ? "function" : "object";
    case VALUE_NULL:
      return "object";
    case VALUE_BOOL:
      return "boolean";
    default:
      return "[[unknown]]";
  }
}

void InternalBuiltins_Register() {
  Code_Function_Add("@@NewTQLObject@@", InternalBuiltin_NewTQLObject, 0);
  Code_Function_Add("@@NewTQLArray@@", NewTQLArray, 0);
  Code_Function_Add("@@This@@", This, 0);
  Code_Function_Add("@@Global@@", Global, 0);
  Code_Function_Add("@@try_hook@@", TryHook, 2);
  Code_Function_Add("@@try_unhook@@", TryUnhook, 0);
  Code_Function_Add("@@throw@@", Throw, 1);
  Code_Function_Add("@@finish_catch@@", FinishCatch, 0);
  Code_Function_Add("@@finish_finally@@", FinishFinally, 0);
  Code_Function_Add("$PRINT", Print, 1);
  Code_Function_Add("$FAIL", Fail, 1);
  Code_Function_Add("$ERROR", Fail, 1);
  Code_Function_Add("ERROR", Fail, 1);
  Code_Function_Add("testFailed", Fail, 1);
  Code_Function_Add("@@typeof@@", TypeOf, 1);
  Code_Function_Add("@@new@@", InternalBuiltin_New, 1);
  Code_Function_Add("@@delete@@", Delete, 1);
  Code_Function_Add("exception_unhandled_handler", InternalBuiltin_UnhandledHandler, 1);
  Code_Function_Add("@@instanceof@@", InternalBuiltin_InstanceOf, 2);
  Code_Function_Add("@@Null@@", Null, 0);
  Code_Function_Add("@@NullObject@@", NullObject, 0);
  Code_Function_Add("@@Other@@", Other, 0);
  Code_Function_Add("@@GetInstance@@", GetInstance, 1);
  Code_Function_Add("@@GlobalScope@@", Global, 0);
  Code_Function_Add("@@NewObject@@", NewObject, 0);
  Code_Function_Add("@@NewProperty@@", NewProperty, 0);
  Code_Function_Add("@@CopyStatic@@", InternalBuiltin_CopyStatic, 1);
}
