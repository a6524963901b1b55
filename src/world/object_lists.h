#pragma once
// Walking the instances an id selects, the per-event object lists that the
// event loops walk, and the collision pairs.
#include <cstdint>
#include <unordered_set>

#include "world/object.h"

class CInstance;

// Yields the instances of the object and of its descendants (through the
// object's lists), then those changing into it this step, then those being
// activated this step, and with includeDeactivated the deactivated ones;
// every instance whatever its flags (callers test them).
struct InstanceIterator {
  SLinkedList<CInstance>::Node* node = nullptr;
  CInstance* roomInstance = nullptr;
  CInstance* deactivated = nullptr;
  CObjectTQ* object = nullptr;
  KKObjectBase* single = nullptr;
  int32_t id = 0;
  int32_t state = -1;
  int32_t position = 0;
  bool includeDeactivated = false;
};
void InstanceIterator_Begin(InstanceIterator* it, int32_t id, KKObjectBase* self, KKObjectBase* other,
                            bool includeDeactivated);
KKObjectBase* InstanceIterator_Current(InstanceIterator* it);
void InstanceIterator_Next(InstanceIterator* it);

// Whether instance's object, or an ancestor of it, has that index.
bool Instance_IsOfObject(const CInstance* instance, int32_t objectIndex);

// Per-event object lists: for each event type (0..14) and number (0..255)
// the indices of the objects that have the event, ascending.
constexpr int32_t kEventTypeCount = 15;
constexpr int32_t kEventNumberCount = 256;
struct ObjectEventList {
  int32_t count;
  const int32_t* items;
};
ObjectEventList Object_EventList(int32_t type, int32_t number);
void Object_BuildEventLists();
void Object_FreeEventLists();
// Removes an object index from every list (the object was deleted).
void Object_RemoveFromEventLists(int32_t index);

// Collision pair keys: (higher index << 32) | lower index.
std::unordered_set<uint64_t>& Object_CollisionPairs();
void Object_CreateCollisionPairs();
