// Checking byte-code programs that the debugger sends before they run.
#include "core/vm/vm_program_check.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <vector>

#include "core/code/builtin_table.h"
#include "core/code/variable_names.h"
#include "core/vm/vm_arith.h"
#include "core/vm/vm_exec.h"

namespace {

constexpr uint32_t kOpPush = 0xC0, kOpPushLocal = 0xC1, kOpPushGlobal = 0xC2, kOpPushBuiltin = 0xC3,
                   kOpPop = 0x45, kOpCall = 0xD9, kOpPopEnv = 0xBB, kOpBreak = 0xFF;
constexpr int32_t kScopeLocal = -7, kScopeArgument = -13, kScopeStatic = -16;
constexpr int32_t kScriptBase = 100000, kExtensionBase = 500000;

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
  auto count = VM_Hooks().builtinVariableCount;
  return index >= 0 && count && index < count();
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
    auto script = VM_Hooks().scriptCode;
    return script && script(index - kScriptBase) != nullptr;
  }
  return index >= kExtensionBase && VM_Hooks().extensionCall != nullptr;
}

bool StringExists(uint32_t type, int32_t index) {
  auto lookup = type == VM_TYPE_STRING ? VM_Hooks().gameString : VM_Hooks().debugString;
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

// ---- stack depth -------------------------------------------------------------
//
// How each opcode number moves the typed stack. Instructions whose effect
// depends on run-time values (with loops, calls, stores through references,
// the break family) make the depth unknown from there on: the walk refuses
// only what is certain to fail.
enum class Effect : uint8_t {
  PushType1,  // pushes one entry of its first type
  PushValue,  // pushes one 16-byte value
  PushInt,    // pushes one 4-byte integer
  Dup,        // copies or swaps top entries of its first type
  Conv,       // replaces an entry of its first type by one of its second
  Arith,      // takes both types' entries, leaves the slot its pair gives
  Compare,    // takes both types' entries, leaves a 4-byte truth value
  Branch,     // moves nothing and never falls through
  Test,       // takes a 4-byte truth value
  Return,     // takes an entry of its first type and ends the program
  End,        // ends the program
  PopType1,   // drops an entry of its first type
  Unknown,
};

// clang-format off
constexpr Effect kEffects[32] = {
    // push            pushloc            pushglb            pushbltn
    Effect::PushType1, Effect::PushValue, Effect::PushValue, Effect::PushValue,
    // pushi           pop                dup                conv
    Effect::PushInt,   Effect::Unknown,   Effect::Dup,       Effect::Conv,
    // mul             div                rem                mod
    Effect::Arith,     Effect::Arith,     Effect::Arith,     Effect::Arith,
    // add             sub                and                or
    Effect::Arith,     Effect::Arith,     Effect::Arith,     Effect::Arith,
    // xor             neg                not                shl
    Effect::Arith,     Effect::Unknown,   Effect::Unknown,   Effect::Arith,
    // shr             set                b                  bt
    Effect::Arith,     Effect::Compare,   Effect::Branch,    Effect::Test,
    // bf              call               pushenv            popenv
    Effect::Test,      Effect::Unknown,   Effect::Unknown,   Effect::Unknown,
    // ret             exit               popz               popz
    Effect::Return,    Effect::End,       Effect::PopType1,  Effect::PopType1,
};
// clang-format on
static_assert(kEffects[28] == Effect::Return && kEffects[29] == Effect::End,
              "ret and exit keep their numbers");

constexpr int32_t kUnvisited = -1, kUnknownDepth = -2;
// A depth no real program reaches; more is damaged code.
constexpr int64_t kMaxProgramDepth = 1 << 20;

struct Move {
  int64_t need = 0;   // bytes the instruction reads from the stack
  int64_t after = 0;  // change of depth
  bool known = true;  // false: the depth is unknown afterwards
  bool falls = true;  // false: the next instruction is not reached from here
};

Move StackMove(uint32_t word, const uint8_t* extra) {
  const uint32_t opcode = VM_Opcode(word), t1 = VM_Type1(word), t2 = VM_Type2(word);
  const int64_t size1 = VM_StackSize(t1), size2 = VM_StackSize(t2);
  Move m;
  if (opcode == kOpBreak) {
    m.known = false;
    return m;
  }
  switch (kEffects[opcode & 0x1F]) {
    case Effect::PushType1: {
      // A variable whose scope or index comes from the stack reads it first.
      const bool plainVariable = t1 != VM_TYPE_VAR || (extra && (WordAt(extra, 0) >> 28) == 0xA);
      m.known = size1 > 0 && plainVariable;
      m.after = size1;
      break;
    }
    case Effect::PushValue:
      m.after = 16;
      break;
    case Effect::PushInt:
      m.after = 4;
      break;
    case Effect::Dup: {
      if (t1 > VM_TYPE_STRING) break;  // copies nothing
      const uint32_t operand = word & 0xFFFF;
      if ((operand & 0x8000) == 0) {
        m.need = size1 * ((operand & 0x7FFF) + 1);
        m.after = m.need;
      } else {
        m.need = size1 * ((operand & 0x7FF) + ((operand >> 11) & 0xF));
      }
      break;
    }
    case Effect::Conv:
      m.known = size1 > 0 && size2 > 0;
      m.need = size1;
      m.after = size2 - size1;
      break;
    case Effect::Arith: {
      const int32_t slot = VM_ArithResultSlot(opcode & 0x1F, (word >> 16) & 0xFF);
      m.known = slot > 0;
      m.need = size1 + size2;
      m.after = slot - m.need;
      break;
    }
    case Effect::Compare:
      m.need = size1 + size2;
      m.after = 4 - m.need;
      break;
    case Effect::Branch:
      m.falls = false;
      break;
    case Effect::Test:
      m.need = 4;
      m.after = -4;
      break;
    case Effect::Return:
      m.need = size1;
      m.falls = false;
      break;
    case Effect::End:
      m.falls = false;
      break;
    case Effect::PopType1:
      m.need = size1;
      m.after = -size1;
      break;
    case Effect::Unknown:
      m.known = false;
      break;
  }
  return m;
}

// Follows every path from the start, keeping the depth each instruction
// starts at; where paths meet with different depths the depth is unknown.
bool CheckDepths(const uint8_t* code, int32_t size, char* why, int32_t whySize) {
  std::vector<int32_t> depths(static_cast<size_t>(size / 4) + 1, kUnvisited);
  std::vector<int32_t> pending{0};
  depths[0] = 0;
  auto reach = [&](int64_t pc, int32_t depth) {
    if (pc >= size) return;
    int32_t& at = depths[static_cast<size_t>(pc / 4)];
    const int32_t merged = at == kUnvisited || at == depth ? depth : kUnknownDepth;
    if (merged == at) return;
    at = merged;
    pending.push_back(static_cast<int32_t>(pc));
  };
  while (!pending.empty()) {
    const int32_t pc = pending.back();
    pending.pop_back();
    const int32_t depth = depths[static_cast<size_t>(pc / 4)];
    const uint32_t word = WordAt(code, pc);
    const int32_t length = static_cast<int32_t>(VM_InstructionSize(word));
    const Move m = StackMove(word, length > 4 ? code + pc + 4 : nullptr);
    int32_t next = kUnknownDepth;
    if (depth != kUnknownDepth) {
      if (m.need > depth)
        return Fail(why, whySize, "stack underflow at %d: %lld bytes asked for, %d held", pc,
                    static_cast<long long>(m.need), depth);
      const int64_t after = depth + m.after;
      if (after > kMaxProgramDepth)
        return Fail(why, whySize, "stack depth %lld at %d", static_cast<long long>(after), pc);
      if (m.known) next = static_cast<int32_t>(after);
    }
    if (m.falls) reach(int64_t{pc} + length, next);
    if (IsBranch(word)) reach(int64_t{pc} + int64_t{4} * VM_BranchWords(word), next);
  }
  return true;
}

}  // namespace

// Three passes: the first marks every instruction start (and checks that the
// extra data fits and names what exists), the second checks that each
// branch lands on a marked start or at the very end, the third that no
// instruction reads below its frame or piles up an absurd stack.
bool VM_CheckProgram(const uint8_t* code, int32_t size, char* why, int32_t whySize) {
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
  return CheckDepths(code, size, why, whySize);
}
