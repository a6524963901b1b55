// Checking byte-code programs that the debugger sends before they run.
#include "core/vm/exec/vm_program_check.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <unordered_map>
#include <vector>

#include "core/code/builtin_table.h"
#include "core/code/builtin_variables.h"
#include "core/code/host_hooks.h"
#include "core/code/variable_names.h"
#include "core/vm/exec/vm_exec.h"
#include "core/vm/frames/vm_debug_hooks.h"
#include "core/vm/instructions/vm_arith.h"
#include "core/vm/instructions/vm_instructions.h"

namespace {

constexpr uint32_t kOpPush = 0xC0, kOpPushLocal = 0xC1, kOpPushGlobal = 0xC2, kOpPushBuiltin = 0xC3,
                   kOpPop = 0x45, kOpCall = 0xD9, kOpPopEnv = 0xBB, kOpBreak = 0xFF;
constexpr int32_t kScopeLocal = -7, kScopeStackTarget = -9, kScopeContainer = -10, kScopeArgument = -13,
                  kScopeStatic = -16;
constexpr int32_t kScriptBase = 100000, kExtensionBase = 500000, kInstanceIdBase = 100000;

bool Fail(char* why, int32_t size, const char* format, ...) __attribute__((format(printf, 3, 4)));
bool Fail(char* why, int32_t size, const char* format, ...) {
  if (why && size > 0) {
    va_list args;
    va_start(args, format);
    std::vsnprintf(why, static_cast<size_t>(size), format, args);
    va_end(args);
  }
  return false;
}

uint32_t WordAt(const uint8_t* code, int32_t offset) {
  uint32_t word;
  std::memcpy(&word, code + offset, 4);
  return word;
}

bool BuiltinVariableExists(int32_t index) {
  return index >= 0 && index < Variable_BuiltIn_Count();
}

bool VariableExists(int32_t scope, bool scopeFromOperand, int32_t id) {
  // Locals, arguments and statics are slots of the program's own objects:
  // any slot number is looked up safely.
  if (scopeFromOperand && (scope == kScopeLocal || scope == kScopeArgument || scope == kScopeStatic))
    return true;
  if (id < kBuiltinVariableIdLimit) return BuiltinVariableExists(id);
  return id >= kUserVariableBase && Code_Variable_GetName(id) != nullptr;
}

bool FunctionExists(int32_t index) {
  if (index >= 0 && index < g_BuiltinCount) return true;
  if (index >= kScriptBase && index < kExtensionBase) {
    return VM_ScriptCode(index - kScriptBase) != nullptr;
  }
  return index >= kExtensionBase && Host_Hooks().extensionCall != nullptr;
}

bool StringExists(uint32_t type, int32_t index) {
  if (type == VM_TYPE_STRING) return VM_GameString(index) != nullptr;
  auto lookup = VM_DebugHooks().programString;
  return index >= 0 && lookup && lookup(index) != nullptr;
}

// The indexes that an instruction's extra data names.
bool CheckExtra(uint32_t word, const uint8_t* extra, char* why, int32_t size) {
  const uint32_t opcode = VM_Opcode(word), type = VM_Type1(word);
  int32_t value;
  std::memcpy(&value, extra, 4);
  if (opcode == kOpCall && type == VM_TYPE_INT && !FunctionExists(value))
    return Fail(why, size, "unknown function %d", value);
  if (opcode == kOpPushBuiltin && type == VM_TYPE_INT && !BuiltinVariableExists(value))
    return Fail(why, size, "unknown builtin variable %d", value);
  const bool pushOrPop = opcode == kOpPush || opcode == kOpPushLocal || opcode == kOpPushGlobal ||
                         opcode == kOpPushBuiltin || opcode == kOpPop;
  if (!pushOrPop) return true;
  if ((type == VM_TYPE_STRING || type == VM_TYPE_DEBUG_STRING) && !StringExists(type, value))
    return Fail(why, size, "unknown string %d", value);
  if (type == VM_TYPE_VAR) {
    const uint32_t reference = static_cast<uint32_t>(value);
    const int32_t id = static_cast<int32_t>(reference & 0x7FFFFFF);
    if (!VariableExists(VM_Operand(word), (reference & (1u << 29)) != 0, id))
      return Fail(why, size, "unknown variable %d", id);
  }
  return true;
}

bool IsBranch(uint32_t word) {
  const uint32_t opcode = VM_Opcode(word);
  if (opcode == kOpPopEnv && ((word >> 16) & 0xFF) == 0xF0) return false;  // leaves the with loop
  return (opcode & 0xE0) == 0xA0;
}

// ---- kinds on the stack ------------------------------------------------------
//
// The interpreter trusts each word's type codes to say what lies on top of
// the stack. A program from outside is run only when every path proves it:
// the walk keeps the kind of each stack entry (a 4-byte number, an 8-byte
// number, a counted string, a whole value), refuses an instruction whose
// operands are of another kind or lie below the frame, and refuses paths
// that meet with different stacks. Instructions whose effect depends on
// values only known at run time (with loops, stores, method-value calls,
// scopes taken from the stack, the break family) are refused outright: a
// watch or a condition is an expression and needs none of them.

// The walk of a whole frame's code (for an unwinding error) also keeps a with
// loop's frame, whose size only the run knows, and a 4-byte number pushed as
// the stack-target scope (a with over a value takes that value too).
enum Kind : uint8_t { kNumber4, kNumber8, kString, kValue, kNoKind, kWith, kStackTargetId };
static_assert(kWith == kVMStackKindWith && kStackTargetId == kVMStackKindTargetId, "the header's kinds");

// The kind that an operand of a type code reads; kNoKind for type codes no
// handler reads from the stack.
Kind KindOf(uint32_t type) {
  switch (type) {
    case VM_TYPE_DOUBLE:
    case VM_TYPE_LONG:
      return kNumber8;
    case VM_TYPE_FLOAT:
    case VM_TYPE_INT:
    case VM_TYPE_BOOL:
      return kNumber4;
    case VM_TYPE_VAR:
      return kValue;
    case VM_TYPE_STRING:
    case VM_TYPE_DEBUG_STRING:
      return kString;
    default:
      return kNoKind;
  }
}

// Stacks are shared tails: each node is a kind on top of the node below,
// and equal stacks are the same node, so a stack is one number and paths
// that meet compare in one step.
class StackNodes {
 public:
  static constexpr int32_t kEmpty = -1;
  // More nodes than any expression needs: a program asking for more is refused.
  static constexpr size_t kMaxNodes = 1 << 20;

