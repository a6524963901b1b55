#pragma once
// The instance group of the builtin variable registry: 90 names whose
// storage is an instance's own fields, each with a getter and, for writable
// names, a setter. Entries take the registry indices 0 (`x`) to 89
// (`drawn_by_sequence`) when registered first.
#include <cstdint>

#include "core/code/builtin_variables.h"

// Accessors return false only after reporting a runtime error. arrayIndex
// is the index written after the name, or kNoArrayIndex.

struct InstanceVariableEntry {
  const char* name;
  BuiltinVariableGetter getter;
  BuiltinVariableSetter setter;  // null: read-only
};

constexpr int32_t kInstanceVariableCount = 90;
// The entries in registration order.
const InstanceVariableEntry* InstanceVariables_Table();
// The entry index of a name, or -1.
int32_t InstanceVariables_Find(const char* name);

// Registers the group through Variable_BuiltIn_Register, in order.
void Variable_BuiltIn_RegisterInstance();
