// The byte-code side of code objects, their locals and static objects, and
// the interpreter's runtime error.
#include <cstdarg>
#include <cstdio>

#include "core/code/code.h"
#include "core/errors/error.h"
#include "core/gc/keep_alive.h"
#include "core/memory/memory_manager.h"
#include "core/memory/runtime_memory.h"
#include "core/objects/method_value.h"
#include "core/objects/struct_pool.h"
#include "core/vm/exec/vm_exec.h"
#include "core/vm/instructions/vm_instructions.h"

void VMCode_Init(VMCode* code, const char* name, const uint8_t* block, int32_t blockSize, int32_t startOffset,
                 int32_t localsCount, int32_t argumentWord) {
  code->name = name;
  code->buffer = new VMBuffer(block, blockSize, localsCount, argumentWord);
  code->startOffset = startOffset;
  code->entryIndex = -1;
  code->localsCount = localsCount;
  code->argCount = argumentWord & 0x1FFF;
  code->flags = (argumentWord >> 13) & 7;
  VM_CodeLookupChanged();
}

void VMCode_Bind(VMCode* code, const char* name, VMBuffer* buffer, int32_t argumentWord, bool constructor,
                 KKObjectBase** staticObjectSlot) {
  code->name = name;
  code->buffer = buffer;
  code->startOffset = 0;
  code->entryIndex = -1;
  code->localsCount = buffer ? buffer->localsCount : 0;
  code->argCount = argumentWord & 0x1FFF;
  code->flags = (argumentWord >> 13) & 7;
  code->constructor = constructor;
  code->staticObjectSlot = staticObjectSlot;
  VM_CodeLookupChanged();
}

void VMCode_Free(VMCode* code) {
  delete code->buffer;
  code->buffer = nullptr;
  code->entryIndex = -1;  // a later call finds no byte code, as it checks first
  VM_CodeLookupChanged();
}

KKObjectBase* VMCode_StaticObject(VMCode* code) {
  if (!code) return nullptr;
  KKObjectBase*& object = code->staticObjectSlot ? *code->staticObjectSlot : code->staticObject;
  if (!object) object = Code_CreateStaticObject();
  return object;
}

// The locals object keeps its variables in a slot array, indexed by the
// local's slot number, so that local access is no map lookup; the object
// model releases and frees the array with the object's members.
KKObjectBase* VM_NewLocals(int32_t count) {
  KKObjectBase* locals = Locals_Create(count);
  if (count > 0 && !locals->slots) {
    locals->slots = static_cast<RValue*>(Runtime_Alloc(sizeof(RValue) * static_cast<size_t>(count)));
    for (int32_t i = 0; i < count; ++i) RValue_ConstructUnset(&locals->slots[i]);
    locals->slotCount = locals->slotCapacity = static_cast<uint32_t>(count);
  }
  return locals;
}

// A locals object made for one run or frame dies with it: nothing else can
// hold it, because closures capture their scope through method values that
// keep the locals object they were given.
void VM_FreeLocals(KKObjectBase* locals) {
  ObjectPool_Return(locals);
}

void VM_ReferenceError(const char* text) {
  JS_ThrowReferenceError(text);
}
