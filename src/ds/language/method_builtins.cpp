// The method builtins: method, method_call, method_get_index and
// method_get_self; and the weak reference builtins. A context given by id
// is resolved through the instance model's view of the running game.
#include "ds/language/method_builtins.h"

#include <algorithm>

#include "core/code/builtin_args.h"
#include "core/code/code.h"
#include "core/code/instance_model.h"
#include "core/code/script.h"
#include "core/code/script_interface.h"
#include "core/errors/error.h"
#include "core/gc/gc_roots.h"
#include "core/gc/weak_ref.h"
#include "core/memory/small_buffer.h"
#include "core/objects/array.h"

namespace {

constexpr int32_t kNoSelfId = -16;
constexpr int32_t kBuiltinIndexMask = 0xFFFFFF;
constexpr int32_t kAssetRefBit = 0x1000000;

void BindSelf(CScriptRef* m, KKObjectBase* self) {
  if (!self) return;
  RValue_SetObject(&m->boundSelf, self);
  m->boundSelf.flags = 0;
  GC_WriteBarrier(m, self);
}

// The first instance the id selects, whatever its flags, in the order the
// with-statement walks it: -1 self, -2 other, -5 the global object, any
// other id as the instance model selects it (none without the model).
KKObjectBase* FirstSelected(int32_t id, KKObjectBase* self, KKObjectBase* other) {
  if (id == -1) return self;
  if (id == -2) return other;
  if (id == -5) return Object_GlobalObject();
  auto select = Instance_ModelHooks().selectFirst;
  return select ? select(id, self, other) : nullptr;
}

// Step 1 of method: the self a context names. False (after the report)
// when an id names no instance.
bool ResolveSelf(const RValue* args, CInstance* self, CInstance* other, KKObjectBase** out) {
  *out = nullptr;
  const RValue* context = &args[0];
  uint32_t kind = context->kind & RVALUE_KIND_MASK;
  if (kind == VALUE_UNDEFINED) return true;
  if (kind == VALUE_OBJECT) {
    *out = context->obj;
    return true;
  }
  int32_t id = Arg_GetInt32(args, 0);
  if (id == kNoSelfId) return true;
  *out = FirstSelected(id, AsObject(self), AsObject(other));
  if (*out) return true;
  Error_Report("Unable to find instance for id %d", id);
  return false;
}

KKObjectBase* StaticObjectOf(CScript* script) {
  CCode* code = script->GetCode();
  KKObjectBase* s = script->staticObject ? script->staticObject : (code ? code->staticObject : nullptr);
  if (!s) {
    s = Code_CreateStaticObject();
    s->className = script->name;
  }
  script->staticObject = s;
  if (code) code->staticObject = s;
  return s;
}

// The value becomes an object value holding a new, empty method.
CScriptRef* RValue_NewMethod(RValue* value) {
  auto* m = new CScriptRef(0, VALUE_UNSET);
  RValue_SetObject(value, m);
  return m;
}

// Step 4 of method: a new method for the script; cached under cacheIndex
// (when not -1) if it has no self.
void MethodForScript(RValue* result, CScript* script, KKObjectBase* self, int32_t cacheIndex) {
  CScriptRef* m = RValue_NewMethod(result);
  m->className = "method";
  m->staticObject = StaticObjectOf(script);
  GC_WriteBarrier(m, m->staticObject);
  m->prototype = Method_GetPrototype();
  GC_WriteBarrier(m, m->prototype);
  m->name = script->name;
  BindSelf(m, self);
  m->script = script;
  m->compiledEntry = script->Function();
  if (!self && cacheIndex != -1) MethodCache_Insert(cacheIndex, m);
}

// Step 3 of method: the function named by an index.
void MethodForIndex(RValue* result, int32_t c, KKObjectBase* self) {
  if (!self) {
    if (CScriptRef* cached = MethodCache_Find(c)) {
      RValue_SetObject(result, cached);
      return;
    }
  }
  if (c == -1) return;
  int32_t builtin = c & kBuiltinIndexMask;
  if (builtin < g_BuiltinCount) {
    const BuiltinFunctionEntry& entry = g_BuiltinFunctions[builtin];
    CScriptRef* f = JS_CreateBuiltinFunction(entry.function, entry.argumentCount, false);
    f->name = entry.name;
    RValue_SetObject(result, f);
    if (self) {
      BindSelf(f, self);
    } else {
      MethodCache_Insert(c, f);
    }
    return;
  }
  if (c & kAssetRefBit) return;
  CScript* script =
      c >= FUNCTION_ID_SCRIPT_BASE ? Script_Get(c - FUNCTION_ID_SCRIPT_BASE) : Script_FindById(c);
  // An index that names no script gives undefined, like the other failures.
  if (script) MethodForScript(result, script, self, c);
}

CScript* ScriptOf(const CScriptRef* m) {
  if (m->script) return m->script;
  return m->compiledEntry ? Script_FindByFunction(m->compiledEntry) : nullptr;
}

bool IsWeakRef(const RValue* v) {
  return v->kind == VALUE_OBJECT && v->obj && v->obj->objectKind == OBJECT_KIND_WEAKREF;
}

}  // namespace

// ---- Methods -----------------------------------------------------------------

