#pragma once
// Object definitions: the record of one kind of instance (name, parent,
// default sprite, mask, depth, flags, physics properties) with its event map
// and instance lists, and the process-wide object table indexed by object
// index.
#include <cstdint>
#include <span>
#include <unordered_set>

#include "core/code/code.h"
#include "core/code/script_interface.h"
#include "core/objects/id_table.h"
#include "core/values/hash.h"
#include "world/slinked_list.h"

class CInstance;
struct CCode;
struct ImageReader;
struct EventTableWords;

struct CObjectTQ;

// Object flags.
constexpr int32_t OBJECT_SOLID = 0x01;
constexpr int32_t OBJECT_VISIBLE = 0x02;
constexpr int32_t OBJECT_PERSISTENT = 0x04;
constexpr int32_t OBJECT_COLLISION_EVENTS = 0x08;    // has a collision event or is the target of one
constexpr int32_t OBJECT_COLLISION_CAPABLE = 0x10;   // instances may enter the collision tree
constexpr int32_t OBJECT_COLLISION_TRACKED = 0x20;   // a query asked for this object's instances
constexpr int32_t OBJECT_COLLISION_PREPARED = 0x40;  // PrepareCollisionEvents has run
constexpr int32_t OBJECT_MANAGED = 0x80;
constexpr int32_t OBJECT_FLAGS_CONSTRUCTED = OBJECT_VISIBLE | OBJECT_COLLISION_CAPABLE;

// Event types used by the object code.
constexpr int32_t EVENT_COLLISION = 4;

constexpr int64_t Event_Key(int32_t type, int32_t number) {
  return (static_cast<int64_t>(type) << 32) | static_cast<uint32_t>(number);
}
constexpr int32_t Event_KeyType(int64_t key) {
  return static_cast<int32_t>(key >> 32);
}
constexpr int32_t Event_KeyNumber(int64_t key) {
  return static_cast<int32_t>(key & 0xFFFFFFFF);
}

// One event handler: the compiled or byte code of the event's first
// action. A child object's map holds its ancestors' records themselves;
// owner tells an inherited entry from an own one.
struct CEvent {
  CCode* code = nullptr;  // null for an event without actions
  int32_t owner = -1;

  CEvent() = default;
  ~CEvent();
  CEvent(const CEvent&) = delete;
  CEvent& operator=(const CEvent&) = delete;

  // Binds the code of the event's first action (its index at byte 32).
  void Load(int32_t firstActionCodeIndex);
  // Runs the event for self and other; false when it has no code.
  bool Execute(CInstance* self, CInstance* other) const;
  // Execute with the error flag held by the caller (a walk that runs many
  // events).
  bool ExecuteWith(bool& errorOccurred, CInstance* self, CInstance* other) const {
    if (!code) return false;
    RValue result;
    return Code_ExecuteWith(errorOccurred, self, other, code, &result, 0);
  }
};

// Event keys hash by the high half of their product with the golden ratio.
struct EventKeyTraits {
  static uint32_t Hash(int64_t key) {
    uint64_t product = static_cast<uint64_t>(key) * 0x9E3779B97F4A7C55ull;
    return static_cast<uint32_t>(product >> 32) + 1u;
  }
  static bool Equal(int64_t a, int64_t b) { return a == b; }
};

// Counts every change of every object's event map (made, emptied, an entry
// added, replaced or removed, destroyed), so that a walk that keeps an
// event it looked up can tell with one comparison that it still stands.
inline uint64_t& EventMap_Changes() {
  static uint64_t changes = 0;
  return changes;
}

// Invariant: every change of the map goes through the operations below,
// each of which counts it.
struct EventMap : RobinHoodMap<int64_t, CEvent*, EventKeyTraits> {
  using Base = RobinHoodMap<int64_t, CEvent*, EventKeyTraits>;

  explicit EventMap(int32_t initialCapacity) : Base(initialCapacity) { ++EventMap_Changes(); }
  ~EventMap() { ++EventMap_Changes(); }
  EventMap(const EventMap&) = delete;
  EventMap& operator=(const EventMap&) = delete;

  void Insert(int64_t key, CEvent* value) {
    Base::Insert(key, value);
    ++EventMap_Changes();
  }
  bool Remove(const int64_t& key) {
    ++EventMap_Changes();
    return Base::Remove(key);
  }
  void Clear() {
    Base::Clear();
    ++EventMap_Changes();
  }
};
using ObjectChildMap = RobinHoodMap<int32_t, CObjectTQ*, Int32KeyTraits>;

