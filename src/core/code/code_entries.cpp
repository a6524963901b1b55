// Reads the code entries of the CODE chunk, in the two layouts: from format
// 15 on a 20-byte entry {name, length, locals, argument word, distance to the
// byte code, start offset}; before it {name, length} with the byte code
// following. Every offset is checked against the image.
#include <cstring>

#include "core/code/code.h"

namespace {

constexpr uint8_t kFormatCodeEntries = 15;

struct Image {
  const uint8_t* data;
  size_t size;

  bool Word(size_t at, uint32_t* out) const {
    if (at > size || size - at < 4) return false;
    std::memcpy(out, data + at, 4);
    return true;
  }
  bool Half(size_t at, uint16_t* out) const {
    if (at > size || size - at < 2) return false;
    std::memcpy(out, data + at, 2);
    return true;
  }
  bool Text(uint32_t offset, const char** out) const {
    *out = nullptr;
    if (offset == 0) return true;
    if (offset >= size || !std::memchr(data + offset, 0, size - offset)) return false;
    *out = reinterpret_cast<const char*>(data + offset);
    return true;
  }
  bool Span(int64_t at, int64_t length) const {
    return at >= 0 && length >= 0 && static_cast<uint64_t>(at) <= size &&
           static_cast<uint64_t>(length) <= size - at;
  }
};

bool ReadNewEntry(const Image& image, uint32_t at, CodeEntryInfo* e) {
  uint32_t length = 0, distance = 0, start = 0;
  if (!image.Word(at + 4, &length) || !image.Half(at + 8, &e->localsCount) ||
      !image.Half(at + 10, &e->argumentWord) || !image.Word(at + 12, &distance) ||
      !image.Word(at + 16, &start)) {
    return false;
  }
  e->length = static_cast<int32_t>(length);
  // A child shares its parent's byte code: the code walk passes it over.
  if (start != 0 || e->length < 1) return true;
  int64_t code = int64_t{at} + 12 + static_cast<int32_t>(distance);
  if (!image.Span(code, e->length)) return false;
  e->byteCode = image.data + code;
  return true;
}

bool ReadOldEntry(const Image& image, uint32_t at, CodeEntryInfo* e) {
  uint32_t length = 0;
  if (!image.Word(at + 4, &length) || !image.Span(int64_t{at} + 8, static_cast<int32_t>(length)))
    return false;
  e->length = static_cast<int32_t>(length);
  e->byteCode = e->length > 0 ? image.data + at + 8 : nullptr;
  return true;
}

}  // namespace

bool Code_ReadCodeEntries(const uint8_t* body, size_t size, const uint8_t* data, size_t dataSize,
                          uint8_t formatVersion, std::vector<CodeEntryInfo>* out) {
  Image chunk{body, size};
  Image image{data, dataSize};
  uint32_t count = 0;
  if (!chunk.Word(0, &count) || count > (size - 4) / 4) return false;
  out->assign(count, CodeEntryInfo{});
  for (uint32_t i = 0; i < count; ++i) {
    uint32_t at = 0, nameOffset = 0;
    chunk.Word(4 + size_t{i} * 4, &at);
    CodeEntryInfo& e = (*out)[i];
    if (!image.Word(at, &nameOffset) || !image.Text(nameOffset, &e.name)) return false;
    bool ok = formatVersion >= kFormatCodeEntries ? ReadNewEntry(image, at, &e) : ReadOldEntry(image, at, &e);
    if (!ok) return false;
  }
  return true;
}
