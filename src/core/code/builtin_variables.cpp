// The builtin variable registry: a fixed table of 500 entries filled in
// registration order, and a name map from the registered name to its index.
#include "core/code/builtin_variables.h"

#include "core/code/instance_model.h"
#include "core/code/variables.h"
#include "core/errors/console.h"
#include "core/errors/error.h"
#include "core/objects/object_base.h"
#include "core/values/counted_string.h"
#include "core/values/hash.h"

namespace {

constexpr int32_t kNameMapCapacity = 128;

// All 500 entries start empty; the table needs no construction step.
BuiltinVariableEntry g_entries[kBuiltinVariableCapacity];
int32_t g_count = 0;
int32_t g_firstGlobal = 0;
NameHashMap* g_names = nullptr;

NameHashMap& Names() {
  if (!g_names) g_names = new NameHashMap(kNameMapCapacity);
  return *g_names;
}

void ClearEntries() {
  for (BuiltinVariableEntry& e : g_entries) {
    String_Free(e.name);
    e = BuiltinVariableEntry{};
  }
  g_count = 0;
  g_firstGlobal = 0;
}

}  // namespace

void Variable_BuiltIn_Init() {
  delete g_names;
  g_names = new NameHashMap(kNameMapCapacity);
  ClearEntries();
  const InstanceModelHooks& world = Instance_ModelHooks();
  if (world.registerInstanceVariables) world.registerInstanceVariables();
  g_firstGlobal = g_count;
  if (world.registerGlobalVariables) world.registerGlobalVariables();
}

void Variable_BuiltIn_Register(const char* name, BuiltinVariableGetter getter, BuiltinVariableSetter setter) {
  if (g_count == kBuiltinVariableCapacity) {
    ShowMessageBox("INTERNAL ERROR: Adding too many variables");
    return;
  }
  BuiltinVariableEntry& e = g_entries[g_count];
  String_Free(e.name);
  e.name = String_Dup(name);
  e.getter = getter;
  e.setter = setter;
  e.canSet = setter != nullptr;
  Names().Insert(name, g_count);
  ++g_count;
}

bool Variable_BuiltIn_Replace(const char* name, BuiltinVariableGetter getter, BuiltinVariableSetter setter) {
  const int32_t index = Variable_BuiltIn_Find(name);
  if (index < 0) return false;
  BuiltinVariableEntry& e = g_entries[index];
  e.getter = getter;
  e.setter = setter;
  e.canSet = setter != nullptr;
  return true;
}

int32_t Variable_BuiltIn_Find(const char* name) {
  if (!g_names) return -1;
  const int32_t* index = g_names->FindValue(name);
  return index ? *index : -1;
}

const char* Variable_BuiltIn_GetName(int32_t index) {
  if (index < 0 || index >= g_count) return "<unknown built-in variable>";
  return g_entries[index].name;
}

bool Variable_BuiltIn_Get(CInstance* self, int32_t index, int32_t arrayIndex, RValue* out) {
  RValue_Release(out);
  RValue_ConstructUnset(out);
  // An index at or past the count names no entry: nothing to read.
  if (index < 0 || index >= g_count || !g_entries[index].getter) return false;
  return g_entries[index].getter(self, arrayIndex, out);
}

bool Variable_BuiltIn_Set(CInstance* self, int32_t index, int32_t arrayIndex, const RValue* value) {
  const BuiltinVariableEntry* e = Variable_BuiltIn_Entry(index);
  if (!e || !e->canSet) {
    Error_Report("unable to set built in variable %s\n", Variable_BuiltIn_GetName(index));
    return false;
  }
  return e->setter(self, arrayIndex, const_cast<RValue*>(value));
}

const BuiltinVariableEntry* Variable_BuiltIn_Entry(int32_t index) {
  return index >= 0 && index < g_count ? &g_entries[index] : nullptr;
}

int32_t Variable_BuiltIn_Count() {
  return g_count;
}

int32_t Variable_BuiltIn_FirstGlobal() {
  return g_firstGlobal;
}

void Variable_BuiltIn_Free() {
  ClearEntries();
  // No name finds an index once the entries are gone.
  delete g_names;
  g_names = nullptr;
  Variable_GlobalFlags_Free();
}
