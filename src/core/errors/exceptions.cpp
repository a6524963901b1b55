// Throwing and dispatching script exceptions, the compiled-script try
// support and the unhandled-exception handler.
#include "core/errors/exceptions.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "core/errors/console.h"
#include "core/errors/process_end.h"
#include "core/gc/keep_alive.h"
#include "core/memory/runtime_memory.h"
#include "core/objects/array.h"
#include "core/objects/method_value.h"
#include "core/objects/object_protocol.h"
#include "core/values/conversions.h"
#include "core/values/js_conversions.h"

ExceptionState& Exception_State() {
  static ExceptionState* state = new ExceptionState();
  return *state;
}

void VM_ThrowValue(const RValue* value) {
  ExceptionState& s = Exception_State();
  s.pendingException = *value;
  s.exceptionPending = true;
  VM_DispatchException();
}

namespace {

bool IsClass(const RValue* v, const char* className) {
  KKObjectBase* o = RValue_GetObject(v);
  return o && o->className && std::strcmp(o->className, className) == 0;
}

// The text of an Error object that has no "toString" of its own (the
// ReferenceErrors have no prototype): "name: message".
bool ErrorObjectText(const RValue& value, RValue* text) {
  if (!IsClass(&value, "Error")) return false;
  RValue* name = KKObjectBase_FindVarRefByName(value.obj, "name");
  RValue* message = KKObjectBase_FindVarRefByName(value.obj, "message");
  std::string joined = std::string(name ? name->Text() : "") + ": " + (message ? message->Text() : "");
  RValue_SetString(text, joined.c_str());
  return true;
}

// No byte-code handler: an error struct goes on as a native exception; any
// other value is reported by its text, or dropped when it has none. An Error
// object always has a text, so a ReferenceError is never dropped silently.
void ReportUnhandled(const RValue& pending) {
  if (IsClass(&pending, "KKTQLException")) throw KKTQLException(pending);
  RValue text;
  bool converted = JS_ToString(&text, &pending) == JS_OK && text.Kind() == VALUE_STRING;
  if (!converted && !ErrorObjectText(pending, &text)) return;
  KKObjectBase* object = RValue_GetObject(&pending);
  if (object && object->HasVariable("callstack")) {
    RValue callstack;
    JS_Get(object, &callstack, "callstack");
    RValue callstackText;
    JS_ToString(&callstackText, &callstack);
    Error_Report("Unable to find a handler for exception %s\n%s\n", text.Text(), callstackText.Text());
  } else {
    Error_Report("Unable to find a handler for exception %s\n", text.Text());
  }
}

}  // namespace

void VM_DispatchException() {
  ExceptionState& s = Exception_State();
  if (VM_ActivateNearestHandler()) {
    s.unwinding = true;
    return;
  }
  s.unwinding = false;
  RValue pending = s.pendingException;
  ReportUnhandled(pending);
}

void VM_Error(void* context, const char* format, ...) {
  ExceptionState& s = Exception_State();
  if (s.quietErrors) {
    VM_StopContext(context);
    return;
  }
  char text[1024];
  va_list args;
  va_start(args, format);
  std::vsnprintf(text, sizeof(text), format, args);
  va_end(args);
  Error_RaiseException(text, true, false);
  Runner_RequestEnd(-1);
}

void JS_ThrowReferenceError(const char* message) {
  RValue error;
  JS_CreateError("ReferenceError", nullptr, &error, message);
  VM_ThrowValue(&error);
}

void OutOfMemory_Report(const char* text) {
  Error_ReportText(text);
}

namespace {

const char kHashLine[] =
    "############################################################################################\n";

void ShowUnhandled(const RValue* thrown) {
  TErrStreamConsole text;
  if (IsClass(thrown, "KKTQLException")) {
    KKObjectBase* e = thrown->obj;
    RValue* longMessage = KKObjectBase_FindVarRefByName(e, "longMessage");
    text.Output("%s", kHashLine);
    text.Output("%s", longMessage ? longMessage->Text() : "");
    text.Output("%s", kHashLine);
    RValue* stack = KKObjectBase_FindVarRefByName(e, "stacktrace");
    if (stack && stack->Kind() == VALUE_ARRAY && stack->array) {
      for (int32_t i = 0; i < stack->array->length; ++i) {
        text.Output("%s\n", stack->array->items[i].Text());
      }
    }
  } else {
    RValue converted;
    JS_ToString(&converted, thrown);
    text.Output("%s\n", converted.Text());
  }
  Error_Show(text.Text() ? text.Text() : "", true);
}

}  // namespace

void UnhandledException_Handle(const RValue* thrown) {
  ExceptionState& s = Exception_State();
  int32_t code = 1;
  if (JS_IsCallable(&s.unhandledHandler)) {
    KKObjectBase* global = Object_GlobalObject();
    RValue handler = s.unhandledHandler;
    RValue argument = *thrown;
    RValue result(1);  // a handler that returns nothing gives exit code 1
    if (CScriptRef* method = Value_GetMethod(&handler)) {
      Method_CallValues(AsInstance(global), AsInstance(global), &result, method, 1, &argument);
    }
    s.quietErrors = true;
    code = RValue_AsInt32(&result);
  } else {
    ShowUnhandled(thrown);
  }
  // The frame loop ends the run once the frame is done, so the shutdown
  // still runs in its order.
  Runner_RequestEnd(code);
}

ScriptTryState::ScriptTryState() : depth_(GC_RootDepth()), entries_(nullptr) {
  if (depth_ == 0) return;
  entries_ = static_cast<KKObjectBase**>(Runtime_Alloc(sizeof(KKObjectBase*) * depth_));
  for (int32_t i = 0; i < depth_; ++i) entries_[i] = GC_RootAt(i);
}

ScriptTryState::~ScriptTryState() {
  Runtime_Free(entries_);
}

void ScriptTryState::Restore() {
  GC_PopRoots(GC_RootDepth());
  for (int32_t i = 0; i < depth_; ++i) GC_PushRoot(entries_[i]);
}

void Script_Throw(const RValue& value) {
  throw KKTQLException(value);
}

void Script_CatchValue(RValue& caught, const KKTQLException& e) {
  caught = e.value;
}
