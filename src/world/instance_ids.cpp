// Instance ids, the id table and the pending object-change list.
#include "world/instance_ids.h"

#include <vector>

#include "world/instance.h"

int32_t& Instance_IdCounter() {
  static int32_t counter = kInstanceIdCounterStart;
  return counter;
}

int32_t Instance_NextId() {
  return ++Instance_IdCounter();
}

CHash<CInstance>& Instance_IdTable() {
  static CHash<CInstance>* table = new CHash<CInstance>(512);
  return *table;
}

CInstance* Instance_Find(int32_t id) {
  if (id < 0) return nullptr;
  return Instance_IdTable().Find(id);
}

void CInstance::RegisterID() {
  Instance_IdTable().Insert(id, this);
}

void CInstance::UnregisterID() {
  Instance_IdTable().Remove(id);
}

// Deleting an instance removes it from the table (its destructor does), so
// the table is emptied one instance at a time from a copy of its contents.
void Instance_DeleteAll() {
  CHash<CInstance>& table = Instance_IdTable();
  std::vector<CInstance*> held;
  table.ForEach([&](int32_t, CInstance* instance) {
    if (instance) held.push_back(instance);
  });
  for (CInstance* instance : held) {
    table.Remove(instance->id);
    delete instance;
  }
  while (table.count > 0) {
    for (int32_t b = 0; b <= table.mask; ++b) {
      while (table.buckets[b].first) table.Remove(table.buckets[b].first->key);
    }
  }
}

List<CInstance*>& Instance_PendingObjectChanges() {
  static List<CInstance*>* list = new List<CInstance*>(32);
  return *list;
}

void Instance_ApplyPendingObjectChanges() {
  List<CInstance*>& pending = Instance_PendingObjectChanges();
  for (int32_t i = 0; i < pending.count; ++i) {
    pending.items[i]->ApplyPendingObjectChange();
    pending.items[i]->instanceFlags &= ~INSTANCE_CHANGE_PENDING;
  }
  pending.count = 0;
}

void Instance_RemoveFromPendingObjectChanges(CInstance* instance) {
  List<CInstance*>& pending = Instance_PendingObjectChanges();
  for (int32_t i = 0; i < pending.count; ++i) {
    if (pending.items[i] != instance) continue;
    for (int32_t j = i + 1; j < pending.count; ++j) pending.items[j - 1] = pending.items[j];
    --pending.count;
    return;
  }
}