  int32_t Push(int32_t below, Kind kind) {
    const uint64_t key = (static_cast<uint64_t>(static_cast<uint32_t>(below)) << 8) | kind;
    auto found = interned_.find(key);
    if (found != interned_.end()) return found->second;
    if (nodes_.size() >= kMaxNodes) return kFull;
    nodes_.push_back({below, kind, below == kEmpty ? 1 : nodes_[static_cast<size_t>(below)].depth + 1});
    const auto id = static_cast<int32_t>(nodes_.size() - 1);
    interned_.emplace(key, id);
    return id;
  }
  // The stack without its top entry when that entry is of the kind.
  bool Pop(int32_t* stack, Kind kind) const {
    if (*stack < 0) return false;
    const Kind top = nodes_[static_cast<size_t>(*stack)].kind;
    if (top != kind && !(kind == kNumber4 && top == kStackTargetId)) return false;
    *stack = nodes_[static_cast<size_t>(*stack)].below;
    return true;
  }
  Kind Top(int32_t stack, int32_t below = 0) const {
    while (stack >= 0 && below-- > 0) stack = nodes_[static_cast<size_t>(stack)].below;
    return stack < 0 ? kNoKind : nodes_[static_cast<size_t>(stack)].kind;
  }
  int32_t Depth(int32_t stack) const { return stack < 0 ? 0 : nodes_[static_cast<size_t>(stack)].depth; }
  void CopyTo(VMProgramProof* proof) const {
    proof->below.clear();
    proof->kinds.clear();
    for (const Node& n : nodes_) {
      proof->below.push_back(n.below);
      proof->kinds.push_back(n.kind);
    }
  }

  static constexpr int32_t kFull = -2;

