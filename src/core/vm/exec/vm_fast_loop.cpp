// The plain interpreter loop. The position (pc and instruction number), the
// code and its tables live in registers while instructions with a
// pre-decoded record run in place; before any handler is called the
// context is brought up to date exactly as the handler expects it (pc past
// the word, nextIndex past the instruction, currentPc at the word), and
// everything is read back afterwards, since a handler may jump, call,
// return or grow the stack block.
#include <cmath>
#include <cstring>

#include "core/code/host_hooks.h"
#include "core/errors/exceptions.h"
#include "core/objects/array.h"
#include "core/values/conversions.h"
#include "core/values/operators.h"
#include "core/vm/exec/vm_fast.h"
#include "core/vm/exec/vm_members.h"
#include "core/vm/exec/vm_method_call.h"
#include "core/vm/frames/vm_frames_inline.h"
#include "core/vm/instructions/vm_instructions.h"

namespace {

constexpr uint8_t kOpAdd = 0x0C, kOpSub = 0x0D;

inline bool IsNumberKind(uint32_t kind) {
  return kind == VALUE_INT32 || kind == VALUE_REAL;
}

// A number the fused handlers take whole (a NaN goes to the handler, which
// hands it to the general comparison).
inline bool IsPlainNumber(const RValue* v) {
  // Reals first: conv.i.v makes reals, so most numbers are.
  const uint32_t kind = v->Kind();
  if (kind == VALUE_REAL) [[likely]]
    return !std::isnan(v->real);
  return kind == VALUE_INT32;
}

// The frame's locals object's slot array, read once per frame: nothing an
// in-place record does can change it, and every handler call is followed
// by a fresh read.
struct LocalSlots {
  RValue* slots;
  uint32_t count;

