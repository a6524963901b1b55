// Construction ("@@NewTQLObject@@", "@@new@@", "@@CopyStatic@@"),
// "@@instanceof@@" and "exception_unhandled_handler".
#include <cstring>
#include <vector>

#include "core/code/internal_builtins.h"
#include "core/code/script.h"
#include "core/errors/exceptions.h"
#include "core/gc/keep_alive.h"
#include "core/objects/method_value.h"
#include "core/objects/object_protocol.h"
#include "core/values/conversions.h"

namespace {

constexpr char kScriptPrefix[] = "tql_Script_";
constexpr size_t kScriptPrefixLength = sizeof(kScriptPrefix) - 1;

bool ScriptExists(int32_t index) {
  return Script_Get(index) != nullptr;
}

// A script named as the constructor: its global variable, made (a method
// value for the script) when the global object does not have it yet.
void ConstructorOfScript(int32_t id, RValue* out) {
  const char* name = Script_FullName(id - FUNCTION_ID_SCRIPT_BASE);
  KKObjectBase* global = Object_GlobalObject();
  if (!name || !global) return;
  if (std::strncmp(name, kScriptPrefix, kScriptPrefixLength) == 0) name += kScriptPrefixLength;
  if (global->HasVariable(name)) {
    *out = *KKObjectBase_FindVarRefByName(global, name);
    return;
  }
  Method_CreateForFunction(out, &RValue_Undefined, id);
  KKObjectBase_AddValue(global, name, out, 0);
}

// False after a ReferenceError was thrown.
bool FindConstructor(int argc, RValue* args, RValue* out) {
  if (argc > 0 && args[0].Kind() == VALUE_OBJECT) {
    *out = args[0];
    return true;
  }
  if (argc == 0 || args[0].IsUnset()) {
    JS_ThrowReferenceError("Trying to find a constructor which does not exist");
    return false;
  }
  int32_t id = RValue_AsInt32(&args[0]);
  if (id >= FUNCTION_ID_SCRIPT_BASE && ScriptExists(id - FUNCTION_ID_SCRIPT_BASE))
    ConstructorOfScript(id, out);
  return true;
}

std::vector<RValue*> ArgumentPointers(int argc, RValue* args) {
  std::vector<RValue*> pointers;
  for (int i = 1; i < argc; ++i) pointers.push_back(&args[i]);
  return pointers;
}

}  // namespace

// The new object's prototype is the constructor's static object; a bound
// constructor stays bound to the object it made last.
void InternalBuiltin_NewTQLObject(RValue& result, CInstance* self, CInstance*, int argc, RValue* args) {
  RValue_Release(&result);
  JS_NewObject(&result);
  KKObjectBase* object = result.obj;
  RValue constructor;
  if (!FindConstructor(argc, args, &constructor)) return;
  CScriptRef* method = Value_GetMethod(&constructor);
  if (!method) {
    Error_Report("Trying to construct something that isn't a function");
    return;
  }
  if (!(method->flags & OBJECT_FLAG_CONSTRUCTIBLE)) {
    Error_Report("target function for 'new' must be a constructor");
    return;
  }
  object->SetPrototype(method->staticObject);
  GCRootGuard root(object);
  method->boundSelf.obj = object;
  GC_WriteBarrier(method, object);
  if (method->script) {
    object->className = method->script->name;
    if (method->staticObject) method->staticObject->className = object->className;
  }
  RValue scratch(RValue::EmptyKind{VALUE_UNDEFINED});
  std::vector<RValue*> pointers = ArgumentPointers(argc, args);
  Method_Call(AsInstance(object), self, scratch, argc - 1, constructor, pointers.data());
}

void InternalBuiltin_New(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
  if (argc > 0 && args[0].Kind() == VALUE_OBJECT) {
    CScriptRef* method = Value_GetMethod(&args[0]);
    if (!method) {
      Error_Report("Trying to construct something that isn't a function");
      return;
    }
    if (!method->construct) {
      Error_Report("Trying to construct something that does not have a constructor");
      return;
    }
    GCRootGuard root(method);
    method->construct(&result, method, argc - 1, args + 1);
    return;
  }
  if (argc == 0 || args[0].IsUnset()) {
    JS_ThrowReferenceError("Trying to find a constructor which does not exist");
    return;
  }
  Error_Report("Trying to construct something which isn't an object");
}

// args[1] instanceof args[0].
void InternalBuiltin_InstanceOf(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
  const RValue& right = argc > 0 ? args[0] : RValue();
  const RValue& left = argc > 1 ? args[1] : RValue();
  if (left.IsUnset()) return JS_ThrowReferenceError("lhs of instanceof does not exist");
  if (right.IsUnset()) return JS_ThrowReferenceError("rhs of instanceof does not exist");
  RValue_AssignBool(&result, false);
  if (right.Kind() != VALUE_OBJECT) {
    Error_Report("Trying to look for instances of something which isn't an object");
    return;
  }
  if (!right.obj) return;
  CScriptRef* method = Value_GetMethod(&right);
  if (!method) return Error_Report("Trying to find instances of something which isn't a function (2)");
  if (!method->hasInstance)
    return Error_Report("Trying to find instances of something which isn't a function (1)");
  int32_t r = method->hasInstance(method, &left);
  if (r == 2) return Error_Report("Left-hand side of instanceof is not an object");
  RValue_AssignBool(&result, r == 1);
}

namespace {

bool IsNumberLike(uint32_t kind) {
  return kind == VALUE_REAL || kind == VALUE_INT32 || kind == VALUE_INT64 || kind == VALUE_BOOL;
}

// The handler as a value: a function index becomes a method value; false
// after a reported error.
bool HandlerValue(const RValue& argument, RValue* handler) {
  if (IsNumberLike(argument.Kind())) {
    int32_t n = RValue_AsInt32(&argument);
    Method_CreateForFunction(handler, &RValue_Undefined, n);
    if (handler->Kind() != VALUE_OBJECT) {
      Error_Report("attempting to call invalid function with script index %d", n);
      return false;
    }
    return true;
  }
  if (!argument.IsUndefined() && !Value_GetMethod(&argument)) {
    Error_Report("argument needs to be callable");
    return false;
  }
  *handler = argument;
  return true;
}

}  // namespace

// The handler is kept alive by the keep-alive container while it is set.
void InternalBuiltin_UnhandledHandler(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
  RValue handler;
  if (!HandlerValue(argc > 0 ? args[0] : RValue_Undefined, &handler)) return;
  ExceptionState& s = Exception_State();
  if (KKObjectBase* old = RValue_GetObject(&s.unhandledHandler)) ObjectContainer_Remove(old);
  if (KKObjectBase* kept = RValue_GetObject(&handler)) ObjectContainer_Add(kept);
  result = s.unhandledHandler;
  s.unhandledHandler = handler;
}

// The static object of the constructor becomes the prototype of self's
// prototype, so the objects a derived constructor makes inherit from it.
void InternalBuiltin_CopyStatic(RValue&, CInstance* self, CInstance*, int argc, RValue* args) {
  if (argc < 1) return;
  int32_t n = RValue_AsInt32(&args[0]);
  if (n >= FUNCTION_ID_SCRIPT_BASE) n -= FUNCTION_ID_SCRIPT_BASE;
  KKObjectBase* staticObject = Script_StaticObject(n);
  KKObjectBase* object = AsObject(self);
  if (!staticObject || !object || !object->prototype) return;
  object->prototype->SetPrototype(staticObject);
}
