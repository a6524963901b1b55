// What an error leaves on the interpreter's stacks when it unwinds frames:
// the strings and values each popped frame still held on its own part of
// the stack (its temporaries, the arguments of the call it stopped at), and
// those above the catch point in the frame that catches it.
//
// The stack is typed: entries of 4, 8 and 16 bytes, and with loops' frames
// of a size only the run knows, so nothing tells from the bytes alone where
// a value starts. A frame's extent is known from the records (its record
// above, the callee's arguments or the throwing builtin's below); the
// kinds in between come from walking the frame's code to the instruction it
// stopped at. Only a frame stopped at a call is read: a script call (the
// callee's arguments are its own) or a builtin call whose arguments are
// where the walk puts them. Anything the walk cannot tell, or that does not
// fit the extent exactly, is left as it was. This is the slow path only: the
// loops keep no books for it.
#include <cstring>
#include <iterator>
#include <vector>

#include "core/code/builtin_table.h"
#include "core/values/counted_string.h"
#include "core/vm/exec/vm_exec.h"
#include "core/vm/exec/vm_program_check.h"
#include "core/vm/frames/vm_breakpoints.h"

namespace {

constexpr uint32_t kCallNumber = 0x19;

std::vector<VMUnwoundEntry>& Deferred() {
  static auto* deferred = new std::vector<VMUnwoundEntry>();
  return *deferred;
}

uint32_t WordAt(const uint8_t* code, int32_t pc) {
  uint32_t word;
  std::memcpy(&word, code + pc, 4);
  return word;
}

// The stacks of the context's current code, walked over its real words.
struct FrameWalk {
  std::vector<uint8_t> real;
  const uint8_t* words = nullptr;
  int32_t size = 0;
  VMProgramProof proof;

  bool Walk(const VMExecContext* ctx) {
    const VMBuffer* buffer = ctx->buffer;
    if (!ctx->code || !buffer || !buffer->code || buffer->size <= 0) return false;
    size = buffer->size;
    words = buffer->code;
    if (Debug_BreakWordsApplied()) {
      real.resize(static_cast<size_t>(size));
      Debug_CopyRealCode(buffer->code, size, real.data());
      words = real.data();
    }
    return VM_WalkFrameStacks(words, size, ctx->code->startOffset, &proof);
  }
  // The kinds before the instruction at pc, top first; false when no path
  // reaches it.
  bool KindsAt(int32_t pc, std::vector<uint8_t>* kinds) const {
    if (pc < 0 || pc >= size || (pc & 3) != 0) return false;
    int32_t stack = proof.stackAt[static_cast<size_t>(pc / 4)];
    if (stack < -1) return false;
    for (; stack >= 0; stack = proof.below[static_cast<size_t>(stack)])
      kinds->push_back(proof.kinds[static_cast<size_t>(stack)]);
    return true;
  }
  // The reached instruction that ends where pc is, or -1.
  int32_t InstructionEndingAt(int32_t pc) const {
    if (pc > size) return -1;
    for (int32_t at = pc - 4; at >= 0 && at >= pc - 12; at -= 4) {
      if (proof.stackAt[static_cast<size_t>(at / 4)] < -1) continue;
      if (at + static_cast<int32_t>(VM_InstructionSize(WordAt(words, at))) == pc) return at;
    }
    return -1;
  }
};

// The entries from top (the lowest address) up to limit, kinds top first:
// they must end exactly at limit (or run on past it, entries of the catch),
// and none may be a with loop's frame. Whole frames (limit the record) are
// matched entry for entry.
bool Collect(VMExecContext* ctx, const uint8_t* top, const std::vector<uint8_t>& kinds, size_t first,
             const uint8_t* limit, bool wholeFrame, std::vector<VMUnwoundEntry>* out) {
  const uint8_t* at = top;
  size_t k = first;
  std::vector<VMUnwoundEntry> found;
  for (; at < limit; ++k) {
    if (k >= kinds.size()) return false;
    const uint8_t kind = kinds[k];
    if (kind == kVMStackKindWith || kind >= std::size(kVMStackKindBytes)) return false;
    if (kind == kVMStackKindString || kind == kVMStackKindValue)
      found.push_back({ctx, VM_DistanceFromEnd(ctx, at), kind});
    at += kVMStackKindBytes[kind];
  }
  if (at != limit || (wholeFrame && k != kinds.size())) return false;
  out->insert(out->end(), found.begin(), found.end());
  return true;
}

// The innermost frame of a context, stopped at the builtin call at
// currentPc: its arguments must lie where the walk's kinds put them, at one
// of the places a builtin's arguments are known to be.
bool CollectStoppedAtBuiltin(VMExecContext* ctx, const FrameWalk& walk, const uint8_t* limit, bool wholeFrame,
                             std::vector<VMUnwoundEntry>* out) {
  const int32_t pc = ctx->currentPc;
  if (pc < 0 || pc + 8 > walk.size || (pc & 3) != 0) return false;
  const uint32_t word = WordAt(walk.words, pc);
  if ((VM_Opcode(word) & 0x1F) != kCallNumber || !(VM_Opcode(word) & VM_OPCODE_EXTRA) ||
      VM_Type1(word) != VM_TYPE_INT)
    return false;
  int32_t function;
  std::memcpy(&function, walk.words + pc + 4, 4);
  if (function < 0 || function >= FUNCTION_ID_SCRIPT_BASE) return false;
  std::vector<uint8_t> kinds;
  if (!walk.KindsAt(pc, &kinds)) return false;
  int64_t bytes = 0;
  for (uint8_t kind : kinds) {
    if (kind == kVMStackKindWith) return false;
    bytes += kVMStackKindBytes[kind];
  }
  const uint8_t* base = reinterpret_cast<const uint8_t*>(ctx->frame);
  if (bytes > base - ctx->stackBlock) return false;
  const uint8_t* args = base - bytes;
  const VMState& state = VM_GetState();
  if (args != reinterpret_cast<const uint8_t*>(state.builtinArgs) &&
      args != reinterpret_cast<const uint8_t*>(state.thrownArgs))
    return false;
  const int32_t n = static_cast<int32_t>(word & 0xFFFF);
  for (int32_t k = 0; k < n; ++k)
    if (static_cast<size_t>(k) >= kinds.size() || kinds[static_cast<size_t>(k)] != kVMStackKindValue)
      return false;
  return Collect(ctx, args, kinds, 0, limit, wholeFrame, out);
}

// A frame stopped at the script call that ends at ctx->pc; top is just above
// the callee's arguments, which the call took (with a method value's
// function and target).
bool CollectStoppedAtCall(VMExecContext* ctx, const FrameWalk& walk, const uint8_t* top, const uint8_t* limit,
                          bool wholeFrame, std::vector<VMUnwoundEntry>* out) {
  const int32_t pc = walk.InstructionEndingAt(ctx->pc);
  if (pc < 0) return false;
  const uint32_t word = WordAt(walk.words, pc);
  if ((VM_Opcode(word) & 0x1F) != kCallNumber) return false;
  const size_t taken = (word & 0xFFFF) + (VM_Type1(word) == VM_TYPE_VAR ? 2u : 0u);
  std::vector<uint8_t> kinds;
  if (!walk.KindsAt(pc, &kinds) || kinds.size() < taken) return false;
  for (size_t k = 0; k < taken; ++k)
    if (kinds[k] != kVMStackKindValue) return false;
  return Collect(ctx, top, kinds, taken, limit, wholeFrame, out);
}

void Release(const VMUnwoundEntry& u) {
  uint8_t* at = VM_AtDistance(u.ctx, u.distance);
  if (u.kind == kVMStackKindValue) {
    RValue_AssignUndefined(reinterpret_cast<RValue*>(at));
  } else {
    CountedString* string;
    std::memcpy(&string, at, sizeof string);
    CountedString_Release(string);
    string = nullptr;
    std::memcpy(at, &string, sizeof string);
  }
}

}  // namespace

