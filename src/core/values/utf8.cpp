// UTF-8 counting, comparison, search and the whitespace set.
#include "core/values/utf8.h"

#include <cstring>
#include <cwctype>

size_t UTF8_LengthBytewise(const char* text) {
  size_t count = 0;
  for (const uint8_t* p = reinterpret_cast<const uint8_t*>(text); *p != 0; ++p)
    count += !UTF8_IsContinuation(*p);
  return count;
}

// Reads aligned 8-byte words: a word never crosses a page boundary, so reading
// the whole word that holds the zero byte is safe on the hardware, though the
// sanitizers flag the bytes after the terminator.
size_t UTF8_LengthWords(const char* text) {
  constexpr uint64_t kOnes = 0x0101010101010101ull;
  constexpr uint64_t kHighs = 0x8080808080808080ull;
  const uint8_t* p = reinterpret_cast<const uint8_t*>(text);
  const uint8_t* start = p;
  size_t continuations = 0;
  for (; (reinterpret_cast<uintptr_t>(p) & 7) != 0; ++p) {
    if (*p == 0) return static_cast<size_t>(p - start) - continuations;
    continuations += UTF8_IsContinuation(*p);
  }
  for (;;) {
    uint64_t w;
    std::memcpy(&w, p, sizeof w);
    if (((w - kOnes) & ~w & kHighs) != 0) break;  // the word holds the zero byte
    uint64_t marks = (~w >> 6) & (w >> 7) & kOnes;
    continuations += (marks * kOnes) >> 56;
    p += 8;
  }
  for (; *p != 0; ++p) continuations += UTF8_IsContinuation(*p);
  return static_cast<size_t>(p - start) - continuations;
}

size_t UTF8_Length(const char* text) {
#if defined(KK_SANITIZE_BUILD)
  return UTF8_LengthBytewise(text);
#else
  return UTF8_LengthWords(text);
#endif
}

int UTF8_StrNCmp(const char* a, const char* b, int n) {
  for (;;) {
    uint32_t x = UTF8_DecodeChar(a);
    uint32_t y = UTF8_DecodeChar(b);
    --n;
    if (x != y || n <= 0 || x == 0) return static_cast<int>(x - y);
  }
}

int UTF8_StrICmp(const char* a, const char* b) {
  for (;;) {
    uint32_t x = UTF8_DecodeChar(a);
    uint32_t y = UTF8_DecodeChar(b);
    wint_t lx = std::towlower(static_cast<wint_t>(x & 0xFFFF));
    wint_t ly = std::towlower(static_cast<wint_t>(y & 0xFFFF));
    if (lx != ly || x == 0) return static_cast<int>(x - y);
  }
}

const char* UTF8_FindLastOf(const char* text, uint32_t c1, uint32_t c2) {
  const char* p = text + std::strlen(text);
  for (;;) {
    uint32_t c = UTF8_PeekChar(p);
    if (c == c1 || c == c2) return p;
    if (p == text) return nullptr;
    --p;
    while (p > text && UTF8_IsContinuation(static_cast<uint8_t>(*p))) --p;
  }
}

bool UTF8_IsWhitespace(uint32_t c) {
  if (c <= 0x20) return c == 0x20 || (c >= 0x09 && c <= 0x0D);
  switch (c) {
    case 0x85:
    case 0xA0:
    case 0x1680:
    case 0x180E:
    case 0x2028:
    case 0x2029:
    case 0x202F:
    case 0x205F:
    case 0x2060:
    case 0x3000:
    case 0xFEFF:
      return true;
    default:
      return c >= 0x2000 && c <= 0x200D;
  }
}

bool UTF8_IsWellFormed(const uint8_t* p, size_t n) {
  size_t i = 0;
  while (i < n) {
    const uint8_t b = p[i];
    if (b < 0x80) {
      ++i;
      continue;
    }
    // The second byte's range is what rules out overlong forms, surrogates
    // and code points past U+10FFFF.
    size_t length = 0;
    uint8_t low = 0x80, high = 0xBF;
    if (b >= 0xC2 && b <= 0xDF) {
      length = 2;
    } else if (b >= 0xE0 && b <= 0xEF) {
      length = 3;
      if (b == 0xE0) low = 0xA0;
      if (b == 0xED) high = 0x9F;
    } else if (b >= 0xF0 && b <= 0xF4) {
      length = 4;
      if (b == 0xF0) low = 0x90;
      if (b == 0xF4) high = 0x8F;
    } else {
      return false;
    }
    if (n - i < length || p[i + 1] < low || p[i + 1] > high) return false;
    for (size_t k = 2; k < length; ++k)
      if (!UTF8_IsContinuation(p[i + k])) return false;
    i += length;
  }
  return true;
}
