#pragma once
// The profiler's switch and the end of a profiler scope, which the runtime
// keeps for the profiler above it (its section stack is the profiler's slot
// of the debugger's table, core/vm/frames/vm_debug_hooks.h).
#include <cstdint>

bool& Profiler_Enabled();

// The end of a profiler scope: closes the innermost section while profiling
// is on. Entry and end each test the flag; the scope keeps no record.
struct ProfilerScope;
void Profiler_ScopeEnd(ProfilerScope* scope);

// A timed section for the enclosing C++ scope; it also ends when an
// exception leaves the scope.
struct ProfilerScope {
  ProfilerScope(int32_t kind, int32_t id);
  ~ProfilerScope() { Profiler_ScopeEnd(this); }
  ProfilerScope(const ProfilerScope&) = delete;
  ProfilerScope& operator=(const ProfilerScope&) = delete;
};
