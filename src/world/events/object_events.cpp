// Inherited events and the spreading of collision events to the
// descendants of their targets.
#include <vector>

#include "world/object.h"

// Nearer ancestors come first, so the nearest definition of an event wins
// and an object's own events are never replaced.
void CObjectTQ::InheritEvents() {
  if (parentIndex < 0) return;
  int32_t steps = Object_Count() + 1;
  for (CObjectTQ* a = Object_Get(parentIndex); a && a != this && steps-- > 0;
       a = Object_Get(a->parentIndex)) {
    a->events->ForEach([&](EventMap::Element& e) {
      if (!events->Find(e.key)) events->Insert(e.key, e.value);
    });
    if (a->parentIndex < 0) break;
  }
}

void CObjectTQ::RemoveInheritedEvents() {
  std::vector<int64_t> inherited;
  events->ForEach([&](EventMap::Element& e) {
    if (!e.value || e.value->owner != index) inherited.push_back(e.key);
  });
  for (int64_t key : inherited) events->Remove(key);
}

// A child that already has an entry for the collision stops the descent
// below it.
void CObjectTQ::AddCollisionEventToChildren(CEvent* event, CObjectTQ* target) {
  target->children->ForEach([&](ObjectChildMap::Element& c) {
    CObjectTQ* child = c.value;
    int64_t key = Event_Key(EVENT_COLLISION, child->index);
    if (events->Find(key)) return;
    events->Insert(key, event);
    AddCollisionEventToChildren(event, child);
  });
}

// A collision event with an object also fires for that object's
// descendants, and a child takes over its parent's collision events, its
// own taking precedence.
void CObjectTQ::PrepareCollisionEvents() {
  if (flags & OBJECT_COLLISION_PREPARED) return;
  if (parent && !(parent->flags & OBJECT_COLLISION_PREPARED)) parent->PrepareCollisionEvents();
  struct Pending {
    CEvent* event;
    CObjectTQ* target;
  };
  std::vector<Pending> collected;
  collected.reserve(256);
  events->ForEach([&](EventMap::Element& e) {
    if (Event_KeyType(e.key) != EVENT_COLLISION) return;
    CObjectTQ* target = Object_Get(Event_KeyNumber(e.key));
    if (target && target->children->count > 0) collected.push_back({e.value, target});
  });
  for (const Pending& p : collected) AddCollisionEventToChildren(p.event, p.target);
  if (parent) {
    parent->events->ForEach([&](EventMap::Element& e) {
      if (Event_KeyType(e.key) != EVENT_COLLISION || !Object_Get(Event_KeyNumber(e.key))) return;
      if (!events->Find(e.key)) events->Insert(e.key, e.value);
    });
  }
  flags |= OBJECT_COLLISION_PREPARED;
}

void CObjectTQ::MarkCollisionTracked() {
  if (flags & (OBJECT_COLLISION_EVENTS | OBJECT_COLLISION_TRACKED)) return;
  flags |= OBJECT_COLLISION_TRACKED;
  children->ForEach([](ObjectChildMap::Element& c) { c.value->MarkCollisionTracked(); });
}
