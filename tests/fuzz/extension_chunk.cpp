// The extension chunk over any bytes: the whole input is the file and the
// chunk.
#include "shell/extensions/extension_chunk.h"

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  ExtensionPackages packages;
  std::string error;
  EXTN_Read(std::span<const uint8_t>(data, size), 0, size, &packages, &error);
  return 0;
}
