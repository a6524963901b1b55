// The byte-code listing. Column widths are counted by the rules of the
// listing (each suffix counts as its nominal width), not by the text
// written, so that listings line up the same everywhere.
#include "core/vm/frames/vm_disasm.h"

#include <cinttypes>
#include <cstring>

#include "core/code/builtin_table.h"
#include "core/code/variable_names.h"
#include "core/errors/console.h"
#include "core/values/text_buffer.h"
#include "core/vm/exec/vm_exec.h"
#include "core/vm/frames/vm_debug_hooks.h"

namespace {

constexpr int32_t kBytesColumn = 36, kOperandColumn = 46;
constexpr uint32_t kOpPushI = 0x84, kOpCall = 0xD9, kOpBreak = 0xFF;

struct OpcodeName {
  uint8_t opcode;
  const char* name;
};
constexpr OpcodeName kOpcodeNames[] = {
    {0x05, "popv"}, {0x07, "conv"},   {0x08, "mul"},    {0x09, "div"},     {0x0A, "rem"},
    {0x0B, "mod"},  {0x0C, "add"},    {0x0D, "sub"},    {0x0E, "and"},     {0x0F, "or"},
    {0x10, "xor"},  {0x11, "neg"},    {0x12, "not"},    {0x13, "shl"},     {0x14, "shr"},
    {0x15, "set"},  {0x45, "pop"},    {0x80, "pushv"},  {0x84, "push.i"},  {0x86, "dup"},
    {0x99, "call"}, {0xD9, "call"},   {0x9C, "ret"},    {0x9D, "exit"},    {0x9E, "popz"},
    {0xB6, "b"},    {0xB7, "bt"},     {0xB8, "bf"},     {0xBA, "pushenv"}, {0xBB, "popenv"},
    {0xC0, "push"}, {0xC1, "push.l"}, {0xC2, "push.g"}, {0xC3, "push.b"},
};
constexpr const char* kBreakNames[] = {"pushref",   "isnullish",  "restorearef", "savearef",
                                       "setstatic", "isstaticok", "setowner",    "pushac",
                                       "popaf",     "pushaf",     "chkindex"};  // -11 ... -1
constexpr const char* kSuffixes[16] = {".d", ".f", ".i", ".l", ".b", ".v", ".s", ".ds",
                                       ".~", ".u", "",   "",   "",   "",   "",   ".e"};

int32_t Load32(const uint8_t* p) {
  int32_t v;
  std::memcpy(&v, p, 4);
  return v;
}

const char* OrEmpty(const char* text) {
  return text ? text : "";
}

void WriteVariable(TextBuffer* line, uint32_t word, uint32_t reference) {
  if ((reference & (1u << 29)) == 0) {
    TextBuffer_Printf(line, "$unknown$");
    return;
  }
  int32_t scope = VM_Operand(word);
  if (reference & (1u << 30)) scope += 100000;
  TextBuffer_Printf(line, "$%s$", Code_Variable_GetName(scope, static_cast<int32_t>(reference & 0x7FFFFFF)));
}

void WriteExtraOperand(TextBuffer* line, uint32_t word, const uint8_t* extra) {
  switch (VM_Type1(word)) {
    case VM_TYPE_DOUBLE: {
      double d;
      std::memcpy(&d, extra, 8);
      TextBuffer_Printf(line, "%f", d);
      return;
    }
    case VM_TYPE_FLOAT: {
      float f;
      std::memcpy(&f, extra, 4);
      TextBuffer_Printf(line, "%f", static_cast<double>(f));
      return;
    }
    case VM_TYPE_INT: {
      const int32_t v = Load32(extra);
      if (VM_Opcode(word) == kOpCall && v >= 0 && v < g_BuiltinCount) {
        const char* name = nullptr;
        TQL_BuiltinFunction function = nullptr;
        int32_t argumentCount = 0;
        Code_Function_GetInfo(v, &name, &function, &argumentCount);
        TextBuffer_Printf(line, "%s", OrEmpty(name));
      } else {
        TextBuffer_Printf(line, "%d", v);
      }
      return;
    }
    case VM_TYPE_LONG: {
      int64_t l;
      std::memcpy(&l, extra, 8);
      TextBuffer_Printf(line, "%" PRId64, l);
      return;
    }
    case VM_TYPE_BOOL:
      TextBuffer_Printf(line, "%s", Load32(extra) == 1 ? "true" : "false");
      return;
    case VM_TYPE_VAR:
      WriteVariable(line, word, static_cast<uint32_t>(Load32(extra)));
      return;
    case VM_TYPE_STRING:
    case VM_TYPE_DEBUG_STRING: {
      const int32_t index = Load32(extra);
      auto program = VM_DebugHooks().programString;
      const char* text = VM_Type1(word) == VM_TYPE_STRING ? VM_GameString(index)
                         : program                        ? program(index)
                                                          : nullptr;
      TextBuffer_Printf(line, "\"%s\"", OrEmpty(text));
      return;
    }
    case VM_TYPE_ERROR:
      TextBuffer_Printf(line, "%d", VM_Operand(word));
      return;
    default:
      return;
  }
}

void Pad(TextBuffer* line, int32_t* column, int32_t to) {
  if (*column < to) {
    TextBuffer_Printf(line, "%*s", to - *column, "");
    *column = to;
  }
}

}  // namespace

