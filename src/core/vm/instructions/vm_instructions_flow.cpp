// Control flow: the branches and the with statement (pushenv, popenv).
#include <unordered_set>
#include <vector>

#include "core/code/host_hooks.h"
#include "core/code/instance_model.h"
#include "core/errors/error.h"
#include "core/memory/memory_manager.h"
#include "core/values/conversions.h"
#include "core/vm/instructions/vm_instructions.h"

void VM_BranchTo(uint32_t word, VMExecContext* ctx) {
  const int64_t target = int64_t{ctx->currentPc} + 4 * int64_t{VM_BranchWords(word)};
  if (target < 0 || target > ctx->buffer->size || ctx->buffer->instructionIndex[target / 4] < 0) {
    VM_Error(ctx, "Branch target %lld outside the code of %s", static_cast<long long>(target),
             VM_ContextName(ctx));
    return;
  }
  VM_Jump(ctx, static_cast<int32_t>(target));
}

namespace {

void CountBranch() {
  VMState& state = VM_GetState();
  if ((++state.branchCounter & 4095) == 0) {
    if (auto process = Host_Hooks().processMessages) process();
  }
}

}  // namespace

VM_HANDLER(DoBranch) {
  (void)extra;
  CountBranch();
  VM_BranchTo(word, ctx);
  return sp;
}

VM_HANDLER(DoBranchTrue) {
  (void)extra;
  CountBranch();
  const int32_t v = VM_Load<int32_t>(sp);
  if (v != 0) VM_BranchTo(word, ctx);
  return sp + 4;
}

VM_HANDLER(DoBranchFalse) {
  (void)extra;
  CountBranch();
  const int32_t v = VM_Load<int32_t>(sp);
  if (v == 0) VM_BranchTo(word, ctx);
  return sp + 4;
}

// ---- with -------------------------------------------------------------------
//
// What pushenv leaves on the stack (8-byte entries from the top):
//   no target or one: [0][saved other][saved self]
//   two targets:      [second][0][saved other][saved self]
//   three or more:    [-1][cursor][list][saved other][saved self]
// The list holds 0 and then the first n - 1 targets; the last target runs
// first and the cursor walks back from the list's end.

namespace {

constexpr int32_t kWithList = -1;

uint8_t* PushEntry(uint8_t* sp, const void* value) {
  sp -= 8;
  VM_Store<const void*>(sp, value);
  return sp;
}

uint8_t* PushWithFrame(uint8_t* sp, VMExecContext* ctx, const std::vector<KKObjectBase*>& targets) {
  KKObjectBase* savedSelf = ctx->self;
  sp = PushEntry(sp, savedSelf);
  sp = PushEntry(sp, ctx->other);
  const size_t n = targets.size();
  if (n >= 3) {
    auto** list = static_cast<KKObjectBase**>(KK_MALLOC(sizeof(KKObjectBase*) * n));
    list[0] = nullptr;
    for (size_t i = 0; i + 1 < n; ++i) list[i + 1] = targets[i];
    sp = PushEntry(sp, list);
    sp = PushEntry(sp, list + n);
    sp -= 8;
    VM_Store<int64_t>(sp, kWithList);
  } else {
    sp = PushEntry(sp, nullptr);
    if (n == 2) sp = PushEntry(sp, targets[1]);
  }
  if (n > 0) {
    ctx->other = savedSelf;
    ctx->self = n >= 3 ? targets[n - 1] : targets[0];
  }
  return sp;
}

// Targets of an object index: its instances, each once, in gather order.
std::vector<KKObjectBase*> ObjectTargets(int32_t objectIndex) {
  std::vector<KKObjectBase*> gathered, targets;
  if (!Instance_GatherLiveOfObject(objectIndex, &gathered)) return targets;
  std::unordered_set<KKObjectBase*> taken;
  for (KKObjectBase* instance : gathered)
    if (taken.insert(instance).second) targets.push_back(instance);
  return targets;
}

// Targets of a numeric with target; false for "no pass at all".
std::vector<KKObjectBase*> NumericTargets(int32_t target, VMExecContext* ctx) {
  std::vector<KKObjectBase*> targets;
  switch (target) {
    case -1:
    case -6:
      targets.push_back(ctx->self);
      return targets;
    case -2:
      targets.push_back(ctx->other);
      return targets;
    case -3:
      Instance_GatherLiveInRoom(&targets);
      return targets;
    case -5:
      VM_Error(ctx, "Cannot use global in with statement");
      return targets;
    case -7:
      VM_Error(ctx, "Cannot use local in with statement");
      return targets;
    default:
      break;
  }
  if (target >= 100000) {
    if (KKObjectBase* one = Instance_FindLive(target)) targets.push_back(one);
  } else if (target >= 0) {
    targets = ObjectTargets(target);
  }
  return targets;
}

uint8_t* EnterWith(uint32_t word, uint8_t* sp, VMExecContext* ctx,
                   const std::vector<KKObjectBase*>& targets) {
  sp = PushWithFrame(sp, ctx, targets);
  if (targets.empty()) VM_BranchTo(word, ctx);
  return sp;
}

}  // namespace

VM_HANDLER(DoPushEnv) {
  (void)extra;
  if (word & 0x800000u) {
    RValue* value = VM_Value(sp);
    if (value->Kind() != VALUE_OBJECT || !value->obj) {
      VM_Error(ctx, "FOo");
      return sp;
    }
    KKObjectBase* object = value->obj;
    RValue_Release(value);
    return EnterWith(word, sp + 16, ctx, {object});
  }
  const int32_t target = VM_Load<int32_t>(sp);
  sp += 4;
  if (target != -9) return EnterWith(word, sp, ctx, NumericTargets(target, ctx));
  RValue* value = VM_Value(sp);
  std::vector<KKObjectBase*> targets;
  switch (value->Kind()) {
    case VALUE_REAL:
    case VALUE_STRING:
    case VALUE_INT32:
    case VALUE_INT64:
    case VALUE_BOOL:
    case VALUE_REF: {
      const int32_t id = RValue_AsInt32(value);
      RValue_Release(value);
      return EnterWith(word, sp + 16, ctx, NumericTargets(id, ctx));
    }
    case VALUE_UNDEFINED:
      break;
    case VALUE_OBJECT:
      if (value->obj) targets.push_back(value->obj);
      break;
    default:
      Error_Report("invalid with reference");
      return sp;
  }
  RValue_Release(value);
  return EnterWith(word, sp + 16, ctx, targets);
}

VM_HANDLER(DoPopEnv) {
  (void)extra;
  const bool breakOut = ((word >> 16) & 0xFF) == 0xF0;
  const int64_t top = VM_Load<int64_t>(sp);
  if (top == kWithList) {
    auto** cursor = VM_Load<KKObjectBase**>(sp + 8);
    auto** list = VM_Load<KKObjectBase**>(sp + 16);
    if (!breakOut) {
      --cursor;
      if (*cursor) {
        VM_Store(sp + 8, cursor);
        ctx->self = *cursor;
        VM_BranchTo(word, ctx);
        return sp;
      }
    }
    KK_FREE(list);
    sp += 24;
  } else if (top != 0) {
    if (!breakOut) {
      ctx->self = VM_Load<KKObjectBase*>(sp);
      VM_BranchTo(word, ctx);
      return sp + 8;
    }
    while (VM_Load<int64_t>(sp) != 0) sp += 8;
    sp += 8;
  } else {
    sp += 8;
  }
  ctx->other = VM_Load<KKObjectBase*>(sp);
  ctx->self = VM_Load<KKObjectBase*>(sp + 8);
  return sp + 16;
}
