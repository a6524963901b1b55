#include "core/values/text_buffer.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

void TextBuffer_Grow(TextBuffer* buffer, int32_t needed) {
  int64_t capacity = int64_t{buffer->capacity != 0 ? buffer->capacity : needed} * 3 / 2;
  if (capacity < int64_t{buffer->length} + needed) capacity = (int64_t{buffer->length} + needed) * 3 / 2;
  auto* text = static_cast<char*>(std::malloc(static_cast<size_t>(capacity)));
  if (text == nullptr) std::abort();
  if (buffer->text != nullptr) std::memcpy(text, buffer->text, static_cast<size_t>(buffer->capacity));
  std::free(buffer->text);
  buffer->text = text;
  buffer->capacity = static_cast<int32_t>(capacity);
}

int32_t TextBuffer_Printf(TextBuffer* buffer, const char* format, ...) {
  char text[4096];
  va_list args;
  va_start(args, format);
  int n = std::vsnprintf(text, sizeof text, format, args);
  va_end(args);
  if (n < 0) return 0;
  // vsnprintf reports the length it wanted; only what fit was written.
  int32_t length = n < static_cast<int>(sizeof text) ? n : static_cast<int32_t>(sizeof text) - 1;
  if (buffer->capacity - buffer->length - 1 < length + 1) TextBuffer_Grow(buffer, length + 1);
  std::memcpy(buffer->text + buffer->length, text, static_cast<size_t>(length) + 1);
  buffer->length += length;
  return length;
}

void TextBuffer_Free(TextBuffer* buffer) {
  std::free(buffer->text);
  *buffer = TextBuffer{};
}
