#pragma once
// The storage behind the variable name tables, shared by the name functions
// and the runner's global-object construction (which builds it first, in its
// fixed order). Nothing else reaches it.
#include "core/memory/containers.h"
#include "core/values/hash.h"

struct VariableNameTables {
  // Name arrays start with room for 8 names and grow by 8.
  NameArray<char*> globalNames{8, 8};
  NameArray<char*> slotNames{8, 8};
  NameArray<char*> oldNames{0, 1};
  NameHashMap* nameMap = nullptr;  // keys are copies owned by the map
};

// Built on first use and never destroyed: names and ids stay valid until the
// process ends, also for code that runs during static destruction.
VariableNameTables& VariableNameTables_Get();