 private:
  struct Node {
    int32_t below;
    Kind kind;
    int32_t depth;
  };
  std::vector<Node> nodes_;
  std::unordered_map<uint64_t, int32_t> interned_;
};

// A depth no expression reaches; more is a damaged or hostile program.
constexpr int32_t kMaxProgramEntries = 4096;

struct Outcome {
  bool ok = true;
  bool falls = true;  // the next instruction follows
  bool branches = false;
  int32_t branchStack = kSameStack;  // the branch's stack when it differs from the next instruction's
  static constexpr int32_t kSameStack = -100;
  bool ends = false;  // the program ends here with the stack as it is after
  const char* why = nullptr;
};

class KindWalk {
 public:
  // wholeCode: a frame's code of the game, not a debugger program: stores,
  // with loops, method-value calls and the break family are walked too
  // (what only the run could tell is still refused).
  explicit KindWalk(StackNodes* nodes, bool wholeCode = false) : n_(*nodes), whole_(wholeCode) {}

  // The stack after the instruction, or the outcome's refusal.
  Outcome Step(uint32_t word, const uint8_t* extra, int32_t* stack) {
    stack_ = stack;
    Outcome o;
    const uint32_t opcode = VM_Opcode(word), number = opcode & 0x1F;
    const uint32_t t1 = VM_Type1(word), t2 = VM_Type2(word);
    const bool isBranch = IsBranch(word);
    const bool withFamily = whole_ && (number == 0x1A || number == 0x1B);
    if (isBranch != (number >= 0x16 && number <= 0x18) && !withFamily)
      return Refuse("a branch of another form");
    if (opcode == kOpBreak) return whole_ ? BreakFamily(word, extra) : Refuse("a break-family instruction");
    switch (number) {
      case 0x00:                                                 // push
        if (t1 == VM_TYPE_ERROR) return Push(TargetIdOr(word));  // the operand itself
        if (!extra) return Refuse("a push without its data");
        if (t1 == VM_TYPE_VAR) return PushVariable(word, extra);
        if (KindOf(t1) == kNoKind) return Refuse("a push of an unknown type");
        return Push(KindOf(t1));
      case 0x01:  // pushloc, pushglb, pushbltn: one whole value, nothing read
      case 0x02:
      case 0x03:
        if (!extra || VM_ExtraDataSize(t1) != 4) return Refuse("a variable push without its data");
        return Push(kValue);
      case 0x04:  // pushi
        return Push(TargetIdOr(word));
      case 0x06:
        return Dup(word);
      case 0x07: {  // conv
        if (!Take(t1)) return Refuse("a conversion of another kind");
        const uint32_t mode = word & 0x300;
        if (mode & 0x100) return Push(kNumber4);
        if (mode) return Push(kValue);
        if (t2 > VM_TYPE_STRING) return Refuse("a conversion to an unknown type");
        return Push(KindOf(t2));
      }
      case 0x08:
      case 0x09:
      case 0x0A:
      case 0x0B:
      case 0x0C:
      case 0x0D:
      case 0x0E:
      case 0x0F:
      case 0x10:
      case 0x13:
      case 0x14:
        return Arith(word, number);
      case 0x11:  // neg, not
      case 0x12: {
        const uint32_t mode = (word >> 8) & 0xF;
        if (t1 > VM_TYPE_STRING) return Refuse("a negation of an unknown type");
        if (mode == 0 && t1 <= VM_TYPE_BOOL)
          return Take(t1) ? Push(KindOf(t1)) : Refuse("a negation of another kind");
        if (!Take(t1)) return Refuse("a negation of another kind");
        return Push(mode == 1 && number == 0x12 ? kNumber4 : kValue);
      }
      case 0x15:  // set
        if (!Take(t1) || !Take(t2)) return Refuse("a comparison of another kind");
        return Push(kNumber4);
      case 0x16:  // b
        o.falls = false;
        o.branches = true;
        return o;
      case 0x17:  // bt, bf
      case 0x18:
        if (!n_.Pop(stack_, kNumber4)) return Refuse("a test without a truth value");
        o.branches = true;
        return o;
      case 0x19:
        return whole_ ? CallInCode(word, extra) : Call(word, extra);
      case 0x1C: {  // ret: the only entry becomes the result
        const uint32_t t = (word >> 16) & 0xFF;
        if (whole_) {  // the frame ends; what it leaves is not walked
          o.falls = false;
          return o;
        }
        if (t > VM_TYPE_STRING || n_.Depth(*stack_) != 1 || !Take(t))
          return Refuse("a return of another kind");
        o.falls = false;
        o.ends = true;
        return o;
      }
      case 0x1D:  // exit
        o.falls = false;
        o.ends = true;
        return o;
      case 0x1E:  // popz
      case 0x1F:
        if (t1 > VM_TYPE_STRING || !Take(t1)) return Refuse("a pop of another kind");
        return o;
      case 0x05:
        if (whole_) return Store(word, extra);
        return Refuse("an instruction a watch program may not hold");
      case 0x1A:
        if (whole_) return EnterWith(word);
        return Refuse("an instruction a watch program may not hold");
      case 0x1B:
        if (whole_) return LeaveWith(word);
        return Refuse("an instruction a watch program may not hold");
      default:
        return Refuse("an instruction a watch program may not hold");
    }
  }

