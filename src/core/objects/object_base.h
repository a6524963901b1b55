#pragma once
// The base class of every object a script can hold a reference to (structs,
// instances, method values, array owners, weak references, the keep-alive
// container and the engine classes of other subsystems).
#include <cstdint>

#include "core/code/script_interface.h"
#include "core/objects/member_map.h"
#include "core/values/value.h"

struct KKObjectBase;
struct GCDeferredList;

// Object kinds; the pool index of an object is its kind.
enum ObjectKind : int32_t {
  OBJECT_KIND_STRUCT = 0,
  OBJECT_KIND_INSTANCE = 1,
  OBJECT_KIND_ACCESSOR_PAIR = 2,
  OBJECT_KIND_METHOD = 3,
  OBJECT_KIND_PROPERTY = 4,
  OBJECT_KIND_ARRAY = 5,
  OBJECT_KIND_WEAKREF = 6,
  OBJECT_KIND_CONTAINER = 7,
  OBJECT_KIND_PROTOTYPE = 29,
};
constexpr int32_t kObjectKindCount = 30;

// Object flags.
constexpr uint32_t OBJECT_FLAG_EXTENSIBLE = 0x1;
constexpr uint32_t OBJECT_FLAG_DISPOSED = 0x2;
constexpr uint32_t OBJECT_FLAG_CONSTRUCTIBLE = 0x4;
constexpr uint32_t OBJECT_FLAG_GREY = 0x10;
constexpr uint32_t OBJECT_FLAG_REMEMBERED = 0x20;

// Property callbacks (the object protocol's defaults unless replaced).
using GetOwnPropertyFn = void (*)(KKObjectBase* object, RValue* out, const char* name);
using DeletePropertyFn = bool (*)(KKObjectBase* object, RValue* out, const char* name, bool strict);
using PutValueFn = void (*)(KKObjectBase* object, const char* name, RValue* value, bool throwFlag);

// Getters and setters of property accessors have the compiled-script entry
// signature.
using ScriptEntryFn = TQL_CompiledFunction;

// Every instance is a KKObjectBase: CInstance derives from it as its one and
// first base, so the two pointers are the same address. Calls that follow the
// compiled-script signature pass instances; the object model works on bases.
inline KKObjectBase* AsObject(CInstance* instance) {
  return reinterpret_cast<KKObjectBase*>(instance);
}
inline CInstance* AsInstance(KKObjectBase* object) {
  return reinterpret_cast<CInstance*>(object);
}

struct CInstanceBase {
  virtual ~CInstanceBase() = default;
  virtual RValue* GetVarRef(int32_t id) = 0;
  virtual RValue* GetOwnVarRef(int32_t id) = 0;
};

struct KKObjectBase : CInstanceBase {
  RValue* slots = nullptr;
  KKObjectBase* poolNext = nullptr;
  KKObjectBase* poolPrev = nullptr;  // enclosing scope of a locals object while alive
  KKObjectBase* prototype = nullptr;
  const char* className = nullptr;
  GetOwnPropertyFn getOwnProperty = nullptr;
  DeletePropertyFn deleteProperty = nullptr;
  PutValueFn putValue = nullptr;
  KKObjectBase** weakRefs = nullptr;
  uint32_t weakRefCount = 0;
  uint32_t slotCount = 0;
  uint32_t flags = 0;
  uint32_t slotCapacity = 0;
  uint32_t markStamp = 0;
  int32_t generation = 0;
  uint32_t creationStamp = 0;
  int32_t registrySlot = -1;
  int32_t objectKind = OBJECT_KIND_STRUCT;
  int32_t defaultSlotKind = VALUE_UNSET;
  // Last, next to the first fields of a derived class: a game instance
  // keeps it on one cache line with the fields its events touch most.
  MemberMap* variables = nullptr;

  KKObjectBase(int32_t slotHint, int32_t defaultSlotKind);
  ~KKObjectBase() override;
  KKObjectBase(const KKObjectBase&) = delete;
  KKObjectBase& operator=(const KKObjectBase&) = delete;

  // Own map, then the prototype chain, else a new slot here; a property
  // accessor found there is read through its getter.
  RValue* GetVarRef(int32_t id) override;
  // Own map only, created when absent. Final, so that calls on a known
  // object type are direct and the found-member path inlines (events read
  // their instance's members on every step).
  RValue* GetOwnVarRef(int32_t id) final {
    if (variables) {
      if (RValue* slot = MemberMap_Find(variables, id)) return slot;
    }
    return AddOwnVar(id);
  }
  // A new member slot for id (defaultSlotKind), the map made when absent.
  RValue* AddOwnVar(int32_t id);
  // Sets the prototype pointer, with the write barrier.
  void SetPrototype(KKObjectBase* next);
  virtual bool Mark(uint32_t* bitmap, int32_t bitCount);
  virtual bool MarkThisOnly(uint32_t* bitmap, int32_t bitCount);
  virtual bool MarkChildren(uint32_t* bitmap, int32_t bitCount);
  // Values the object holds outside its members (an engine object's own
  // storage), shown to the collector's verification: none by default.
  virtual void ForEachHeldValue(void (*visit)(const RValue* value, void* user), void* user) const;
  // Free clears the weak references and releases the members on the main
  // thread; FreeDeferred releases the members on the collector thread. A
  // subclass's versions then delete the object; plain objects (kinds 0, 2
  // and 4) stay, for the collector to pool them.
  virtual void Free();
  virtual void FreeDeferred(GCDeferredList* list);
  virtual void ClearWeakRefs();
  virtual RValue* GetDisposeMethod();

