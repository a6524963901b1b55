// The profiler's switch and scopes.
#include "core/errors/debug_counters.h"

#include "core/vm/frames/vm_debug_hooks.h"

constinit bool g_profilerEnabled = false;

void Profiler_ScopeBegin(int32_t kind, int32_t id) {
  if (Profiler_Enabled() && VM_DebugHooks().profilerPush) VM_DebugHooks().profilerPush(kind, id);
}

void Profiler_ScopeEnd(ProfilerScope* scope) {
  (void)scope;
  if (Profiler_Enabled() && VM_DebugHooks().profilerPop) VM_DebugHooks().profilerPop();
}
