// Deleting an object record at run time.
#include <vector>

#include "world/instance.h"
#include "world/instance_ids.h"
#include "world/object.h"
#include "world/object_lists.h"

// An instance points at a record through its object record or, while a
// change is pending, through the object it still sits in; the instances of
// descendants sit in the record's allInstances list.
bool Object_HasInstances(int32_t index) {
  CObjectTQ* object = Object_Get(index);
  if (!object) return false;
  if (object->allInstances.count > 0) return true;
  List<CInstance*>& pending = Instance_PendingObjectChanges();
  for (int32_t k = 0; k < pending.count; ++k) {
    if (pending.items[k]->objectRecord == object || pending.items[k]->pendingOldObject == object) return true;
  }
  return false;
}

namespace {

// Forgets every entry of another object's map that holds one of the
// deleted object's events (inherited or spread collision events).
void ForgetEventsOf(CObjectTQ* other, int32_t index) {
  std::vector<int64_t> keys;
  other->events->ForEach([&](EventMap::Element& e) {
    if (e.value && e.value->owner == index) keys.push_back(e.key);
  });
  for (int64_t key : keys) other->events->Remove(key);
}

// Children of the deleted object lose their parent and what they
// inherited through it.
void Orphan(CObjectTQ* child, CObjectTQ* parent) {
  if (child->parent != parent && child->parentIndex != parent->index) return;
  child->RemoveInheritedEvents();
  child->parent = nullptr;
  child->parentIndex = -1;
}

}  // namespace

// Invariant kept: no instance, no other record and no event list names a
// deleted record. The object count does not change.
bool Object_Delete(int32_t index) {
  CObjectTQ* object = Object_Get(index);
  if (!object) return true;
  if (Object_HasInstances(index)) return false;
  Object_ForEach([&](CObjectTQ* other) {
    if (other == object) return;
    ForgetEventsOf(other, index);
    other->children->Remove(index);
    Orphan(other, object);
  });
  Object_RemoveFromEventLists(index);
  Object_Table()->Remove(index);
  delete object;
  return true;
}
