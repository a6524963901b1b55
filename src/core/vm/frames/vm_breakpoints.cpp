// The breakpoint table and the registry of byte-code ranges it checks
// locations against.
//
// Invariants, all kept under TableLock() (the debugger's polling thread
// reaches the table while the main thread may be inside byte code):
// - a location stands in at most one entry, and only entries 0 to 254 are
//   ever taken;
// - a used entry's location lies inside a registered code range, on an
//   instruction start, and savedWord is the instruction that was there when
//   the entry was taken;
// - clearing an entry writes its saved word back, so a cleared location
//   never keeps a break word without an entry;
// - code words change only on the main thread, which may be running that
//   very code: a write asked for on another thread (the debugger's polling
//   thread) waits in the pending map (the last word per location) until the
//   main thread applies it; a main-thread write applies the map first.
#include "core/vm/frames/vm_breakpoints.h"

#include <array>
#include <atomic>
#include <cstring>
#include <map>

#include "core/memory/mutex.h"
#include "core/memory/thread.h"
#include "core/values/conversions.h"
#include "core/vm/exec/vm_program_check.h"
#include "core/vm/frames/vm_debug_hooks.h"

namespace {

// Never destroyed: byte-code buffers of static lifetime may still clear
// their entries while the program exits. Nothing reads it before main.
std::array<BreakpointEntry, kBreakpointCount>& g_Breakpoints =
    *new std::array<BreakpointEntry, kBreakpointCount>();
bool breakpointsSuspended = false;
std::atomic<bool> g_Applied{false};
uint32_t g_InstructionCounter = 0;

Mutex& TableLock() {
  static Mutex* lock = new Mutex("BreakpointMutex");
  return *lock;
}

// Code start -> (size, number of live buffers over it). Buffers of one
// code family share their block, so a range lives until its last buffer.
struct CodeRange {
  int32_t size;
  int32_t users;
};
std::map<const uint8_t*, CodeRange>& Ranges() {
  static auto* ranges = new std::map<const uint8_t*, CodeRange>();
  return *ranges;
}

bool IsFree(const BreakpointEntry& e) {
  return e.location == kBreakpointFree;
}

void MakeFree(BreakpointEntry& e) {
  e.location = kBreakpointFree;
  e.savedWord = 0;
  e.condition = nullptr;
  e.conditionLength = 0;
  e.program.reset();
}

uint32_t LoadWord(const uint8_t* at) {
  uint32_t word;
  std::memcpy(&word, at, 4);
  return word;
}

void StoreWord(uint32_t* at, uint32_t word) {
  std::memcpy(at, &word, 4);
}

// Location -> the last word asked for there: writes to one location apply
// in order, so only the last counts, and writes to different locations are
// independent.
std::map<uint32_t*, uint32_t>& Pending() {
  static auto* pending = new std::map<uint32_t*, uint32_t>();
  return *pending;
}
std::atomic<bool> g_HasPending{false};

// Before any thread is marked as the main one (tools, tests of the table
// alone) every caller counts as it.
bool OnMainThread() {
  return Thread_IsMainThread() || !Thread_MainThreadMarked();
}

// Under TableLock, main thread.
void ApplyPending() {
  for (const auto& [location, word] : Pending()) StoreWord(location, word);
  Pending().clear();
  g_HasPending.store(false, std::memory_order_release);
}

// Under TableLock.
void WriteCodeWord(uint32_t* at, uint32_t word) {
  if (!OnMainThread()) {
    Pending()[at] = word;
    g_HasPending.store(true, std::memory_order_release);
    return;
  }
  if (!Pending().empty()) ApplyPending();
  StoreWord(at, word);
}

// The word at a location as it stands once the queue is applied.
uint32_t CurrentWord(const uint8_t* at) {
  auto it = Pending().find(reinterpret_cast<uint32_t*>(const_cast<uint8_t*>(at)));
  return it != Pending().end() ? it->second : LoadWord(at);
}

BreakpointEntry* FindEntry(const uint32_t* location) {
  for (int32_t i = 0; i < kBreakpointUsable; ++i)
    if (g_Breakpoints[i].location == location) return &g_Breakpoints[i];
  return nullptr;
}

// The word an instruction really has at p: a break word we placed stands
// for the saved one.
uint32_t RealWord(const uint8_t* p) {
  for (const BreakpointEntry& e : g_Breakpoints)
    if (!IsFree(e) && reinterpret_cast<const uint8_t*>(e.location) == p) return e.savedWord;
  return CurrentWord(p);
}

// Whether p is the start of an instruction of a registered code range.
bool IsInstructionStart(const uint8_t* p) {
  auto& ranges = Ranges();
  auto it = ranges.upper_bound(p);
  if (it == ranges.begin()) return false;
  --it;
  const uint8_t* code = it->first;
  const int64_t offset = p - code;
  if (offset < 0 || offset + 4 > it->second.size || (offset & 3) != 0) return false;
  for (int64_t pc = 0; pc <= offset;) {
    if (pc == offset) return true;
    pc += VM_InstructionSize(RealWord(code + pc));
  }
  return false;
}

std::shared_ptr<const std::vector<uint8_t>> CopyProgram(uint32_t length, const uint8_t* condition) {
  if (!condition || length == 0) return nullptr;
  return std::make_shared<const std::vector<uint8_t>>(condition, condition + length);
}

}  // namespace

