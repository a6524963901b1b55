// Building the pre-decoded records from the handlers that dispatch
// preparation chose: a record is filled only for a handler whose run has
// already been recognised and bounds-checked, so decoding it here is safe.
#include <cstring>

#include "core/memory/memory_manager.h"
#include "core/vm/exec/vm_fast.h"
#include "core/vm/exec/vm_members.h"
#include "core/vm/exec/vm_method_call.h"
#include "core/vm/instructions/vm_instructions.h"

namespace {

constexpr uint32_t kOpcodeDrop = 0x9E;  // popz (0xFF, the break word, shares its handler)
constexpr uint32_t kOpcodeConv = 7;
constexpr uint32_t kOpcodeDiv = 9;
constexpr uint8_t kOpcodeMul = 0x08, kOpcodeAdd = 0x0C, kOpcodeSub = 0x0D;
constexpr uint32_t kPlainLocalReference = 0xA0000000u;  // no index, scope from the operand

uint32_t WordAt(const uint8_t* code, int32_t pc) {
  return VM_Load<uint32_t>(code + pc);
}

// The instruction number a branch lands on, or -1 when the target is
// outside the code or inside extra data (the handler reports that).
int32_t TargetIndex(int64_t target, int32_t size, const int32_t* index) {
  if (target < 0 || target > size) return -1;
  return index[target / 4];
}

bool SetBranch(VMFastOp* f, int64_t target, int32_t size, const int32_t* index) {
  const int32_t n = TargetIndex(target, size, index);
  if (n < 0) return false;
  f->targetIndex = n;
  return true;
}

// The source word of a run: pushloc (a local id) or push.v of an argument.
void DecodeSource(VMFastOp* f, const uint8_t* code, int32_t pc) {
  const uint32_t reference = VM_Load<uint32_t>(code + pc + 4);
  f->fromArgument = (VM_Opcode(WordAt(code, pc)) & 0x1F) == 0;
  f->operand = static_cast<int32_t>(f->fromArgument ? reference & 0xFF : reference & 0x7FFFFFF);
}

// The int constant after the source; returns the pc after it.
int32_t DecodeConstant(VMFastOp* f, const uint8_t* code, int32_t pc) {
  const uint32_t word = WordAt(code, pc);
  f->constant = (VM_Opcode(word) & 0x1F) == 4 ? VM_Operand(word) : VM_Load<int32_t>(code + pc + 4);
  return pc + static_cast<int32_t>(VM_InstructionSize(word));
}

VMFastKind ArithValuesKind(uint32_t word) {
  return VM_Type1(word) == VM_TYPE_VAR && VM_Type2(word) == VM_TYPE_VAR ? VM_FAST_ARITH_VALUES : VM_FAST_CALL;
}

// conv.s.v in the plain form (no mode bits).
bool IsStringToValue(uint32_t word) {
  return (VM_Opcode(word) & 0x1F) == kOpcodeConv && (word & 0x300) == 0 && VM_Type1(word) == VM_TYPE_STRING &&
         VM_Type2(word) == VM_TYPE_VAR;
}

// conv.d.v in the plain form.
bool IsRealToValue(uint32_t word) {
  return (VM_Opcode(word) & 0x1F) == kOpcodeConv && (word & 0x300) == 0 && VM_Type1(word) == VM_TYPE_DOUBLE &&
         VM_Type2(word) == VM_TYPE_VAR;
}

// The cache entries a record has of its own (VMMemberCache's size each).
int32_t CacheEntries(const VMFastOp& f) {
  if (f.kind == VM_FAST_CALL_METHOD) return sizeof(VMMethodCallCache) / sizeof(VMMemberCache);
  return f.kind == VM_FAST_PUSH_MEMBER || f.kind == VM_FAST_POP_MEMBER || f.kind == VM_FAST_STRING_VALUE ||
                 f.kind == VM_FAST_CALL_SCRIPT
             ? 1
             : 0;
}

// Fills f for the instruction at pc whose handler is h (then is the next
// instruction's handler); leaves kind VM_FAST_CALL when the handler must
// always run.
void Decode(VMFastOp* f, VMHandler h, VMHandler then, const uint8_t* code, int32_t pc, int32_t size,
            const int32_t* index) {
  const uint32_t word = WordAt(code, pc);
  if (h == DoPush && VM_Type1(word) == VM_TYPE_STRING && then == DoConv && pc + 12 <= size &&
      IsStringToValue(WordAt(code, pc + 8))) {
    f->kind = VM_FAST_STRING_VALUE;
    f->operand = VM_Load<int32_t>(code + pc + 4);
    f->words = 2;
  } else if (h == DoPush && VM_Type1(word) == VM_TYPE_DOUBLE && then == DoConv && pc + 16 <= size &&
             IsRealToValue(WordAt(code, pc + 12))) {
    f->kind = VM_FAST_REAL_VALUE;
    VM_SetFastReal(f, VM_Load<double>(code + pc + 4));
    f->words = 2;
  } else if (h == DoPush && VM_Type1(word) == VM_TYPE_DOUBLE &&
             (then == DoAddNumbers || then == DoSubNumbers || then == DoMulNumbers) && pc + 16 <= size &&
             VM_Type1(WordAt(code, pc + 12)) == VM_TYPE_DOUBLE &&
             VM_Type2(WordAt(code, pc + 12)) == VM_TYPE_VAR) {
    f->kind = VM_FAST_ARITH_REAL;
    f->op = static_cast<uint8_t>(VM_Opcode(WordAt(code, pc + 12)));
    VM_SetFastReal(f, VM_Load<double>(code + pc + 4));
    f->words = 2;
  } else if (h == DoPushImmediate) {
    f->kind = VM_FAST_PUSH_INT;
    f->constant = VM_Operand(word);
  } else if (h == DoPushArgument) {
    f->kind = VM_FAST_PUSH_ARGUMENT;
    f->operand = static_cast<int32_t>(VM_Load<uint32_t>(code + pc + 4) & 0xFF);
  } else if (h == DoPushLocal || h == DoPushLocalVariable) {
    f->kind = h == DoPushLocal ? VM_FAST_PUSH_LOCAL : VM_FAST_PUSH_LOCAL_VALUE;
    f->operand = static_cast<int32_t>(VM_Load<uint32_t>(code + pc + 4) & 0x7FFFFFF);
  } else if (h == DoPushLocalElement || h == DoPopLocalElement) {
    f->kind = h == DoPushLocalElement ? VM_FAST_PUSH_ELEMENT : VM_FAST_POP_ELEMENT;
    f->operand = static_cast<int32_t>(VM_Load<uint32_t>(code + pc + 4) & 0x7FFFFFF);
  } else if (h == DoPushMember || h == DoPopMember) {
    f->kind = h == DoPushMember ? VM_FAST_PUSH_MEMBER : VM_FAST_POP_MEMBER;
    f->op = VM_Operand(word) == kVMScopeSelf ? 1 : 0;
    f->constant = static_cast<int32_t>(VM_Load<uint32_t>(code + pc + 4) & 0x7FFFFFF);
  } else if (h == DoPopLocal &&
             (VM_Load<uint32_t>(code + pc + 4) & kPlainLocalReference) == kPlainLocalReference) {
    // No index and the scope from the operand: nothing else on the stack.
    f->kind = VM_FAST_POP_LOCAL;
    f->operand = static_cast<int32_t>(VM_Load<uint32_t>(code + pc + 4) & 0x7FFFFFF);
  } else if (h == DoConvIntToVar) {
    f->kind = VM_FAST_INT_VALUE;
  } else if (h == DoDup && VM_Type1(word) == VM_TYPE_VAR && (word & 0xFFFF) == 0) {
    f->kind = VM_FAST_DUP_VALUE;
  } else if (h == DoPopNull && VM_Opcode(word) == kOpcodeDrop && VM_Type1(word) == VM_TYPE_VAR) {
    f->kind = VM_FAST_DROP_VALUE;
  } else if (h == DoCallScript) {
    f->kind = VM_FAST_CALL_SCRIPT;
    f->operand = VM_Load<int32_t>(code + pc + 4);
    f->constant = static_cast<int32_t>(word & 0xFFFF);
  } else if (h == DoCall && VM_Type1(word) == VM_TYPE_VAR) {
    f->kind = VM_FAST_CALL_METHOD;
    f->constant = static_cast<int32_t>(word & 0xFFFF);
  } else if (h == DoRet && ((word >> 16) & 0xFF) == VM_TYPE_VAR) {
    f->kind = VM_FAST_RETURN_VALUE;
  } else if (h == DoBranch) {
    if (SetBranch(f, int64_t{pc} + 4 * int64_t{VM_BranchWords(word)}, size, index)) f->kind = VM_FAST_BRANCH;
  } else if (h == DoAddNumbers || h == DoSubNumbers || h == DoMulNumbers) {
    f->kind = ArithValuesKind(word);
    f->op = static_cast<uint8_t>(VM_Opcode(word));
  } else if (h == DoDiv && VM_Opcode(word) == kOpcodeDiv && (word & 0xF00) == 0) {
    // Only the plain form: a mode or flag bit leaves it to the handler.
    if (ArithValuesKind(word) == VM_FAST_ARITH_VALUES) f->kind = VM_FAST_DIVIDE_VALUES;
  } else if (h == DoFusedArithStore) {
    f->kind = VM_FAST_ARITH_STORE;
    f->op = static_cast<uint8_t>(VM_Opcode(word));
    f->operand = static_cast<int32_t>(VM_Load<uint32_t>(code + pc + 8) & 0x7FFFFFF);
    f->words = 2;
  } else if (h == DoFusedIndex) {
    f->kind = VM_FAST_INDEX;
    DecodeSource(f, code, pc);
    f->words = 2;
  } else if (h == DoFusedTest) {
    DecodeSource(f, code, pc);
    const int32_t at = DecodeConstant(f, code, pc + 8);
    const uint32_t compare = WordAt(code, at), branch = WordAt(code, at + 4);
    // The orders for which the branch is taken: those where the comparison
    // holds for bt, the others for bf.
    const uint32_t holds = VM_CompareMask((compare >> 8) & 7);
    f->compare = static_cast<uint8_t>(VM_Opcode(branch) == 0xB7 ? holds : ~holds & 7);
    f->words = 4;
    if (SetBranch(f, int64_t{at} + 4 + 4 * int64_t{VM_BranchWords(branch)}, size, index))
      f->kind = VM_FAST_TEST;
  } else if (h == DoFusedArith || h == DoFusedUpdate) {
    DecodeSource(f, code, pc);
    const int32_t at = DecodeConstant(f, code, pc + 8);
    f->op = static_cast<uint8_t>(VM_Opcode(WordAt(code, at)));
    const bool update = h == DoFusedUpdate;
    f->words = update ? 4 : 3;
    // x - k is x + (-k), and x - 0 is x * 1, bit for bit (both kinds of
    // number, -0 and NaN included), so the records add or multiply; -k of
    // the least int has no int, and its run stays with the handler.
    if (f->op == kOpcodeSub && f->constant == 0) {
      f->op = kOpcodeMul;
      f->constant = 1;
    } else if (f->op == kOpcodeSub && f->constant != INT32_MIN) {
      f->op = kOpcodeAdd;
      f->constant = -f->constant;
    }
    if (f->op != kOpcodeSub) f->kind = update ? VM_FAST_UPDATE : VM_FAST_ARITH;
  }
}

// A plain read of a local or an argument.
bool IsRead(const VMFastOp& f) {
  return f.kind == VM_FAST_PUSH_ARGUMENT || f.kind == VM_FAST_PUSH_LOCAL ||
         f.kind == VM_FAST_PUSH_LOCAL_VALUE;
}

// Longer runs made of two records: an index run followed by an element read
// or store of a local array, a read returned at once or stored into an
// element, an element read that an arithmetic store takes, and an update
// followed by a jump (the end of a counted loop).
void CombineRuns(VMFastOp* ops, int32_t n, int32_t count) {
  VMFastOp* f = &ops[n];
  const int32_t after = n + f->words;
  if (after >= count) return;
  const VMFastOp& g = ops[after];
  if (f->kind == VM_FAST_PUSH_INT && g.kind == VM_FAST_INT_VALUE) {
    f->kind = VM_FAST_PUSH_INT_VALUE;
    f->words += g.words;
  } else if (f->kind == VM_FAST_INDEX && !f->fromArgument &&
             (g.kind == VM_FAST_PUSH_ELEMENT || g.kind == VM_FAST_POP_ELEMENT)) {
    f->kind = g.kind == VM_FAST_PUSH_ELEMENT ? VM_FAST_LOAD_ELEMENT : VM_FAST_STORE_ELEMENT;
    f->constant = g.operand;
    f->words += g.words;
  } else if (f->kind == VM_FAST_PUSH_MEMBER && f->op == 1 && g.kind == VM_FAST_DUP_VALUE &&
             after + 1 < count && ops[after + 1].kind == VM_FAST_CALL_METHOD) {
    // self.m(...): the member is the method value and the call's target; the
    // member read keeps its cache, the call's goes in targetIndex.
    const VMFastOp& call = ops[after + 1];
    f->kind = VM_FAST_MEMBER_CALL;
    f->operand = call.constant;
    f->targetIndex = call.second;
    f->words += g.words + call.words;
  } else if (f->kind == VM_FAST_ARITH && g.kind == VM_FAST_CALL_SCRIPT) {
    // The last argument computed, then the call: the call keeps its own
    // record (words stays the run's), the loop goes on to it at once.
    f->kind = VM_FAST_ARITH_CALL;
  } else if (f->kind == VM_FAST_UPDATE && g.kind == VM_FAST_BRANCH) {
    // A counted loop's jump back usually lands on the loop's test of the
    // same local.
    const VMFastOp& test = ops[g.targetIndex];
    const bool testsLocal = test.kind == VM_FAST_TEST && !test.fromArgument && test.operand == f->operand;
    f->kind = testsLocal ? VM_FAST_UPDATE_TEST : VM_FAST_UPDATE_BRANCH;
    f->targetIndex = g.targetIndex;
  }
}

// The second pass: runs whose second record is an element run of the first.
void CombineElementRuns(VMFastOp* ops, int32_t n, int32_t count) {
  VMFastOp* f = &ops[n];
  const int32_t after = n + f->words;
  if (after >= count) return;
  const VMFastOp& g = ops[after];
  if (IsRead(*f) && (g.kind == VM_FAST_PUSH_MEMBER || g.kind == VM_FAST_POP_MEMBER) && g.op == 0) {
    // The read is the member instruction's target.
    f->op = f->kind;
    f->kind = g.kind == VM_FAST_PUSH_MEMBER ? VM_FAST_READ_MEMBER : VM_FAST_WRITE_MEMBER;
    f->constant = g.constant;
    f->second = g.second;
    f->words += g.words;
  } else if (IsRead(*f) && g.kind == VM_FAST_RETURN_VALUE) {
    f->op = f->kind;
    f->kind = VM_FAST_RETURN_SOURCE;
  } else if (IsRead(*f) && g.kind == VM_FAST_STORE_ELEMENT) {
    f->op = f->kind;
    f->kind = VM_FAST_STORE_READ;
    f->second = g.operand;  // the index local
    f->constant = g.constant;
    f->words += g.words;
  } else if (f->kind == VM_FAST_LOAD_ELEMENT && g.kind == VM_FAST_ARITH_STORE) {
    f->kind = VM_FAST_ELEMENT_STORE;
    f->op = g.op;
    f->second = g.operand;  // the local stored into
    f->words += g.words;
  }
}

// The third pass: a read that an element arithmetic store takes as its
// left side (s = s + a[i]). The record keeps the store's fields, the read's
// kind and operand beside them, and the read's own position: a case the
// record leaves runs the read's handler, then the store's record after it.
void CombineElementUpdates(VMFastOp* ops, int32_t n, int32_t count) {
  VMFastOp* f = &ops[n];
  const int32_t after = n + f->words;
  if (after >= count || !IsRead(*f) || ops[after].kind != VM_FAST_ELEMENT_STORE) return;
  const VMFastOp read = *f;
  *f = ops[after];
  f->kind = VM_FAST_ELEMENT_UPDATE;
  f->pc = read.pc;
  f->length = read.length;
  f->words += read.words;
  f->compare = read.kind;
  f->targetIndex = read.operand;
}

// The fourth pass: a read (of a local, an argument or a member of one) that
// an arithmetic record takes as its right side, an arithmetic result
// written into a member or returned at once, and a test of an argument
// that returns it when the branch is not taken. The arithmetic record stays in place after
// the read's: a case the combined record leaves runs the first word's
// handler, then the records after it one by one.
void CombineArithOperands(VMFastOp* ops, int32_t n, int32_t count) {
  VMFastOp* f = &ops[n];
  const int32_t after = n + f->words;
  if (after >= count) return;
  const VMFastOp& g = ops[after];
  if ((IsRead(*f) || f->kind == VM_FAST_READ_MEMBER) && g.kind == VM_FAST_ARITH_VALUES) {
    if (f->kind != VM_FAST_READ_MEMBER) f->op = f->kind;
    f->kind = f->kind == VM_FAST_READ_MEMBER ? VM_FAST_READ_MEMBER_ARITH : VM_FAST_READ_ARITH;
    f->compare = g.op;
    f->words += g.words;
  } else if (f->kind == VM_FAST_TEST && f->fromArgument && g.kind == VM_FAST_RETURN_SOURCE &&
             g.op == VM_FAST_PUSH_ARGUMENT && g.operand == f->operand) {
    // if (argument < k) return argument: the return keeps its record.
    f->kind = VM_FAST_TEST_RETURN;
  } else if (f->kind == VM_FAST_ARITH_VALUES && g.kind == VM_FAST_RETURN_VALUE) {
    // A read before it has already taken it as its right side (above): the
    // combined read goes on to the ret's record.
    f->kind = VM_FAST_ARITH_RETURN;
  } else if (f->kind == VM_FAST_ARITH_VALUES && g.kind == VM_FAST_WRITE_MEMBER) {
    f->kind = VM_FAST_ARITH_WRITE_MEMBER;
    f->compare = f->op;
    f->op = g.op;
    f->operand = g.operand;
    f->constant = g.constant;
    f->second = g.second;
    f->words += g.words;
  }
}

// The fifth pass: a counted loop (a test of a local, its body, the update of
// that local and the jump back) whose whole body is one element record in
// its common form, s = s + a[i] or a[i] = x, every local read by pushloc.
// The update record keeps its fields and the body's number: after the body
// has run by its own record, the update runs the rounds that follow in place
// (vm_fast_loop.cpp).
void CombineLoops(VMFastOp* ops, int32_t n) {
  VMFastOp* f = &ops[n];
  if (f->kind != VM_FAST_UPDATE_TEST || ops[f->targetIndex].kind != VM_FAST_TEST) return;
  const int32_t body = f->targetIndex + ops[f->targetIndex].words;
  if (body >= n) return;
  const VMFastOp& b = ops[body];
  if (body + b.words != n) return;
  if (b.kind == VM_FAST_ELEMENT_UPDATE && b.compare == VM_FAST_PUSH_LOCAL && !b.fromArgument) {
    f->kind = VM_FAST_LOOP_ELEMENT_UPDATE;
  } else if (b.kind == VM_FAST_STORE_READ && b.op == VM_FAST_PUSH_LOCAL) {
    f->kind = VM_FAST_LOOP_STORE_READ;
  } else {
    return;
  }
  f->second = body;
}

// The sixth pass: a local read by pushloc that a read's arithmetic record
// takes as its left side (x * x, d * b.m): both values are read where they
// are and the result pushed. The record keeps the arithmetic record's
// fields, the local beside them, and the pushloc's position: a case it
// leaves runs the pushloc's handler, then the arithmetic record after it.
void CombineLeftReads(VMFastOp* ops, int32_t n, int32_t count) {
  VMFastOp* f = &ops[n];
  const int32_t after = n + f->words;
  if (f->kind != VM_FAST_PUSH_LOCAL || after >= count) return;
  const VMFastOp& g = ops[after];
  if (g.kind != VM_FAST_READ_ARITH && g.kind != VM_FAST_READ_MEMBER_ARITH) return;
  const VMFastOp read = *f;
  *f = g;
  f->kind = g.kind == VM_FAST_READ_ARITH ? VM_FAST_LOCAL_READ_ARITH : VM_FAST_LOCAL_MEMBER_ARITH;
  f->pc = read.pc;
  f->length = read.length;
  f->words += read.words;
  f->targetIndex = read.operand;
}

// The seventh pass: reads of a member of self that an update of the same
// member takes (self.m = self.m op x, where x is a local or argument read or
// a real constant) or that is returned at once. The member read keeps its
// fields and cache; a case the record leaves runs the read's handler, then
// the records after it by their own (the arithmetic and the write, or the
// ret).
void CombineSelfMembers(VMFastOp* ops, int32_t n, int32_t count) {
  VMFastOp* f = &ops[n];
  if (f->kind != VM_FAST_PUSH_MEMBER || f->op != 1 || f->words != 1 || n + 1 >= count) return;
  const VMFastOp& g = ops[n + 1];
  if (g.kind == VM_FAST_RETURN_VALUE) {
    f->kind = VM_FAST_RETURN_MEMBER;
    return;
  }
  if (g.kind != VM_FAST_READ_ARITH && g.kind != VM_FAST_ARITH_REAL) return;
  const int32_t write = n + 1 + g.words;
  if (write >= count) return;
  const VMFastOp& pop = ops[write];
  if (pop.kind != VM_FAST_POP_MEMBER || pop.op != 1 || pop.constant != f->constant) return;
  f->kind = VM_FAST_MEMBER_UPDATE;
  f->words += g.words + pop.words;
}

// The eighth pass: a constant made a value (an int, which conv.i.v makes a
// real, or a real) and returned at once. The record keeps the value as a
// real constant's record does; a case it leaves runs the constant's first
// word's handler, then the records after it (the conversion and the ret).
void CombineConstantReturns(VMFastOp* ops, int32_t n, int32_t count) {
  VMFastOp* f = &ops[n];
  if (f->kind != VM_FAST_PUSH_INT_VALUE && f->kind != VM_FAST_REAL_VALUE) return;
  if (n + f->words >= count || ops[n + f->words].kind != VM_FAST_RETURN_VALUE) return;
  if (f->kind == VM_FAST_PUSH_INT_VALUE) VM_SetFastReal(f, f->constant);
  f->kind = VM_FAST_RETURN_REAL;
}

// The last pass: a test whose branch depends on "less" alone (taken when
// less, or when not less) gets the record that makes that one comparison.
// The earlier passes read tests as VM_FAST_TEST; its fields stay.
void SpecialiseTests(VMFastOp* f) {
  if (f->kind != VM_FAST_TEST && f->kind != VM_FAST_TEST_RETURN) return;
  if (f->compare != 2 && f->compare != 5) return;
  f->op = f->compare == 5 ? 1 : 0;
  f->kind = f->kind == VM_FAST_TEST ? VM_FAST_TEST_LESS : VM_FAST_TEST_LESS_RETURN;
}

}  // namespace

