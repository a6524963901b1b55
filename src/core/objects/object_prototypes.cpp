// Property accessors, engine struct classes with shared prototypes, the
// Object prototype and the engine-wide objects.
#include <algorithm>
#include <vector>

#include "core/code/builtin_variables.h"
#include "core/code/variable_names.h"
#include "core/gc/gc_roots.h"
#include "core/gc/keep_alive.h"
#include "core/objects/array.h"
#include "core/objects/method_value.h"
#include "core/objects/object_protocol.h"
#include "core/objects/struct_pool.h"
#include "core/values/js_conversions.h"

namespace {

KKObjectBase* g_objectPrototype = nullptr;

void* MemberPointer(KKObjectBase* property, int32_t id) {
  RValue* slot = KKObjectBase_FindVarRef(property, id);
  return slot && (slot->kind & RVALUE_KIND_MASK) == VALUE_PTR ? slot->ptr : nullptr;
}

void SetPointerMember(KKObjectBase* object, int32_t id, void* pointer) {
  RValue* slot = object->GetVarSlot(id);
  slot->ptr = pointer;
  slot->flags = 0;
  slot->kind = VALUE_PTR;
}

void SetDefaultCallbacks(KKObjectBase* object) {
  Object_SetDefaultCallbacks(object);
}

// Turns a new struct into a prototype: extensible, with the default
// callbacks and the "toString" builtin.
void MakePrototype(KKObjectBase* proto, const char* className) {
  proto->flags |= OBJECT_FLAG_EXTENSIBLE;
  proto->className = className;
  proto->objectKind = OBJECT_KIND_PROTOTYPE;
  SetDefaultCallbacks(proto);
  CScriptRef* toString = JS_CreateBuiltinFunction(Struct_ToStringBuiltin, 0, false);
  proto->AddObject("toString", toString, RVALUE_FLAG_CONFIGURABLE | RVALUE_FLAG_WRITABLE);
}

// Engine class prototypes key a property named like a builtin variable by
// the variable's index.
int32_t PropertyId(const char* name) {
  int32_t builtin = Variable_BuiltIn_Find(name);
  return builtin >= 0 ? builtin : Code_Variable_FindAllocSlot(name);
}

}  // namespace

KKObjectBase* Property_Create(KKObjectBase* owner, ScriptEntryFn getter, ScriptEntryFn setter) {
  KKObjectBase* p = GC_AllocObject(3, VALUE_UNSET, OBJECT_KIND_PROPERTY);
  p->prototype = nullptr;
  p->flags |= OBJECT_FLAG_EXTENSIBLE;
  p->className = "Property";
  SetDefaultCallbacks(p);
  SetPointerMember(p, 0, owner);
  SetPointerMember(p, 1, reinterpret_cast<void*>(getter));
  SetPointerMember(p, 2, reinterpret_cast<void*>(setter));
  return p;
}

KKObjectBase* Property_Owner(KKObjectBase* property) {
  return static_cast<KKObjectBase*>(MemberPointer(property, 0));
}
ScriptEntryFn Property_Getter(KKObjectBase* property) {
  return reinterpret_cast<ScriptEntryFn>(MemberPointer(property, 1));
}
ScriptEntryFn Property_Setter(KKObjectBase* property) {
  return reinterpret_cast<ScriptEntryFn>(MemberPointer(property, 2));
}

namespace {

// Where each engine class keeps its prototype: the container that keeps them
// is let go at a game change, and the next object must make a fresh one.
std::vector<KKObjectBase**>& PrototypeHolders() {
  static std::vector<KKObjectBase**> holders;
  return holders;
}

}  // namespace

void Object_AddPrototypeHolder(KKObjectBase** holder) {
  std::vector<KKObjectBase**>& holders = PrototypeHolders();
  if (std::find(holders.begin(), holders.end(), holder) == holders.end()) holders.push_back(holder);
}

// One prototype per engine class, made by the first object of the class and
// shared by all later ones; its members are property accessors bound to
// whichever object is read.
void KKObjectBase::SetupPrototype(KKObjectBase** holder, const char* name, const char* prototypeClassName,
                                  const PropertyEntry* entries, int32_t count) {
  flags |= OBJECT_FLAG_EXTENSIBLE;
  SetDefaultCallbacks(this);
  className = name;
  if (!holder) return;
  if (!*holder) {
    RValue protoValue;
    KKObjectBase* proto = Struct_New(&protoValue);
    proto->flags |= OBJECT_FLAG_EXTENSIBLE;
    proto->prototype = ObjectPrototype_Get();
    proto->className = prototypeClassName;
    proto->objectKind = OBJECT_KIND_PROTOTYPE;
    for (int32_t i = 0; i < count; ++i) {
      RValue* slot = proto->GetVarSlot(PropertyId(entries[i].name));
      RValue_AssignUndefined(slot);
      if (KKObjectBase* accessor = Property_Create(nullptr, entries[i].getter, entries[i].setter)) {
        RValue_SetObject(slot, accessor);
        GC_WriteBarrier(proto, accessor);
      }
    }
    ObjectContainer_Add(proto);
    *holder = proto;
    Object_AddPrototypeHolder(holder);
  }
  prototype = *holder;
  GC_WriteBarrier(this, prototype);
}

KKObjectBase* ObjectPrototype_Create() {
  RValue holder;
  KKObjectBase* proto = Struct_New(&holder);
  proto->prototype = nullptr;
  MakePrototype(proto, "Object");
  return proto;
}

KKObjectBase* ObjectPrototype_Get() {
  // The container keeps it: structs made later still find it as their
  // prototype even when no live struct refers to it in between.
  if (!g_objectPrototype) {
    g_objectPrototype = ObjectPrototype_Create();
    ObjectContainer_Add(g_objectPrototype);
  }
  return g_objectPrototype;
}

KKObjectBase*& Object_GlobalObject() {
  static KKObjectBase* global = nullptr;
  return global;
}

KKObjectBase*& Object_FunctionPrototype() {
  static KKObjectBase* proto = nullptr;
  return proto;
}

KKObjectBase*& Object_StructPrototype() {
  static KKObjectBase* proto = nullptr;
  return proto;
}

KKObjectBase* StructPrototype_Get() {
  KKObjectBase*& proto = Object_StructPrototype();
  if (proto) return proto;
  RValue holder;
  proto = Struct_New(&holder);
  MakePrototype(proto, "[[Object]]");
  ObjectContainer_Add(proto);
  return proto;
}

void KKObjectBase_InitAsStruct(KKObjectBase* object) {
  object->className = "Object";
  SetDefaultCallbacks(object);
  object->prototype = StructPrototype_Get();
  GC_WriteBarrier(object, object->prototype);
}

void Method_ForgetPrototype();

void Object_ReleaseGlobals() {
  Object_GlobalObject() = nullptr;
  Object_FunctionPrototype() = nullptr;
  Object_StructPrototype() = nullptr;
  g_objectPrototype = nullptr;
  Method_ForgetPrototype();
  for (KKObjectBase** holder : PrototypeHolders()) *holder = nullptr;
  ObjectContainer_Release();
}
