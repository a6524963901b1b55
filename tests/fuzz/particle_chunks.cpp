// Any bytes read as a data file's PSEM and PSYS chunks (the first of each
// in a "FORM" container, emitters first), or else as a PSYS chunk and then
// a PSEM chunk both spanning the whole input. Record, text and emitter
// offsets point anywhere; whatever loads must name only emitter templates
// the table holds.
#include <cstdint>
#include <cstdlib>
#include <span>
#include <string>

#include "form_chunk.h"
#include "particles/particle_assets.h"
#include "particles/particle_system.h"
#include "particles/particle_type.h"

namespace {

void CheckAssets() {
  for (int32_t a = 0; a < ParticleSystemAsset_Count(); ++a) {
    const CParticleSystemAsset* s = ParticleSystemAsset_Get(a);
    if (!s) continue;
    if (ParticleSystemAsset_Find(s->name.c_str()) < 0 && !s->name.empty()) std::abort();
    if (EmitterAsset_Count() == 0) continue;
    for (int32_t index : s->emitters)
      if (!EmitterAsset_Get(index)) std::abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::span<const uint8_t> image(data, size);
  std::string error;
  size_t offset = 0, length = 0;
  if (FuzzFindChunk(data, size, "PSEM", &offset, &length)) {
    PSEM_Load(image, offset, length, &error);
    if (FuzzFindChunk(data, size, "PSYS", &offset, &length)) PSYS_Load(image, offset, length, &error);
  } else {
    PSYS_Load(image, 0, size, &error);
    PSEM_Load(image, 0, size, &error);
  }
  CheckAssets();
  ParticleAssets_Clear();
  ParticleType_DestroyAll();
  ParticleSystem_FreeAll();
  return 0;
}
