// The shader chunk over any bytes: the whole input is the file and the
// chunk. No device exists, so every usable pair is parsed and kept without
// GPU objects.
#include <cstddef>
#include <cstdint>
#include <span>

#include "gfx/pipeline/shader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  SHDR_Load(std::span<const uint8_t>(data, size), 0, size);
  for (int id = 0; id < Shader_Count(); ++id) Shader_FindUniform(Shader_Get(id), "tq_Matrices");
  Shader_FreeAll();
  return 0;
}
