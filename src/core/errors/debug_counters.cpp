// Data-structure counts for the debugger and profiler scopes.
#include "core/errors/debug_counters.h"

#include "core/buffers/value_buffer.h"

DsTableLengthHook& Debug_DsTableLengthHook() {
  static DsTableLengthHook hook = nullptr;
  return hook;
}

void Debug_WriteDSCounts(IBuffer* buffer) {
  if (!buffer) return;
  DsTableLengthHook length = Debug_DsTableLengthHook();
  for (int32_t kind = DS_LIST; kind < DS_TABLE_KINDS; ++kind) {
    const int32_t n = length ? length(static_cast<DsTableKind>(kind)) : 0;
    RValue value(static_cast<double>(n < 0 ? 0 : n));
    buffer->WriteValue(BUFFER_U32, &value);
  }
}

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
