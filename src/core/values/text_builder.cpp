// The growable text of messages and string building.
#include <algorithm>
#include <cstring>

#include "core/memory/runtime_memory.h"
#include "core/values/value.h"

// Growth: one and a half times the old capacity (of the piece when empty),
// raised to one and a half times what is needed when that is more.
void TextBuilder_Append(TextBuilder* b, const char* text) {
  if (!text) return;
  auto piece = static_cast<int32_t>(std::strlen(text));
  if (b->length + piece + 1 > b->capacity) {
    int32_t grown = b->capacity > 0 ? b->capacity * 3 / 2 : piece * 3 / 2;
    grown = std::max(grown, (b->length + piece) * 3 / 2);
    grown = std::max(grown, b->length + piece + 1);
    b->data = static_cast<char*>(Runtime_Realloc(b->data, static_cast<size_t>(grown)));
    b->capacity = grown;
  }
  std::memcpy(b->data + b->length, text, static_cast<size_t>(piece) + 1);
  b->length += piece;
}

void TextBuilder_Free(TextBuilder* b) {
  Runtime_Free(b->data);
  b->data = nullptr;
  b->capacity = 0;
}