 private:
  static Outcome Refuse(const char* why) {
    Outcome o;
    o.ok = false;
    o.why = why;
    return o;
  }
  bool Take(uint32_t type) {
    const Kind kind = KindOf(type);
    return kind != kNoKind && n_.Pop(stack_, kind);
  }
  Outcome Push(Kind kind) {
    if (n_.Depth(*stack_) >= kMaxProgramEntries) return Refuse("an absurd stack depth");
    const int32_t next = n_.Push(*stack_, kind);
    if (next == StackNodes::kFull) return Refuse("too many stack shapes");
    *stack_ = next;
    return Outcome{};
  }

  // push.v with a variable reference: an index and the target of a stack
  // scope lie on top; a scope number on the stack is refused.
  Outcome PushVariable(uint32_t word, const uint8_t* extra) {
    const uint32_t bits = WordAt(extra, 0);
    if ((bits & 0x20000000u) == 0) return Refuse("a variable whose scope lies on the stack");
    const bool noIndex = (bits & 0x80000000u) != 0, grow = noIndex && (bits & 0x10000000u) != 0;
    if ((!noIndex || grow) && !n_.Pop(stack_, kNumber4)) return Refuse("a variable index of another kind");
    const int32_t scope = VM_Operand(word) + ((bits & 0x40000000u) ? kInstanceIdBase : 0);
    const int32_t targets = scope == kScopeStackTarget ? 1 : scope == kScopeContainer ? 2 : 0;
    for (int32_t k = 0; k < targets; ++k)
      if (!n_.Pop(stack_, kValue)) return Refuse("a variable target of another kind");
    return Push(kValue);
  }

  Outcome Dup(uint32_t word) {
    const uint32_t t = (word >> 16) & 0xFF;
    const Kind kind = t <= VM_TYPE_STRING ? KindOf(t) : kNoKind;
    if (kind == kNoKind) return Refuse("a copy of an unknown type");
    const uint32_t operand = word & 0xFFFF;
    int32_t count;
    if ((operand & 0x8000) == 0) {
      count = static_cast<int32_t>(operand & 0x7FFF) + 1;
    } else {
      if (t != VM_TYPE_INT && t != VM_TYPE_VAR) return Refuse("a swap of another type");
      count = static_cast<int32_t>((operand & 0x7FF) + ((operand >> 11) & 0xF));
    }
    // Copies and swaps of entries all of one kind leave only that kind.
    if (count > n_.Depth(*stack_)) return Refuse("a copy below the frame");
    for (int32_t k = 0; k < count; ++k)
      if (n_.Top(*stack_, k) != kind) return Refuse("a copy of another kind");
    if ((operand & 0x8000) != 0) return Outcome{};
    if (n_.Depth(*stack_) + count > kMaxProgramEntries) return Refuse("an absurd stack depth");
    for (int32_t k = 0; k < count; ++k) {
      const Outcome o = Push(kind);
      if (!o.ok) return o;
    }
    return Outcome{};
  }

  Outcome Arith(uint32_t word, uint32_t number) {
    const uint32_t t1 = VM_Type1(word), t2 = VM_Type2(word);
    if (!Take(t1) || !Take(t2)) return Refuse("arithmetic on another kind");
    if (((word >> 8) & 0xF) != 0 && number != 0x0A) return Push(kValue);
    const uint32_t pair = (word >> 16) & 0xFF;
    switch (VM_ArithResultSlot(number, pair)) {
      case 4:
        return Push(kNumber4);
      case 8:  // only the joining of two strings leaves a string there
        return Push(number == 0x0C && pair == 0x66 ? kString : kNumber8);
      case 16:
        return Push(kValue);
      default:
        return Refuse("arithmetic on an unknown pair");
    }
  }

