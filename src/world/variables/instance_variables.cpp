// The instance group of the builtin variable registry, in registration
// order (the registry indices 0 to 89).
#include "world/variables/instance_variables.h"

#include <cstring>
#include <span>

#include "world/variables/instance_variable_groups.h"

namespace {

struct Table {
  InstanceVariableEntry entries[kInstanceVariableCount];
  Table() {
    int32_t n = 0;
    auto append = [&](std::span<const InstanceVariableEntry> group) {
      for (const InstanceVariableEntry& e : group) entries[n++] = e;
    };
    append(kMotionVariables);
    append(kStateVariables);
    append(kBoxVariables);
    append(kImageVariables);
    append(kPathVariables);
    append(kTimelineVariables);
    append(kEventMapVariables);
    append(kPhysicsVariables);
    append(kDisplayVariables);
    append(kLayerVariables);
  }
};

static_assert(kMotionVariableCount + kStateVariableCount + kBoxVariableCount + kImageVariableCount +
                  kPathVariableCount + kTimelineVariableCount + kEventMapVariableCount +
                  kPhysicsVariableCount + kDisplayVariableCount + kLayerVariableCount ==
              kInstanceVariableCount);

}  // namespace

const InstanceVariableEntry* InstanceVariables_Table() {
  static const Table table;
  return table.entries;
}

int32_t InstanceVariables_Find(const char* name) {
  const InstanceVariableEntry* t = InstanceVariables_Table();
  for (int32_t i = 0; i < kInstanceVariableCount; ++i) {
    if (std::strcmp(t[i].name, name) == 0) return i;
  }
  return -1;
}

void Variable_BuiltIn_RegisterInstance() {
  const InstanceVariableEntry* t = InstanceVariables_Table();
  for (int32_t i = 0; i < kInstanceVariableCount; ++i)
    Variable_BuiltIn_Register(t[i].name, t[i].getter, t[i].setter);
}
