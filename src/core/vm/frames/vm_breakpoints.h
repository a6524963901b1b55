#pragma once
// The debugger's byte-code breakpoint table: each used entry names one
// instruction word of loaded byte code, the word that the break word
// 0xFFFF0000 replaced there, and an optional condition program.
//
// The debugger sends locations and condition programs over the network, so
// nothing it sends is trusted: a location is taken only when it is the
// 4-aligned start of an instruction inside a registered byte-code buffer,
// and a condition program only when it passes VM_CheckProgram.
#include <cstdint>
#include <memory>
#include <vector>

#include "core/vm/exec/vm_exec.h"

constexpr int32_t kBreakpointCount = 256;
// Entries 0 to 254 are ever taken; entry 255 is only freed and visited.
constexpr int32_t kBreakpointUsable = 255;
constexpr uint32_t kBreakWord = 0xFFFF0000;
// The free marker: the 32-bit all-ones value widened with zero bits.
inline uint32_t* const kBreakpointFree = reinterpret_cast<uint32_t*>(uintptr_t{0xFFFFFFFF});

struct BreakpointEntry {
  uint32_t savedWord = 0;
  uint32_t* location = kBreakpointFree;
  uint32_t conditionLength = 0;
  const uint8_t* condition = nullptr;  // points into program, or null
  // The table's own copy of the condition; shared with a break instruction
  // that is evaluating it, freed when neither refers to it any more.
  std::shared_ptr<const std::vector<uint8_t>> program;
};

// Makes every entry free and restarts the debug loop's instruction counter.
void VM_Init();
uint32_t& VM_DebugInstructionCounter();

// Sets a breakpoint unless the location has one, the table is full, the
// location is not an instruction start of loaded byte code, or the
// condition is not a valid program. The condition is copied.
// Returns whether an entry was taken.
bool Debug_SetBreakpoint(uint32_t* location, uint32_t conditionLength, const uint8_t* condition);
// Frees the location's entry and writes its saved word back there.
void Debug_ClearBreakpoint(uint32_t* location);
// Frees every entry, writing each used entry's saved word back.
void Debug_ClearAllBreakpoints();
// The debugger's passes: every saved word back, and the break word into
// every used location (unless suspended).
void Debug_RestoreBreakpoints();
void Debug_ApplyBreakpoints();
// Whether break words stand in the code now (between an apply pass that
// wrote any and the next restore pass).
bool Debug_BreakWordsApplied();
// Code words change only on the main thread: on another thread (the
// debugger's polling thread) clear, restore and apply queue their writes,
// and the main thread applies them here, in order. The apply and restore
// passes and the break instruction flush first; the debugger's per-frame
// update calls it too. Does nothing off the main thread.
void Debug_FlushBreakpointWords();
// Breakpoints are suspended while the debugger restarts the game.
bool& Debug_BreakpointsSuspended();

// A copy of entry i (for the debugger's listing and tests).
BreakpointEntry Debug_GetBreakpoint(int32_t index);
int32_t Debug_BreakpointsUsed();

// The break instruction of kind 0 at ctx->currentPc: decides whether to
// halt (no entry, a condition that failed or gave more than 0.5), lets the
// debugger's halt (VM_DebugHooks().breakpointHalt) wait, and then, when
// reexecute is set, runs the real instruction under the break word once
// with the saved words in place.
uint8_t* VM_BreakpointBreak(uint32_t word, uint8_t* sp, VMExecContext* ctx, bool reexecute);

// Copies size bytes of code into out with every break word the debugger
// placed there (or is about to) shown as the word it stands for: what the
// interpreter prepares its dispatch from, so that code first run while
// breakpoints are in place is read as it really is.
void Debug_CopyRealCode(const uint8_t* code, int32_t size, uint8_t* out);

// The debugger's step request: while the flag is set, runs take the debug
// loop, which calls VM_DebugHooks().step before each instruction (it decides
// whether the step has arrived and holds the game there).
bool& VM_SteppingRequested();

// While a debugger is attached runs take the debug loop too, which counts
// instructions and calls VM_DebugHooks().poll every kVMDebugPollInstructions of
// them, so that a script that never ends still serves the link (a pause
// from the debugger halts it there).
constexpr uint32_t kVMDebugPollInstructions = 20000;
bool& VM_DebuggerAttached();

// Byte-code buffers register their code ranges while they live, so that a
// location from the debugger can be checked. A range's removal drops the
// breakpoints inside it (their words are gone with it).
void VM_RegisterCodeRange(const uint8_t* code, int32_t size);
void VM_UnregisterCodeRange(const uint8_t* code, int32_t size);
