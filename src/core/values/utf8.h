// Stepping through, decoding, encoding, counting, comparing and searching
// zero-terminated UTF-8 texts.
//
// Nothing here validates: overlong forms, surrogates, code points above
// U+10FFFF and stray continuation bytes all follow the fixed bit rules below,
// so every byte sequence ending in a zero byte has a defined result.
//
// A text cut inside a multi-byte character (a lead byte whose sequence is
// ended early by the zero byte) is never read past that zero byte: walks stop
// on it, and decoding counts the missing bytes as zero bits and leaves the
// pointer on the zero byte.
#pragma once

#include <cstddef>
#include <cstdint>

// Byte length (1..4) of the character whose lead byte is b: below 0x80 one
// byte, F0..F7 four, otherwise three when bit 5 is set and two when not. A
// continuation byte met as a lead byte gives 2 (80..9F) or 3 (A0..BF); F8..FF
// give 3.
inline int UTF8_CharLength(uint8_t b) {
  if (b < 0x80) return 1;
  if ((b & 0xF8) == 0xF0) return 4;
  return (b & 0x20) ? 3 : 2;
}

inline bool UTF8_IsContinuation(uint8_t b) {
  return (b & 0xC0) == 0x80;
}

// The code point at p; p moves past the character, but never past the zero
// byte of a cut character.
inline uint32_t UTF8_DecodeChar(const char*& p) {
  const uint8_t* s = reinterpret_cast<const uint8_t*>(p);
  uint32_t b = s[0];
  int n = UTF8_CharLength(static_cast<uint8_t>(b));
  if (n == 1) {
    p += 1;
    return b;
  }
  static constexpr uint8_t kLeadMask[5] = {0, 0, 0x1F, 0x0F, 0x07};
  uint32_t c = b & kLeadMask[n];
  int i = 1;
  for (; i < n && s[i] != 0; ++i) c = (c << 6) | (s[i] & 0x3Fu);
  p += i;
  // Missing bytes of a cut character read as zero bits.
  return c << (6 * (n - i));
}

inline uint32_t UTF8_DecodeChar(char*& p) {
  const char* q = p;
  uint32_t c = UTF8_DecodeChar(q);
  p += q - p;
  return c;
}

// The code point at p, without moving.
inline uint32_t UTF8_PeekChar(const char* p) {
  return UTF8_DecodeChar(p);
}

// The start of the next character after p; p itself when it is on the zero
// byte. A cut character ends on its zero byte.
inline const char* UTF8_Next(const char* p) {
  if (*p == 0) return p;
  UTF8_DecodeChar(p);
  return p;
}

// Bytes that UTF8_EncodeChar writes for c.
inline int UTF8_EncodedLength(uint32_t c) {
  if (c < 0x80) return 1;
  if (c < 0x800) return 2;
  if (c < 0x10000) return 3;
  return 4;
}

// Writes 1..4 bytes for c at out and moves out past them; no zero byte is
// written. Bits of c above bit 20 are dropped. The caller provides the room.
inline int UTF8_EncodeChar(char*& out, uint32_t c) {
  uint8_t* w = reinterpret_cast<uint8_t*>(out);
  int n = UTF8_EncodedLength(c);
  switch (n) {
    case 1:
      w[0] = static_cast<uint8_t>(c);
      break;
    case 2:
      w[0] = static_cast<uint8_t>(0xC0 | ((c >> 6) & 0x1F));
      w[1] = static_cast<uint8_t>(0x80 | (c & 0x3F));
      break;
    case 3:
      w[0] = static_cast<uint8_t>(0xE0 | ((c >> 12) & 0x0F));
      w[1] = static_cast<uint8_t>(0x80 | ((c >> 6) & 0x3F));
      w[2] = static_cast<uint8_t>(0x80 | (c & 0x3F));
      break;
    default:
      w[0] = static_cast<uint8_t>(0xF0 | ((c >> 18) & 0x07));
      w[1] = static_cast<uint8_t>(0x80 | ((c >> 12) & 0x3F));
      w[2] = static_cast<uint8_t>(0x80 | ((c >> 6) & 0x3F));
      w[3] = static_cast<uint8_t>(0x80 | (c & 0x3F));
      break;
  }
  out += n;
  return n;
}

// Number of characters: the bytes before the zero byte that are not
// continuation bytes. Sanitizer builds use the bytewise form, because the
// word form reads the whole aligned word that holds the zero byte.
size_t UTF8_Length(const char* text);
size_t UTF8_LengthBytewise(const char* text);
size_t UTF8_LengthWords(const char* text);

// 0 when the first n characters are equal or both texts end together within
// them; otherwise the first differing code point of a less that of b. At
// least one character is always compared, so with n <= 1 the result is the
// difference of the first code points.
int UTF8_StrNCmp(const char* a, const char* b, int n);

// 0 when the texts are equal after lower-case mapping of each character (the
// process locale's wide-character mapping of its low 16 bits); otherwise the
// difference of the code points as decoded where the mapped values differ.
int UTF8_StrICmp(const char* a, const char* b);

// The start of the last character equal to c1 or c2, or null. The search
// starts on the zero byte, so a c1 or c2 of 0 finds the terminator.
const char* UTF8_FindLastOf(const char* text, uint32_t c1, uint32_t c2);

// True when the n bytes are well-formed UTF-8 as RFC 3629 has it: no
// overlong form, no surrogate, nothing above U+10FFFF, no cut character.
// Unlike the walks above it reads by length, so zero bytes are characters.
bool UTF8_IsWellFormed(const uint8_t* p, size_t n);

// The whitespace set of the trimming builtins (31 code points).
bool UTF8_IsWhitespace(uint32_t c);
inline bool UTF8_IsWhitespaceAt(const char* p) {
  return UTF8_IsWhitespace(UTF8_PeekChar(p));
}
