#include "core/values/js_conversions.h"

#include <cmath>
#include <cstring>
#include <limits>

#include "core/code/variable_names.h"
#include "core/errors/error.h"
#include "core/objects/method_value.h"
#include "core/objects/object_base.h"
#include "core/values/number_text.h"

namespace {

uint32_t KindOf(const RValue* v) {
  return v->kind & RVALUE_KIND_MASK;
}

bool IsPrimitiveKind(uint32_t kind) {
  switch (kind) {
    case VALUE_REAL:
    case VALUE_STRING:
    case VALUE_UNDEFINED:
    case VALUE_INT32:
    case VALUE_INT64:
    case VALUE_NULL:
    case VALUE_BOOL:
    case VALUE_REF:
      return true;
    default:
      return false;
  }
}

// Reads name along the object's chain: the first own-property read callback
// decides when one is installed, otherwise the members themselves. An
// accessor pair is read through its getter.
int32_t LookupMember(KKObjectBase* object, const char* name, RValue* found) {
  for (KKObjectBase* o = object; o; o = o->prototype) {
    if (!o->getOwnProperty) continue;
    o->getOwnProperty(object, found, name);
    if (KindOf(found) != VALUE_UNSET) break;
  }
  if (KindOf(found) == VALUE_UNSET) {
    int32_t id = Code_Variable_FindSlot(name);
    RValue* slot = id < 0 ? nullptr : KKObjectBase_FindInChain(object, id);
    if (slot) RValue_CopyAssign(found, slot);
  }
  KKObjectBase* pair = RValue_GetObject(found);
  if (pair && pair->objectKind == OBJECT_KIND_ACCESSOR_PAIR) {
    RValue* getterSlot = KKObjectBase_FindVarRef(pair, 0);
    RValue getter;
    if (getterSlot) getter = *getterSlot;
    RValue_AssignUndefined(found);
    if (CScriptRef* m = Value_GetMethod(&getter)) {
      return Method_CallValues(AsInstance(object), AsInstance(object), found, m, 0, nullptr);
    }
  }
  return JS_OK;
}

// Calls the member name when it holds a method; true when out received a
// primitive.
int32_t TryConversionMember(KKObjectBase* object, const char* name, RValue* out, bool* done) {
  RValue found;
  int32_t status = LookupMember(object, name, &found);
  if (status == JS_UNWINDING) return status;
  uint32_t kind = KindOf(&found);
  if (kind > VALUE_REF && kind != VALUE_UNSET) {
    Error_Report("unhandled type for JS_IsCallable %d", kind);
    return JS_OK;
  }
  CScriptRef* method = Value_GetMethod(&found);
  if (!method) return JS_OK;
  RValue result;
  if (Method_CallValues(AsInstance(object), AsInstance(object), &result, method, 0, nullptr) ==
      JS_UNWINDING) {
    return JS_UNWINDING;
  }
  if (IsPrimitiveKind(KindOf(&result))) {
    RValue_Release(out);
    *out = std::move(result);
    *done = true;
  }
  return JS_OK;
}

}  // namespace

int32_t JS_DefaultValue(KKObjectBase* object, RValue* out, int32_t hint) {
  bool done = false;
  if (hint == JS_HINT_STRING) {
    int32_t status = TryConversionMember(object, "toString", out, &done);
    if (status != JS_OK || done) return status;
  }
  int32_t status = TryConversionMember(object, "valueOf", out, &done);
  if (status != JS_OK || done) return status;
  if (hint == JS_HINT_STRING) return JS_FAILED;
  RValue_Release(out);
  RValue_ConstructFromReal(out, std::numeric_limits<double>::quiet_NaN());
  return JS_OK;
}

int32_t F_JS_ToPrimitive(RValue* out, const RValue* value, int32_t hint) {
  uint32_t kind = KindOf(value);
  if (IsPrimitiveKind(kind)) {
    if (out != value) RValue_CopyAssign(out, value);
    return JS_OK;
  }
  if (kind == VALUE_OBJECT && value->obj) {
    KKObjectBase* object = value->obj;
    int32_t effective = JS_HINT_NUMBER;
    if (hint == JS_HINT_STRING) {
      effective = JS_HINT_STRING;
    } else if (hint != 0 && hint != 7 && hint != 10) {
      bool isDate = object->className && std::strcmp(object->className, "Date") == 0;
      effective = isDate ? JS_HINT_STRING : JS_HINT_NUMBER;
    }
    return JS_DefaultValue(object, out, effective);
  }
  Error_Report("unhandled type for F_JS_ToPrimitive (%d)", kind);
  return JS_FAILED;
}

bool JS_ToBoolean(const RValue* value) {
  switch (KindOf(value)) {
    case VALUE_REAL:
      return !(value->real == 0 || std::isnan(value->real));
    case VALUE_INT32:
    case VALUE_REF:
      return value->i32 != 0;
    case VALUE_INT64:
      return value->i64 != 0;
    case VALUE_OBJECT:
      return true;
    case VALUE_STRING:
      return value->str && value->str->text && value->str->text[0] != '\0';
    case VALUE_BOOL:
      return value->real != 0;
    case VALUE_UNDEFINED:
    case VALUE_NULL:
      return false;
    default:
      Error_Report("unhandled type (%d) for JS_ToBoolean", KindOf(value));
      return false;
  }
}

bool JS_IsCallable(const RValue* value) {
  uint32_t kind = KindOf(value);
  if (IsPrimitiveKind(kind) || kind == VALUE_UNSET) return false;
  if (kind == VALUE_OBJECT) return value->obj && value->obj->IsMethod();
  Error_Report("unhandled type for JS_IsCallable %d", kind);
  return false;
}
