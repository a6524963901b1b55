#pragma once
// The profiler's switch and the end of a profiler scope, which the runtime
// keeps for the profiler above it (its section stack is the profiler's slot
// of the debugger's table, core/vm/frames/vm_debug_hooks.h).
#include <cstdint>

// Read in place by every scope, so that a builtin call made while the
// profiler is off pays a load and a branch, not two calls.
extern constinit bool g_profilerEnabled;
inline bool& Profiler_Enabled() {
  return g_profilerEnabled;
}

// The end of a profiler scope: closes the innermost section while profiling
// is on. Entry and end each test the flag; the scope keeps no record.
struct ProfilerScope;
void Profiler_ScopeEnd(ProfilerScope* scope);
// The start of a profiler scope while profiling is on.
void Profiler_ScopeBegin(int32_t kind, int32_t id);

// A timed section for the enclosing C++ scope; it also ends when an
// exception leaves the scope.
struct ProfilerScope {
  ProfilerScope(int32_t kind, int32_t id) {
    if (g_profilerEnabled) Profiler_ScopeBegin(kind, id);
  }
  ~ProfilerScope() {
    if (g_profilerEnabled) Profiler_ScopeEnd(this);
  }
  ProfilerScope(const ProfilerScope&) = delete;
  ProfilerScope& operator=(const ProfilerScope&) = delete;
};
