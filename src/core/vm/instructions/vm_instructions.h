#pragma once
// The instruction handlers of the interpreter and the small helpers they
// share for reading and writing the typed value stack.
//
// The value stack grows toward lower addresses; each entry takes exactly the
// stack bytes of its type code (vm_buffer.h). A handler pops what its word
// says lies on top and returns the new stack pointer.
#include <cstdint>
#include <cstring>

#include "core/objects/array.h"
#include "core/objects/object_base.h"
#include "core/values/operators.h"
#include "core/values/value.h"
#include "core/vm/exec/vm_exec.h"

#define VM_HANDLER(name) uint8_t* name(uint32_t word, uint8_t* sp, const uint8_t* extra, VMExecContext* ctx)

VM_HANDLER(DoPush);
VM_HANDLER(DoPushLocal);
VM_HANDLER(DoPushGlobal);
VM_HANDLER(DoPushBuiltin);
VM_HANDLER(DoPushImmediate);
VM_HANDLER(DoPop);
VM_HANDLER(DoPopLocal);
VM_HANDLER(DoDup);
VM_HANDLER(DoPopNull);
VM_HANDLER(DoConv);
VM_HANDLER(DoConvIntToVar);
VM_HANDLER(DoMul);
VM_HANDLER(DoDiv);
VM_HANDLER(DoRem);
VM_HANDLER(DoMod);
VM_HANDLER(DoAdd);
VM_HANDLER(DoSub);
VM_HANDLER(DoAnd);
VM_HANDLER(DoOr);
VM_HANDLER(DoXor);
VM_HANDLER(DoNeg);
VM_HANDLER(DoNot);
VM_HANDLER(DoShl);
VM_HANDLER(DoShr);
VM_HANDLER(DoSet);
VM_HANDLER(DoBranch);
VM_HANDLER(DoBranchTrue);
VM_HANDLER(DoBranchFalse);
VM_HANDLER(DoCall);
VM_HANDLER(DoCallBuiltin);
VM_HANDLER(DoCallScript);
VM_HANDLER(DoPushEnv);
VM_HANDLER(DoPopEnv);
VM_HANDLER(DoRet);
VM_HANDLER(DoExit);
VM_HANDLER(DoMalformed);
VM_HANDLER(DoAddNumbers);
VM_HANDLER(DoSubNumbers);
VM_HANDLER(DoMulNumbers);
VM_HANDLER(DoSetNumbers);
VM_HANDLER(DoSetNumbersBranch);
VM_HANDLER(DoPushArgument);
VM_HANDLER(DoPushLocalVariable);
VM_HANDLER(DoConvVarToInt);
VM_HANDLER(DoPushLocalElement);
VM_HANDLER(DoPopLocalElement);
VM_HANDLER(DoPushMember);
VM_HANDLER(DoPopMember);
VM_HANDLER(DoFusedTest);
VM_HANDLER(DoFusedArith);
VM_HANDLER(DoFusedUpdate);
VM_HANDLER(DoFusedIndex);
VM_HANDLER(DoFusedArithStore);
uint8_t* DoBreak(uint32_t word, uint8_t* sp, const uint8_t* extra, VMExecContext* ctx, bool reexecute);

template <typename T>
inline T VM_Load(const void* p) {
  T v;
  std::memcpy(&v, p, sizeof(T));
  return v;
}
template <typename T>
inline void VM_Store(void* p, T v) {
  std::memcpy(p, &v, sizeof(T));
}
inline RValue* VM_Value(uint8_t* p) {
  return reinterpret_cast<RValue*>(p);
}

// The member of a locals object by slot (its slot array, else its map), not
// created when missing.
inline RValue* VM_LocalSlot(KKObjectBase* locals, int32_t slot) {
  if (!locals) return nullptr;
  if (locals->slots && static_cast<uint32_t>(slot) < locals->slotCount) return &locals->slots[slot];
  return KKObjectBase_FindVarRef(locals, slot);
}

// The element a plain read or store at index may touch directly: an array
// with an owner (no owner bookkeeping left to do), the index inside it, and
// no property accessor in the element.
inline RValue* VM_PlainElement(RValue* container, int32_t index) {
  if (container->Kind() != VALUE_ARRAY) return nullptr;
  RValueArray* r = container->array;
  if (!r || !r->owner || index < 0 || index >= r->length) return nullptr;
  RValue* e = r->items + index;
  if (e->Kind() == VALUE_OBJECT && e->obj && e->obj->objectKind == OBJECT_KIND_PROPERTY) return nullptr;
  return e;
}

// The argument slot a plain argument read takes: inside the frame's
// arguments and set; null when the general push must run.
inline const RValue* VM_PlainArgument(const VMExecContext* ctx, int32_t slot) {
  const ScriptArgumentBlock& args = ctx->arguments;
  return slot < args.count && !args.values[slot].IsUnset() ? &args.values[slot] : nullptr;
}

// The member a plain push.v of a local takes: set, and neither an array
// (owner bookkeeping) nor an object or accessor (property access); null when
// the general push must run.
inline const RValue* VM_PlainLocalValue(const RValue* member) {
  const uint32_t kind = member ? member->Kind() : VALUE_UNSET;
  return kind == VALUE_UNSET || kind == VALUE_ARRAY || kind == VALUE_OBJECT || kind == VALUE_ACCESSOR
             ? nullptr
             : member;
}

