// The wallpaper host's byte stream: the input is cut into two reads and
// every whole message is handled as the host's. Script errors are
// suppressed, as a game run would raise them.
#include <cstddef>
#include <cstdint>
#include <string>

#include "core/error.h"
#include "shell/wallpaper_config.h"
#include "shell/wallpaper_link.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  ErrorSuppressGuard quiet;
  WallpaperFramer framer;
  auto handle = [](const std::string& message) { WallpaperConfig_HandleMessage(nullptr, message); };
  const size_t cut = size / 2;
  if (framer.Feed(data, cut, handle)) framer.Feed(data + cut, size - cut, handle);
  return 0;
}
