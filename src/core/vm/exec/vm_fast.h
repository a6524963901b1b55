#pragma once
// Pre-decoded forms of the commonest instructions and fused runs. Dispatch
// preparation builds one record per instruction next to the handler table;
// the plain interpreter loop does the record's common case in place, with
// its position kept in registers, and calls the instruction's handler for
// everything else (kind VM_FAST_CALL, or any case the record's fast path
// does not cover). The handler then decides as it always does, so the two
// ways agree by construction: a fast path only ever does what the handler's
// own first case would have done.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "core/vm/exec/vm_buffer.h"

enum VMFastKind : uint8_t {
  VM_FAST_CALL = 0,            // call the handler
  VM_FAST_END,                 // the slot past the last instruction
  VM_FAST_PUSH_INT,            // pushi
  VM_FAST_PUSH_ARGUMENT,       // push.v of an argument slot
  VM_FAST_PUSH_LOCAL,          // pushloc
  VM_FAST_PUSH_LOCAL_VALUE,    // push.v of a local without index
  VM_FAST_TEST,                // source, int constant, compare, bt/bf
  VM_FAST_ARITH,               // source, int constant, add/sub/mul
  VM_FAST_UPDATE,              // local = local op constant
  VM_FAST_INDEX,               // pushloc, conv.v.i
  VM_FAST_ARITH_VALUES,        // add/sub/mul .v.v
  VM_FAST_ARITH_STORE,         // add/sub/mul .v.v, pop.v.v into a local
  VM_FAST_BRANCH,              // b
  VM_FAST_PUSH_ELEMENT,        // push.v of a local's element
  VM_FAST_POP_ELEMENT,         // pop.v.v into a local's element
  VM_FAST_LOAD_ELEMENT,        // pushloc, conv.v.i, push.v of a local's element
  VM_FAST_STORE_ELEMENT,       // pushloc, conv.v.i, pop.v.v into a local's element
  VM_FAST_UPDATE_BRANCH,       // local = local op constant, b
  VM_FAST_CALL_SCRIPT,         // call.i of a script
  VM_FAST_RETURN_VALUE,        // ret.v
  VM_FAST_UPDATE_TEST,         // local = local op constant, b to a test of that local
  VM_FAST_RETURN_SOURCE,       // a local or argument read, ret.v
  VM_FAST_STORE_READ,          // a local or argument read stored into a local's element at a local index
  VM_FAST_ELEMENT_STORE,       // add/sub/mul .v.v of a local's element at a local index, pop.v.v into a local
  VM_FAST_PUSH_MEMBER,         // push.v of a member of the stack target or of self
  VM_FAST_POP_MEMBER,          // pop.v.v into a member of the stack target or of self
  VM_FAST_READ_MEMBER,         // a local or argument read, push.v of its member
  VM_FAST_WRITE_MEMBER,        // a local or argument read, pop.v.v into its member
  VM_FAST_INT_VALUE,           // conv.i.v
  VM_FAST_PUSH_INT_VALUE,      // pushi, conv.i.v
  VM_FAST_DUP_VALUE,           // dup.v of the top value
  VM_FAST_DROP_VALUE,          // popz.v
  VM_FAST_STRING_VALUE,        // push.s of a game string, conv.s.v
  VM_FAST_REAL_VALUE,          // push.d, conv.d.v
  VM_FAST_ARITH_REAL,          // push.d, add/sub/mul .d.v
  VM_FAST_DIVIDE_VALUES,       // div.v.v
  VM_FAST_ARITH_CALL,          // source, int constant, add/sub/mul, then the call.i of a script after it
  VM_FAST_ELEMENT_UPDATE,      // a local or argument read, then VM_FAST_ELEMENT_STORE with it as left side
  VM_FAST_POP_LOCAL,           // pop.v.v into a local (the plain reference form)
  VM_FAST_READ_ARITH,          // a local or argument read, add/sub/mul .v.v with it as the right side
  VM_FAST_READ_MEMBER_ARITH,   // VM_FAST_READ_MEMBER, add/sub/mul .v.v with the member as the right side
  VM_FAST_ARITH_WRITE_MEMBER,  // add/sub/mul .v.v, then VM_FAST_WRITE_MEMBER of the result
  VM_FAST_CALL_METHOD,         // call.v (the handler runs it; the record keeps a VMMethodCallCache)
  VM_FAST_MEMBER_CALL,         // push.v of a member of self, dup.v, call.v of it (vm_method_call.h)
  VM_FAST_LOOP_ELEMENT_UPDATE,  // VM_FAST_UPDATE_TEST closing a loop whose body is one VM_FAST_ELEMENT_UPDATE
  VM_FAST_LOOP_STORE_READ,      // VM_FAST_UPDATE_TEST closing a loop whose body is one VM_FAST_STORE_READ
  VM_FAST_LOCAL_READ_ARITH,     // pushloc, then VM_FAST_READ_ARITH with the local as the left side
  VM_FAST_LOCAL_MEMBER_ARITH,   // pushloc, then VM_FAST_READ_MEMBER_ARITH with the local as the left side
  VM_FAST_ARITH_RETURN,         // add/sub/mul .v.v, then ret.v of the result (the ret keeps its record)
  VM_FAST_TEST_RETURN,          // VM_FAST_TEST of an argument whose way on is VM_FAST_RETURN_SOURCE of it
  VM_FAST_MEMBER_UPDATE,     // push.v of a member of self, VM_FAST_READ_ARITH or VM_FAST_ARITH_REAL with it
                             // as the left side, pop.v.v into the same member (the records after the
                             // first keep theirs)
  VM_FAST_RETURN_MEMBER,     // push.v of a member of self, ret.v (the ret keeps its record)
  VM_FAST_RETURN_REAL,       // VM_FAST_PUSH_INT_VALUE or VM_FAST_REAL_VALUE, ret.v (the value as a real
                             // constant's record keeps it; the ret keeps its record)
  VM_FAST_TEST_LESS,         // VM_FAST_TEST whose branch follows "less" alone (x < k, x >= k)
  VM_FAST_TEST_LESS_RETURN,  // VM_FAST_TEST_RETURN likewise
};

