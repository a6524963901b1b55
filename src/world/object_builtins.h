#pragma once
// The object builtins and the parent change they share with the runner.
#include <cstdint>

// Registers object_exists ... object_event_add in the builtin table.
void Object_RegisterBuiltins();
// Reports "Setting a non-existing parent." or "Creating a cycle in the
// parent relation." and changes nothing when the parent is refused.
void Object_SetParent(int32_t index, int32_t parentIndex);
