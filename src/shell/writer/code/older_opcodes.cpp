#include "shell/writer/code/older_opcodes.h"

#include <string>

#include "shell/writer/code/bytecode_asm.h"
#include "shell/writer/container/data_writer.h"

namespace datafile {

namespace {

constexpr uint8_t kSet = 21;

// The inverse of the loader's table 0, 5, 6, ..., 20, 21 (six times), 22, ...,
// 29, 31: current handler number -> older one.
uint8_t OlderOpcode(uint8_t current, uint32_t word) {
  if (current == 0 || current == 31) return current;
  if (current >= 5 && current <= 20) return static_cast<uint8_t>(current - 4);
  if (current >= 22 && current <= 29) return static_cast<uint8_t>(current + 1);
  if (current == kSet) {
    uint32_t kind = (word >> 8) & 0xFF;
    if (kind >= 1 && kind <= 6) return static_cast<uint8_t>(16 + kind);
  }
  throw WriterError("instruction word " + std::to_string(word) + " has no form in the older byte code");
}

uint32_t Load(const std::vector<uint8_t>& code, size_t at) {
  return uint32_t{code[at]} | uint32_t{code[at + 1]} << 8 | uint32_t{code[at + 2]} << 16 |
         uint32_t{code[at + 3]} << 24;
}

void Store(std::vector<uint8_t>& code, size_t at, uint32_t word) {
  for (int i = 0; i < 4; ++i) code[at + i] = static_cast<uint8_t>(word >> (8 * i));
}

}  // namespace

void TranslateToOlderOpcodes(std::vector<uint8_t>& code) {
  for (size_t at = 0; at + 4 <= code.size();) {
    uint32_t word = Load(code, at);
    uint8_t opcode = static_cast<uint8_t>(word >> 24);
    uint8_t current = opcode & 0x1F;
    uint32_t older = (word & 0xE0FFFFFFu) | uint32_t{OlderOpcode(current, word)} << 24;
    if (current == kSet) older &= ~0xFF00u;  // the loader puts the kind back from the opcode
    Store(code, at, older);
    at += 4 + ((opcode & 0x40) ? VmExtraDataSize(static_cast<uint8_t>(word >> 16)) : 0);
  }
}

}  // namespace datafile
