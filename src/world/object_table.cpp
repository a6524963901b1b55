// The object table: lookups by index and name, internal objects, deletion
// and shutdown.
#include <cstdio>
#include <cstring>
#include <unordered_set>

#include "core/errors/console.h"
#include "core/values/counted_string.h"
#include "world/instance.h"
#include "world/instance_ids.h"
#include "world/object.h"

namespace {

struct ObjectTableState {
  CHash<CObjectTQ>* table = nullptr;
  int32_t count = 0;
  int32_t internalIndex = 0;
  bool managedObjects = false;
};

ObjectTableState& State() {
  static ObjectTableState state;
  return state;
}

}  // namespace

ObjectGameData& Object_GameData() {
  static ObjectGameData data;
  return data;
}

CHash<CObjectTQ>* Object_Table() {
  return State().table;
}

int32_t Object_Count() {
  return State().count;
}

int32_t Object_InternalIndex() {
  return State().internalIndex;
}

bool Object_AnyManaged() {
  return State().managedObjects;
}

void Object_SetManagedSeen() {
  State().managedObjects = true;
}

void Object_SetCount(int32_t count) {
  State().count = count;
}

void Object_Init() {
  Object_FreeAll();
  State().table = new CHash<CObjectTQ>(512);
  State().count = 0;
}

CObjectTQ* Object_Get(int32_t index) {
  CHash<CObjectTQ>* table = State().table;
  return table ? table->Find(index) : nullptr;
}

bool Object_Exists(int32_t index) {
  return Object_Get(index) != nullptr;
}

const char* Object_GetName(int32_t index) {
  CObjectTQ* object = Object_Get(index);
  return object ? object->name : "<undefined>";
}

int32_t Object_FindByName(const char* text) {
  int32_t found = -1;
  Object_ForEach([&](CObjectTQ* o) {
    if (found < 0 && o->name && std::strcmp(o->name, text) == 0) found = o->index;
  });
  return found;
}

// Appends a record named "__KKInternalObject__<index>" at the next index.
int32_t Object_AddInternal() {
  ObjectTableState& s = State();
  if (!s.table) s.table = new CHash<CObjectTQ>(512);
  int32_t index = s.count;
  auto* object = new CObjectTQ(index);
  char name[40];
  std::snprintf(name, sizeof name, "__KKInternalObject__%d", index);
  object->SetName(name);
  s.table->Insert(index, object);
  ++s.count;
  return index;
}

void Object_ClearAllInstanceLists() {
  Object_ForEach([](CObjectTQ* o) { o->ClearInstanceLists(); });
}

bool Object_Prepare() {
  StartupConsole->Output("Preparing %d objects:\n", State().count);
  return true;
}

namespace {

// Instances that outlive the table (shutdown frees them later) forget
// their records instead of keeping pointers to freed memory.
void DetachInstances(CHash<CObjectTQ>* table) {
  table->ForEach([](int32_t, CObjectTQ* o) {
    for (auto* n = o ? o->instances.first : nullptr; n; n = n->next) {
      n->item->objectRecord = nullptr;
      n->item->pendingOldObject = nullptr;
    }
  });
  List<CInstance*>& pending = Instance_PendingObjectChanges();
  for (int32_t k = 0; k < pending.count; ++k) {
    pending.items[k]->objectRecord = nullptr;
    pending.items[k]->pendingOldObject = nullptr;
  }
}

}  // namespace

void Object_FreeAll() {
  ObjectTableState& s = State();
  if (!s.table) return;
  CHash<CObjectTQ>* table = s.table;
  DetachInstances(table);
  s.table = nullptr;
  // Other records' maps name the events a record owns, so every event is
  // freed and every map emptied before any record goes.
  std::unordered_set<CEvent*> own;
  table->ForEach([&](int32_t, CObjectTQ* o) {
    if (o) o->CollectOwnEvents(&own);
  });
  for (CEvent* e : own) delete e;
  table->ForEach([](int32_t, CObjectTQ* o) {
    if (o) o->events->Clear();
  });
  table->ForEach([](int32_t, CObjectTQ* o) { delete o; });
  delete table;
  s.count = 0;
  s.internalIndex = 0;
  s.managedObjects = false;
}

void Object_SetInternalIndex(int32_t index) {
  State().internalIndex = index;
}
