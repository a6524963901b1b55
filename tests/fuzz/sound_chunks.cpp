// Any bytes as the body of each sound chunk (SOND, AUDO, AGRP) in a file
// that is nothing else, then the preparation step over what was read: every
// reader stays inside the image and every sound is playable or refused.
#include <cstdint>
#include <string>
#include <vector>

#include "audio/sound_table.h"
#include "core/errors/console.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static DummyConsole quiet;
  DebugConsole = &quiet;
  std::vector<uint8_t> image(data, data + size);
  std::string error;
  Sound_LoadAll(image, 0, size, &error);
  AudioData_LoadAll(image, 0, size, &error);
  AudioGroup_LoadAll(image, 0, size, &error);
  Sound_PrepareAll();
  for (int32_t i = 0; i < Sound_Count(); ++i)
    if (Sound_Exists(i) && !Sound_GetName(i)) __builtin_trap();
  Sound_FreeAll();
  return 0;
}
