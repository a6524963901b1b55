#pragma once
// Names of struct members and user variables, turned into variable ids once
// and then used by id. User ids start at 100000 (ids below are builtin
// variables).
#include <cstdint>

constexpr int32_t kUserVariableBase = 100000;

// The id of name, allocated when the name is new.
int32_t Code_Variable_FindAllocSlot(const char* name);
// The id of name, or -1 when the name has none yet.
int32_t Code_Variable_FindSlot(const char* name);
// The name of an id, or null.
const char* Code_Variable_GetName(int32_t id);
