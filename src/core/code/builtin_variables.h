#pragma once
// The registry of builtin variables: names whose storage is a pair of
// accessor functions instead of a slot in the object's variable map. An id
// below 10000 is the index of its entry. Entries below the first global index
// are instance variables (read and written on an instance through the
// accessors); the rest are global builtins.
#include <cstdint>

#include "core/values/value.h"

using BuiltinVariableGetter = bool (*)(CInstance* self, int32_t arrayIndex, RValue* out);
using BuiltinVariableSetter = bool (*)(CInstance* self, int32_t arrayIndex, RValue* value);

struct BuiltinVariableEntry {
  char* name;  // memory-manager copy of the registered name
  BuiltinVariableGetter getter;
  BuiltinVariableSetter setter;  // null for a read-only name
  bool canSet;
};

constexpr int32_t kBuiltinVariableCapacity = 500;

// Makes the name map, clears the table, registers the instance group, fixes
// the first global index at the count, then registers the global group. The
// groups are the world's, registered through its instance model
// (InstanceModelHooks, core/code/instance_model.h); either may be absent.
void Variable_BuiltIn_Init();
// Appends an entry; the 501st shows "INTERNAL ERROR: Adding too many
// variables" and adds nothing. The name map keeps the caller's name pointer,
// so name must live for the run (a literal).
void Variable_BuiltIn_Register(const char* name, BuiltinVariableGetter getter, BuiltinVariableSetter setter);
// The registered entry of that name takes the accessors, keeping its index:
// a module above the group's owner fills the place the owner registered for
// it. False when no entry has the name.
bool Variable_BuiltIn_Replace(const char* name, BuiltinVariableGetter getter, BuiltinVariableSetter setter);
int32_t Variable_BuiltIn_Find(const char* name);
// "<unknown built-in variable>" for an index with no entry.
const char* Variable_BuiltIn_GetName(int32_t index);
// out becomes unset, then the getter runs; false outside 0 to 9999.
bool Variable_BuiltIn_Get(CInstance* self, int32_t index, int32_t arrayIndex, RValue* out);
// Through the setter; a read-only or unknown index reports "unable to set
// built in variable %s\n" and gives false.
bool Variable_BuiltIn_Set(CInstance* self, int32_t index, int32_t arrayIndex, const RValue* value);
const BuiltinVariableEntry* Variable_BuiltIn_Entry(int32_t index);
int32_t Variable_BuiltIn_Count();
int32_t Variable_BuiltIn_FirstGlobal();
// At game end: frees every name, clears the table, count 0; frees the
// global-flag table.
void Variable_BuiltIn_Free();