  // call.i: the arguments are whole values and one whole value takes their
  // place. A function id taken from the arguments and method values are
  // refused.
  Outcome Call(uint32_t word, const uint8_t* extra) {
    if (VM_Type1(word) != VM_TYPE_INT || !extra) return Refuse("a call of another form");
    int32_t function;
    std::memcpy(&function, extra, 4);
    if (function == kExtensionBase - 1) return Refuse("a call by a function id");
    const int32_t count = static_cast<int32_t>(word & 0xFFFF);
    for (int32_t k = 0; k < count; ++k)
      if (!n_.Pop(stack_, kValue)) return Refuse("a call argument of another kind");
    return Push(kValue);
  }

  // A 4-byte constant of -9 names the stack target (the with over a value).
  Kind TargetIdOr(uint32_t word) const {
    return whole_ && VM_Operand(word) == kScopeStackTarget ? kStackTargetId : kNumber4;
  }

  // call.i (a script, a builtin, a function id among the arguments) or
  // call.v (the function and its target below the arguments): the values
  // it takes, one value in their place.
  Outcome CallInCode(uint32_t word, const uint8_t* extra) {
    const uint32_t t = VM_Type1(word);
    int32_t count = static_cast<int32_t>(word & 0xFFFF);
    if (t == VM_TYPE_VAR) {
      count += 2;
    } else if (t != VM_TYPE_INT || !extra) {
      return Refuse("a call of another form");
    }
    for (int32_t k = 0; k < count; ++k)
      if (!n_.Pop(stack_, kValue)) return Refuse("a call argument of another kind");
    return Push(kValue);
  }

  // pop: the value of the second type and the reference (index, targets),
  // in the order of the first type. A swap form that moves the stack
  // pointer, a scope on the stack and a delete (whose result depends on its
  // target) are known only when they run.
  Outcome Store(uint32_t word, const uint8_t* extra) {
    const uint32_t first = VM_Type1(word), vt = VM_Type2(word);
    if (first == VM_TYPE_ERROR) return Swap(word);
    if (first != VM_TYPE_INT && first != VM_TYPE_VAR) return Refuse("a store of another form");
    const uint32_t bits = extra ? WordAt(extra, 0) : 0xA0000000u;
    if ((bits & 0x20000000u) == 0) return Refuse("a variable whose scope lies on the stack");
    const bool noIndex = (bits & 0x80000000u) != 0;
    const int32_t scope = VM_Operand(word) + ((bits & 0x40000000u) ? kInstanceIdBase : 0);
    const int32_t targets = scope == kScopeStackTarget ? 1 : scope == kScopeContainer ? 2 : 0;
    auto value = [&] {
      switch (vt) {
        case VM_TYPE_UNSET:
          return first == VM_TYPE_VAR;  // nothing on the stack
        case VM_TYPE_LONG:
        case VM_TYPE_DOUBLE:
        case VM_TYPE_INT:
        case VM_TYPE_BOOL:
        case VM_TYPE_VAR:
        case VM_TYPE_STRING:
          return Take(vt);
        default:
          return false;
      }
    };
    auto reference = [&] {
      if (!noIndex && !n_.Pop(stack_, kNumber4)) return false;
      for (int32_t k = 0; k < targets; ++k)
        if (!n_.Pop(stack_, kValue)) return false;
      return true;
    };
    const bool ok = first == VM_TYPE_INT ? value() && reference() : reference() && value();
    return ok ? Outcome{} : Refuse("a store of another kind");
  }

  // The swap form of pop: the top entry goes below the entries of the next
  // f bytes.
  Outcome Swap(uint32_t word) {
    const int32_t move = static_cast<int8_t>((word >> 8) & 0xFF);
    const int32_t f = static_cast<int8_t>(word & 0xFF) * 4;
    const Kind top = n_.Top(*stack_);
    const Kind want = KindOf(VM_Type2(word));
    if (move != 0 || want == kNoKind || top != want || f < 0) return Refuse("a swap the walk cannot follow");
    n_.Pop(stack_, want);
    std::vector<Kind> above;
    for (int32_t bytes = 0; bytes < f;) {
      const Kind k = n_.Top(*stack_);
      if (k > kValue && k != kStackTargetId) return Refuse("a swap the walk cannot follow");
      bytes += EntryBytes(k);
      if (bytes > f) return Refuse("a swap the walk cannot follow");
      above.push_back(k);
      n_.Pop(stack_, k);
    }
    Outcome o = Push(want);
    for (auto k = above.rbegin(); o.ok && k != above.rend(); ++k) o = Push(*k);
    return o;
  }