  // &slots[id] with a slot array (caller keeps id < slotCount), else the map
  // entry, created with defaultSlotKind when absent.
  RValue* GetVarSlot(int32_t id);
  bool HasVariable(const char* name);
  void AddString(const char* name, const char* text, uint32_t attributes);
  void AddReal(const char* name, double value, uint32_t attributes);
  void AddObject(const char* name, KKObjectBase* object, uint32_t attributes);
  void AddPtr(const char* name, void* pointer, uint32_t attributes);
  void AddInt64(const char* name, int64_t value, uint32_t attributes);
  void AddBool(const char* name, bool value, uint32_t attributes);
  void AddWeakRef(KKObjectBase* weakRef);
  void ReleaseMembers(GCDeferredList* list);
  // ReleaseMembers for an object going to its kind's pool: a member map of
  // the first size stays, emptied, with its slots spare (member_map.h).
  void EmptyForPool(GCDeferredList* list);
  bool IsMethod() const { return objectKind == OBJECT_KIND_METHOD; }
  bool IsExtensible() const { return (flags & OBJECT_FLAG_EXTENSIBLE) != 0; }

  // Getter/setter records of an engine struct class's shared prototype.
  struct PropertyEntry {
    const char* name;
    ScriptEntryFn getter;
    ScriptEntryFn setter;
  };
  void SetupPrototype(KKObjectBase** holder, const char* className, const char* prototypeClassName,
                      const PropertyEntry* entries, int32_t count);

  // Slot of a member made by the add operations; null when not extensible.
  RValue* AddSlot(const char* name);

 private:
  void ReleaseMembersKeeping(GCDeferredList* list, bool keepMap);

 public:
  // Writes a variable by id (core/code/variables.h, KKObjectBase_SetVariable).
  bool SetVariable(int32_t id, int32_t arrayIndex, const RValue* value);
};

// Map lookup only; never creates.
RValue* KKObjectBase_FindVarRef(KKObjectBase* object, int32_t id);
RValue* KKObjectBase_GetVarRefByName(KKObjectBase* object, const char* name);
// The object's own virtual reads, as compiled code calls them.
inline RValue* KKObjectBase_GetVarRef(KKObjectBase* object, int32_t id) {
  return object->GetVarRef(id);
}
inline RValue* KKObjectBase_GetOwnVarRef(KKObjectBase* object, int32_t id) {
  return object->GetOwnVarRef(id);
}
// Null when the name has no id yet.
RValue* KKObjectBase_FindVarRefByName(KKObjectBase* object, const char* name);
void KKObjectBase_AddValue(KKObjectBase* object, const char* name, const RValue* value, uint32_t attributes);
void KKObjectBase_AddInt(KKObjectBase* object, const char* name, int32_t value, uint32_t attributes);

// The first slot holding id along object's prototype chain (object itself
// included), or null; never creates.
RValue* KKObjectBase_FindInChain(KKObjectBase* object, int32_t id);

// Object-valued members.
void RValue_SetObject(RValue* v, KKObjectBase* object);  // releases v first
bool RValue_IsObjectOfKind(const RValue* v, int32_t objectKind);

// A property accessor (object kind 4): members 0 owner, 1 getter, 2 setter.
KKObjectBase* Property_Create(KKObjectBase* owner, ScriptEntryFn getter, ScriptEntryFn setter);
KKObjectBase* Property_Owner(KKObjectBase* property);
ScriptEntryFn Property_Getter(KKObjectBase* property);
ScriptEntryFn Property_Setter(KKObjectBase* property);

// The engine-wide prototypes.
KKObjectBase* ObjectPrototype_Get();     // made on first need
KKObjectBase* ObjectPrototype_Create();  // a new one, not stored
KKObjectBase*& Object_GlobalObject();
KKObjectBase*& Object_FunctionPrototype();
KKObjectBase*& Object_StructPrototype();
// The struct prototype ("[[Object]]", kind 29, a "toString" that prints the
// members), made on first use and kept alive by the keep-alive container.
KKObjectBase* StructPrototype_Get();
// Makes object a struct: class "Object", default property callbacks, the
// struct prototype.
void KKObjectBase_InitAsStruct(KKObjectBase* object);
// Forgets the engine-wide objects (the collector reclaims them).
void Object_ReleaseGlobals();
// A prototype that a class above the object model keeps in *holder, as the
// keep-alive container's: emptied with the engine-wide objects, so that the
// next object after a game change makes a fresh one.
void Object_AddPrototypeHolder(KKObjectBase** holder);
