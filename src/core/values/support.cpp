#include "core/values/support.h"

#include <cstring>

#include "core/memory/memory_manager.h"
#include "core/values/utf8.h"

char* Path_GetDirectoryPart(const char* path, bool keepSeparator) {
  const char* last = path ? UTF8_FindLastOf(path, '\\', '/') : nullptr;
  int64_t length = last ? (last - path) + (keepSeparator ? 1 : 0) : 0;
  auto* text = static_cast<char*>(KK_MALLOC(static_cast<size_t>(length > 0 ? length : 0) + 1));
  if (!text) return nullptr;
  if (length > 0) std::memcpy(text, path, static_cast<size_t>(length));
  text[length > 0 ? length : 0] = '\0';
  return text;
}

uint64_t NextPowerOfTwo(uint64_t n) {
  if (n > (uint64_t{1} << 63)) return 0;
  --n;
  n |= n >> 1;
  n |= n >> 2;
  n |= n >> 4;
  n |= n >> 8;
  n |= n >> 16;
  n |= n >> 32;
  return n + 1;
}