  // pushenv: the with loop's frame goes on top of the stack (the target's
  // number taken, and the value under -9); with no target the loop's body is
  // skipped to its popenv.
  Outcome EnterWith(uint32_t word) {
    if (word & 0x800000u) {
      if (!n_.Pop(stack_, kValue)) return Refuse("a with target of another kind");
    } else {
      const bool overValue = n_.Top(*stack_) == kStackTargetId;
      if (!n_.Pop(stack_, kNumber4)) return Refuse("a with target of another kind");
      if (overValue && !n_.Pop(stack_, kValue)) return Refuse("a with target of another kind");
    }
    Outcome o = Push(kWith);
    o.branches = o.ok;
    return o;
  }

  // popenv: back to the body with the frame kept, or past the loop without
  // it (always past it for the break form).
  Outcome LeaveWith(uint32_t word) {
    const int32_t kept = *stack_;
    if (!n_.Pop(stack_, kWith)) return Refuse("a popenv outside a with loop");
    Outcome o;
    if (((word >> 16) & 0xFF) != 0xF0) {
      o.branches = true;
      o.branchStack = kept;
    }
    return o;
  }

  Outcome BreakFamily(uint32_t word, const uint8_t* extra) {
    auto take = [&](std::initializer_list<Kind> kinds) {
      for (Kind k : kinds)
        if (!n_.Pop(stack_, k)) return false;
      return true;
    };
    switch (VM_Operand(word)) {
      case -1:  // chkindex: reads the index in place
        return n_.Top(*stack_) == kNumber4 || n_.Top(*stack_) == kStackTargetId
                   ? Outcome{}
                   : Refuse("a check of another kind");
      case -2:  // pushaf, pushac: index and array, the element in their place
      case -4:
        return take({kNumber4, kValue}) ? Push(kValue) : Refuse("an element read of another kind");
      case -3:  // popaf: index, array and value
        return take({kNumber4, kValue, kValue}) ? Outcome{} : Refuse("an element store of another kind");
      case -5:  // setowner
        return take({kNumber4}) ? Outcome{} : Refuse("an owner of another kind");
      case -6:  // isstaticok
        return Push(kNumber4);
      case -7:  // setstatic, savearef, restorearef
      case -8:
      case -9:
        return Outcome{};
      case -10:  // isnullish: reads the value in place
        return n_.Top(*stack_) == kValue ? Push(kNumber4) : Refuse("a test of another kind");
      case -11:  // pushref
        return extra ? Push(kValue) : Refuse("a reference without its data");
      default:
        return Refuse("a break-family instruction");
    }
  }

  static int32_t EntryBytes(Kind k) { return kVMStackKindBytes[k]; }

