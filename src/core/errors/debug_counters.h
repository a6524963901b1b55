#pragma once
// What the runtime keeps for the profiler: the end of a profiler scope.
#include <cstdint>

// The profiler's switch and its section stack, which the profiler installs.
bool& Profiler_Enabled();
struct ProfilerHooks {
  void (*push)(int32_t kind, int32_t id) = nullptr;
  void (*pop)() = nullptr;
};
ProfilerHooks& Profiler_Hooks();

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