  void Load(const KKObjectBase* locals) {
    slots = locals ? locals->slots : nullptr;
    count = slots ? locals->slotCount : 0;
  }
  // The slot id of the slot array, or null (VM_LocalSlot's first case).
  RValue* Slot(int32_t id) const { return static_cast<uint32_t>(id) < count ? &slots[id] : nullptr; }
  // As VM_LocalSlot.
  RValue* Find(const VMExecContext* ctx, int32_t id) const {
    return static_cast<uint32_t>(id) < count ? &slots[id] : VM_LocalSlot(ctx->locals, id);
  }
};

// The value a plain read of kind pushes (VM_FAST_PUSH_ARGUMENT,
// VM_FAST_PUSH_LOCAL or VM_FAST_PUSH_LOCAL_VALUE), or null when its handler
// must run.
[[gnu::always_inline]] inline const RValue* ReadValue(uint8_t kind, int32_t operand, const VMExecContext* ctx,
                                                      const LocalSlots& locals) {
  if (kind == VM_FAST_PUSH_ARGUMENT) return VM_PlainArgument(ctx, operand);
  const RValue* member = locals.Find(ctx, operand);
  if (kind == VM_FAST_PUSH_LOCAL) return member && !member->IsUnset() ? member : nullptr;
  return VM_PlainLocalValue(member);
}

// The argument slot of a run that goes on only with a number (which an
// unset slot is not: the kind check after it stands for the plain read's),
// inside the frame's arguments; null when the general read must run.
inline const RValue* NumberArgument(const VMExecContext* ctx, int32_t slot) {
  const ScriptArgumentBlock& args = ctx->arguments;
  return static_cast<uint32_t>(slot) < static_cast<uint32_t>(args.count) ? &args.values[slot] : nullptr;
}

// The source of a run: a local or an argument. Every run checks that it is
// a number before it goes on.
inline const RValue* SourceValue(const VMFastOp& f, const VMExecContext* ctx, const LocalSlots& locals) {
  if (f.fromArgument) return NumberArgument(ctx, f.operand);
  return ReadValue(VM_FAST_PUSH_LOCAL, f.operand, ctx, locals);
}

inline void SetInt(RValue* out, uint32_t v) {
  out->i64 = 0;
  out->i32 = static_cast<int32_t>(v);
  out->flags = 0;
  out->kind = VALUE_INT32;
}

// A number value (int32 or real) as a real.
inline double NumberAsReal(const RValue* v) {
  return v->Kind() == VALUE_INT32 ? v->i32 : v->real;
}

inline uint32_t IntOp(uint8_t op, uint32_t x, uint32_t y) {
  return op == kOpAdd ? x + y : op == kOpSub ? x - y : x * y;
}
inline double RealOp(uint8_t op, double x, double y) {
  return op == kOpAdd ? x + y : op == kOpSub ? x - y : x * y;
}

// x op y for two number values: int32 (wrapping) when both are int32, else
// real, as the plain-number handlers make it.
inline void ArithValues(RValue* out, uint8_t op, const RValue* x, const RValue* y) {
  const bool xInt = x->Kind() == VALUE_INT32, yInt = y->Kind() == VALUE_INT32;
  if (xInt && yInt) {
    SetInt(out, IntOp(op, static_cast<uint32_t>(x->i32), static_cast<uint32_t>(y->i32)));
    return;
  }
  const double a = xInt ? x->i32 : x->real, b = yInt ? y->i32 : y->real;
  RValue_ConstructFromReal(out, RealOp(op, a, b));
}

// x (a number) op the constant of an arithmetic or update record, whose op
// is add or mul (dispatch preparation makes the subtractions additions and
// multiplications: vm_fast_ops.cpp).
inline void ArithConstant(RValue* out, uint8_t op, const RValue* x, int32_t constant) {
  const bool add = op == kOpAdd;
  if (x->Kind() == VALUE_REAL) [[likely]] {
    const double c = constant;
    RValue_ConstructFromReal(out, add ? x->real + c : x->real * c);
    return;
  }
  const uint32_t a = static_cast<uint32_t>(x->i32), c = static_cast<uint32_t>(constant);
  SetInt(out, add ? a + c : a * c);
}

// The difference of v and the constant; false when v is not a plain number
// (a NaN included: the handler hands it to the general comparison).
inline bool DifferenceFromConstant(const VMFastOp& f, const RValue* v, double* e) {
  const uint32_t kind = v->Kind();
  if (kind == VALUE_REAL) [[likely]] {
    *e = v->real - static_cast<double>(f.constant);
    return !std::isnan(*e);
  }
  if (kind != VALUE_INT32) return false;
  *e = static_cast<double>(int64_t{v->i32} - int64_t{f.constant});
  return true;
}

// Whether v is less than the constant within the math epsilon, for a test
// whose branch depends on that alone; false when v is not a plain number (a
// NaN included, as above). The constant minus v is the difference above
// negated exactly, so "less" is the one order test it needs.
inline bool LessThanConstant(const VMFastOp& f, const RValue* v, bool* less) {
  const uint32_t kind = v->Kind();
  double d;
  if (kind == VALUE_REAL) [[likely]] {
    d = static_cast<double>(f.constant) - v->real;
    if (std::isnan(d)) return false;
  } else if (kind == VALUE_INT32) {
    d = static_cast<double>(int64_t{f.constant} - int64_t{v->i32});
  } else {
    return false;
  }
  *less = d > Math_Epsilon();
  return true;
}

// left op right (number values) stored into a local slot as the plain pop
// stores it (an operand may be the slot: the result is made first). Left a
// call of its own: inlined into the loop, it made n-body's runs take 4%
// more instructions.
inline void StoreArith(RValue* slot, uint8_t op, const RValue* left, const RValue* right) {
  RValue result;
  ArithValues(&result, op, left, right);
  ArrayIndexError.flag = false;
  RValue_Release(slot);
  RValue_CopyInto(slot, &result);
}

// A local slot that a plain store may overwrite (as VM_StoreLocalSlot).
inline RValue* StorableLocal(const LocalSlots& locals, int32_t id) {
  if (static_cast<uint32_t>(id) >= locals.count) return nullptr;
  RValue* slot = &locals.slots[id];
  const uint32_t kind = slot->Kind();
  return kind == VALUE_ARRAY || kind == VALUE_OBJECT ? nullptr : slot;
}

// The index run's int: the local (a number) truncated toward zero.
inline bool IndexOf(const RValue* v, int32_t* at) {
  const uint32_t kind = v ? v->Kind() : VALUE_UNSET;
  if (!IsNumberKind(kind)) return false;
  *at = kind == VALUE_REAL ? Real_Trunc32(v->real) : v->i32;
  return true;
}
inline bool IndexValue(const VMFastOp& f, const VMExecContext* ctx, const LocalSlots& locals, int32_t* at) {
  return IndexOf(SourceValue(f, ctx, locals), at);
}

// local = local op constant on a local slot that holds a plain number.
inline bool Update(const VMFastOp& f, const LocalSlots& locals) {
  if (static_cast<uint32_t>(f.operand) >= locals.count) return false;
  RValue* slot = &locals.slots[f.operand];
  if (!IsPlainNumber(slot)) return false;
  ArrayIndexError.flag = false;
  // The slot holds a number: nothing to release before it is overwritten.
  ArithConstant(slot, f.op, slot, f.constant);
  return true;
}

// An update record's local when it holds a real that is no NaN (the
// counter a combined step and test takes), else null.
inline RValue* RealCounter(const VMFastOp& f, const LocalSlots& locals) {
  RValue* counter = locals.Slot(f.operand);
  return counter && counter->Kind() == VALUE_REAL && !std::isnan(counter->real) ? counter : nullptr;
}

// A record's cache (vm_fast.h: its offset from the first record).
inline VMMemberCache* MemberCache(const VMFastOp* fast, const VMFastOp& f) {
  return reinterpret_cast<VMMemberCache*>(reinterpret_cast<char*>(const_cast<VMFastOp*>(fast)) + f.second);
}

// The own member slot of the object a combined member run's read gives, or
// null (the read is not a plain object value, or the member is not its own).
inline RValue* ReadMemberTarget(const VMFastOp& f, const VMFastOp* fast, const VMExecContext* ctx,
                                const LocalSlots& locals) {
  const RValue* target = ReadValue(f.op, f.operand, ctx, locals);
  KKObjectBase* object = target ? VM_MemberObject(kVMScopeStackTarget, target, nullptr) : nullptr;
  return object ? VM_CachedMemberSlot(MemberCache(fast, f), object, f.constant) : nullptr;
}

// What instruction n's handler expects of the context: pc past its word,
// nextIndex at the next instruction, currentPc at the word.
inline void HandlerView(VMExecContext* ctx, const VMFastOp& f, int32_t n) {
  ctx->currentPc = f.pc;
  ctx->pc = f.pc + f.length;
  ctx->nextIndex = n + 1;
}

// The code the record kept for its script: one whose start an earlier call
// found valid (VM_CallIsPlain's tests of the code hold), given at the hooks'
// generation of now; else null.
inline VMCode* KeptScriptCode(const VMCallCache* cache) {
  return cache->generation == VM_CodeGeneration() ? cache->code : nullptr;
}

// The script lookup hook's answer for function id, kept for the record once
// that code's start is known valid.
inline VMCode* LookUpScriptCode(VMCallCache* cache, int32_t id) {
  VMCode* code = VM_ScriptCode(id - FUNCTION_ID_SCRIPT_BASE);
  if (code && code->entryIndex >= 0) *cache = {code, VM_CodeGeneration(), 0, 0};
  return code;
}

// How a loop record's rounds ended: before a record that runs next (the
// body's, for a round its first case does not cover, or the test's target),
// before the messages (the branch count reached their period), or at a NaN
// difference, which the test's handler decides.
enum class LoopEnd : uint8_t { kNext, kMessages, kNaN };

struct LoopRounds {
  LoopEnd end;
  int32_t next;       // the record that runs next (kNext, kMessages)
  uint32_t branches;  // the branch count after the rounds
};

// The step and test of a loop record's rounds: update_test's first case on
// a real counter, with what the two records hold taken once.
struct LoopStep {
  RValue* counter;
  double constant;  // the step's
  double bound;     // the test's constant
  double eps;       // the math epsilon, which nothing in a round changes
  int32_t target;   // the test's target
  int32_t body;     // the body's record, the test's way on
  uint32_t branches;
  uint8_t op;
  uint8_t compare;  // the test's orders that take its branch

  LoopStep(const VMFastOp& f, const VMFastOp& test, RValue* stepped, uint32_t count)
      : counter(stepped),
        constant(f.constant),
        bound(test.constant),
        eps(Math_Epsilon()),
        target(test.targetIndex),
        body(f.second),
        branches(count),
        op(f.op),
        compare(test.compare) {}