// The orders (bit 0 equal, 1 less, 2 greater) for which comparison kind (1
// less, 2 less or equal, 3 equal, 4 not equal, 5 greater or equal, 6
// greater) holds.
inline uint32_t VM_CompareMask(uint32_t kind) {
  constexpr uint8_t kMasks[8] = {0, 0b010, 0b011, 0b001, 0b110, 0b101, 0b100, 0};
  return kMasks[kind & 7];
}
// The order of e, the difference of two plain numbers: 0 equal (within the
// math epsilon, or eps), 1 less, 2 greater.
inline uint32_t VM_DifferenceOrderWithin(double e, double eps) {
  return (e < -eps ? 1u : 0u) | (e > eps ? 2u : 0u);
}
inline uint32_t VM_DifferenceOrder(double e) {
  return VM_DifferenceOrderWithin(e, Math_Epsilon());
}
// Whether comparison kind holds for e, the difference of two plain numbers,
// which are equal within the math epsilon.
inline bool VM_DifferenceHolds(uint32_t kind, double e) {
  return (VM_CompareMask(kind) >> VM_DifferenceOrder(e)) & 1;
}

// The element at index of a local's value (slot, which may be null) that a
// plain read takes: a set element; null when the general push must run.
inline const RValue* VM_ReadableElement(RValue* slot, int32_t index) {
  const RValue* e = slot ? VM_PlainElement(slot, index) : nullptr;
  return e && !e->IsUnset() ? e : nullptr;
}

// The plain read itself: the element copied to out (raw storage) without
// owner bookkeeping. False, and nothing done, when the general push must run.
inline bool VM_ReadElementPlain(RValue* slot, int32_t index, RValue* out) {
  const RValue* e = VM_ReadableElement(slot, index);
  if (!e) return false;
  Array_LastWritten() = nullptr;
  RValue_CopyInto(out, e);
  return true;
}

// The plain case of storing value into the element at index of a local's
// value (slot, which may be null): a number or string stored into an element
// that exists, when no copy-on-write copy is due, or appended one past the
// end of an array held once (its room grows geometrically); the value is
// consumed. Anything else is left to the general pop: false, nothing done.
// Always inlined: the plain loop's element records pay a call's register
// saves otherwise.
[[gnu::always_inline]] inline bool VM_WriteElementPlain(RValue* slot, int32_t index, RValue* value) {
  if (!slot || slot->Kind() != VALUE_ARRAY) return false;
  RValueArray* r = slot->array;
  if (!r || !r->owner || index < 0 || (r->flags & ARRAY_FLAG_IMMUTABLE)) return false;
  const uint32_t kind = value->Kind();
  if (kind == VALUE_ARRAY || kind == VALUE_OBJECT || kind == VALUE_UNSET) return false;
  RValue* e;
  if (index == r->length) {
    // An append to an array held once: the new element is the number 0,
    // nothing to release, and no copy is due.
    if (r->refCount != 1 || !Array_GrowByOne(r)) return false;
    e = r->items + index;
  } else {
    if (index > r->length) return false;
    e = r->items + index;
    if (e->Kind() == VALUE_OBJECT && e->obj && e->obj->objectKind == OBJECT_KIND_PROPERTY) return false;
    if (ArrayCopyOnWrite && Array_CurrentOwner() != r->owner && r->refCount != 1) return false;
    RValue_Release(e);
  }
  // The value is consumed: its bits (and any count it holds) move into the element.
  e->i64 = value->i64;
  e->flags = value->flags;
  e->kind = value->kind;
  return true;
}

// Makes out (raw storage) a value from the typed entry at p: .d real, .f
// real, .i real (int32 when keepInt), .l int64, .b bool, .s the string (the
// pointer moves), .v the value itself (moved). Types without a stack value
// give undefined.
void VM_TypedToValue(uint32_t type, const uint8_t* p, RValue* out, bool keepInt);
// Stores value (consumed) into slot id of the locals' slot array as the
// local pop does, when the slot there holds neither an array nor an object
// (no owner bookkeeping, no property setter); false, and nothing done,
// otherwise.
bool VM_StoreLocalSlot(KKObjectBase* locals, int32_t id, RValue* value);
// Releases a typed entry (strings and values).
void VM_ReleaseTyped(uint32_t type, uint8_t* p);
// Writes a value as a typed entry of the type at p (size VM_StackSize(type));
// the value is consumed (moved or released).
void VM_ValueToTyped(uint32_t type, RValue* value, uint8_t* p);

// Jumps by the branch word's signed word count from ctx->currentPc; a target
// outside the code, or inside extra data, stops the code instead.
void VM_BranchTo(uint32_t word, VMExecContext* ctx);

// Raises a "ReferenceError" with the text.
void VM_ReferenceError(const char* text);

// The text name of a variable id, for messages.
const char* VM_VariableName(int32_t id);
// The name of a scope for messages ("self", "global", ... or the number).
const char* VM_ScopeName(int32_t scope, char* buffer, int32_t size);
