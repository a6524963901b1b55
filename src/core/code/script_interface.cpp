// Stack trace, argument copies, builtin and method calls, and object
// creation for compiled scripts.
#include "core/code/script_interface.h"

#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

#include "core/code/code.h"
#include "core/code/script.h"
#include "core/errors/debug_counters.h"
#include "core/errors/error.h"
#include "core/memory/runtime_memory.h"
#include "core/objects/method_value.h"
#include "core/objects/struct_pool.h"
#include "core/values/hash.h"

StackTraceFrame* g_StackTraceHead = nullptr;

namespace {

int32_t NumberToInt32(const RValue* v) {
  switch (v->kind & RVALUE_KIND_MASK) {
    case VALUE_REAL:
    case VALUE_BOOL:
      if (!(v->real > -2147483649.0 && v->real < 2147483648.0)) return INT32_MIN;
      return static_cast<int32_t>(v->real);
    case VALUE_INT32:
      return v->i32;
    case VALUE_INT64:
    case VALUE_REF:
      return static_cast<int32_t>(v->i64 & 0xFFFFFFFF);
    default:
      return 0;
  }
}

bool IsMethodObject(KKObjectBase* object) {
  return object && object->IsMethod();
}

void ReportNotAMethod() {
  Error_Report("argument is not a method, unable to call");
}

// The method value for a builtin or script index, made by the "method"
// builtin; unset when that builtin is not registered.
void MethodForIndex(CInstance* self, CInstance* other, int32_t index, RValue* out) {
  int32_t builtin = Code_Function_FindBuiltin("method");
  if (builtin < 0) return;
  RValue args[2];
  RValue_ConstructUndefined(&args[0]);
  RValue_ConstructFromReal(&args[1], index);
  RValue_ConstructUndefined(out);
  g_BuiltinFunctions[builtin].function(*out, self, other, 2, args);
}

// Resolves a method, or a number or script ref naming a function, to a
// method object; holder keeps a made method value alive for the call.
KKObjectBase* ResolveCallee(CInstance* self, CInstance* other, const RValue& method, RValue* holder) {
  uint32_t kind = method.Kind();
  if (kind == VALUE_OBJECT) return method.obj;
  bool scriptRef = kind == VALUE_REF && static_cast<uint32_t>(method.i64 >> 32) == REF_SCRIPT;
  if (!scriptRef && kind != VALUE_REAL && kind != VALUE_INT32 && kind != VALUE_INT64 && kind != VALUE_BOOL) {
    return nullptr;
  }
  int32_t index = NumberToInt32(&method);
  bool isScript = index >= FUNCTION_ID_SCRIPT_BASE && Script_Get(index - FUNCTION_ID_SCRIPT_BASE) != nullptr;
  if (index < 0 || (index >= g_BuiltinCount && !isScript)) {
    Error_Report("attempting to call invalid function with script index %d", index);
    return nullptr;
  }
  MethodForIndex(self, other, index, holder);
  return RValue_GetObject(holder);
}

void CallByteCodeMethod(CInstance* self, CInstance* other, RValue& result, CScriptRef* callee, int argc,
                        RValue** args) {
  std::vector<RValue> copies(static_cast<size_t>(argc > 0 ? argc : 0));
  for (int i = 0; i < argc; ++i) copies[static_cast<size_t>(i)] = *args[i];
  Method_CallValues(self, other, &result, callee, argc, copies.data());
}

}  // namespace

// ---- Arguments ------------------------------------------------------------

void ScriptArgs_Construct(ScriptArgs* args, int argc, int declared, RValue** argv) {
  int count = argc > declared ? argc : declared;
  if (count < 0) count = 0;
  args->count = count;
  args->slots = nullptr;
  if (count == 0) return;
  auto* block =
      static_cast<char*>(Runtime_Alloc(static_cast<size_t>(count) * (sizeof(RValue*) + sizeof(RValue))));
  args->slots = reinterpret_cast<RValue**>(block);
  auto* values = reinterpret_cast<RValue*>(block + static_cast<size_t>(count) * sizeof(RValue*));
  for (int i = 0; i < count; ++i) {
    args->slots[i] = &values[i];
    if (i < argc) {
      RValue_CopyInto(&values[i], argv[i]);
    } else {
      RValue_ConstructUndefined(&values[i]);
    }
  }
}

