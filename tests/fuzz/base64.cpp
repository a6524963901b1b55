// Base64 decoding of any bytes: the first byte picks the capacity and the
// terminator option, the rest is the text (cut at its first NUL, as a C text
// is). The out area is exactly the capacity, so a write past it is caught.
#include "io/digests/base64.h"

#include <cstdint>
#include <cstring>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const uint8_t control = data[0];
  std::vector<char> text(data + 1, data + size);
  text.push_back('\0');
  const int32_t length = static_cast<int32_t>(std::strlen(text.data()));

  const int32_t exact = Base64_DecodedSize(text.data());
  const int32_t capacity = (control & 0x80) ? (control & 0x3F) : (exact > 0 ? exact : 0) + (control & 0x07);
  std::vector<uint8_t> out(static_cast<size_t>(capacity > 0 ? capacity : 0));
  const int32_t written =
      Base64_Decode(text.data(), capacity, out.empty() ? nullptr : out.data(), control & 0x40);
  if (written < 0 || written > capacity || written > length) __builtin_trap();

  // Encoding what was decoded must fit the documented capacity.
  std::vector<char> encoded(static_cast<size_t>(written) / 3 * 4 + 4 + 1);
  Base64_Encode(out.data(), written, encoded.data(), static_cast<int32_t>(encoded.size()));
  return 0;
}
