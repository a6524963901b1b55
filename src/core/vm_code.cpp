// The byte-code side of code objects, their locals and static objects, and
// the interpreter's runtime error.
#include <cstdarg>
#include <cstdio>

#include "core/error.h"
#include "core/keep_alive.h"
#include "core/memory_manager.h"
#include "core/method_value.h"
#include "core/struct_pool.h"
#include "core/vm_exec.h"
#include "core/vm_instructions.h"

void VMCode_Init(VMCode* code, const char* name, const uint8_t* block, int32_t blockSize, int32_t startOffset,
                 int32_t localsCount, int32_t argumentWord) {
  code->name = name;
  code->buffer = new VMBuffer(block, blockSize, localsCount, argumentWord);
  code->startOffset = startOffset;
  code->localsCount = localsCount;
  code->argCount = argumentWord & 0x1FFF;
  code->flags = (argumentWord >> 13) & 7;
}

void VMCode_Free(VMCode* code) {
  delete code->buffer;
  code->buffer = nullptr;
}

KKObjectBase* VMCode_StaticObject(VMCode* code) {
  if (!code) return nullptr;
  if (!code->staticObject) {
    if (auto create = VM_Hooks().createStaticObject) {
      code->staticObject = create();
    } else {
      code->staticObject = GC_AllocObject(0, VALUE_UNSET, OBJECT_KIND_STRUCT);
      if (ObjectContainer_Get()) ObjectContainer_Add(code->staticObject);
    }
  }
  return code->staticObject;
}

KKObjectBase* VM_NewLocals(int32_t count) {
  return Locals_Create(count);
}

// A locals object made for one run or frame dies with it: nothing else can
// hold it, because closures capture their scope through method values that
// keep the locals object they were given.
void VM_FreeLocals(KKObjectBase* locals) {
  ObjectPool_Return(locals);
}

void VM_Error(VMExecContext* ctx, const char* format, ...) {
  VM_GetState().errorRaised = true;
  auto stop = [ctx] {
    if (!ctx) return;
    ctx->pc = ctx->codeSize;
    ctx->stopped = true;  // the run's clean-up pops the frames still open
  };
  if (VM_Exceptions().quietErrors) {
    stop();
    return;
  }
  char text[1024];
  va_list args;
  va_start(args, format);
  std::vsnprintf(text, sizeof(text), format, args);
  va_end(args);
  Error_RaiseException(text, true, false);
  // Shown rather than raised: the code cannot go on past the error.
  stop();
}

void VM_ReferenceError(const char* text) {
  if (auto raise = VM_Hooks().throwReferenceError) {
    raise(text);
  } else {
    Error_ReportText(text);
  }
}