  StackNodes& n_;
  bool whole_;
  int32_t* stack_ = nullptr;
};

// A program ends with nothing on its stack or with its one result value.
bool EndsSoundly(const StackNodes& nodes, int32_t stack) {
  return stack == StackNodes::kEmpty || (nodes.Depth(stack) == 1 && nodes.Top(stack) == kValue);
}

// Follows every path from the start with the stack each instruction starts
// with; every instruction is walked once, since paths that meet must agree.
bool CheckKinds(const uint8_t* code, int32_t size, char* why, int32_t whySize, VMProgramProof* proof) {
  constexpr int32_t kUnvisited = -3;
  std::vector<int32_t> stacks(static_cast<size_t>(size / 4) + 1, kUnvisited);
  std::vector<int32_t> pending;
  StackNodes nodes;
  KindWalk walk(&nodes);
  auto reach = [&](int64_t pc, int32_t stack, int32_t from) {
    int32_t& at = stacks[static_cast<size_t>(pc / 4)];
    if (at == kUnvisited) {
      at = stack;
      pending.push_back(static_cast<int32_t>(pc));
      return true;
    }
    if (at == stack) return true;
    return Fail(why, whySize, "paths meet at %lld with different stacks (from %d)",
                static_cast<long long>(pc), from);
  };
  if (!reach(0, StackNodes::kEmpty, 0)) return false;
  while (!pending.empty()) {
    const int32_t pc = pending.back();
    pending.pop_back();
    if (pc == size) {
      if (!EndsSoundly(nodes, stacks[static_cast<size_t>(pc / 4)]))
        return Fail(why, whySize, "the program ends with more than its result on the stack");
      continue;
    }
    int32_t stack = stacks[static_cast<size_t>(pc / 4)];
    const uint32_t word = WordAt(code, pc);
    const int32_t length = static_cast<int32_t>(VM_InstructionSize(word));
    const Outcome o = walk.Step(word, length > 4 ? code + pc + 4 : nullptr, &stack);
    if (!o.ok) return Fail(why, whySize, "%s at %d", o.why, pc);
    if (o.ends && !EndsSoundly(nodes, stack))
      return Fail(why, whySize, "the program ends at %d with more than its result on the stack", pc);
    if (o.falls && !reach(int64_t{pc} + length, stack, pc)) return false;
    if (o.branches && !reach(int64_t{pc} + int64_t{4} * VM_BranchWords(word), stack, pc)) return false;
  }
  if (proof) {
    proof->stackAt = std::move(stacks);
    nodes.CopyTo(proof);
  }
  return true;
}

// Every path of a frame's code from its start, as CheckKinds follows a
// program's (the walk of whole code); false when paths meet with different
// stacks or an instruction's effect is known only when it runs.
bool WalkFrame(const uint8_t* code, int32_t size, int32_t start, VMProgramProof* proof) {
  constexpr int32_t kUnvisited = -3;
  std::vector<bool> starts(static_cast<size_t>(size / 4) + 1, false);
  for (int32_t pc = 0; pc + 4 <= size; pc += static_cast<int32_t>(VM_InstructionSize(WordAt(code, pc))))
    starts[static_cast<size_t>(pc / 4)] = true;
  starts[static_cast<size_t>(size / 4)] = true;
  std::vector<int32_t> stacks(static_cast<size_t>(size / 4) + 1, kUnvisited);
  std::vector<int32_t> pending;
  StackNodes nodes;
  KindWalk walk(&nodes, true);
  auto reach = [&](int64_t pc, int32_t stack) {
    if (pc < 0 || pc > size || (pc & 3) != 0 || !starts[static_cast<size_t>(pc / 4)]) return false;
    int32_t& at = stacks[static_cast<size_t>(pc / 4)];
    if (at == kUnvisited) {
      at = stack;
      pending.push_back(static_cast<int32_t>(pc));
      return true;
    }
    return at == stack;
  };
  if (!reach(start, StackNodes::kEmpty)) return false;
  while (!pending.empty()) {
    const int32_t pc = pending.back();
    pending.pop_back();
    if (pc == size) continue;
    int32_t stack = stacks[static_cast<size_t>(pc / 4)];
    const uint32_t word = WordAt(code, pc);
    const int32_t length = static_cast<int32_t>(VM_InstructionSize(word));
    if (length > size - pc || VM_LacksExtraData(word)) return false;
    const Outcome o = walk.Step(word, length > 4 ? code + pc + 4 : nullptr, &stack);
    if (!o.ok) return false;
    if (o.falls && !reach(int64_t{pc} + length, stack)) return false;
    const int32_t branchStack = o.branchStack == Outcome::kSameStack ? stack : o.branchStack;
    if (o.branches && !reach(int64_t{pc} + int64_t{4} * VM_BranchWords(word), branchStack)) return false;
  }
  proof->stackAt = std::move(stacks);
  nodes.CopyTo(proof);
  return true;
}

int64_t StackBytes(const VMProgramProof& proof, int32_t stack) {
  int64_t bytes = 0;
  for (; stack >= 0; stack = proof.below[static_cast<size_t>(stack)])
    bytes += kVMStackKindBytes[proof.kinds[static_cast<size_t>(stack)]];
  return bytes;
}

}  // namespace

