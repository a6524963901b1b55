#pragma once
// Builds expected data-file images by hand in tests: every offset in them is
// worked out by the test's author, so a writer that agrees with a wrong
// reader cannot pass.
#include <bit>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace testimage {

struct Image {
  std::vector<uint8_t> bytes;

  Image& Tag(std::string_view tag) {
    for (char c : tag) bytes.push_back(static_cast<uint8_t>(c));  // insert() trips a false overflow warning
    return *this;
  }
  Image& U8(uint8_t v) {
    bytes.push_back(v);
    return *this;
  }
  Image& U16(uint16_t v) { return U8(static_cast<uint8_t>(v)).U8(static_cast<uint8_t>(v >> 8)); }
  Image& U32(uint32_t v) { return U16(static_cast<uint16_t>(v)).U16(static_cast<uint16_t>(v >> 16)); }
  Image& I32(int32_t v) { return U32(static_cast<uint32_t>(v)); }
  Image& U64(uint64_t v) { return U32(static_cast<uint32_t>(v)).U32(static_cast<uint32_t>(v >> 32)); }
  Image& F32(float v) { return U32(std::bit_cast<uint32_t>(v)); }
  Image& F64(double v) { return U64(std::bit_cast<uint64_t>(v)); }
  Image& Zeros(size_t n) {
    bytes.resize(bytes.size() + n, 0);
    return *this;
  }
  // A string-table entry: length, bytes, zero.
  Image& Text(std::string_view text) {
    U32(static_cast<uint32_t>(text.size()));
    bytes.insert(bytes.end(), text.begin(), text.end());
    return U8(0);
  }
  // A whole STRG chunk holding the texts in order; Ref(text) then gives the
  // offset of the text's first character.
  Image& Strg(std::initializer_list<std::string_view> texts) {
    Tag("STRG");
    size_t size_at = Size();
    U32(0).U32(static_cast<uint32_t>(texts.size()));
    size_t list = Size();
    Zeros(4 * texts.size());
    size_t i = 0;
    for (std::string_view text : texts) {
      Patch(list + 4 * i++, static_cast<uint32_t>(Size()));
      refs[std::string(text)] = static_cast<uint32_t>(Size() + 4);
      Text(text);
    }
    Patch(size_at, static_cast<uint32_t>(Size() - size_at - 4));
    return *this;
  }
  uint32_t Ref(std::string_view text) const { return refs.at(std::string(text)); }
  Image& Str(std::string_view text) { return U32(Ref(text)); }
  // Chunk header whose size is patched by End().
  Image& Chunk(std::string_view tag) {
    Tag(tag);
    chunk_size_at = Size();
    return U32(0);
  }
  Image& End() {
    Patch(chunk_size_at, static_cast<uint32_t>(Size() - chunk_size_at - 4));
    return *this;
  }
  // Sets the FORM size once the image is complete.
  std::vector<uint8_t> Done() {
    Patch(4, static_cast<uint32_t>(Size() - 8));
    return bytes;
  }
  void Patch(size_t at, uint32_t v) {
    for (int k = 0; k < 4; ++k) bytes[at + k] = static_cast<uint8_t>(v >> (8 * k));
  }
  size_t Size() const { return bytes.size(); }
  uint32_t Here() const { return static_cast<uint32_t>(bytes.size()); }

  std::map<std::string, uint32_t> refs;
  size_t chunk_size_at = 0;
};

// The little-endian word at byte offset at of a written image.
inline uint32_t WordAt(const std::vector<uint8_t>& image, size_t at) {
  uint32_t v;
  std::memcpy(&v, image.data() + at, 4);
  return v;
}

// For failure messages: where two images first differ, as text.
inline std::string FirstDifference(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) {
  size_t i = 0;
  while (i < a.size() && i < b.size() && a[i] == b[i]) ++i;
  if (i == a.size() && i == b.size()) return "same";
  auto at = [i](const std::vector<uint8_t>& v) {
    return i < v.size() ? std::to_string(v[i]) : std::string("end");
  };
  return "offset " + std::to_string(i) + ": " + at(a) + " vs " + at(b) + " (sizes " +
         std::to_string(a.size()) + ", " + std::to_string(b.size()) + ")";
}

// A FORM header whose size Done() fills in.
inline Image Form() {
  Image image;
  image.Tag("FORM").U32(0);
  return image;
}

}  // namespace testimage
