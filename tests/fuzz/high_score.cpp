// The high-score file ("hiscore.dat") from any bytes: read into the table,
// which is then written out and read back. The reader stays inside the
// bytes whatever lengths they claim; the sanitizers watch every read.
#include "io/files/high_score.h"

#include <cstdint>
#include <cstring>

#include "core/memory/memory_manager.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (1u << 20)) return 0;
  HighScore_Clear();
  HighScore_Decode(data, static_cast<int32_t>(size));
  for (int32_t place = 1; place <= kHighScorePlaces; ++place) {
    const char* name = HighScore_GetName(place);
    if (name) (void)std::strlen(name);
  }
  int32_t length = 0;
  uint8_t* bytes = HighScore_Encode(&length);
  HighScore_Decode(bytes, length);
  KK_FREE(bytes);
  return 0;
}
