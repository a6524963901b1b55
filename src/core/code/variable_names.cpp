// The variable name tables: the slot-name table (user id 100000 + k names
// position k), the global-name table, the name map from a name to its id and
// the old name list of older game data.
#include "core/code/variable_names.h"

#include <cstring>

#include "core/code/builtin_variables.h"
#include "core/code/variable_name_tables.h"
#include "core/memory/containers.h"
#include "core/values/counted_string.h"
#include "core/values/hash.h"

namespace {

constexpr int32_t kNameMapCapacity = 128;

bool g_tablesInitialised = false;
bool g_newFormat = true;

NameHashMap& NameMap() {
  VariableNameTables& t = VariableNameTables_Get();
  if (!t.nameMap) t.nameMap = new NameHashMap(kNameMapCapacity);
  return *t.nameMap;
}

// Frees the names and the storage, then makes room for capacity names.
void ResetNameArray(NameArray<char*>& names, int32_t capacity) {
  for (int32_t i = 0; i < names.count; ++i) String_Free(names.items[i]);
  KK_FREE(names.items);
  names.items = nullptr;
  names.count = 0;
  names.capacity = capacity > 0 ? capacity : 0;
  if (names.capacity > 0)
    names.items = static_cast<char**>(KK_CALLOC(sizeof(char*) * static_cast<size_t>(capacity)));
}

// Appends at the count, growing the storage by the growth step when full.
int32_t AppendName(NameArray<char*>& names, char* name) {
  if (names.count == names.capacity) {
    names.capacity += names.growthStep > 0 ? names.growthStep : 8;
    names.items =
        static_cast<char**>(KK_REALLOC(names.items, sizeof(char*) * static_cast<size_t>(names.capacity)));
  }
  names.items[names.count] = name;
  return names.count++;
}

int32_t MapId(const char* name) {
  const int32_t* id = NameMap().FindValue(name);
  return id ? *id : -1;
}

int32_t FindIn(char* const* items, int32_t count, const char* name) {
  for (int32_t i = 0; i < count; ++i) {
    if (items[i] && std::strcmp(items[i], name) == 0) return i;
  }
  return -1;
}

}  // namespace

// Invariant: an id names one variable for the whole run. Ids already handed
// out (cached member ids, engine prototypes built before the game data) stay
// valid, so the slot-name table and the name map keep their names here; only
// the room reserved for them and the global-name table are set afresh.
void Code_Variable_Init(int32_t globalCapacity, int32_t slotCapacity) {
  VariableNameTables& t = VariableNameTables_Get();
  ResetNameArray(t.globalNames, globalCapacity);
  if (slotCapacity > t.slotNames.capacity) {
    t.slotNames.items =
        static_cast<char**>(KK_REALLOC(t.slotNames.items, sizeof(char*) * static_cast<size_t>(slotCapacity)));
    t.slotNames.capacity = slotCapacity;
  }
  NameMap();
  g_tablesInitialised = true;
}

bool Code_Variable_TablesExist() {
  return g_tablesInitialised;
}

void Code_Variable_SetNewFormat(bool on) {
  g_newFormat = on;
}

// The loader sizes the slot-name table for every name it resolves here, but
// a table that is too small grows rather than being written past.
int32_t Code_Variable_FindAllocByKind(const char* name, int32_t /*kind*/) {
  VariableNameTables& t = VariableNameTables_Get();
  int32_t global = FindIn(t.globalNames.items, t.globalNames.count, name);
  if (global >= 0) return global;
  int32_t id = MapId(name);
  if (id >= 0) return id;
  id = Variable_BuiltIn_Find(name);
  if (id >= 0) return id;
  int32_t k = AppendName(t.slotNames, String_Dup(name));
  NameMap().Insert(String_Dup(name), kUserVariableBase + k);
  return kUserVariableBase + k;
}

int32_t Code_Variable_FindAllocSlot(const char* name) {
  int32_t id = MapId(name);
  if (id >= 0) return id;
  id = Variable_BuiltIn_Find(name);
  if (id >= 0) return id;
  VariableNameTables& t = VariableNameTables_Get();
  char* copy = String_Dup(name);
  int32_t k = t.slotNames.Add(copy);
  NameMap().Insert(String_Dup(name), kUserVariableBase + k);
  return kUserVariableBase + k;
}

int32_t Code_Variable_FindAllocByName(const char* name) {
  int32_t id = Variable_BuiltIn_Find(name);
  if (id >= 0) return id;
  VariableNameTables& t = VariableNameTables_Get();
  int32_t k = FindIn(t.oldNames.items, t.oldNames.count, name);
  if (k < 0) k = AppendName(t.oldNames, String_Dup(name));
  return kUserVariableBase + k;
}

// A struct member named like a builtin variable ("lives") is stored under the
// builtin's id by FindAllocSlot, so a read by name must find that id too.
int32_t Code_Variable_FindSlot(const char* name) {
  int32_t id = MapId(name);
  return id >= 0 ? id : Variable_BuiltIn_Find(name);
}

int32_t Code_Variable_FindSlot(const void* /*ignored*/, const char* name) {
  return Code_Variable_FindSlot(name);
}

void Code_Variable_InsertName(const char* name, int32_t id) {
  NameMap().Insert(String_Dup(name), id);
}

int32_t Code_Variable_FindByKind(const char* name, int32_t kind) {
  int32_t id = Variable_BuiltIn_Find(name);
  if (id >= 0) return id;
  if (kind == 0 || kind == 1 || kind == 2 || kind == 4) return MapId(name);
  return -1;
}

const char* Code_Variable_GetName(int32_t id) {
  if (id < kUserVariableBase) {
    return id >= 0 && id < Variable_BuiltIn_Count() ? Variable_BuiltIn_GetName(id) : nullptr;
  }
  VariableNameTables& t = VariableNameTables_Get();
  const NameArray<char*>& names = g_newFormat ? t.slotNames : t.oldNames;
  int32_t k = id - kUserVariableBase;
  return k < names.count ? names.items[k] : nullptr;
}

const char* Code_Variable_GetName(int32_t /*target*/, int32_t id) {
  if (id < kUserVariableBase) return Variable_BuiltIn_GetName(id);
  const char* name = Code_Variable_GetName(id);
  return name ? name : "<unknown variable>";
}

int32_t Code_Variable_AddGlobalName(const char* name) {
  return AppendName(VariableNameTables_Get().globalNames, String_Dup(name));
}

int32_t Code_Variable_GlobalNameCount() {
  return VariableNameTables_Get().globalNames.count;
}

int32_t Code_Variable_SlotNameCount() {
  return VariableNameTables_Get().slotNames.count;
}

int32_t Code_Variable_SlotNameCapacity() {
  return VariableNameTables_Get().slotNames.capacity;
}