// Three passes: the first marks every instruction start (and checks that the
// extra data fits and names what exists), the second checks that each
// branch lands on a marked start or at the very end, the third proves the
// kind of every stack entry each instruction reads.
bool VM_CheckProgram(const uint8_t* code, int32_t size, char* why, int32_t whySize, VMProgramProof* proof) {
  if (!code || size <= 0 || (size & 3) != 0) return Fail(why, whySize, "program size %d", size);
  std::vector<bool> starts(static_cast<size_t>(size / 4) + 1, false);
  for (int32_t pc = 0; pc < size;) {
    const uint32_t word = WordAt(code, pc);
    const int32_t length = static_cast<int32_t>(VM_InstructionSize(word));
    if (length > size - pc) return Fail(why, whySize, "instruction at %d runs past the end", pc);
    if (VM_LacksExtraData(word)) return Fail(why, whySize, "instruction at %d lacks its extra data", pc);
    if (VM_Opcode(word) == kOpBreak && VM_Operand(word) == 0)
      return Fail(why, whySize, "breakpoint inside a program at %d", pc);
    if (length > 4 && !CheckExtra(word, code + pc + 4, why, whySize)) return false;
    starts[static_cast<size_t>(pc / 4)] = true;
    pc += length;
  }
  starts[static_cast<size_t>(size / 4)] = true;
  for (int32_t pc = 0; pc < size;) {
    const uint32_t word = WordAt(code, pc);
    if (IsBranch(word)) {
      const int64_t target = int64_t{pc} + int64_t{4} * VM_BranchWords(word);
      if (target < 0 || target > size || !starts[static_cast<size_t>(target / 4)])
        return Fail(why, whySize, "branch at %d to %lld", pc, static_cast<long long>(target));
    }
    pc += static_cast<int32_t>(VM_InstructionSize(word));
  }
  return CheckKinds(code, size, why, whySize, proof);
}

bool VM_ReleaseStoppedStack(const VMProgramProof& proof, const uint8_t* code, int32_t pc, bool beforeIt,
                            uint8_t* sp, const uint8_t* frame) {
  if (pc < 0 || (pc & 3) != 0 || static_cast<size_t>(pc / 4) >= proof.stackAt.size()) return false;
  int32_t stack = proof.stackAt[static_cast<size_t>(pc / 4)];
  if (stack < StackNodes::kEmpty) return false;  // never reached
  const uint32_t word = WordAt(code, pc);
  const uint32_t number = VM_Opcode(word) & 0x1F;
  // Variable pushes stop with their inputs in place; push.v releases its
  // inputs and leaves its (unset) result before it stops.
  if (!beforeIt) {
    if (number >= 0x01 && number <= 0x03) {
      beforeIt = true;
    } else if (number == 0x00 && VM_Type1(word) == VM_TYPE_VAR) {
      StackNodes scratch;
      // The walk again from the proven stack, with nodes of its own.
      std::vector<Kind> kinds;
      for (int32_t n = stack; n >= 0; n = proof.below[static_cast<size_t>(n)])
        kinds.push_back(static_cast<Kind>(proof.kinds[static_cast<size_t>(n)]));
      int32_t rebuilt = StackNodes::kEmpty;
      for (auto k = kinds.rbegin(); k != kinds.rend(); ++k) rebuilt = scratch.Push(rebuilt, *k);
      KindWalk walk(&scratch);
      const uint32_t length = VM_InstructionSize(word);
      if (!walk.Step(word, length > 4 ? code + pc + 4 : nullptr, &rebuilt).ok) return false;
      std::vector<uint8_t> after;
      int64_t bytes = 0;
      for (int32_t d = 0; d < scratch.Depth(rebuilt); ++d) {
        const Kind k = scratch.Top(rebuilt, d);
        after.push_back(k);
        bytes += kVMStackKindBytes[k];
      }
      if (bytes != frame - sp) return false;
      for (uint8_t k : after) {
        if (k == kString) VM_ReleaseTyped(VM_TYPE_STRING, sp);
        if (k == kValue) VM_ReleaseTyped(VM_TYPE_VAR, sp);
        sp += kVMStackKindBytes[k];
      }
      return true;
    } else {
      return false;
    }
  }
  if (StackBytes(proof, stack) != frame - sp) return false;
  for (; stack >= 0; stack = proof.below[static_cast<size_t>(stack)]) {
    const uint8_t k = proof.kinds[static_cast<size_t>(stack)];
    if (k == kString) VM_ReleaseTyped(VM_TYPE_STRING, sp);
    if (k == kValue) VM_ReleaseTyped(VM_TYPE_VAR, sp);
    sp += kVMStackKindBytes[k];
  }
  return true;
}

bool VM_WalkFrameStacks(const uint8_t* code, int32_t size, int32_t start, VMProgramProof* proof) {
  if (!code || !proof || size <= 0 || start < 0 || start >= size || (start & 3) != 0) return false;
  return WalkFrame(code, size, start, proof);
}
