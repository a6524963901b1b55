#include "io/digests/base64.h"

#include <cstring>

#include "core/errors/error.h"

namespace {

constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// The 6-bit value of an alphabet character, -1 for any other byte.
int SextetOf(unsigned char c) {
  if (c >= 'A' && c <= 'Z') return c - 'A';
  if (c >= 'a' && c <= 'z') return c - 'a' + 26;
  if (c >= '0' && c <= '9') return c - '0' + 52;
  if (c == '+') return 62;
  if (c == '/') return 63;
  return -1;
}

int32_t EncodedLength(int32_t n) {
  return n <= 0 ? 0 : static_cast<int32_t>((static_cast<int64_t>(n) + 2) / 3 * 4);
}

}  // namespace

void Base64_Encode(const uint8_t* bytes, int32_t n, char* out, int32_t capacity) {
  const int32_t length = EncodedLength(n);
  if (capacity < length) {
    Error_Report(
        "base64_encode:: error too small a buffer passed in to base64_encode, encoded size %d, buffer size "
        "%d\n",
        length, capacity);
    return;
  }
  char* w = out;
  for (int32_t i = 0; i < n; i += 3) {
    const int32_t left = n - i;
    uint32_t group = static_cast<uint32_t>(bytes[i]) << 16;
    if (left > 1) group |= static_cast<uint32_t>(bytes[i + 1]) << 8;
    if (left > 2) group |= bytes[i + 2];
    *w++ = kAlphabet[(group >> 18) & 63];
    *w++ = kAlphabet[(group >> 12) & 63];
    *w++ = left > 1 ? kAlphabet[(group >> 6) & 63] : '=';
    *w++ = left > 2 ? kAlphabet[group & 63] : '=';
  }
  // A capacity of exactly the text's length has no room for the NUL.
  if (length < capacity) *w = '\0';
}

int32_t Base64_Decode(const char* text, int32_t capacity, uint8_t* out, bool terminate) {
  if (!text || !out || capacity <= 0) return 0;
  int32_t written = 0;
  uint32_t group = 0;
  int count = 0;
  for (const auto* p = reinterpret_cast<const unsigned char*>(text); *p; ++p) {
    const int sextet = SextetOf(*p);
    if (sextet < 0) break;  // '=' and every other outsider end the data
    group = (group << 6) | static_cast<uint32_t>(sextet);
    if (++count < 4) continue;
    for (int shift = 16; shift >= 0; shift -= 8) {
      if (written < capacity) out[written++] = static_cast<uint8_t>(group >> shift);
    }
    group = 0;
    count = 0;
  }
  if (count >= 2) {
    // k leftover characters carry k - 1 whole bytes, top bits first.
    group <<= 6 * (4 - count);
    const int32_t room = terminate ? capacity - 1 : capacity;
    for (int i = 0; i < count - 1; ++i) {
      if (written < room) out[written++] = static_cast<uint8_t>(group >> (16 - 8 * i));
    }
  }
  if (terminate && capacity - written >= 2) out[written] = 0;
  return written;
}

int32_t Base64_DecodedSize(const char* text) {
  const size_t length = text ? std::strlen(text) : 0;
  if (length == 0) return -3;
  const size_t last = (length + 3) / 4 * 4 - 4;
  int64_t size = static_cast<int64_t>(last / 4) * 3;
  for (size_t i = last + 1; i < length && text[i] != '='; ++i) {
    if (SextetOf(static_cast<unsigned char>(text[i])) >= 0) ++size;
  }
  return size > INT32_MAX ? INT32_MAX : static_cast<int32_t>(size);
}
