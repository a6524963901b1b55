// Plain script objects (object literals) and Error objects.
#include "core/gc/gc_roots.h"
#include "core/objects/object_protocol.h"
#include "core/objects/struct_pool.h"

void JS_NewObject(RValue* out) {
  KKObjectBase* object = Struct_New(out);
  object->prototype = ObjectPrototype_Get();
  GC_WriteBarrier(object, object->prototype);
  object->flags |= OBJECT_FLAG_EXTENSIBLE;
  object->className = "Object";
  Object_SetDefaultCallbacks(object);
}

// The error keeps, in member 0, a struct whose "constructor" is the error
// itself (flags 6).
void JS_CreateError(const char* name, KKObjectBase* prototype, RValue* out, const char* message) {
  KKObjectBase* error = Struct_New(out);
  GCRootGuard root(error);
  error->prototype = prototype;
  GC_WriteBarrier(error, prototype);
  error->flags |= OBJECT_FLAG_EXTENSIBLE;
  error->className = "Error";
  error->AddString("message", message ? message : "", 0);
  error->AddString("name", name ? name : "", 0);
  error->AddString("callstack", "", 0);
  RValue constructorHolder;
  KKObjectBase* holder = GC_AllocObject(Object_InstanceVariableCountHint(), VALUE_UNSET, OBJECT_KIND_STRUCT);
  RValue_SetObject(&constructorHolder, holder);
  holder->prototype = ObjectPrototype_Get();
  GC_WriteBarrier(holder, holder->prototype);
  holder->AddObject("constructor", error, RVALUE_FLAG_CONFIGURABLE | RVALUE_FLAG_WRITABLE);
  RValue* member0 = error->GetVarSlot(0);
  RValue_SetObject(member0, holder);
  member0->flags = RVALUE_FLAG_CONFIGURABLE | RVALUE_FLAG_WRITABLE;
  GC_WriteBarrier(error, holder);
}