uint32_t& VM_DebugInstructionCounter() {
  return g_InstructionCounter;
}

bool& Debug_BreakpointsSuspended() {
  return breakpointsSuspended;
}

bool& VM_SteppingRequested() {
  static bool stepping = false;
  return stepping;
}

bool& VM_DebuggerAttached() {
  static bool attached = false;
  return attached;
}

void Debug_FlushBreakpointWords() {
  if (!g_HasPending.load(std::memory_order_acquire) || !OnMainThread()) return;
  ScopedLock guard(&TableLock());
  ApplyPending();
}

void VM_Init() {
  ScopedLock guard(&TableLock());
  if (OnMainThread()) ApplyPending();
  for (BreakpointEntry& e : g_Breakpoints) MakeFree(e);
  g_Applied = false;
  g_InstructionCounter = 0;
}

bool Debug_SetBreakpoint(uint32_t* location, uint32_t conditionLength, const uint8_t* condition) {
  // The condition is checked before the lock: it reads only the program.
  if (condition && conditionLength > 0 &&
      !VM_CheckProgram(condition, static_cast<int32_t>(conditionLength > 0x7FFFFFFF ? 0 : conditionLength)))
    return false;
  auto program = CopyProgram(conditionLength, condition);
  ScopedLock guard(&TableLock());
  if (location == nullptr || location == kBreakpointFree || FindEntry(location)) return false;
  if (!IsInstructionStart(reinterpret_cast<const uint8_t*>(location))) return false;
  for (int32_t i = 0; i < kBreakpointUsable; ++i) {
    BreakpointEntry& e = g_Breakpoints[i];
    if (!IsFree(e)) continue;
    e.location = location;
    e.savedWord = CurrentWord(reinterpret_cast<const uint8_t*>(location));
    e.program = std::move(program);
    e.condition = e.program ? e.program->data() : nullptr;
    e.conditionLength = e.program ? conditionLength : 0;
    return true;
  }
  return false;
}

void Debug_ClearBreakpoint(uint32_t* location) {
  ScopedLock guard(&TableLock());
  if (location == kBreakpointFree) return;
  if (BreakpointEntry* e = FindEntry(location)) {
    WriteCodeWord(e->location, e->savedWord);
    MakeFree(*e);
  }
}

void Debug_ClearAllBreakpoints() {
  ScopedLock guard(&TableLock());
  for (BreakpointEntry& e : g_Breakpoints) {
    if (!IsFree(e)) WriteCodeWord(e.location, e.savedWord);
    MakeFree(e);
  }
  g_Applied = false;
}

bool Debug_BreakWordsApplied() {
  return g_Applied.load(std::memory_order_relaxed);
}

void Debug_RestoreBreakpoints() {
  ScopedLock guard(&TableLock());
  if (OnMainThread()) ApplyPending();
  g_Applied = false;
  for (BreakpointEntry& e : g_Breakpoints)
    if (!IsFree(e)) WriteCodeWord(e.location, e.savedWord);
}

void Debug_ApplyBreakpoints() {
  ScopedLock guard(&TableLock());
  if (OnMainThread()) ApplyPending();
  if (breakpointsSuspended) return;
  for (BreakpointEntry& e : g_Breakpoints) {
    if (IsFree(e)) continue;
    WriteCodeWord(e.location, kBreakWord);
    g_Applied = true;
  }
}

