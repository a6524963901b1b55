#pragma once
// Base64 text of bytes ('+' and '/', '=' padding) and back.
#include <cstdint>

// Writes the 4 * ceil(n / 3) characters of the bytes and a NUL. A capacity
// too small for the text and its NUL raises a script error and writes
// nothing.
void Base64_Encode(const uint8_t* bytes, int32_t n, char* out, int32_t capacity);

// Decodes characters up to the end of the text, its first '=' or its first
// character outside the alphabet, writing no byte past the capacity. With
// terminate, the data is kept one byte short of the capacity and a NUL
// follows it when two bytes of room remain. Returns the bytes written
// (the NUL not counted).
int32_t Base64_Decode(const char* text, int32_t capacity, uint8_t* out, bool terminate);

// The size the text decodes to, judged by its last group of four; -3 for
// the empty text. A damaged text may decode to fewer bytes.
int32_t Base64_DecodedSize(const char* text);
