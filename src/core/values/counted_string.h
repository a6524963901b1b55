#pragma once
// The reference-counted text that string values point at.
#include <cstddef>
#include <cstdint>

// Invariant: refCount is the number of values sharing the string; it starts at
// 1 and the header (and, unless constant, the text) is freed when it drops to
// 0. A constant string points at text that lives for the whole run (string
// literals of compiled scripts): bit 31 of length marks it and its text is
// never copied nor freed. The byte length is always length & 0x7FFFFFFF.
struct CountedString {
  char* text;
  int32_t refCount;
  int32_t length;

  static constexpr uint32_t kConstantFlag = 0x80000000u;
  static constexpr int32_t kLengthMask = 0x7FFFFFFF;

  bool IsConstant() const { return (static_cast<uint32_t>(length) & kConstantFlag) != 0; }
  int32_t ByteLength() const { return length & kLengthMask; }
};

// A new string holding its own copy of text (null text: null text, length 0);
// count 1.
CountedString* CountedString_Create(const char* text);
// A new string that takes over text, a memory-manager block holding length
// bytes and a terminating zero; count 1.
CountedString* CountedString_Adopt(char* text, int32_t length);
// A new constant string pointing at text without copying it; count 1.
CountedString* CountedString_CreateConst(const char* text);
// A new string (count 1) of a's text followed by b's, made with one copy of
// each: each text is read up to its first zero byte, as far as its length
// goes. A null string or text reads as empty.
CountedString* CountedString_Join(const CountedString* a, const CountedString* b);
// Adds one reference. Increments take no lock (only the main thread copies).
inline void CountedString_AddRef(CountedString* s) {
  if (s) ++s->refCount;
}
// Drops one reference under the reference-count lock; at 0 frees the text
// (unless constant) and the header. Null does nothing.
void CountedString_Release(CountedString* s);

// The process-wide recursive lock ("MemoryManagerMutex") that string count
// decrements take.
void RefCountMutex_Lock();
void RefCountMutex_Unlock();

// Memory-manager text helpers; the caller frees results with String_Free.
char* String_Concat(const char* a, const char* b);  // null when both are null
char* String_Dup(const char* text);                 // null for null
void String_Free(char* text);
size_t String_LengthBounded(const char* text, size_t n);

// The shared empty text, for wherever a missing text must read as empty.
extern const char* const String_Empty;

// The runtime's white-space test on one decoded code point.
bool Unicode_IsWhiteSpace(uint32_t codePoint);
