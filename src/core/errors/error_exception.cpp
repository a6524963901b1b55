// The struct a raised runtime error throws: class "KKTQLException" with its
// message, long message, script, line and stack trace.
#include "core/errors/error.h"
#include "core/gc/gc_roots.h"
#include "core/objects/array.h"
#include "core/objects/method_value.h"
#include "core/objects/object_protocol.h"
#include "core/objects/struct_pool.h"
#include "core/values/js_conversions.h"

namespace {

constexpr uint32_t kMemberFlags = RVALUE_FLAG_ALL_ATTRIBUTES;

// Each exception gets a prototype of its own, with a "toString" that prints
// the struct's members.
KKObjectBase* NewExceptionPrototype() {
  RValue holder;
  KKObjectBase* proto = Struct_New(&holder);
  proto->prototype = nullptr;
  proto->className = "[[KKTQLException]]";
  proto->getOwnProperty = JS_DefaultGetOwnProperty;
  CScriptRef* toString = JS_CreateBuiltinFunction(Struct_ToStringBuiltin, 0, false);
  proto->AddObject("toString", toString, RVALUE_FLAG_CONFIGURABLE | RVALUE_FLAG_WRITABLE);
  return proto;
}

// Element 0 is the innermost frame.
void AddStackTrace(KKObjectBase* exception, char** stackTexts, int stackCount) {
  RValue array;
  RValue_NewArray(&array, stackCount);
  for (int i = stackCount - 1; i >= 0; --i) {
    RValue_SetString(RValue_ArrayElement(&array, i), stackTexts[i] ? stackTexts[i] : "");
  }
  KKObjectBase_AddValue(exception, "stacktrace", &array, kMemberFlags);
}

}  // namespace

void Error_CreateExceptionStruct(RValue* out, KKObjectBase* /*self*/, KKObjectBase* /*other*/,
                                 const char* message, const char* longMessage, const char* script, int line,
                                 char** stackTexts, int stackCount) {
  RValue_ConstructUndefined(out);
  KKObjectBase* exception = Struct_New(out);
  GC_PushRoot(exception);
  KKObjectBase* proto = NewExceptionPrototype();
  exception->className = "KKTQLException";
  exception->prototype = proto;
  GC_WriteBarrier(exception, proto);
  exception->AddString("message", message ? message : "", kMemberFlags);
  exception->AddString("longMessage", longMessage ? longMessage : "", kMemberFlags);
  exception->AddString("script", script ? script : "", kMemberFlags);
  exception->AddReal("line", line, kMemberFlags);
  AddStackTrace(exception, stackTexts, stackCount);
  GC_PopRoots(1);
}
