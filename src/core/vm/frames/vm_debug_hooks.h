#pragma once
// What the script runtime hands to the debugger and the profiler above it
// (src/debug fills the table at start-up). A slot left null reads as "no
// debugger": nothing halts, nothing waits, no section is timed.
#include <cstdint>

struct VMExecContext;

struct VMDebugHooks {
  // The profiler's section stack, while profiling is on (Profiler_Enabled).
  void (*profilerPush)(int32_t kind, int32_t id) = nullptr;
  void (*profilerPop)() = nullptr;
  // The interpreter's debug loop: a breakpoint that halts (the debugger's
  // halt loop), each instruction while a step is requested, and every
  // kVMDebugPollInstructions while a debugger is attached.
  void (*breakpointHalt)(VMExecContext* ctx) = nullptr;
  void (*step)(VMExecContext* ctx) = nullptr;
  void (*poll)(VMExecContext* ctx) = nullptr;
  // The string table a watch or condition program indexes; null for no
  // entry.
  const char* (*programString)(int32_t index) = nullptr;
  // Before the global scripts run: whether the game waits for the debugger
  // (until it is connected and has sent its breakpoints), and its update
  // step while it waits.
  bool (*waitRequested)() = nullptr;
  void (*update)() = nullptr;
  // An error while a debugger is connected halts there, with the error's
  // text, instead of opening the dialog.
  bool (*connected)() = nullptr;
  void (*errorHalt)(const char* text) = nullptr;
  // Every line the consoles write, for the debugger to capture while it
  // asks for the output.
  void (*consoleText)(const char* text) = nullptr;
};

extern constinit VMDebugHooks g_vmDebugHooks;
inline VMDebugHooks& VM_DebugHooks() {
  return g_vmDebugHooks;
}
