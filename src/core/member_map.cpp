#include "core/member_map.h"

#include <vector>

#include "core/runtime_memory.h"

// Entries in insertion order; lookups are linear. Objects hold few members,
// and the open-addressing map replaces this without changing the interface.
struct MemberMap {
  struct Entry {
    int32_t key;
    RValue* value;
  };
  std::vector<Entry> entries;
};

MemberMap* MemberMap_Create() {
  return new MemberMap();
}

void MemberMap_Destroy(MemberMap* map) {
  delete map;
}

RValue* MemberMap_Find(const MemberMap* map, int32_t id) {
  for (const MemberMap::Entry& e : map->entries) {
    if (e.key == id) return e.value;
  }
  return nullptr;
}

void MemberMap_Insert(MemberMap* map, int32_t id, RValue* slot) {
  for (MemberMap::Entry& e : map->entries) {
    if (e.key == id) {
      e.value = slot;
      return;
    }
  }
  map->entries.push_back({id, slot});
}

int32_t MemberMap_Count(const MemberMap* map) {
  return static_cast<int32_t>(map->entries.size());
}
int32_t MemberMap_KeyAt(const MemberMap* map, int32_t i) {
  return map->entries[i].key;
}
RValue* MemberMap_ValueAt(const MemberMap* map, int32_t i) {
  return map->entries[i].value;
}

RValue* MemberSlot_Alloc() {
  return static_cast<RValue*>(Runtime_Alloc(sizeof(RValue)));
}
void MemberSlot_Free(RValue* slot) {
  Runtime_Free(slot);
}
