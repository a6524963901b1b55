#pragma once
// A module's builtins registered for a fixture whenever the table lacks
// them: fixtures free the table, so a flag set once a process would leave
// later rounds of a repeated run without them.
#include "core/code/builtin_table.h"

struct BuiltinSet {
  void (*add)();
  const char* first = nullptr;  // the first name add registered

  void Ensure() {
    if (first && Code_Function_FindBuiltin(first) >= 0) return;
    const int32_t before = g_BuiltinCount;
    add();
    first = g_BuiltinCount > before ? g_BuiltinFunctions[before].name : nullptr;
  }
};
