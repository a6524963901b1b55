// Profiler scopes.
#include "core/errors/debug_counters.h"

bool& Profiler_Enabled() {
  static bool enabled = false;
  return enabled;
}

ProfilerHooks& Profiler_Hooks() {
  static ProfilerHooks hooks;
  return hooks;
}

ProfilerScope::ProfilerScope(int32_t kind, int32_t id) {
  if (Profiler_Enabled() && Profiler_Hooks().push) Profiler_Hooks().push(kind, id);
}

void Profiler_ScopeEnd(ProfilerScope* scope) {
  (void)scope;
  if (Profiler_Enabled() && Profiler_Hooks().pop) Profiler_Hooks().pop();
}
