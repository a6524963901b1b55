// The interpreter's stack blocks: a pool of 32 KB blocks, and growth by
// 16 KB steps that keeps every byte's distance from the block's end.
#include "core/vm/frames/vm_stack.h"

#include <cstdint>
#include <cstring>
#include <type_traits>

#include "core/memory/memory_manager.h"
#include "core/memory/memory_pool.h"
#include "core/vm/exec/vm_exec.h"

namespace {

using StackBucket = CBucket<kVMStackBlockSize, kVMStackBlockSize * 8, false>;

StackBucket& StackPool() {
  // Created (with its lock "BucketMutex") on the first run; never destroyed,
  // so no late run meets a dead pool at exit.
  static StackBucket* pool = [] {
    auto* p = new StackBucket();
    p->Init();
    return p;
  }();
  return *pool;
}

}  // namespace

uint8_t* VMStack_AllocBlock() {
  return static_cast<uint8_t*>(StackPool().Alloc(true));
}

void VMStack_FreeBlock(VMExecContext* ctx) {
  if (!ctx->stackBlock) return;
  if (ctx->blockGrown) {
    KK_FREE(ctx->stackBlock);
  } else {
    StackPool().Free(ctx->stackBlock);
  }
  ctx->stackBlock = nullptr;
}

uint8_t* VM_GrowStack(uint8_t* sp, VMExecContext* ctx) {
  const int32_t oldSize = ctx->stackSize;
  auto* block = static_cast<uint8_t*>(KK_CALLOC(static_cast<size_t>(oldSize) + kVMStackGrowth));
  std::memcpy(block + kVMStackGrowth, ctx->stackBlock, static_cast<size_t>(oldSize));
  const ptrdiff_t shift = (block + kVMStackGrowth) - ctx->stackBlock;
  VMArguments& current = VM_CurrentArguments();
  // An address inside the old block, moved to the same place in the new one.
  auto move = [&](auto*& p) {
    auto* b = reinterpret_cast<const uint8_t*>(p);
    if (b >= ctx->stackBlock && b < ctx->stackBlock + oldSize)
      p = reinterpret_cast<std::remove_reference_t<decltype(p)>>(reinterpret_cast<uintptr_t>(p) + shift);
  };
  move(current.values);
  move(ctx->arguments.values);
  move(ctx->frame);
  // Each record in the new block still holds its caller's addresses in the
  // old one.
  for (VMFrameRecord* record = ctx->frame; record->callerFrame; record = record->callerFrame) {
    move(record->callerFrame);
    move(record->callerArgs);
  }
  sp += shift;
  VMStack_FreeBlock(ctx);
  ctx->stackBlock = block;
  ctx->stackSize = oldSize + kVMStackGrowth;
  ctx->blockGrown = true;
  return sp;
}

uint8_t* VM_EnsureStack(uint8_t* sp, VMExecContext* ctx) {
  if (sp - ctx->stackBlock < kVMStackReserve) return VM_GrowStack(sp, ctx);
  return sp;
}