int32_t Method_GetFunctionIndex(const CScriptRef* m) {
  if (m->script || (m->compiledEntry && !m->builtinEntry)) {
    for (int32_t i = Script_Count() - 1; i >= 0; --i) {
      CScript* s = Script_Get(i);
      if (!s) continue;
      bool match = s == m->script || (!s->GetCode() && m->compiledEntry && s->Function() == m->compiledEntry);
      if (match) return i + FUNCTION_ID_SCRIPT_BASE;
    }
    return -1;
  }
  if (m->builtinEntry) {
    for (int32_t i = g_BuiltinCount - 1; i >= 0; --i) {
      if (g_BuiltinFunctions[i].function == m->builtinEntry) return i;
    }
  }
  return -1;
}

void F_Method_method(RValue& result, CInstance* self, CInstance* other, int, RValue* args) {
  KKObjectBase* boundSelf = nullptr;
  if (!ResolveSelf(args, self, other, &boundSelf)) return;
  const RValue* function = &args[1];
  if ((function->kind & RVALUE_KIND_MASK) != VALUE_OBJECT) {
    MethodForIndex(&result, Arg_GetInt32(args, 1), boundSelf);
    return;
  }
  CScriptRef* m = Value_GetMethod(function);
  if (!m) return;
  CScript* script = ScriptOf(m);
  if (!script) {
    // A builtin's method is given back as it is; the context does not apply.
    RValue_CopyAssign(&result, function);
    return;
  }
  MethodForScript(&result, script, boundSelf, -1);
}

void F_Method_call(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
  if (argc < 2) return;
  if (args[1].kind != VALUE_ARRAY) {
    Error_ReportText("method_call : argument 1 must be an array");
    return;
  }
  const RValueArray* r = args[1].array;
  int64_t length = r ? r->length : 0;
  int64_t offset = argc >= 3 ? Arg_GetInt32(args, 2) : 0;
  int64_t count = argc >= 4 ? Arg_GetInt32(args, 3) : length;
  int64_t d = offset < 0 ? offset + length : offset;
  d = std::clamp<int64_t>(d, 0, length);  // an offset below -length starts at 0
  int64_t step = 1;
  if (count >= 0) {
    count = std::min(count, length - d);
  } else {
    step = -1;
    if (d >= length) d = length - 1;  // a backward walk starts at the last element
    count = std::min(-count, d + 1);
  }
  // The arguments are copies: the callee may change the array.
  SmallBuffer<RValue, 16> values(static_cast<size_t>(count > 0 ? count : 0));
  SmallBuffer<RValue*, 16> pointers(values.size());
  for (int64_t k = 0; k < count; ++k) {
    values.data()[k] = r->items[d + k * step];
    pointers.data()[k] = &values.data()[k];
  }
  Method_Call(self, other, result, static_cast<int>(values.size()), args[0], pointers.data());
}

void F_Method_get_index(RValue& result, CInstance*, CInstance*, int, RValue* args) {
  CScriptRef* m = Value_GetMethod(&args[0]);
  if (m) RValue_AssignReal(&result, Method_GetFunctionIndex(m));
}

void F_Method_get_self(RValue& result, CInstance*, CInstance*, int, RValue* args) {
  CScriptRef* m = Value_GetMethod(&args[0]);
  KKObjectBase* bound = m ? m->BoundSelf() : nullptr;
  if (!bound) return;
  if (Instance_IsInstance(bound)) {
    auto id = Instance_ModelHooks().instanceId;
    RValue_AssignReal(&result, id ? id(bound) : -1);
  } else {
    RValue_SetObject(&result, bound);
  }
}

// ---- Weak references ---------------------------------------------------------

void F_WeakRef_create(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
  if (argc != 1) {
    Error_ReportText("incorrect number of arguments to weak_ref_create");
    return;
  }
  if (args[0].kind != VALUE_OBJECT || !args[0].obj) {
    Error_ReportText("invalid argument passed to weak_ref_create");
    return;
  }
  RValue_SetObject(&result, WeakRef_Create(args[0].obj));
}

void F_WeakRef_alive(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
  if (argc != 1) {
    Error_ReportText("incorrect number of arguments to weak_ref_alive");
    return;
  }
  if (IsWeakRef(&args[0])) RValue_AssignBool(&result, static_cast<CWeakRef*>(args[0].obj)->target != nullptr);
}

void F_WeakRef_any_alive(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
  if (argc < 1 || argc > 3) {
    Error_ReportText("incorrect number of arguments to weak_ref_any_alive");
    return;
  }
  if ((args[0].kind & RVALUE_KIND_MASK) != VALUE_ARRAY) {
    Error_ReportText("first argument to weak_ref_any_alive is not an array");
    return;
  }
  const RValueArray* r = args[0].array;
  if (!r || !r->items) {
    Error_ReportText("array passed to weak_ref_any_alive is invalid");
    return;
  }
  int64_t n = r->length;
  int64_t index = argc >= 2 ? Arg_GetInt32(args, 1) : 0;
  int64_t length = argc >= 3 ? Arg_GetInt32(args, 2) : n;
  int64_t start = std::max<int64_t>(index, 0);
  int64_t count = index + length < n ? length + std::min<int64_t>(index, 0) : n - start;
  if (start >= n || count <= 0) return;
  bool anyAlive = false, allWeak = true;
  for (int64_t i = start; i < start + count && i < n; ++i) {
    const RValue* e = &r->items[i];
    if (!IsWeakRef(e)) {
      allWeak = false;
    } else if (static_cast<CWeakRef*>(e->obj)->target) {
      anyAlive = true;
    }
  }
  if (allWeak) RValue_AssignBool(&result, anyAlive);
}
