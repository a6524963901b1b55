// The wallpaper host's byte stream: the input is cut into two reads and
// every whole message is handled as the host's, against a configuration
// with a property and a section. Script errors are suppressed, as a game run
// would raise them.
#include <cstddef>
#include <cstdint>
#include <string>

#include "core/code/builtin_table.h"
#include "core/errors/error.h"
#include "ds/formats/json.h"
#include "ds_fuzz_env.h"
#include "shell/window/wallpaper_config.h"
#include "shell/window/wallpaper_link.h"

namespace {

void SetConfiguration() {
  if (Code_Function_FindBuiltin("wallpaper_set_config") < 0) WallpaperConfig_RegisterBuiltins();
  RValue definition;
  RValue_FromJSONText(&definition,
                      R"([{"name": "speed", "value": 2}, {"name": "title", "value": "hi"},)"
                      R"( {"type": "section", "name": "s", "children": [{"name": "x", "value": 1}]}])");
  RValue result;
  g_BuiltinFunctions[Code_Function_FindBuiltin("wallpaper_set_config")].function(result, nullptr, nullptr, 1,
                                                                                 &definition);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  DsFuzz_Init();
  ErrorSuppressGuard quiet;
  SetConfiguration();
  WallpaperFramer framer;
  auto handle = [](const std::string& message) { WallpaperConfig_HandleMessage(nullptr, message); };
  const size_t cut = size / 2;
  if (framer.Feed(data, cut, handle)) framer.Feed(data + cut, size - cut, handle);
  // Each run builds structs (the definition, the configuration it replaces):
  // swept here as a running game sweeps them, or they pile up run after run
  // until the fuzzer runs out of memory.
  DsFuzz_CleanUp();
  return 0;
}