struct CObjectTQ {
  char* name = nullptr;
  CObjectTQ* parent = nullptr;
  ObjectChildMap* children = nullptr;
  EventMap* events = nullptr;
  float* physicsPoints = nullptr;  // vertexCount (x, y) pairs
  bool physicsEnabled = false;
  bool physicsSensor = false;
  bool physicsAwake = false;
  bool physicsKinematic = false;
  int32_t physicsShape = 0;  // 0 circle, 1 box, 2 polygon
  int32_t physicsGroup = 0;
  float physicsDensity = 0;
  float physicsRestitution = 0;
  float physicsLinearDamping = 0;
  float physicsAngularDamping = 0;
  float physicsFriction = 0;
  int32_t vertexCount = 0;
  SLinkedList<CInstance> instances;     // own instances, in joining order
  SLinkedList<CInstance> allInstances;  // own and descendants' instances
  int32_t flags = OBJECT_FLAGS_CONSTRUCTED;
  int32_t sprite = -1;
  int32_t depth = 0;
  int32_t parentIndex = -1;
  int32_t mask = -1;
  int32_t index = 0;

  explicit CObjectTQ(int32_t objectIndex);  // through Construct
  ~CObjectTQ();
  CObjectTQ(const CObjectTQ&) = delete;
  CObjectTQ& operator=(const CObjectTQ&) = delete;

  // Empty instance lists, new event and children maps, the constructed
  // defaults; called once, by the constructor.
  void Construct(int32_t objectIndex);
  // Back to the constructed defaults; the children map stays.
  void Clear();
  // Fills the object from its OBJT entry at `at` (object_load.cpp); `words`
  // holds the chunk's event-table words read so far.
  void LoadFromData(ImageReader& r, size_t at, EventTableWords& words);
  void SetName(const char* text);  // a copy; null for an empty text
  void TakeName(char* text);       // takes an allocated text

  void AddInstance(CInstance* instance);
  void RemoveInstance(CInstance* instance);
  void ClearInstanceLists();

  CEvent* GetEvent(int32_t type, int32_t number) const;
  bool HasEvent(int32_t type, int32_t number) const { return GetEvent(type, number) != nullptr; }
  CEvent* GetOwnEvent(int32_t type, int32_t number) const;
  bool IsDescendantOf(int32_t ancestorIndex) const;

  void InheritEvents();
  void RemoveInheritedEvents();
  void PrepareCollisionEvents();
  void MarkCollisionTracked();
  void CollectOwnEvents(std::unordered_set<CEvent*>* out) const;

  bool Solid() const { return (flags & OBJECT_SOLID) != 0; }
  bool Visible() const { return (flags & OBJECT_VISIBLE) != 0; }
  bool Persistent() const { return (flags & OBJECT_PERSISTENT) != 0; }

 private:
  void AddCollisionEventToChildren(CEvent* event, CObjectTQ* target);
  void FreeOwnEvents();
};

// The table.
void Object_Init();
// Loads the OBJT chunk whose data (after its size word) starts at
// chunkOffset of the whole game data image; offsets in the chunk are from
// the image's start. False, after a message on the error console, when the
// chunk is damaged; the objects read before the damage stay.
bool Object_LoadAll(std::span<const uint8_t> image, size_t chunkOffset, size_t chunkSize);
void Object_LinkParents();
bool Object_Prepare();
CObjectTQ* Object_Get(int32_t index);
bool Object_Exists(int32_t index);
const char* Object_GetName(int32_t index);
int32_t Object_FindByName(const char* text);
int32_t Object_AddInternal();
// False while instances of the object exist (or are changing into or out
// of it): the record stays. Otherwise the record leaves the table and every
// list that named it, and is deleted.
bool Object_Delete(int32_t index);
// Whether an instance would be left pointing at the record.
bool Object_HasInstances(int32_t index);
void Object_ClearAllInstanceLists();
void Object_FreeAll();

// One more than the highest index loaded or added.
int32_t Object_Count();
int32_t Object_InternalIndex();
bool Object_AnyManaged();

// For the loader: the counters it sets while it reads the chunk.
void Object_SetCount(int32_t count);
void Object_SetInternalIndex(int32_t index);
void Object_SetManagedSeen();

// Table walks in table order (bucket by bucket).
template <typename F>
void Object_ForEach(F&& f);

// The game data facts the object loader and instances read (set by the
// loader of the game data before the objects load).
struct ObjectGameData {
  int32_t formatVersion = 17;  // the container's format version
  int32_t headerVersion = 2;   // the header's version
  uint64_t featureFlags = 0;   // the header's 64-bit feature word
};
ObjectGameData& Object_GameData();

// Implementation detail of Object_ForEach.
CHash<CObjectTQ>* Object_Table();
template <typename F>
void Object_ForEach(F&& f) {
  if (CHash<CObjectTQ>* table = Object_Table()) {
    table->ForEach([&](int32_t, CObjectTQ* object) {
      if (object) f(object);
    });
  }
}
