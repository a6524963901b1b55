// Byte-code buffers, their shared dispatch tables, and the older opcode
// numbering.
#include "core/vm/exec/vm_buffer.h"

#include <cstring>
#include <unordered_map>
#include <vector>

#include "core/memory/memory_manager.h"
#include "core/vm/exec/vm_fast.h"
#include "core/vm/frames/vm_breakpoints.h"
#include "core/vm/instructions/vm_instructions.h"

struct VMDispatchTables {
  VMHandler* handlers;
  int32_t* instructionIndex;
  VMFastOp* fast;
  int32_t size;     // the code size the tables were made for
  int32_t holders;  // buffers pointing at the tables
  bool cached;      // the cache's entry for its code address
};

namespace {

// Code block address -> the tables made for it first.
std::unordered_map<const void*, VMDispatchTables*>& VMDispatchCache() {
  static auto* cache = new std::unordered_map<const void*, VMDispatchTables*>();
  return *cache;
}

void Hold(VMBuffer* buffer, VMDispatchTables* tables) {
  ++tables->holders;
  buffer->tables = tables;
  buffer->handlers = tables->handlers;
  buffer->instructionIndex = tables->instructionIndex;
  buffer->fast = tables->fast;
}

uint32_t LoadWord(const uint8_t* at) {
  uint32_t word;
  std::memcpy(&word, at, 4);
  return word;
}

int32_t CountInstructions(const uint8_t* code, int32_t size) {
  int32_t count = 0;
  for (int32_t pc = 0; pc + 4 <= size; pc += static_cast<int32_t>(VM_InstructionSize(LoadWord(code + pc))))
    ++count;
  return count;
}

}  // namespace

VMBuffer::VMBuffer(const uint8_t* codeBytes, int32_t codeSize, int32_t locals, int32_t argWord)
    : size(codeBytes ? codeSize : 0), localsCount(locals), argumentWord(argWord), code(codeBytes) {
  VM_RegisterCodeRange(code, size);
}

VMBuffer::~VMBuffer() {
  VM_UnregisterCodeRange(code, size);
  ReleaseDispatch(this);
}

// Invariant: instructionIndex[w] is the number of the instruction that
// starts at word w (-1 for words of extra data), and entry size/4 is the
// instruction count, so a jump to the very end finds the trailing handler
// slot; handlers has that one extra (null) entry.
void VMBuffer::PrepareDispatch(VMBuffer* buffer) {
  if (buffer->handlers) return;
  auto& cache = VMDispatchCache();
  auto found = cache.find(buffer->code);
  // Tables made for a shorter code would be read past their end; a buffer
  // of another size over the same address makes a set of its own.
  if (found != cache.end() && found->second->size == buffer->size) {
    Hold(buffer, found->second);
    return;
  }
  const bool cached = found == cache.end();
  // Break words stand in the code while the debugger has breakpoints set:
  // the tables are made from the words they replaced.
  const uint8_t* code = buffer->code;
  std::vector<uint8_t> real;
  if (Debug_BreakWordsApplied()) {
    real.resize(static_cast<size_t>(buffer->size));
    Debug_CopyRealCode(buffer->code, buffer->size, real.data());
    code = real.data();
  }
  const int32_t words = buffer->size / 4;
  const int32_t count = CountInstructions(code, buffer->size);
  auto* handlers = static_cast<VMHandler*>(KK_CALLOC(sizeof(VMHandler) * (count + 1)));
  auto* index = static_cast<int32_t*>(KK_CALLOC(sizeof(int32_t) * (words + 1)));
  for (int32_t w = 0; w < words; ++w) index[w] = -1;
  index[words] = count;
  int32_t n = 0;
  for (int32_t pc = 0; pc + 4 <= buffer->size; ++n) {
    uint32_t word = LoadWord(code + pc);
    index[pc / 4] = n;
    const int32_t length = static_cast<int32_t>(VM_InstructionSize(word));
    const uint8_t* next = pc + length + 4 <= buffer->size ? code + pc + length : nullptr;
    VMHandler fused = VM_SelectFused(code, pc, buffer->size);
    handlers[n] = pc + length > buffer->size || VM_LacksExtraData(word) ? DoMalformed
                  : fused                                               ? fused
                          : VM_SelectHandler(word, code + pc + 4, next);
    pc += length;
  }
  auto* tables = new VMDispatchTables{handlers, index, nullptr, buffer->size, 0, cached};
  tables->fast = VM_BuildFastOps(code, buffer->size, handlers, index, count);
  if (cached) cache[buffer->code] = tables;
  Hold(buffer, tables);
}

void VMBuffer::ReleaseDispatch(VMBuffer* buffer) {
  VMDispatchTables* tables = buffer->tables;
  if (!tables) return;
  buffer->tables = nullptr;
  buffer->handlers = nullptr;
  buffer->instructionIndex = nullptr;
  buffer->fast = nullptr;
  if (--tables->holders > 0) return;
  if (tables->cached) VMDispatchCache().erase(buffer->code);
  KK_FREE(tables->handlers);
  KK_FREE(tables->instructionIndex);
  VM_FreeFastOps(tables->fast);
  delete tables;
}

void VM_RewriteOlderOpcodes(uint8_t* code, int32_t size) {
  static constexpr uint8_t kTable[32] = {0,  5,  6,  7,  8,  9,  10, 11, 12, 13, 14, 15, 16, 17, 18, 19,
                                         20, 21, 21, 21, 21, 21, 21, 22, 23, 24, 25, 26, 27, 28, 29, 31};
  for (int32_t pc = 0; pc + 4 <= size;) {
    uint32_t word = LoadWord(code + pc);
    uint32_t older = word >> 24;
    uint32_t current = kTable[older & 0x1F];
    uint32_t out = (word & 0xE0FFFFFFu) | current << 24;
    if (current == 21) out = (out & ~0xFF00u) | ((older - 0x10) & 0xFF) << 8;
    std::memcpy(code + pc, &out, 4);
    pc += static_cast<int32_t>(VM_InstructionSize(word));
  }
}
