// Byte-code buffers, their shared dispatch tables, and the older opcode
// numbering.
#include "core/vm/vm_buffer.h"

#include <cstring>
#include <unordered_map>
#include <vector>

#include "core/memory/memory_manager.h"
#include "core/vm/vm_breakpoints.h"
#include "core/vm/vm_fast.h"
#include "core/vm/vm_instructions.h"

namespace {

// Code block address -> the buffer that built the block's tables.
std::unordered_map<const void*, VMBuffer*>& DispatchCache() {
  static auto* cache = new std::unordered_map<const void*, VMBuffer*>();
  return *cache;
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
  auto& cache = DispatchCache();
  auto found = cache.find(buffer->code);
  if (found != cache.end()) {
    buffer->handlers = found->second->handlers;
    buffer->instructionIndex = found->second->instructionIndex;
    buffer->fast = found->second->fast;
    return;
  }
  cache[buffer->code] = buffer;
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
                  : fused                    ? fused
                                             : VM_SelectHandler(word, code + pc + 4, next);
    pc += length;
  }
  buffer->handlers = handlers;
  buffer->instructionIndex = index;
  buffer->fast = VM_BuildFastOps(code, buffer->size, handlers, index, count);
}

void VMBuffer::ReleaseDispatch(VMBuffer* buffer) {
  if (!buffer->handlers) return;
  auto& cache = DispatchCache();
  auto found = cache.find(buffer->code);
  if (found != cache.end() && found->second == buffer) {
    KK_FREE(buffer->handlers);
    KK_FREE(buffer->instructionIndex);
    VM_FreeFastOps(buffer->fast);
    cache.erase(found);
  }
  buffer->handlers = nullptr;
  buffer->instructionIndex = nullptr;
  buffer->fast = nullptr;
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
