// Any bytes read as a data file's FEDS chunk (the first FEDS chunk of a
// "FORM" container), or else as one effect's JSON description. Entry and
// text offsets point anywhere in the image; parameter counts, sizes and
// value lists come from the JSON.
#include <cstdint>
#include <span>
#include <string>

#include "effects/effect_info.h"
#include "form_chunk.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  size_t offset = 0, length = size;
  if (FuzzFindChunk(data, size, "FEDS", &offset, &length)) {
    std::string error;
    FEDS_Load(std::span<const uint8_t>(data, size), offset, length, &error);
  } else {
    const std::string text(reinterpret_cast<const char*>(data), size);
    EffectInfo info;
    if (EffectInfo_ParseJSON(text.c_str(), &info)) {
      for (const EffectParam& p : info.params) (void)p.ValueCount();
    }
  }
  EffectStore_Clear();
  return 0;
}
