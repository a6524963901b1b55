// The interpreter's stack blocks: a pool of 32 KB blocks, and growth by
// 16 KB steps that keeps every byte's distance from the block's end.
#include "core/vm/vm_stack.h"

#include <cstring>

#include "core/memory/memory_manager.h"
#include "core/memory/memory_pool.h"
#include "core/vm/vm_exec.h"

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
  ctx->stackEnd = nullptr;
}

uint8_t* VM_GrowStack(uint8_t* sp, VMExecContext* ctx) {
  const int32_t oldSize = ctx->stackSize;
  auto* block = static_cast<uint8_t*>(KK_CALLOC(static_cast<size_t>(oldSize) + kVMStackGrowth));
  std::memcpy(block + kVMStackGrowth, ctx->stackBlock, static_cast<size_t>(oldSize));
  const ptrdiff_t shift = (block + kVMStackGrowth) - ctx->stackBlock;
  VMArguments& current = VM_CurrentArguments();
  auto inOldBlock = [&](const void* p) {
    auto* b = static_cast<const uint8_t*>(p);
    return b >= ctx->stackBlock && b < ctx->stackBlock + oldSize;
  };
  if (inOldBlock(current.values))
    current.values = reinterpret_cast<RValue*>(reinterpret_cast<uint8_t*>(current.values) + shift);
  if (inOldBlock(ctx->arguments.values))
    ctx->arguments.values =
        reinterpret_cast<RValue*>(reinterpret_cast<uint8_t*>(ctx->arguments.values) + shift);
  ctx->frame = reinterpret_cast<VMFrameRecord*>(reinterpret_cast<uint8_t*>(ctx->frame) + shift);
  sp += shift;
  VMStack_FreeBlock(ctx);
  ctx->stackBlock = block;
  ctx->stackSize = oldSize + kVMStackGrowth;
  ctx->stackEnd = block + ctx->stackSize;
  ctx->blockGrown = true;
  return sp;
}

uint8_t* VM_EnsureStack(uint8_t* sp, VMExecContext* ctx) {
  if (sp - ctx->stackBlock < kVMStackReserve) return VM_GrowStack(sp, ctx);
  return sp;
}
