// The per-event object lists that the event loops walk, and the collision
// pairs that collision events are checked for.
#include "world/object_lists.h"

#include "core/errors/console.h"
#include "core/memory/memory_manager.h"
#include "platform/clock.h"

namespace {

struct EventListTables {
  int32_t counts[kEventTypeCount][kEventNumberCount] = {};
  int32_t capacities[kEventTypeCount][kEventNumberCount] = {};
  int32_t* items[kEventTypeCount][kEventNumberCount] = {};
};

EventListTables& Lists() {
  static EventListTables* tables = new EventListTables();
  return *tables;
}

// Lists grow by five entries when full.
void Append(int32_t type, int32_t number, int32_t objectIndex) {
  EventListTables& t = Lists();
  int32_t& count = t.counts[type][number];
  int32_t& capacity = t.capacities[type][number];
  if (count == capacity) {
    capacity += 5;
    t.items[type][number] = static_cast<int32_t*>(
        KK_REALLOC(t.items[type][number], sizeof(int32_t) * static_cast<size_t>(capacity)));
  }
  t.items[type][number][count++] = objectIndex;
}

void BuildList(int32_t type, int32_t number) {
  Lists().counts[type][number] = 0;
  for (int32_t i = 0; i < Object_Count(); ++i) {
    CObjectTQ* o = Object_Get(i);
    if (o && o->GetEvent(type, number)) Append(type, number, i);
  }
}

void BuildNumbers(int32_t type, int32_t last) {
  for (int32_t n = 0; n <= last; ++n) BuildList(type, n);
}

}  // namespace

ObjectEventList Object_EventList(int32_t type, int32_t number) {
  if (type < 0 || type >= kEventTypeCount || number < 0 || number >= kEventNumberCount) return {0, nullptr};
  return {Lists().counts[type][number], Lists().items[type][number]};
}

// Which numbers get a list follows the event kinds: alarms 0..12, steps
// 0..16, draw events 0..77; collision lists are never built, types 11 and
// 12 get none.
void Object_BuildEventLists() {
  for (int32_t n = 0; n < kEventNumberCount; ++n) Lists().counts[0][n] = 0;
  BuildList(0, 0);
  BuildList(1, 0);
  BuildNumbers(2, 12);
  BuildNumbers(3, 16);
  for (int32_t n = 0; n < kEventNumberCount; ++n) Lists().counts[EVENT_COLLISION][n] = 0;
  for (int32_t type : {5, 6, 7}) BuildNumbers(type, 128);
  BuildNumbers(8, 77);
  for (int32_t type : {9, 10, 13}) BuildNumbers(type, 128);
  BuildList(14, 0);
  Object_CreateCollisionPairs();
}

void Object_FreeEventLists() {
  EventListTables& t = Lists();
  for (int32_t type = 0; type < kEventTypeCount; ++type) {
    for (int32_t n = 0; n < kEventNumberCount; ++n) {
      KK_FREE(t.items[type][n]);
      t.items[type][n] = nullptr;
      t.counts[type][n] = 0;
      t.capacities[type][n] = 0;
    }
  }
  ObjectPairSet().clear();
}

void Object_RemoveFromEventLists(int32_t index) {
  EventListTables& t = Lists();
  for (int32_t type = 0; type < kEventTypeCount; ++type) {
    for (int32_t n = 0; n < kEventNumberCount; ++n) {
      int32_t kept = 0;
      for (int32_t k = 0; k < t.counts[type][n]; ++k) {
        if (t.items[type][n][k] != index) t.items[type][n][kept++] = t.items[type][n][k];
      }
      t.counts[type][n] = kept;
    }
  }
  for (auto it = ObjectPairSet().begin(); it != ObjectPairSet().end();) {
    bool names = static_cast<int32_t>(*it >> 32) == index || static_cast<int32_t>(*it & 0xFFFFFFFF) == index;
    it = names ? ObjectPairSet().erase(it) : ++it;
  }
}

std::unordered_set<uint64_t>& ObjectPairSet() {
  static auto* set = new std::unordered_set<uint64_t>();
  return *set;
}

namespace {

bool PairMode() {
  if (Object_AnyManaged() || ((Object_GameData().featureFlags >> 57) & 1)) return true;
  for (int32_t i = 0; i < Object_Count(); ++i) {
    CObjectTQ* o = Object_Get(i);
    if (o && o->physicsEnabled) return true;
  }
  return false;
}

uint64_t PairKey(int32_t a, int32_t b) {
  uint32_t hi = static_cast<uint32_t>(a > b ? a : b), lo = static_cast<uint32_t>(a > b ? b : a);
  return (static_cast<uint64_t>(hi) << 32) | lo;
}

}  // namespace

// The pair set is never emptied here: a rebuild only adds keys.
void Object_CreateCollisionPairs() {
  int64_t start = platform::Clock_Microseconds();
  bool pairs = PairMode();
  int32_t withCollisions = 0;
  for (int32_t i = 0; i < Object_Count(); ++i) {
    CObjectTQ* o = Object_Get(i);
    if (!o) continue;
    bool counted = false;
    o->events->ForEach([&](EventMap::Element& e) {
      if (Event_KeyType(e.key) != EVENT_COLLISION) return;
      o->flags |= OBJECT_COLLISION_EVENTS;
      if (pairs && !counted) {
        ++withCollisions;
        counted = true;
      }
      CObjectTQ* target = Object_Get(Event_KeyNumber(e.key));
      if (!target) return;
      target->flags |= OBJECT_COLLISION_EVENTS;
      if (pairs) ObjectPairSet().insert(PairKey(i, target->index));
    });
  }
  int64_t elapsed = platform::Clock_Microseconds() - start;
  OutputConsole->Output(
      "CreateColPairs took %lfs %lld usecs for %d object types obj_col_numb=%d physobjcount=%d resizes %d "
      "final "
      "size %d\n",
      static_cast<double>(elapsed / 1000) / 1000.0, static_cast<long long>(elapsed), Object_Count(), 0,
      withCollisions, 0, static_cast<int32_t>(ObjectPairSet().size()));
}