struct VMFastOp {
  uint8_t kind;
  uint8_t op;            // arithmetic opcode (0x0C add, 0x0D sub, 0x08 mul); a combined read's kind;
                         // a member record's scope is self (1) or the stack target (0)
                         // (a string record's operand: the game string's index)
  uint8_t fromArgument;  // the source is an argument slot, not a local
  uint8_t compare;       // a test's orders that take the branch (bit 0 equal, 1 less, 2 greater;
                         // a "less" test's op: 1 when the branch is taken unless less);
                         // an element update's read kind; the arithmetic opcode of a read or
                         // member write combined with one
  int32_t pc;            // where the instruction starts
  int32_t operand;       // local id or argument slot
  int32_t constant;      // the int constant of a run; the array local of an element run; a member id
  int32_t words;         // instructions the run covers
  int32_t length;        // bytes of the first instruction (its handler expects pc past them)
  int32_t second;        // a combined run's second local: the index of a stored read, the local an
                         // element arithmetic store writes; a member record's cache (bytes from
                         // the first record: the caches follow the last record, VMMemberCache or
                         // VMStringCache); a loop record's body (its record number)
  int32_t targetIndex;   // the instruction number a branch lands on; an element update's read operand;
                         // a member call's method cache (as second); the left local of a combined
                         // read's arithmetic
};
static_assert(sizeof(VMFastOp) == 32, "one record is indexed by a shift");

// A real constant's record keeps the value's bytes in operand and constant.
inline void VM_SetFastReal(VMFastOp* f, double value) {
  std::memcpy(reinterpret_cast<char*>(f) + offsetof(VMFastOp, operand), &value, sizeof(value));
}
inline double VM_FastReal(const VMFastOp& f) {
  double value;
  std::memcpy(&value, reinterpret_cast<const char*>(&f) + offsetof(VMFastOp, operand), sizeof(value));
  return value;
}
static_assert(offsetof(VMFastOp, constant) == offsetof(VMFastOp, operand) + 4, "operand, then constant");

// One record per instruction (count + 1, the last VM_FAST_END), made from
// the code and its handler and word index tables; freed with KK_FREE.
VMFastOp* VM_BuildFastOps(const uint8_t* code, int32_t size, const VMHandler* handlers, const int32_t* index,
                          int32_t count);

// Frees records made by VM_BuildFastOps and what their caches hold.
void VM_FreeFastOps(VMFastOp* ops);

// Runs instructions until the outermost code ends or the run is left for a
// handler in an outer context (the plain loop; see vm_fast_loop.cpp).
uint8_t* VM_RunFast(VMExecContext* ctx, uint8_t* sp);
