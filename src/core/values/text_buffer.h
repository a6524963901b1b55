#pragma once
// A growable text buffer (used by the byte-code listing). Its storage comes
// from the system heap.
#include <cstdint>

struct TextBuffer {
  char* text = nullptr;
  int32_t capacity = 0;
  int32_t length = 0;
};

// Makes room for `needed` more bytes: the capacity grows by half (of the
// need, when empty), or to one and a half times length + needed.
void TextBuffer_Grow(TextBuffer* buffer, int32_t needed);
// Appends the formatted text (cut at 4095 characters) with its terminator;
// returns the length appended.
int32_t TextBuffer_Printf(TextBuffer* buffer, const char* format, ...) __attribute__((format(printf, 2, 3)));
void TextBuffer_Free(TextBuffer* buffer);