const char* VM_OpcodeName(uint32_t opcode, uint32_t word) {
  if (opcode == kOpBreak) {
    const int32_t kind = VM_Operand(word);
    return kind >= -11 && kind <= -1 ? kBreakNames[kind + 11] : "break";
  }
  for (const OpcodeName& entry : kOpcodeNames)
    if (entry.opcode == opcode) return entry.name;
  return "unknown";
}

const char* VM_TypeSuffix(uint32_t typeCode) {
  return kSuffixes[typeCode & 0xF];
}

int32_t Code_DisassembleInstruction(const char* name, const uint8_t* code, int32_t size, int32_t offset,
                                    tagIConsole* console) {
  (void)name;
  if (!code || !console || offset < 0 || offset > size - 4) return size;
  uint32_t word;
  std::memcpy(&word, code + offset, 4);
  const uint32_t opcode = VM_Opcode(word);
  int32_t length = static_cast<int32_t>(VM_InstructionSize(word));
  if (length > size - offset) length = size - offset;  // a damaged tail shows what is there
  TextBuffer line;
  TextBuffer_Printf(&line,
                    "[%08x] %08x : ", static_cast<uint32_t>(reinterpret_cast<uintptr_t>(code + offset)),
                    static_cast<uint32_t>(offset));
  int32_t column = 11;
  for (int32_t i = 0; i < length; ++i, column += 2) TextBuffer_Printf(&line, "%02x", code[offset + i]);
  Pad(&line, &column, kBytesColumn);
  const char* mnemonic = VM_OpcodeName(opcode, word);
  TextBuffer_Printf(&line, "%s", mnemonic);
  column += static_cast<int32_t>(std::strlen(mnemonic));
  if ((opcode & 0xA0) == 0x80) {
    TextBuffer_Printf(&line, "%s", VM_TypeSuffix(VM_Type1(word)));
    column += 2;
  } else if ((opcode & 0xA0) == 0) {
    TextBuffer_Printf(&line, "%s%s", VM_TypeSuffix(VM_Type1(word)), VM_TypeSuffix(VM_Type2(word)));
    column += 4;
  }
  Pad(&line, &column, kOperandColumn);
  const bool hasExtra = (opcode & VM_OPCODE_EXTRA) != 0;
  if (opcode == kOpPushI) {
    TextBuffer_Printf(&line, "%d", VM_Operand(word));
  } else if (hasExtra && length >= static_cast<int32_t>(VM_InstructionSize(word))) {
    WriteExtraOperand(&line, word, code + offset + 4);
  } else if (!hasExtra && (opcode & VM_OPCODE_BRANCH)) {
    TextBuffer_Printf(&line, "0x%08x", static_cast<uint32_t>(offset + 4 * VM_BranchWords(word)));
  }
  TextBuffer_Printf(&line, "\n");
  console->Output("%s", line.text);
  TextBuffer_Free(&line);
  return offset + (length > 0 ? length : 4);
}

void Code_Disassemble(const char* name, const VMBuffer* buffer, tagIConsole* console) {
  if (!buffer || !buffer->code || !console) return;
  for (int32_t offset = 0; offset + 4 <= buffer->size;)
    offset = Code_DisassembleInstruction(name, buffer->code, buffer->size, offset, console);
}
