// Checking byte-code programs that the debugger sends before they run.
#include "core/vm_program_check.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <vector>

#include "core/builtin_table.h"
#include "core/variable_names.h"
#include "core/vm_exec.h"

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

}  // namespace

// Two passes: the first marks every instruction start (and checks that the
// extra data fits and names what exists), the second checks that each
// branch lands on a marked start or at the very end.
bool VM_CheckProgram(const uint8_t* code, int32_t size, char* why, int32_t whySize) {
  if (!code || size <= 0 || (size & 3) != 0) return Fail(why, whySize, "program size %d", size);
  std::vector<bool> starts(static_cast<size_t>(size / 4) + 1, false);
  for (int32_t pc = 0; pc < size;) {
    const uint32_t word = WordAt(code, pc);
    const int32_t length = static_cast<int32_t>(VM_InstructionSize(word));
    if (length > size - pc) return Fail(why, whySize, "instruction at %d runs past the end", pc);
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
  return true;
}