  // One round's step and test; true when the body runs next, else what
  // ended the rounds in *rounds.
  [[gnu::always_inline]] bool Round(LoopRounds* rounds) {
    const double stepped = RealOp(op, counter->real, constant);
    ArrayIndexError.flag = false;
    RValue_ConstructFromReal(counter, stepped);
    const double difference = stepped - bound;
    if (std::isnan(difference)) [[unlikely]] {
      *rounds = {LoopEnd::kNaN, 0, branches};
      return false;
    }
    const int32_t next = (compare >> VM_DifferenceOrderWithin(difference, eps)) & 1 ? target : body;
    // The jump back and the test's branch count as two; the messages come
    // after the test when either reached the period.
    branches += 2;
    if ((branches & 4095) < 2) [[unlikely]] {
      *rounds = {LoopEnd::kMessages, next, branches};
      return false;
    }
    if (next != body) {
      *rounds = {LoopEnd::kNext, next, branches};
      return false;
    }
    return true;
  }
  LoopRounds AtBody() const { return {LoopEnd::kNext, body, branches}; }
};

// The rounds of a loop whose body is into = left op array[index]: the
// locals that the rounds write or read as reals were reals on entry and
// only the rounds write them (see the loop records), so only the element is
// checked: inside the length, and a real (set, and no accessor). Their own
// function: inside the loop's, their values did not stay in registers.
[[gnu::noinline]] LoopRounds ElementUpdateRounds(LoopStep step, uint8_t op, const RValue* left,
                                                 const RValue* index, RValue* into, const RValue* items,
                                                 uint32_t length) {
  LoopRounds rounds;
  for (;;) {
    if (!step.Round(&rounds)) return rounds;
    const uint32_t at = static_cast<uint32_t>(Real_Trunc32(index->real));
    if (at >= length || items[at].Kind() != VALUE_REAL) return step.AtBody();
    Array_LastWritten() = nullptr;
    RValue_ConstructFromReal(into, RealOp(op, left->real, items[at].real));
  }
}

// A number holds no count: its bits are the copy.
inline void CopyNumber(RValue* e, const RValue* number) {
  e->i64 = number->i64;
  e->flags = number->flags;
  e->kind = number->kind;
}

// The rounds of a loop whose body is r[index] = read, both locals numbers
// on entry that only the step may write (as a real): each round's index is
// checked against the length, an append against the room, an element
// written over for a number (nothing to release, no accessor). appendable
// and writable are VM_WriteElementPlain's share checks, which nothing in a
// round changes.
[[gnu::noinline]] LoopRounds StoreReadRounds(LoopStep step, const RValue* read, const RValue* index,
                                             RValueArray* r, bool appendable, bool writable) {
  RValue* const items = r->items;
  const int32_t room = r->reserved;
  int32_t length = r->length;
  LoopRounds rounds;
  for (;;) {
    if (!step.Round(&rounds)) return rounds;
    const int32_t at = index->Kind() == VALUE_REAL ? Real_Trunc32(index->real) : index->i32;
    if (at == length) {
      // An append within the room: the new element needs nothing released,
      // and it is written before the length takes it in.
      if (!appendable || length >= room) return step.AtBody();
      CopyNumber(items + at, read);
      r->length = ++length;
    } else {
      if (static_cast<uint32_t>(at) >= static_cast<uint32_t>(length) || !writable ||
          !IsNumberKind(items[at].Kind()))
        return step.AtBody();
      CopyNumber(items + at, read);
    }
  }
}

}  // namespace