VMFastOp* VM_BuildFastOps(const uint8_t* code, int32_t size, const VMHandler* handlers, const int32_t* index,
                          int32_t count) {
  auto* ops = static_cast<VMFastOp*>(KK_CALLOC(sizeof(VMFastOp) * (count + 1)));
  int32_t n = 0;
  for (int32_t pc = 0; pc + 4 <= size && n < count; ++n) {
    const int32_t length = static_cast<int32_t>(VM_InstructionSize(WordAt(code, pc)));
    VMFastOp* f = &ops[n];
    f->pc = pc;
    f->length = length;
    f->words = 1;
    if (pc + length <= size)
      Decode(f, handlers[n], n + 1 < count ? handlers[n + 1] : nullptr, code, pc, size, index);
    if (f->kind == VM_FAST_CALL) {
      f->words = 1;
    }
    pc += length;
  }
  // Each member, string and script call record's cache, after the last record.
  int32_t members = 0;
  for (int32_t k = 0; k < count; ++k) {
    if (const int32_t entries = CacheEntries(ops[k])) {
      ops[k].second = static_cast<int32_t>(sizeof(VMFastOp) * (count + 1) + sizeof(VMMemberCache) * members);
      members += entries;
    }
  }
  if (members > 0) {
    const size_t records = sizeof(VMFastOp) * (count + 1);
    ops = static_cast<VMFastOp*>(KK_REALLOC(ops, records + sizeof(VMMemberCache) * members));
    std::memset(reinterpret_cast<char*>(ops) + records, 0, sizeof(VMMemberCache) * members);
  }
  for (int32_t k = 0; k < count; ++k) CombineRuns(ops, k, count);
  for (int32_t k = 0; k < count; ++k) CombineElementRuns(ops, k, count);
  for (int32_t k = 0; k < count; ++k) CombineElementUpdates(ops, k, count);
  for (int32_t k = 0; k < count; ++k) CombineArithOperands(ops, k, count);
  for (int32_t k = 0; k < count; ++k) CombineLoops(ops, k);
  for (int32_t k = 0; k < count; ++k) CombineLeftReads(ops, k, count);
  for (int32_t k = 0; k < count; ++k) CombineSelfMembers(ops, k, count);
  for (int32_t k = 0; k < count; ++k) CombineConstantReturns(ops, k, count);
  for (int32_t k = 0; k < count; ++k) SpecialiseTests(&ops[k]);
  ops[count].kind = VM_FAST_END;
  ops[count].pc = size / 4 * 4;
  return ops;
}

void VM_FreeFastOps(VMFastOp* ops) {
  if (!ops) return;
  for (const VMFastOp* f = ops; f->kind != VM_FAST_END; ++f) {
    if (f->kind != VM_FAST_STRING_VALUE) continue;
    CountedString_Release(reinterpret_cast<VMStringCache*>(reinterpret_cast<char*>(ops) + f->second)->string);
  }
  KK_FREE(ops);
}
