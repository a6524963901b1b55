#pragma once
// What the runtime keeps for the debugger and the profiler: the lengths of
// the data-structure index tables for the debugger's game-state reply, and
// the end of a profiler scope.
#include <cstdint>

class IBuffer;

// The six index tables in the reply's order.
enum DsTableKind : int32_t { DS_LIST, DS_STACK, DS_MAP, DS_QUEUE, DS_PRIORITY, DS_GRID, DS_TABLE_KINDS };

// The data-structure module installs this; null counts every table as 0.
// A length counts slots, destroyed structures included.
using DsTableLengthHook = int32_t (*)(DsTableKind kind);
DsTableLengthHook& Debug_DsTableLengthHook();

// Writes the six lengths as type-5 (uint32) values at the buffer's position.
void Debug_WriteDSCounts(IBuffer* buffer);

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