void VM_CollectFrameRelease(VMExecContext* ctx, const uint8_t* top, const uint8_t* limit,
                            std::vector<VMUnwoundEntry>* out) {
  if (!ctx || !ctx->frame || ctx->frame->marker != kVMFrameMarker) return;
  const uint8_t* base = reinterpret_cast<const uint8_t*>(ctx->frame);
  const bool wholeFrame = limit == nullptr;
  if (wholeFrame) limit = base;
  if (limit > base || (top && top >= limit)) return;
  FrameWalk walk;
  if (!walk.Walk(ctx)) return;
  if (top)
    CollectStoppedAtCall(ctx, walk, top, limit, wholeFrame, out);
  else
    CollectStoppedAtBuiltin(ctx, walk, limit, wholeFrame, out);
}

void VM_ReleaseUnwound(const std::vector<VMUnwoundEntry>& entries) {
  for (const VMUnwoundEntry& e : entries) Release(e);
}

void VM_DeferUnwound(const std::vector<VMUnwoundEntry>& entries) {
  Deferred().insert(Deferred().end(), entries.begin(), entries.end());
  g_VMDeferredUnwound = static_cast<int32_t>(Deferred().size());
}

constinit int32_t g_VMDeferredUnwound = 0;

void VM_ReleaseDeferredEntries(VMExecContext* ctx) {
  std::vector<VMUnwoundEntry>& deferred = Deferred();
  std::vector<VMUnwoundEntry> mine;
  std::erase_if(deferred, [&](const VMUnwoundEntry& u) {
    if (u.ctx != ctx) return false;
    mine.push_back(u);
    return true;
  });
  g_VMDeferredUnwound = static_cast<int32_t>(deferred.size());
  for (const VMUnwoundEntry& u : mine) Release(u);
}

void VM_ReleaseThrownFrames(VMExecContext* ctx) {
  std::vector<VMUnwoundEntry> found;
  uint8_t* top = nullptr;
  for (;;) {
    VM_CollectFrameRelease(ctx, top, nullptr, &found);
    if (VM_InOutermostFrame(ctx)) break;
    top = VM_PopFrame(top, ctx);
  }
  VM_GetState().thrownArgs = nullptr;
  VM_ReleaseUnwound(found);
}
