// Translating older byte code in place.
#include "shell/data/code_fixup.h"

#include "core/vm/exec/vm_buffer.h"
#include "shell/data/game_image.h"

namespace {

// Newer entries refer to their byte code, which the interpreter reads as it
// is; a child entry (start offset not 0) shares its parent's.
constexpr uint8_t kNewLayoutVersion = 15;

bool FixEntry(std::span<uint8_t> image, uint32_t entry) {
  uint32_t length = 0;
  if (!Image_U32(image, size_t{entry} + 4, &length)) return false;
  int32_t bytes = static_cast<int32_t>(length);
  if (bytes < 1) return true;
  if (!Image_Fits(image, size_t{entry} + 8, length)) return false;
  VM_RewriteOlderOpcodes(image.data() + entry + 8, bytes);
  return true;
}

}  // namespace

bool CODE_FixUp(std::span<uint8_t> image, size_t body, size_t size, uint8_t formatVersion,
                std::string* error) {
  uint32_t count = 0;
  if (size < 4 || !Image_U32(image, body, &count) || count > (size - 4) / 4) {
    *error = "The code chunk (CODE) lists more entries than it holds";
    return false;
  }
  if (formatVersion >= kNewLayoutVersion) return true;
  for (uint32_t i = 0; i < count; ++i) {
    uint32_t entry = 0;
    Image_U32(image, body + 4 + 4 * size_t{i}, &entry);
    if (!FixEntry(image, entry)) {
      *error = "A code entry of the code chunk (CODE) lies outside the file";
      return false;
    }
  }
  return true;
}
