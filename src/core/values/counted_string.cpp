#include "core/values/counted_string.h"

#include <cstring>

#include "core/memory/memory_manager.h"
#include "core/memory/mutex.h"
#include "core/memory/runtime_memory.h"

const char* const String_Empty = "";

namespace {

CountedString* NewHeader(char* text, int32_t length) {
  auto* s = static_cast<CountedString*>(Runtime_Alloc(sizeof(CountedString)));
  s->text = text;
  s->refCount = 1;
  s->length = length;
  return s;
}

}  // namespace

// The reference-count lock is the memory manager's "MemoryManagerMutex".
// Decrements happen under it, increments do not: only the main thread copies
// values, while the collector thread may release them.
void RefCountMutex_Lock() {
  MemoryManager_Mutex()->Lock();
}
void RefCountMutex_Unlock() {
  MemoryManager_Mutex()->Unlock();
}

CountedString* CountedString_Create(const char* text) {
  if (!text) return NewHeader(nullptr, 0);
  size_t n = std::strlen(text);
  return NewHeader(String_Dup(text), static_cast<int32_t>(n & CountedString::kLengthMask));
}

CountedString* CountedString_Adopt(char* text, int32_t length) {
  return NewHeader(text, length & CountedString::kLengthMask);
}

CountedString* CountedString_CreateConst(const char* text) {
  if (!text) return NewHeader(nullptr, 0);
  auto n = static_cast<uint32_t>(std::strlen(text)) & CountedString::kLengthMask;
  return NewHeader(const_cast<char*>(text), static_cast<int32_t>(n | CountedString::kConstantFlag));
}

namespace {

// The bytes of s's text before its first zero (its length bounds the search:
// a text that came from raw bytes may hold a zero earlier).
size_t TextBytes(const CountedString* s) {
  if (!s || !s->text) return 0;
  return String_LengthBounded(s->text, static_cast<size_t>(s->ByteLength()));
}

}  // namespace

CountedString* CountedString_Join(const CountedString* a, const CountedString* b) {
  const size_t na = TextBytes(a), nb = TextBytes(b);
  auto* text = static_cast<char*>(Runtime_Alloc(na + nb + 1));
  if (na) std::memcpy(text, a->text, na);
  if (nb) std::memcpy(text + na, b->text, nb);
  text[na + nb] = '\0';
  return NewHeader(text, static_cast<int32_t>((na + nb) & CountedString::kLengthMask));
}

// The blocks are freed after the lock is left: the manager takes its own
// lock last, inside a block's stripe or a pool's lock, so freeing while
// holding it could deadlock with another thread's free or reallocation. The
// last reference gone, no other holder can reach the string meanwhile.
void CountedString_Release(CountedString* s) {
  if (!s) return;
  {
    ScopedLock lock(MemoryManager_Mutex());
    if (--s->refCount != 0) return;
  }
  if (!s->IsConstant()) Runtime_Free(s->text);
  s->text = nullptr;
  s->length = 0;
  Runtime_Free(s);
}

char* String_Dup(const char* text) {
  if (!text) return nullptr;
  size_t n = std::strlen(text) + 1;
  auto* copy = static_cast<char*>(Runtime_Alloc(n));
  std::memcpy(copy, text, n);
  return copy;
}

char* String_Concat(const char* a, const char* b) {
  if (!a) return String_Dup(b);
  if (!b) return String_Dup(a);
  size_t na = std::strlen(a), nb = std::strlen(b);
  auto* out = static_cast<char*>(Runtime_Alloc(na + nb + 1));
  std::memcpy(out, a, na);
  std::memcpy(out + na, b, nb + 1);
  return out;
}

void String_Free(char* text) {
  Runtime_Free(text);
}

size_t String_LengthBounded(const char* text, size_t n) {
  const void* nul = std::memchr(text, 0, n);
  return nul ? static_cast<size_t>(static_cast<const char*>(nul) - text) : n;
}