void ScriptArgs_Destroy(ScriptArgs* args) {
  for (int i = 0; i < args->count; ++i) RValue_AssignUndefined(args->slots[i]);
  Runtime_Free(args->slots);
  args->slots = nullptr;
  args->count = 0;
}

// ---- Calls ----------------------------------------------------------------

// The arguments travel as 16-byte bitwise copies that the builtin must not
// release (Code_Function_Call).
RValue& Builtin_Call(CInstance* self, CInstance* other, RValue& result, int argc, int index, RValue** args) {
  RValue_AssignUndefined(&result);
  Code_Function_Call(index, result, self, other, argc, nullptr, args);
  return result;
}

RValue& Method_Call(CInstance* self, CInstance* other, RValue& result, int argc, const RValue& method,
                    RValue** args) {
  RValue holder;
  KKObjectBase* callee = ResolveCallee(self, other, method, &holder);
  if (!IsMethodObject(callee)) {
    ReportNotAMethod();
    return result;
  }
  RValue_AssignUndefined(&result);
  auto* callable = static_cast<CScriptRef*>(callee);
  TQL_CompiledFunction entry = callable->compiledEntry;
  if (!entry) {
    CallByteCodeMethod(self, other, result, callable, argc, args);
    return result;
  }
  KKObjectBase* bound = callable->BoundSelf();
  // A struct or instance stands where compiled code expects an instance.
  CInstance* s = bound ? reinterpret_cast<CInstance*>(bound) : self;
  if (Profiler_Enabled()) {
    if (const int32_t index = Code_IndexOfFunction(entry); index >= 0) {
      ProfilerScope section(1, index);
      return entry(s, other, result, argc, args);
    }
  }
  return entry(s, other, result, argc, args);
}

RValue& TQL_EmptyEvent(CInstance*, CInstance*, RValue& result, int, RValue**) {
  return result;
}
void TQL_EmptyBuiltin(RValue&, CInstance*, CInstance*, int, RValue*) {}

// ---- Objects --------------------------------------------------------------

namespace {

// Script index -> static object; a miss (null included) is cached too. Made
// with capacity 8 on first use and kept for the whole run.
using StaticObjectMap = RobinHoodMap<int32_t, KKObjectBase*, Int32KeyTraits>;
StaticObjectMap* g_staticObjects = nullptr;

StaticObjectMap& StaticObjectCache() {
  if (!g_staticObjects) g_staticObjects = new StaticObjectMap(8);
  return *g_staticObjects;
}

// Code with no script record (a child function, say) keeps its statics on
// its code object.
KKObjectBase* CodeStaticObject(int32_t index) {
  for (CCode* code = Code_ListHead(); code; code = code->next) {
    if (code->index != index) continue;
    if (!code->staticObject) code->staticObject = Code_CreateStaticObject();
    return code->staticObject;
  }
  return nullptr;
}

}  // namespace

void Script_ClearStaticObjectCache() {
  if (g_staticObjects) g_staticObjects->Clear();
}

KKObjectBase* Script_GetStaticObject(int32_t scriptId) {
  if (scriptId < FUNCTION_ID_SCRIPT_BASE) return nullptr;
  int32_t index = scriptId - FUNCTION_ID_SCRIPT_BASE;
  StaticObjectMap& cache = StaticObjectCache();
  if (KKObjectBase** found = cache.FindValue(index)) return *found;
  KKObjectBase* object = Script_Get(index) ? Script_StaticObject(index) : CodeStaticObject(index);
  cache.Insert(index, object);
  return object;
}

void Method_Create(RValue* out, TQL_CompiledFunction function, KKObjectBase* boundSelf) {
  RValue_ConstructUndefined(out);
  Method_CreateValue(out, function, boundSelf);
}

void RValue_NewStruct(RValue* out) {
  RValue_ConstructUnset(out);
  Struct_New(out);
}

void RValue_NewMethodObject(RValue* out) {
  out->obj = new CScriptRef(0, VALUE_UNSET);
  out->flags = 0;
  out->kind = VALUE_OBJECT;
}
