#pragma once
// The plain case of a method call read from a member of self (push.v of
// self's member, dup.v, call.v in one record): the method value is read in
// place, not copied twice, and what the general call.v asks of the method
// on every call (its byte code from the hook, the declared `length`, the
// bound arguments) is kept per call record while it cannot have changed.
#include <cstdint>

#include "core/objects/array.h"
#include "core/objects/member_map.h"
#include "core/objects/method_value.h"
#include "core/values/conversions.h"
#include "core/vm/exec/vm_exec.h"
#include "core/vm/exec/vm_members.h"

// One fused method call record's cache (three entries of the records' cache
// area). Valid while the same method, with the same script, has the same
// member map holding as many members, no member slot was freed or replaced
// (MemberMap_SlotReleases) and the hooks' generation is the one code was
// given at; the slots are read again on every call (a script may write
// them), only where they are is kept.
struct VMMethodCallCache {
  const KKObjectBase* method;
  const CScript* script;
  VMCode* code;  // the method-code hook's answer
  const MemberMap* variables;
  const RValue* length;     // the method's own `length` slot, or null
  const RValue* boundArgs;  // its own `[[BoundArgs]]` slot, or null
  uint32_t generation;
  uint32_t releases;
  int32_t count;  // members in variables
  int32_t unused;
  uint64_t unused2;
};
static_assert(sizeof(VMMethodCallCache) == 3 * sizeof(VMMemberCache), "three entries of the cache area");

// Fills cache for method (vm_instructions_call.cpp); false when the method
// keeps a slot array (its members are not looked up by map).
bool VM_FillMethodCallCache(VMMethodCallCache* cache, CScriptRef* method);

// The byte code a call.v of method with argc arguments enters at once, as the
// general call.v would: a script with byte code that needs no locals object,
// no bound arguments to insert and no declared length above argc. Null for
// anything else, which the general instructions run.
inline VMCode* VM_PlainMethodCode(VMMethodCallCache* cache, CScriptRef* method, int32_t argc) {
  const MemberMap* variables = method->variables;
  if (cache->method != method || cache->script != method->script ||
      cache->generation != VM_CodeGeneration() || cache->releases != MemberMap_SlotReleases() ||
      cache->variables != variables || (variables && cache->count != MemberMap_Count(variables)) ||
      method->slots) [[unlikely]] {
    if (!VM_FillMethodCallCache(cache, method)) return nullptr;
  }
  VMCode* code = cache->code;
  if (!code || !(code->flags & VM_CODE_FLAG_NO_LOCALS)) return nullptr;
  if (const RValue* bound = cache->boundArgs; bound && method->BoundSelf() && bound->Kind() == VALUE_ARRAY &&
                                              bound->array && bound->array->length > 0)
    return nullptr;
  if (const RValue* length = cache->length;
      length && length->Kind() == VALUE_REAL && Real_Trunc32(length->real) > argc)
    return nullptr;
  return code;
}
