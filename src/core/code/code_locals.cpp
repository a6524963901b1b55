// The code-locals table of the function chunk: for each code entry its name
// and the names of its locals. It is kept for the run; nothing reads it back
// but the debugger.
#include <cstring>
#include <new>

#include "core/code/variable_names.h"
#include "core/memory/memory_manager.h"
#include "core/values/counted_string.h"

namespace {

CodeLocals* g_locals = nullptr;
int32_t g_localsCount = 0;

// Reads 32-bit little-endian words inside [data, data + size).
struct WordReader {
  const uint8_t* data;
  size_t size;
  size_t at = 0;
  bool Next(uint32_t* out) {
    if (at > size || size - at < 4) return false;
    std::memcpy(out, data + at, 4);
    at += 4;
    return true;
  }
};

// A copy of the text at offset in image; null for offset 0. False when the
// text does not end inside the image.
bool CopyText(const uint8_t* image, size_t imageSize, uint32_t offset, char** out) {
  *out = nullptr;
  if (offset == 0) return true;
  if (offset >= imageSize) return false;
  const void* end = std::memchr(image + offset, 0, imageSize - offset);
  if (!end) return false;
  *out = String_Dup(reinterpret_cast<const char*>(image + offset));
  return true;
}

void FreeEntries(CodeLocals* entries, int32_t count) {
  for (int32_t i = 0; i < count; ++i) {
    String_Free(entries[i].name);
    for (int32_t j = 0; j < entries[i].count; ++j) String_Free(entries[i].locals[j]);
    KK_FREE(entries[i].locals);
  }
  KK_FREE(entries);
}

bool ReadEntry(WordReader& r, const uint8_t* image, size_t imageSize, CodeLocals* entry) {
  uint32_t n = 0, nameOffset = 0;
  if (!r.Next(&n) || !r.Next(&nameOffset)) return false;
  // Each local takes two words: a count beyond what is left is damage.
  if (n > (r.size - r.at) / 8) return false;
  if (!CopyText(image, imageSize, nameOffset, &entry->name)) return false;
  entry->locals = n ? static_cast<char**>(KK_CALLOC(sizeof(char*) * n)) : nullptr;
  if (n && !entry->locals) return false;  // reported by the memory manager
  entry->count = static_cast<int32_t>(n);
  for (uint32_t j = 0; j < n; ++j) {
    uint32_t unused = 0, localOffset = 0;
    r.Next(&unused);
    r.Next(&localOffset);
    if (!CopyText(image, imageSize, localOffset, &entry->locals[j])) return false;
  }
  return true;
}

}  // namespace

bool Code_Variable_LoadLocals(const uint8_t* data, size_t size, const uint8_t* image, size_t imageSize) {
  WordReader r{data, size};
  uint32_t count = 0;
  if (!r.Next(&count) || count > (size - 4) / 8) return false;
  auto* entries = static_cast<CodeLocals*>(KK_CALLOC(sizeof(CodeLocals) * (count ? count : 1)));
  if (!entries) return false;  // reported by the memory manager
  for (uint32_t i = 0; i < count; ++i) {
    bool read = false;
    try {
      read = ReadEntry(r, image, imageSize, &entries[i]);
    } catch (const std::bad_alloc&) {  // a name's copy; reported by the memory manager
    }
    if (!read) {
      FreeEntries(entries, static_cast<int32_t>(i + 1));
      return false;
    }
  }
  Code_Variable_FreeLocals();
  g_locals = entries;
  g_localsCount = static_cast<int32_t>(count);
  return true;
}

int32_t Code_Variable_LocalsCount() {
  return g_localsCount;
}

const CodeLocals* Code_Variable_Locals(int32_t index) {
  return index >= 0 && index < g_localsCount ? &g_locals[index] : nullptr;
}

void Code_Variable_FreeLocals() {
  if (g_locals) FreeEntries(g_locals, g_localsCount);
  g_locals = nullptr;
  g_localsCount = 0;
}