// Each record kind has its own label, and every label ends in a jump of its
// own to the next record's label (threaded dispatch: the branch predictor
// learns each instruction's successor separately).
uint8_t* VM_RunFast(VMExecContext* ctx, uint8_t* sp) {
  static const void* const kLabels[] = {&&call,
                                        &&end_of_code,
                                        &&push_int,
                                        &&push_argument,
                                        &&push_local,
                                        &&push_local_value,
                                        &&test,
                                        &&arith,
                                        &&update,
                                        &&index,
                                        &&arith_values,
                                        &&arith_store,
                                        &&branch,
                                        &&push_element,
                                        &&pop_element,
                                        &&load_element,
                                        &&store_element,
                                        &&update_branch,
                                        &&call_script,
                                        &&return_value,
                                        &&update_test,
                                        &&return_source,
                                        &&store_read,
                                        &&element_store,
                                        &&push_member,
                                        &&pop_member,
                                        &&read_member,
                                        &&write_member,
                                        &&int_value,
                                        &&push_int_value,
                                        &&dup_value,
                                        &&drop_value,
                                        &&string_value,
                                        &&push_real_value,
                                        &&arith_real,
                                        &&divide_values,
                                        &&arith_call,
                                        &&element_update,
                                        &&pop_local,
                                        &&read_arith,
                                        &&read_member_arith,
                                        &&arith_write_member,
                                        &&call,
                                        &&member_call,
                                        &&loop_element_update,
                                        &&loop_store_read,
                                        &&local_read_arith,
                                        &&local_member_arith,
                                        &&arith_return,
                                        &&test_return,
                                        &&member_update,
                                        &&return_member,
                                        &&return_real,
                                        &&test_less,
                                        &&test_less_return};
  static_assert(sizeof(kLabels) / sizeof(kLabels[0]) == VM_FAST_TEST_LESS_RETURN + 1,
                "a label for every kind");
  ExceptionState& ex = Exception_State();
  ctx->nextIndex = ctx->buffer->instructionIndex[ctx->pc / 4];
  const VMFastOp* fast = ctx->buffer->fast;
  const uint8_t* limit = ctx->stackBlock + kVMStackReserve;
  int32_t n = ctx->nextIndex;
  LocalSlots locals;
  locals.Load(ctx->locals);
  const VMFastOp* f;
  const RValue* tested;  // the value a test compares
  double difference;     // and its difference from the constant
  bool less;             // or whether it is less than the constant
  bool taken;            // whether a test's branch is taken
  LoopRounds rounds;     // how a loop record's rounds ended

// The next record. Every record that pushes, and every handler call, first
// makes sure of the reserve above the block's start (VM_RESERVE).
#define VM_DISPATCH()       \
  do {                      \
    f = &fast[n];           \
    goto* kLabels[f->kind]; \
  } while (0)
#define VM_RESERVE() \
  if (sp < limit) goto grow
// A plain read of the given kind pushed as a value.
#define VM_PUSH_READ(kind)                                         \
  do {                                                             \
    VM_RESERVE();                                                  \
    const RValue* read = ReadValue(kind, f->operand, ctx, locals); \
    if (!read) goto call;                                          \
    sp -= 16;                                                      \
    RValue_CopyInto(VM_Value(sp), read);                           \
    VM_NEXT();                                                     \
  } while (0)
// After the context changed under the loop (a handler ran, a call or a
// return): read the position and the frame back and go on, or, when the
// code has ended, go to stop. Calls and returns made in place reload on the
// spot, each with a jump of its own; neither starts an unwinding (a failed
// call throws out of the loop or stops the code).
#define VM_RELOAD_OR(stop)                       \
  do {                                           \
    if (ctx->pc >= ctx->buffer->size) goto stop; \
    fast = ctx->buffer->fast;                    \
    limit = ctx->stackBlock + kVMStackReserve;   \
    n = ctx->nextIndex;                          \
    locals.Load(ctx->locals);                    \
    VM_DISPATCH();                               \
  } while (0)
#define VM_NEXT()  \
  do {             \
    n += f->words; \
    VM_DISPATCH(); \
  } while (0)
// After a call entered in place: the callee's records, start and locals.
// A call that padded its arguments may have grown the block; one that did
// not pad left it (and so the limit) as it was.
#define VM_ENTERED_UNPADDED(script) \
  do {                              \
    fast = (script)->buffer->fast;  \
    n = (script)->entryIndex;       \
    locals.Load(ctx->locals);       \
    VM_DISPATCH();                  \
  } while (0)
#define VM_ENTERED(script)                     \
  do {                                         \
    limit = ctx->stackBlock + kVMStackReserve; \
    VM_ENTERED_UNPADDED(script);               \
  } while (0)
// After a return made in place: the caller's position and locals come from
// the pop itself (the block, and so the limit, is as it was). A return to
// the very end of the code lands on the end's record.
#define VM_RETURNED(caller)       \
  do {                            \
    fast = (caller).buffer->fast; \
    n = (caller).index;           \
    locals.Load((caller).locals); \
    VM_DISPATCH();                \
  } while (0)

  VM_DISPATCH();

grow:
  ctx->pc = fast[n].pc;
  ctx->nextIndex = n;
  sp = VM_GrowStack(sp, ctx);
  limit = ctx->stackBlock + kVMStackReserve;
  f = &fast[n];
  goto* kLabels[f->kind];

push_int:
  VM_RESERVE();
  sp -= 4;
  VM_Store<int32_t>(sp, f->constant);
  VM_NEXT();

int_value : {
  VM_RESERVE();
  const int32_t v = VM_Load<int32_t>(sp);
  sp -= 12;
  RValue_ConstructFromReal(VM_Value(sp), v);
  VM_NEXT();
}

push_real_value:
  VM_RESERVE();
  sp -= 16;
  RValue_ConstructFromReal(VM_Value(sp), VM_FastReal(*f));
  VM_NEXT();

push_int_value:
  VM_RESERVE();
  sp -= 16;
  RValue_ConstructFromReal(VM_Value(sp), f->constant);
  VM_NEXT();

dup_value:
  VM_RESERVE();
  // The handler reports a value that is not the frame's own.
  if (reinterpret_cast<const uint8_t*>(ctx->frame) - sp < 16) goto call;
  sp -= 16;
  RValue_CopyInto(VM_Value(sp), VM_Value(sp + 16));
  VM_NEXT();

drop_value:
  // The handler reports an unset value.
  if (VM_Value(sp)->IsUnset()) goto call;
  RValue_Release(VM_Value(sp));
  sp += 16;
  VM_NEXT();

string_value : {
  VM_RESERVE();
  const char* text = VM_GameString(f->operand);
  if (!text) goto call;
  // The value shares the string the record keeps for its text (a string's
  // text never changes).
  auto* cache = reinterpret_cast<VMStringCache*>(MemberCache(fast, *f));
  if (cache->text != text) {
    CountedString* made = CountedString_Create(text);
    CountedString_Release(cache->string);
    *cache = {text, made, 0};
  }
  CountedString_AddRef(cache->string);
  sp -= 16;
  RValue* value = VM_Value(sp);
  value->str = cache->string;
  value->flags = 0;
  value->kind = VALUE_STRING;
  VM_NEXT();
}

push_argument:
  VM_PUSH_READ(VM_FAST_PUSH_ARGUMENT);
push_local:
  VM_PUSH_READ(VM_FAST_PUSH_LOCAL);
push_local_value:
  VM_PUSH_READ(VM_FAST_PUSH_LOCAL_VALUE);

return_source : {
  if (VM_InOutermostFrame(ctx)) goto call;
  VMCallerView caller;
  if (f->op == VM_FAST_PUSH_ARGUMENT && f->operand == ctx->arguments.count - 1) {
    // The last argument is where the result goes: a value holding no count
    // stays where it is (its copy, the slot's release and the move give the
    // same bits).
    const RValue* v = VM_PlainArgument(ctx, f->operand);
    if (v && !v->NeedsRelease()) {
      sp = VM_PopNestedFrameInline<VMLastArgument::kKeep, VMEntry::kInPlace>(ctx, &caller) - 16;
      VM_RETURNED(caller);
    }
  }
  // The read value is copied out before the pop releases the callee's slots.
  const RValue* v = ReadValue(f->op, f->operand, ctx, locals);
  if (!v) goto call;
  alignas(16) unsigned char value[sizeof(RValue)];
  RValue_CopyInto(reinterpret_cast<RValue*>(value), v);
  sp = VM_PopNestedFrameInline<VMLastArgument::kRelease, VMEntry::kInPlace>(ctx, &caller) - 16;
  VM_MoveValueBits(sp, value);
  VM_RETURNED(caller);
}

push_element:
  VM_RESERVE();
  if (!VM_ReadElementPlain(locals.Find(ctx, f->operand), VM_Load<int32_t>(sp), VM_Value(sp - 12))) goto call;
  sp -= 12;
  VM_NEXT();

pop_element:
  if (!VM_WriteElementPlain(locals.Find(ctx, f->operand), VM_Load<int32_t>(sp), VM_Value(sp + 4))) goto call;
  sp += 20;
  VM_NEXT();

load_element : {
  VM_RESERVE();
  int32_t at;
  if (!IndexValue(*f, ctx, locals, &at) ||
      !VM_ReadElementPlain(locals.Find(ctx, f->constant), at, VM_Value(sp - 16)))
    goto call;
  sp -= 16;
  VM_NEXT();
}

store_element : {
  int32_t at;
  if (!IndexValue(*f, ctx, locals, &at) ||
      !VM_WriteElementPlain(locals.Find(ctx, f->constant), at, VM_Value(sp)))
    goto call;
  sp += 16;
  VM_NEXT();
}

store_read : {
  // A copy of the read is stored; when the store cannot be made plainly the
  // copy is dropped and the words run one by one.
  const RValue* read;
  int32_t at;
  if (f->op == VM_FAST_PUSH_LOCAL) {
    // The common case first: the value, the index and the array all in the
    // frame's slot array, and the index a real (or an int).
    const RValue* index = locals.Slot(f->second);
    read = locals.Slot(f->operand);
    if (read && index && !read->IsUnset() && IndexOf(index, &at)) {
      RValue* array = locals.Slot(f->constant);
      if (array && IsNumberKind(read->Kind())) {
        // A number holds no count: its bits are the copy.
        alignas(16) unsigned char copy[sizeof(RValue)];
        auto* value = reinterpret_cast<RValue*>(copy);
        std::memcpy(copy, read, sizeof(RValue));
        if (VM_WriteElementPlain(array, at, value)) VM_NEXT();
        goto call;
      }
    }
  }
  read = ReadValue(f->op, f->operand, ctx, locals);
  if (!read || !IndexOf(ReadValue(VM_FAST_PUSH_LOCAL, f->second, ctx, locals), &at)) goto call;
  alignas(16) unsigned char copy[sizeof(RValue)];
  auto* value = reinterpret_cast<RValue*>(copy);
  RValue_CopyInto(value, read);
  if (!VM_WriteElementPlain(locals.Find(ctx, f->constant), at, value)) {
    RValue_Release(value);
    goto call;
  }
  VM_NEXT();
}

element_store : {
  int32_t at;
  const RValue* right =
      IndexValue(*f, ctx, locals, &at) ? VM_ReadableElement(locals.Find(ctx, f->constant), at) : nullptr;
  const RValue* left = VM_Value(sp);
  RValue* slot = StorableLocal(locals, f->second);
  if (!right || !slot || !IsNumberKind(right->Kind()) || !IsNumberKind(left->Kind())) goto call;
  Array_LastWritten() = nullptr;
  StoreArith(slot, f->op, left, right);
  sp += 16;
  VM_NEXT();
}

element_update : {
  // As the read pushed and element_store after it: the read's value is the
  // left side in place of its copy on the stack (it may be the local stored
  // into).
  if (f->compare == VM_FAST_PUSH_LOCAL && !f->fromArgument) {
    // The common case first: left side, index, array and the local stored
    // into in the frame's slot array, and left side, index, element and
    // the stored-into local reals (nothing to release before the store).
    const RValue* left = locals.Slot(f->targetIndex);
    const RValue* index = locals.Slot(f->operand);
    RValue* array = locals.Slot(f->constant);
    RValue* slot = locals.Slot(f->second);
    if (left && index && array && slot && left->Kind() == VALUE_REAL && index->Kind() == VALUE_REAL &&
        slot->Kind() == VALUE_REAL) {
      const RValue* right = VM_ReadableElement(array, Real_Trunc32(index->real));
      if (right && right->Kind() == VALUE_REAL) {
        Array_LastWritten() = nullptr;
        ArrayIndexError.flag = false;
        RValue_ConstructFromReal(slot, RealOp(f->op, left->real, right->real));
        VM_NEXT();
      }
    }
  }
  const RValue* left = ReadValue(f->compare, f->targetIndex, ctx, locals);
  int32_t at;
  const RValue* right =
      IndexValue(*f, ctx, locals, &at) ? VM_ReadableElement(locals.Find(ctx, f->constant), at) : nullptr;
  RValue* slot = StorableLocal(locals, f->second);
  if (!left || !right || !slot || !IsNumberKind(right->Kind()) || !IsNumberKind(left->Kind())) goto call;
  Array_LastWritten() = nullptr;
  StoreArith(slot, f->op, left, right);
  VM_NEXT();
}

push_member : {
  VM_RESERVE();
  KKObjectBase* object = f->op ? ctx->self : VM_MemberObject(kVMScopeStackTarget, VM_Value(sp), nullptr);
  const RValue* slot = object ? VM_CachedMemberSlot(MemberCache(fast, *f), object, f->constant) : nullptr;
  if (!slot || !VM_ReadableMemberSlot(slot)) goto call;
  // A stack target is an object, which holds no count: its slot takes the value.
  if (f->op) sp -= 16;
  RValue_CopyInto(VM_Value(sp), slot);
  VM_NEXT();
}

pop_member : {
  const int32_t targets = f->op ? 0 : 16;
  const RValue* value = VM_Value(sp + targets);
  KKObjectBase* object = f->op ? ctx->self : VM_MemberObject(kVMScopeStackTarget, VM_Value(sp), nullptr);
  RValue* slot = object ? VM_CachedMemberSlot(MemberCache(fast, *f), object, f->constant) : nullptr;
  if (!slot || !VM_AssignableMemberSlot(slot) || !VM_BitwiseValue(value)) goto call;
  VM_StoreMemberPlain(slot, value);
  sp += targets + 16;
  VM_NEXT();
}

member_update : {
  // As push_member of self, the arithmetic record after it and pop_member
  // of the same member: the member is the left side where its copy on the
  // stack would have been, and the result goes back into its slot (the own
  // slot both member records take). A number member is one the plain read
  // copies and the plain write replaces; a number result holds no count.
  KKObjectBase* object = ctx->self;
  RValue* slot = object ? VM_CachedMemberSlot(MemberCache(fast, *f), object, f->constant) : nullptr;
  if (!slot || !IsNumberKind(slot->Kind())) goto call;
  const VMFastOp& arith = f[1];
  alignas(16) unsigned char bits[sizeof(RValue)];
  auto* result = reinterpret_cast<RValue*>(bits);
  if (arith.kind == VM_FAST_READ_ARITH) {
    const RValue* right = ReadValue(arith.op, arith.operand, ctx, locals);
    if (!right || !IsNumberKind(right->Kind())) goto call;
    ArithValues(result, arith.compare, slot, right);
  } else {
    RValue_ConstructFromReal(result, RealOp(arith.op, NumberAsReal(slot), VM_FastReal(arith)));
  }
  VM_StoreMemberPlain(slot, result);
  VM_NEXT();
}

return_member : {
  // As push_member of self, then return_value: the member's copy goes
  // straight to the caller's stack, made before the pop releases the
  // callee's slots.
  if (VM_InOutermostFrame(ctx)) goto call;
  KKObjectBase* object = ctx->self;
  const RValue* slot = object ? VM_CachedMemberSlot(MemberCache(fast, *f), object, f->constant) : nullptr;
  if (!slot || !VM_ReadableMemberSlot(slot)) goto call;
  alignas(16) unsigned char value[sizeof(RValue)];
  RValue_CopyInto(reinterpret_cast<RValue*>(value), slot);
  VMCallerView caller;
  sp = VM_PopNestedFrameInline<VMLastArgument::kRelease, VMEntry::kInPlace>(ctx, &caller) - 16;
  VM_MoveValueBits(sp, value);
  VM_RETURNED(caller);
}

return_real : {
  // A constant made a value and returned at once: the value is written
  // straight into the caller's stack.
  if (VM_InOutermostFrame(ctx)) goto call;
  const double value = VM_FastReal(*f);
  VMCallerView caller;
  sp = VM_PopNestedFrameInline<VMLastArgument::kRelease, VMEntry::kInPlace>(ctx, &caller) - 16;
  RValue_ConstructFromReal(VM_Value(sp), value);
  VM_RETURNED(caller);
}

read_member : {
  VM_RESERVE();
  RValue* slot = ReadMemberTarget(*f, fast, ctx, locals);
  if (!slot || !VM_ReadableMemberSlot(slot)) goto call;
  sp -= 16;
  RValue_CopyInto(VM_Value(sp), slot);
  VM_NEXT();
}

write_member : {
  RValue* slot = ReadMemberTarget(*f, fast, ctx, locals);
  const RValue* value = VM_Value(sp);
  if (!slot || !VM_AssignableMemberSlot(slot) || !VM_BitwiseValue(value)) goto call;
  VM_StoreMemberPlain(slot, value);
  sp += 16;
  VM_NEXT();
}

pop_local : {
  // As the local pop's first case: a value holding no reference moves into a
  // slot that holds neither an array nor an object.
  RValue* slot = StorableLocal(locals, f->operand);
  const RValue* value = VM_Value(sp);
  if (!slot || !VM_BitwiseValue(value)) goto call;
  VM_StoreMemberPlain(slot, value);
  sp += 16;
  VM_NEXT();
}

read_arith : {
  // The read is the right side where its copy on the stack would have been.
  const RValue* right = ReadValue(f->op, f->operand, ctx, locals);
  RValue* left = VM_Value(sp);
  if (!right || !IsNumberKind(right->Kind()) || !IsNumberKind(left->Kind())) goto call;
  ArithValues(left, f->compare, left, right);
  VM_NEXT();
}

read_member_arith : {
  // A number member is one the plain member read copies.
  const RValue* right = ReadMemberTarget(*f, fast, ctx, locals);
  RValue* left = VM_Value(sp);
  if (!right || !IsNumberKind(right->Kind()) || !IsNumberKind(left->Kind())) goto call;
  ArithValues(left, f->compare, left, right);
  VM_NEXT();
}

local_read_arith : {
  // The local is the left side where its copy on the stack would have been.
  VM_RESERVE();
  const RValue* left = ReadValue(VM_FAST_PUSH_LOCAL, f->targetIndex, ctx, locals);
  const RValue* right = ReadValue(f->op, f->operand, ctx, locals);
  if (!left || !right || !IsNumberKind(left->Kind()) || !IsNumberKind(right->Kind())) goto call;
  sp -= 16;
  ArithValues(VM_Value(sp), f->compare, left, right);
  VM_NEXT();
}

local_member_arith : {
  VM_RESERVE();
  const RValue* left = ReadValue(VM_FAST_PUSH_LOCAL, f->targetIndex, ctx, locals);
  if (!left || !IsNumberKind(left->Kind())) goto call;
  const RValue* right = ReadMemberTarget(*f, fast, ctx, locals);
  if (!right || !IsNumberKind(right->Kind())) goto call;
  sp -= 16;
  ArithValues(VM_Value(sp), f->compare, left, right);
  VM_NEXT();
}

arith_write_member : {
  const RValue* right = VM_Value(sp);
  const RValue* left = VM_Value(sp + 16);
  if (!IsNumberKind(right->Kind()) || !IsNumberKind(left->Kind())) goto call;
  RValue* slot = ReadMemberTarget(*f, fast, ctx, locals);
  if (!slot || !VM_AssignableMemberSlot(slot)) goto call;
  // A number holds no reference: the plain member write takes it.
  alignas(16) unsigned char bits[sizeof(RValue)];
  auto* result = reinterpret_cast<RValue*>(bits);
  ArithValues(result, f->compare, left, right);
  VM_StoreMemberPlain(slot, result);
  sp += 32;
  VM_NEXT();
}

arith : {
  VM_RESERVE();
  const RValue* v = SourceValue(*f, ctx, locals);
  if (!v || !IsPlainNumber(v)) goto call;
  sp -= 16;
  ArithConstant(VM_Value(sp), f->op, v, f->constant);
  VM_NEXT();
}

arith_call : {
  // The reserve for the argument and the call's record in one compare.
  if (sp < limit + 16 + kVMCallRoom) goto grow;
  const RValue* v = SourceValue(*f, ctx, locals);
  if (!v || !IsPlainNumber(v)) goto call;
  sp -= 16;
  ArithConstant(VM_Value(sp), f->op, v, f->constant);
  n += f->words;
  f = &fast[n];
  goto call_script_with_room;
}

update:
  if (!Update(*f, locals)) goto call;
  VM_NEXT();

update_branch:
  if (!Update(*f, locals)) goto call;
  n = f->targetIndex;
  if ((++g_VMState.branchCounter & 4095) == 0) goto messages;
  VM_DISPATCH();

index : {
  VM_RESERVE();
  int32_t at;
  if (!IndexValue(*f, ctx, locals, &at)) goto call;
  sp -= 4;
  VM_Store<int32_t>(sp, at);
  VM_NEXT();
}

arith_values : {
  const RValue* right = VM_Value(sp);
  const RValue* left = VM_Value(sp + 16);
  if (!IsNumberKind(right->Kind()) || !IsNumberKind(left->Kind())) goto call;
  ArithValues(VM_Value(sp + 16), f->op, left, right);
  sp += 16;
  VM_NEXT();
}

divide_values : {
  const RValue* right = VM_Value(sp);
  const RValue* left = VM_Value(sp + 16);
  // Two ints divide as ints, a zero divisor reported: the handler's case.
  if (!IsNumberKind(right->Kind()) || !IsNumberKind(left->Kind()) ||
      (left->Kind() == VALUE_INT32 && right->Kind() == VALUE_INT32))
    goto call;
  RValue_ConstructFromReal(VM_Value(sp + 16), NumberAsReal(left) / NumberAsReal(right));
  sp += 16;
  VM_NEXT();
}

arith_real : {
  // The value under the constant, op the constant, in the value's place (a
  // real: the constant is one).
  RValue* left = VM_Value(sp);
  if (!IsNumberKind(left->Kind())) goto call;
  RValue_ConstructFromReal(left, RealOp(f->op, NumberAsReal(left), VM_FastReal(*f)));
  VM_NEXT();
}

arith_store : {
  const RValue* right = VM_Value(sp);
  const RValue* left = VM_Value(sp + 16);
  RValue* slot = StorableLocal(locals, f->operand);
  if (!slot || !IsNumberKind(right->Kind()) || !IsNumberKind(left->Kind())) goto call;
  StoreArith(slot, f->op, left, right);
  sp += 32;
  VM_NEXT();
}

update_test : {
  // A real counter (conv.i.v makes reals, and an int step keeps them) is
  // stepped and tested with one kind check: the two records' first cases,
  // one after the other. Anything else takes the records one by one.
  RValue* counter = RealCounter(*f, locals);
  if (!counter) goto update_then_test;
  ArrayIndexError.flag = false;
  const double stepped = RealOp(f->op, counter->real, f->constant);
  RValue_ConstructFromReal(counter, stepped);
  n = f->targetIndex;
  f = &fast[n];
  difference = stepped - static_cast<double>(f->constant);
  if (std::isnan(difference)) {
    // The jump is counted here, the test's branch by its handler.
    if ((++g_VMState.branchCounter & 4095) == 0) goto messages;
    goto call;
  }
  n = (f->compare >> VM_DifferenceOrder(difference)) & 1 ? f->targetIndex : n + f->words;
  // The jump back and the test's branch count as two branches; the messages
  // come after the test when either reached the period.
  if (((g_VMState.branchCounter += 2) & 4095) < 2) goto messages;
  VM_DISPATCH();
}

// The loop records: update_test closing a loop whose body is one element
// record, running the rounds after the body's own record ran once. What the
// rounds' first cases depend on that only a store could change is checked
// on entry: the counter, the body's index and the other locals it reads are
// numbers (reals where the record's first case wants them), and the array's
// local holds an array record with an owner. In the rounds only the step
// and the body's store write the frame's slots, each a real into a local
// that held a real (an array's local is none of them), and nothing else
// runs, so those checks hold until the record is left: the array's record,
// its elements' block, its room, its owner and its share count stay as they
// were, but for the length that the record's own appends raise. Each round
// still checks what it changes or reads anew: the counter's difference for
// NaN, the index against the length, the element's kind, the append's room.
// A round whose body is not the first case leaves for the body's record,
// which runs it (the array's growth past its room among them), and the
// rounds go on when that record's run reaches this one again.
loop_element_update : {
  RValue* counter = RealCounter(*f, locals);
  if (!counter) goto update_then_test;
  const VMFastOp* update = &fast[f->second];
  const RValue* left = locals.Slot(update->targetIndex);
  const RValue* index = locals.Slot(update->operand);
  const RValue* held = locals.Slot(update->constant);
  RValue* into = locals.Slot(update->second);
  if (!left || !index || !held || !into || left->Kind() != VALUE_REAL || index->Kind() != VALUE_REAL ||
      into->Kind() != VALUE_REAL || held->Kind() != VALUE_ARRAY || !held->array || !held->array->owner)
    goto update_test;
  rounds =
      ElementUpdateRounds(LoopStep(*f, fast[f->targetIndex], counter, g_VMState.branchCounter), update->op,
                          left, index, into, held->array->items, static_cast<uint32_t>(held->array->length));
  goto loop_ended;
}

loop_store_read : {
  RValue* counter = RealCounter(*f, locals);
  if (!counter) goto update_then_test;
  const VMFastOp* store = &fast[f->second];
  const RValue* read = locals.Slot(store->operand);
  const RValue* index = locals.Slot(store->second);
  const RValue* held = locals.Slot(store->constant);
  if (!read || !index || !held || !IsNumberKind(read->Kind()) || !IsNumberKind(index->Kind()) ||
      held->Kind() != VALUE_ARRAY)
    goto update_test;
  RValueArray* r = held->array;
  if (!r || !r->owner || (r->flags & ARRAY_FLAG_IMMUTABLE)) goto update_test;
  rounds = StoreReadRounds(LoopStep(*f, fast[f->targetIndex], counter, g_VMState.branchCounter), read, index,
                           r, r->refCount == 1,
                           !ArrayCopyOnWrite || Array_CurrentOwner() == r->owner || r->refCount == 1);
  goto loop_ended;
}

loop_ended:
  g_VMState.branchCounter = rounds.branches;
  if (rounds.end == LoopEnd::kNaN) {
    // As update_test: the jump is counted here, the test's branch by its handler.
    n = f->targetIndex;
    f = &fast[n];
    if ((++g_VMState.branchCounter & 4095) == 0) goto messages;
    goto call;
  }
  n = rounds.next;
  if (rounds.end == LoopEnd::kMessages) goto messages;
  VM_DISPATCH();

update_then_test:
  if (!Update(*f, locals)) goto call;
  n = f->targetIndex;
  if ((++g_VMState.branchCounter & 4095) == 0) goto messages;
  // The test runs at once on the value just written.
  f = &fast[n];
  tested = &locals.slots[f->operand];
  goto test_value;

test:
  tested = SourceValue(*f, ctx, locals);
  if (!tested) goto call;
test_value:
  if (!DifferenceFromConstant(*f, tested, &difference)) goto call;
  n = (f->compare >> VM_DifferenceOrder(difference)) & 1 ? f->targetIndex : n + f->words;
  if ((++g_VMState.branchCounter & 4095) == 0) goto messages;
  VM_DISPATCH();

test_less:
  // As test, for a branch taken when less (op 0) or when not less (op 1).
  tested = SourceValue(*f, ctx, locals);
  if (!tested || !LessThanConstant(*f, tested, &less)) goto call;
  n = less != static_cast<bool>(f->op) ? f->targetIndex : n + f->words;
  if ((++g_VMState.branchCounter & 4095) == 0) goto messages;
  VM_DISPATCH();

test_return:
  // As test, then, when the branch is not taken, return_source's first
  // case: the value tested is a number (no count) in the last argument
  // slot, where it stays. Anything else goes on to the return's record.
  tested = NumberArgument(ctx, f->operand);
  if (!tested || !DifferenceFromConstant(*f, tested, &difference)) goto call;
  taken = (f->compare >> VM_DifferenceOrder(difference)) & 1;
  goto test_returns;

test_less_return:
  tested = NumberArgument(ctx, f->operand);
  if (!tested || !LessThanConstant(*f, tested, &less)) goto call;
  taken = less != static_cast<bool>(f->op);
test_returns : {
  n = taken ? f->targetIndex : n + f->words;
  if ((++g_VMState.branchCounter & 4095) == 0) goto messages;
  if (taken || f->operand != ctx->arguments.count - 1 || VM_InOutermostFrame(ctx)) VM_DISPATCH();
  VMCallerView caller;
  sp = VM_PopNestedFrameInline<VMLastArgument::kKeep, VMEntry::kInPlace>(ctx, &caller) - 16;
  VM_RETURNED(caller);
}

branch:
  n = f->targetIndex;
  if ((++g_VMState.branchCounter & 4095) == 0) goto messages;
  VM_DISPATCH();

end_of_code:
  if (f->pc >= ctx->buffer->size) {
    ctx->pc = f->pc;
    ctx->nextIndex = n;
    goto end;
  }
  // Fewer than 4 bytes left: no word to run.
  ctx->currentPc = f->pc;
  ctx->pc = ctx->buffer->size;
  sp = DoMalformed(0, sp, nullptr, ctx);
  goto resume;

call_script:
  // The reserve and the frame record's room in one compare.
  if (sp < limit + kVMCallRoom) goto grow;
call_script_with_room : {
  auto* cache = reinterpret_cast<VMCallCache*>(MemberCache(fast, *f));
  VMCode* script = KeptScriptCode(cache);
  // A call that pads its arguments (and may grow the block for them) is
  // made by the handler's entry, as one that is not plain.
  if (!script || g_VMState.totalDepth >= g_VMState.plainCallDepth || script->argCount > f->constant)
      [[unlikely]] {
    script = script ? script : LookUpScriptCode(cache, f->operand);
    if (!VM_CallIsPlain(script) || script->argCount > f->constant) {
      HandlerView(ctx, *f, n);
      sp = VM_CallScriptInline(script, f->constant, sp, ctx, nullptr);
      VM_RELOAD_OR(resume);
    }
  }
  // Entered in place: the callee's start is valid, and its position and
  // tables are known here without reading the context back.
  sp = vm_frames::EnterFrame<VMEntry::kInPlace>(script, f->constant, sp, ctx, nullptr, ctx->self,
                                                f->pc + f->length, n + f->words);
  VM_ENTERED_UNPADDED(script);
}

member_call : {
  if (sp < limit + kVMCallRoom) goto grow;
  // The member read as push_member takes it, then the general call.v's
  // plain case; anything else runs the three instructions one by one.
  KKObjectBase* object = ctx->self;
  const RValue* slot = object ? VM_CachedMemberSlot(MemberCache(fast, *f), object, f->constant) : nullptr;
  CScriptRef* method = slot ? Value_GetMethod(slot) : nullptr;
  if (!method) goto call;
  auto* cache = reinterpret_cast<VMMethodCallCache*>(reinterpret_cast<char*>(const_cast<VMFastOp*>(fast)) +
                                                     f->targetIndex);
  VMCode* script = VM_PlainMethodCode(cache, method, f->operand);
  if (!VM_CallIsPlain(script)) goto call;
  // The return comes back after the call.v.
  const int32_t returnPc = fast[n + f->words].pc;
  // The target is the member's own value: an unbound method runs with it.
  KKObjectBase* self = method->BoundSelf();
  sp = vm_frames::EnterFrame<VMEntry::kInPlace>(script, f->operand, sp, ctx, nullptr, self ? self : method,
                                                returnPc, n + f->words);
  VM_ENTERED(script);
}

return_value : {
  if (VM_InOutermostFrame(ctx)) goto call;
  // The value on top moves into the last argument slot, which the pop only
  // releases; nothing in the pop writes the callee's stack.
  VMCallerView caller;
  alignas(16) unsigned char value[sizeof(RValue)];
  VM_MoveValueBits(value, sp);
  sp = VM_PopNestedFrameInline<VMLastArgument::kRelease, VMEntry::kInPlace>(ctx, &caller) - 16;
  VM_MoveValueBits(sp, value);
  VM_RETURNED(caller);
}

arith_return : {
  // As arith_values, then return_value: the result goes straight to the
  // caller's stack. A case it leaves runs the arithmetic's handler, then the
  // ret's record after it.
  const RValue* right = VM_Value(sp);
  const RValue* left = VM_Value(sp + 16);
  if (VM_InOutermostFrame(ctx) || !IsNumberKind(right->Kind()) || !IsNumberKind(left->Kind())) goto call;
  alignas(16) unsigned char value[sizeof(RValue)];
  ArithValues(reinterpret_cast<RValue*>(value), f->op, left, right);
  VMCallerView caller;
  sp = VM_PopNestedFrameInline<VMLastArgument::kRelease, VMEntry::kInPlace>(ctx, &caller) - 16;
  VM_MoveValueBits(sp, value);
  VM_RETURNED(caller);
}

call:
  VM_RESERVE();
  HandlerView(ctx, *f, n);
  {
    const uint8_t* at = ctx->buffer->code + f->pc;
    sp = ctx->buffer->handlers[n](VM_Load<uint32_t>(at), sp, at + 4, ctx);
  }
  goto resume;

messages:
  // The host's window messages, between two instructions.
  ctx->pc = fast[n].pc;
  ctx->nextIndex = n;
  if (auto process = Host_Hooks().processMessages) process();

resume:
  if (ex.unwinding) {
    if (ex.handlerContext != ctx) return sp;
    sp = VM_ResumeCatch(ctx);
    ctx->nextIndex = ctx->buffer->instructionIndex[ctx->pc / 4];
  }
  VM_RELOAD_OR(end);

end:
  // A nested frame that runs past its end returns a real 0 to its caller.
  if (VM_InOutermostFrame(ctx) || ctx->stopped) return sp;
  sp = VM_PopFrame(sp, ctx) - 16;
  RValue_ConstructFromReal(VM_Value(sp), 0.0);
  goto resume;
#undef VM_RETURNED
#undef VM_ENTERED
#undef VM_ENTERED_UNPADDED
#undef VM_NEXT
#undef VM_RELOAD_OR
#undef VM_PUSH_READ
#undef VM_RESERVE
#undef VM_DISPATCH
}