void Debug_CopyRealCode(const uint8_t* code, int32_t size, uint8_t* out) {
  if (!code || size <= 0) return;
  std::memcpy(out, code, static_cast<size_t>(size));
  ScopedLock guard(&TableLock());
  const uint8_t* end = code + size;
  auto inside = [&](const void* p) {
    const auto* b = static_cast<const uint8_t*>(p);
    return b >= code && b + 4 <= end;
  };
  for (const auto& [location, word] : Pending())
    if (inside(location)) std::memcpy(out + (reinterpret_cast<const uint8_t*>(location) - code), &word, 4);
  for (const BreakpointEntry& e : g_Breakpoints)
    if (!IsFree(e) && inside(e.location))
      std::memcpy(out + (reinterpret_cast<const uint8_t*>(e.location) - code), &e.savedWord, 4);
}

BreakpointEntry Debug_GetBreakpoint(int32_t index) {
  ScopedLock guard(&TableLock());
  if (index < 0 || index >= kBreakpointCount) return {};
  return g_Breakpoints[index];
}

int32_t Debug_BreakpointsUsed() {
  ScopedLock guard(&TableLock());
  int32_t used = 0;
  for (const BreakpointEntry& e : g_Breakpoints) used += IsFree(e) ? 0 : 1;
  return used;
}

void VM_RegisterCodeRange(const uint8_t* code, int32_t size) {
  if (!code || size <= 0) return;
  ScopedLock guard(&TableLock());
  CodeRange& range = Ranges()[code];
  if (range.users == 0 || size > range.size) range.size = size;
  ++range.users;
}

void VM_UnregisterCodeRange(const uint8_t* code, int32_t size) {
  if (!code || size <= 0) return;
  ScopedLock guard(&TableLock());
  auto it = Ranges().find(code);
  if (it == Ranges().end() || --it->second.users > 0) return;
  const uint8_t* end = code + it->second.size;
  Ranges().erase(it);
  for (BreakpointEntry& e : g_Breakpoints) {
    const auto* p = reinterpret_cast<const uint8_t*>(e.location);
    if (!IsFree(e) && p >= code && p < end) MakeFree(e);
  }
  // The words are going away with the code: nothing may be written there.
  std::erase_if(Pending(), [&](const auto& w) {
    const auto* p = reinterpret_cast<const uint8_t*>(w.first);
    return p >= code && p < end;
  });
}

// ---- the break instruction ----------------------------------------------------

namespace {

// Whether the breakpoint at location halts: no entry halts; a condition
// halts when it raised an error or gave more than 0.5.
bool ShouldHalt(const uint32_t* location, VMExecContext* ctx) {
  std::shared_ptr<const std::vector<uint8_t>> program;
  {
    ScopedLock guard(&TableLock());
    const BreakpointEntry* e = FindEntry(location);
    if (!e || !e->program) return true;
    program = e->program;  // kept alive while it runs, even if cleared meanwhile
  }
  VMBuffer buffer(program->data(), static_cast<int32_t>(program->size()), 0, 0);
  RValue result;
  const bool ok = VM_EvaluateProgram(&buffer, ctx->self, ctx->other, &result);
  return !ok || RValue_AsReal(&result) > 0.5;
}

}  // namespace

uint8_t* VM_BreakpointBreak(uint32_t word, uint8_t* sp, VMExecContext* ctx, bool reexecute) {
  (void)word;
  Debug_FlushBreakpointWords();  // a clear the polling thread made meanwhile
  auto* location = reinterpret_cast<uint32_t*>(const_cast<uint8_t*>(ctx->buffer->code + ctx->currentPc));
  if (ShouldHalt(location, ctx)) {
    if (auto halt = VM_DebugHooks().breakpointHalt) halt(ctx);
  }
  if (!reexecute) return sp;
  Debug_RestoreBreakpoints();
  const uint32_t real = LoadWord(reinterpret_cast<const uint8_t*>(location));
  if (real == kBreakWord) return sp;  // a break word of the code itself: nothing under it
  // The break words go back also when the instruction raises an error.
  struct Reapply {
    ~Reapply() { Debug_ApplyBreakpoints(); }
  } reapply;
  ctx->pc = ctx->currentPc + static_cast<int32_t>(VM_InstructionSize(real));
  return VM_NumberedHandler(VM_Opcode(real))(real, sp, ctx->buffer->code + ctx->currentPc + 4, ctx);
}
