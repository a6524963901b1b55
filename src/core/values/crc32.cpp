#include "core/values/crc32.h"

#include <array>
#include <cstring>

namespace {

constexpr std::array<uint32_t, 256> MakeTable() {
  std::array<uint32_t, 256> t{};
  for (uint32_t i = 0; i < 256; ++i) {
    uint32_t c = i;
    for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
    t[i] = c;
  }
  return t;
}

constexpr std::array<uint32_t, 256> kTable = MakeTable();

}  // namespace

uint32_t CRC32_Update(uint32_t crc, const void* bytes, int64_t n) {
  const auto* p = static_cast<const uint8_t*>(bytes);
  for (int64_t i = 0; i < n; ++i) crc = kTable[(crc ^ p[i]) & 0xFF] ^ (crc >> 8);
  return crc;
}

uint32_t CRC32_Buffer(const void* bytes, int64_t n) {
  return CRC32_Update(0xFFFFFFFFu, bytes, n);
}

uint32_t CRC32_String(const char* text) {
  return text ? CRC32_Buffer(text, static_cast<int64_t>(std::strlen(text))) : 0xFFFFFFFFu;
}
