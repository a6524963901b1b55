// Walking an mBuff section's fields (see mbuff_section.h). Pure byte work,
// shared by the section scripts and the fuzz target.
#include <cstring>

#include "game/model/mbuff_section.h"

namespace {

int64_t Aligned(int64_t position, int32_t alignment) {
  if (alignment <= 1) return position;
  const int64_t rest = position % alignment;
  return rest == 0 ? position : position + (alignment - rest);
}

}  // namespace

bool MBuffSection_Scan(const uint8_t* bytes, int32_t size, int32_t start, int32_t alignment,
                       MBuffSectionLayout* out) {
  *out = MBuffSectionLayout{};
  static const char kTag[] = "mBuff";
  int64_t at = Aligned(start, alignment);
  out->tagEnd = start;
  if (at < 0 || at >= size) return false;
  // A string read takes the text up to the next zero byte (or the end).
  const auto* text = bytes + at;
  const auto* zero = static_cast<const uint8_t*>(std::memchr(text, 0, static_cast<size_t>(size - at)));
  const int64_t length = zero ? zero - text : size - at;
  out->tagEnd = static_cast<int32_t>(zero ? at + length + 1 : size);
  if (length != 5 || std::memcmp(text, kTag, 5) != 0) return false;
  out->tagMatches = true;
  at = Aligned(out->tagEnd, alignment);
  if (at + 2 > size) {
    out->fault = "the part count is missing";
    out->missingAt = out->tagEnd;
    out->missingType = 3;
    return false;
  }
  const int32_t count = bytes[at] | (bytes[at + 1] << 8);
  const int64_t flagRead = at + 2;
  at = Aligned(flagRead, alignment);
  if (at + 1 > size) {
    out->fault = "the array flag is missing";
    out->missingAt = static_cast<int32_t>(flagRead);
    out->missingType = 10;
    return false;
  }
  out->isArray = bytes[at] != 0;
  at += 1;
  if (count == 0 && !out->isArray) {
    out->fault = "a single-buffer section holds no part";
    out->noPart = true;
    return false;
  }
  out->parts.reserve(static_cast<size_t>(count));
  for (int32_t i = 0; i < count; ++i) {
    const int64_t sizeRead = at;
    at = Aligned(at, alignment);
    if (at + 4 > size) {
      out->fault = "a part size lies past the end of the buffer";
      out->missingAt = static_cast<int32_t>(sizeRead);
      out->missingType = 5;
      return false;
    }
    const uint32_t partSize = static_cast<uint32_t>(bytes[at]) | (static_cast<uint32_t>(bytes[at + 1]) << 8) |
                              (static_cast<uint32_t>(bytes[at + 2]) << 16) |
                              (static_cast<uint32_t>(bytes[at + 3]) << 24);
    at += 4;
    if (partSize > static_cast<uint32_t>(size - at)) {
      out->fault = "a part's bytes run past the end of the buffer";
      return false;
    }
    out->parts.push_back({static_cast<int32_t>(at), static_cast<int32_t>(partSize)});
    at += partSize;
  }
  out->end = static_cast<int32_t>(at);
  return true;
}

int64_t MBuffSection_End(int64_t start, int32_t alignment, const std::vector<int32_t>& sizes) {
  int64_t at = Aligned(start, alignment) + 6;
  at = Aligned(at, alignment) + 2;
  at = Aligned(at, alignment) + 1;
  for (int32_t s : sizes) at = Aligned(at, alignment) + 4 + s;
  return at;
}
