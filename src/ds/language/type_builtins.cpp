// Type tests, kind names, class names and the conversions. Most tests
// compare the whole kind word, so a value carrying a list or map mark in
// its top bits fails them; is_numeric, is_handle, typeof, instanceof, real
// and is_instanceof's constructor look at the kind bits only.
#include "ds/language/type_builtins.h"

#include <cmath>
#include <cstring>

#include "core/code/builtin_args.h"
#include "core/code/instance_model.h"
#include "core/code/script.h"
#include "core/errors/error.h"
#include "core/objects/method_value.h"
#include "core/objects/object_base.h"
#include "core/values/conversions.h"

namespace {

uint32_t KindOf(const RValue& v) {
  return v.kind & RVALUE_KIND_MASK;
}

void SetBool(RValue& result, bool b) {
  RValue_ConstructFromBool(&result, b);
}

// The object of an object value (kind bits only), or null.
KKObjectBase* ObjectOf(const RValue& v) {
  return KindOf(v) == VALUE_OBJECT ? v.obj : nullptr;
}

// args[0] as a real with every error report held back and the error state
// left as it was found: a value that does not convert gives 0.
double QuietReal(const RValue* args) {
  ErrorState& state = Error_State();
  bool suppressed = state.suppressed, occurred = state.occurred;
  state.suppressed = true;
  double d = 0;
  try {
    d = Arg_GetReal(args, 0);
  } catch (...) {
    state.suppressed = suppressed;
    state.occurred = occurred;
    throw;
  }
  state.suppressed = suppressed;
  state.occurred = occurred;
  return d;
}

constexpr char kScriptPrefix[] = "tql_Script_";
constexpr size_t kScriptPrefixLength = sizeof kScriptPrefix - 1;

// The class name instanceof gives a struct.
const char* StructClassName(KKObjectBase* object) {
  const char* name = object->prototype ? object->prototype->className : object->className;
  if (!name) return object == Object_GlobalObject() ? "global" : "<unknown>";
  if (std::strncmp(name, kScriptPrefix, kScriptPrefixLength) == 0) name += kScriptPrefixLength;
  if (std::strncmp(name, "___struct___", 12) == 0) return "struct";
  return name;
}

const char* ScriptName(const CScript* script) {
  return script ? script->name : nullptr;
}

// The name is_instanceof compares with, or null for no match.
const char* ConstructorName(const RValue* args) {
  if (KindOf(args[1]) == VALUE_OBJECT) {
    KKObjectBase* object = args[1].obj;
    if (!object || object->objectKind != OBJECT_KIND_METHOD) return nullptr;
    auto* method = static_cast<CScriptRef*>(object);
    if (method->script) return ScriptName(method->script);
    return method->compiledEntry ? ScriptName(Script_FindByFunction(method->compiledEntry)) : nullptr;
  }
  int32_t v = Arg_GetInt32(args, 1);
  if (v == -1) return nullptr;
  int32_t n = v & 0xFFFFFF;
  if (n < g_BuiltinCount) return g_BuiltinFunctions[n].name;
  if (v & (1 << 24)) return nullptr;
  if (n >= FUNCTION_ID_SCRIPT_BASE) return ScriptName(Script_Get(n - FUNCTION_ID_SCRIPT_BASE));
  return ScriptName(Script_FindById(n));
}

bool SameName(const char* a, const char* b) {
  return a && b && std::strcmp(a, b) == 0;
}

const char* InstanceObjectName(KKObjectBase* instance) {
  const InstanceModelHooks& h = Instance_ModelHooks();
  int32_t index = h.instanceObjectIndex ? h.instanceObjectIndex(instance) : -1;
  if (index < 0 || !h.objectName || (h.objectExists && !h.objectExists(index))) return nullptr;
  return h.objectName(index);
}

}  // namespace

void F_Type_is_numeric(RValue& result, CInstance*, CInstance*, int, RValue* args) {
  uint32_t k = KindOf(args[0]);
  SetBool(result,
          k == VALUE_REAL || k == VALUE_INT32 || k == VALUE_INT64 || k == VALUE_BOOL || k == VALUE_REF);
}

void F_Type_is_handle(RValue& result, CInstance*, CInstance*, int, RValue* args) {
  SetBool(result, KindOf(args[0]) == VALUE_REF);
}

void F_Type_is_struct(RValue& result, CInstance*, CInstance*, int, RValue* args) {
  const RValue& v = args[0];
  SetBool(result, v.kind == VALUE_OBJECT && v.obj && v.obj->objectKind != OBJECT_KIND_INSTANCE);
}

