#pragma once
// The interpreter's stack block, its frame records and the execution
// context of one byte-code run.
#include <cstdint>
#include <cstring>

#include "core/values/value.h"
#include "core/vm/exec/vm_buffer.h"

struct KKObjectBase;
struct VMCode;
struct VMFastOp;

// A frame's arguments: count values from values.
struct ScriptArgumentBlock {
  RValue* values = nullptr;
  int32_t count = 0;
};

constexpr int32_t kVMStackBlockSize = 32768;
constexpr int32_t kVMStackGrowth = 16384;
// The loops grow the block when the stack pointer comes this close to its start.
constexpr int32_t kVMStackReserve = 1024;
constexpr uint32_t kVMFrameMarker = 0xAABBCCDD;

// One byte-code call. Growth moves the block's contents so that every byte
// keeps its distance from the end; the records' own addresses (the caller's
// record and its arguments) move with them (VM_GrowStack walks the chain).
struct VMFrameRecord {
  uint32_t marker;
  int32_t returnPc;
  // The instruction number at returnPc in the caller's code (its dispatch
  // tables are made before it runs and stay while it does).
  int32_t returnIndex;
  int32_t callerArgCount;
  int32_t callerLocalsGiven;
  VMFrameRecord* callerFrame;  // null in the outermost record
  RValue* callerArgs;
  KKObjectBase* callerSelf;
  KKObjectBase* callerOther;
  // Null in the outermost record. The caller's buffer, name, position table
  // and source are its code's, so the record keeps none of them.
  VMCode* callerCode;
  void* tryInfo;  // the frame's newest script try record, owned by the frame
  KKObjectBase* callerLocals;
  KKObjectBase* savedPrototype;  // self's prototype before a constructor's call; not written for other calls
};
// The room a call without padding takes below the stack pointer.
constexpr int64_t kVMCallRoom = sizeof(VMFrameRecord);

// One run of VM_Execute (or one debugger evaluation), linked into the chain
// of running contexts, innermost first.
struct VMExecContext {
  VMExecContext* inner;
  VMExecContext* outer;
  uint8_t* stackBlock;
  int32_t localsGiven;
  KKObjectBase* locals;
  KKObjectBase* self;
  KKObjectBase* other;
  VMCode* code;
  // The innermost frame's arguments; the current block (Script_CurrentArguments)
  // while the context is the innermost.
  ScriptArgumentBlock arguments;
  VMFrameRecord* frame;
  // Always code's. Its byte code, size and tables are read through it, not
  // copied here: a call and a return would rewrite five copies each.
  VMBuffer* buffer;
  int32_t stackSize;
  int32_t pc;
  int32_t nextIndex;
  int32_t currentPc;
  int64_t stepsLeft;  // > 0: instructions a debugger program may still run; 0: no budget
  uint8_t* endSp;     // the stack pointer when the run left its loop, or null
  bool blockGrown;    // the block came from the general allocator
  bool stopped;       // a runtime error ended the run while errors were quiet or shown
};

// Only the outermost record has no caller code. The frames are counted
// once, by the process (VMState::totalDepth, for the depth guard); a context
// tells its outermost frame by its record.
inline bool VM_InOutermostFrame(const VMExecContext* ctx) {
  return ctx->frame->callerCode == nullptr;
}

inline int32_t VM_DistanceFromEnd(const VMExecContext* ctx, const void* p) {
  return static_cast<int32_t>(ctx->stackBlock + ctx->stackSize - static_cast<const uint8_t*>(p));
}
inline uint8_t* VM_AtDistance(const VMExecContext* ctx, int32_t distance) {
  return ctx->stackBlock + ctx->stackSize - distance;
}
// The context's frames above its outermost one (a walk, for the debugger).
inline int32_t VM_NestedFrames(const VMExecContext* ctx) {
  int32_t n = 0;
  for (const VMFrameRecord* r = ctx->frame; r->callerCode; r = r->callerFrame) ++n;
  return n;
}

// Moves a value's 16 bytes payload, flags and kind apart. A value is mostly
// written a field at a time; read back at once as one 16-byte load, it
// cannot be forwarded from those stores and waits until they reach the cache
// (a stall on every call and return whose value was just computed). Loads no
// wider than the stores are forwarded; the empty asm keeps the compiler from
// joining them again.
[[gnu::always_inline]] inline void VM_MoveValueBits(void* dst, const void* src) {
  uint64_t payload;
  uint32_t flags, kind;
  std::memcpy(&payload, src, 8);
  std::memcpy(&flags, static_cast<const uint8_t*>(src) + 8, 4);
  std::memcpy(&kind, static_cast<const uint8_t*>(src) + 12, 4);
  asm("" : "+r"(payload), "+r"(flags), "+r"(kind));
  std::memcpy(dst, &payload, 8);
  std::memcpy(static_cast<uint8_t*>(dst) + 8, &flags, 4);
  std::memcpy(static_cast<uint8_t*>(dst) + 12, &kind, 4);
}

// The 32 KB block pool; its lock is "BucketMutex".
uint8_t* VMStack_AllocBlock();
void VMStack_FreeBlock(VMExecContext* ctx);

// Grows the block by 16 KB when sp lies less than 1 KB above its start;
// returns sp moved with the contents.
uint8_t* VM_EnsureStack(uint8_t* sp, VMExecContext* ctx);
uint8_t* VM_GrowStack(uint8_t* sp, VMExecContext* ctx);