void F_Type_is_method(RValue& result, CInstance*, CInstance*, int, RValue* args) {
  const RValue& v = args[0];
  SetBool(result, v.kind == VALUE_OBJECT && v.obj && v.obj->objectKind == OBJECT_KIND_METHOD);
}

void F_Type_is_callable(RValue& result, CInstance*, CInstance*, int, RValue* args) {
  SetBool(result, Value_IsCallable(&args[0]));
}

void F_Type_is_nan(RValue& result, CInstance*, CInstance*, int, RValue* args) {
  const RValue& v = args[0];
  switch (v.kind) {
    case VALUE_STRING: {
      double ignored;
      SetBool(result, !v.str || !v.str->text || !String_ToNumber(v.str->text, &ignored));
      return;
    }
    case VALUE_ARRAY:
    case VALUE_UNDEFINED:
    case VALUE_OBJECT:
      SetBool(result, true);
      return;
    default:
      SetBool(result, std::isnan(QuietReal(args)));
  }
}

void F_Type_is_infinity(RValue& result, CInstance*, CInstance*, int, RValue* args) {
  SetBool(result, std::isinf(QuietReal(args)));
}

void F_Type_typeof(RValue& result, CInstance*, CInstance*, int, RValue* args) {
  if (args[0].IsUnset()) {
    Error_ReportText("typeof : argument is unset");
    return;
  }
  RValue_SetString(&result, RValue_KindName(&args[0]));
}

void F_Type_instanceof(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
  if (argc != 1) {
    Error_ReportText("too many arguments to instanceof");
    return;
  }
  KKObjectBase* object = ObjectOf(args[0]);
  if (!object) return;
  const char* name = nullptr;
  switch (object->objectKind) {
    case OBJECT_KIND_STRUCT:
      name = StructClassName(object);
      break;
    case OBJECT_KIND_INSTANCE:
      name = "instance";
      break;
    case OBJECT_KIND_ACCESSOR_PAIR:
      name = "accessor";
      break;
    case OBJECT_KIND_METHOD:
      name = "function";
      break;
    case OBJECT_KIND_WEAKREF:
      name = "weakref";
      break;
    default:
      return;
  }
  RValue_SetString(&result, name);
}

void F_Type_is_instanceof(RValue& result, CInstance*, CInstance*, int, RValue* args) {
  SetBool(result, false);
  const char* constructor = ConstructorName(args);
  KKObjectBase* object = ObjectOf(args[0]);
  if (!constructor || !object) return;
  bool match = false;
  switch (object->objectKind) {
    case OBJECT_KIND_STRUCT:
      for (KKObjectBase* p = object->prototype; p && !match; p = p->prototype) {
        match = SameName(p->className, constructor);
      }
      break;
    case OBJECT_KIND_INSTANCE:
      match = SameName(InstanceObjectName(object), constructor);
      break;
    case OBJECT_KIND_ACCESSOR_PAIR:
      match = SameName("accessor", constructor);
      break;
    case OBJECT_KIND_METHOD:
      match = SameName("function", constructor);
      break;
    case OBJECT_KIND_WEAKREF:
      match = SameName("weakref", constructor);
      break;
    default:
      break;
  }
  SetBool(result, match);
}

void F_Type_real(RValue& result, CInstance*, CInstance*, int, RValue* args) {
  if (KindOf(args[0]) == VALUE_REAL) {
    result.i64 = args[0].i64;  // every bit, a NaN's payload included
    result.flags = 0;
    result.kind = VALUE_REAL;
    return;
  }
  RValue_ConstructFromReal(&result, RValue_AsReal(&args[0]));
}

void F_Type_bool(RValue& result, CInstance*, CInstance*, int, RValue* args) {
  SetBool(result, RValue_AsBool(&args[0]));
}

void F_Type_int64(RValue& result, CInstance*, CInstance*, int, RValue* args) {
  RValue_ConstructFromInt64(&result, RValue_AsInt64(&args[0]));
}

void F_Type_ptr(RValue& result, CInstance*, CInstance*, int, RValue* args) {
  int64_t address = RValue_AsPointer(&args[0]);
  result.ptr = reinterpret_cast<void*>(static_cast<intptr_t>(address));
  result.flags = 0;
  result.kind = VALUE_PTR;
}

void F_Type_kkAsm(RValue&, CInstance*, CInstance*, int, RValue* args) {
  Arg_GetString(args, 0);
}
