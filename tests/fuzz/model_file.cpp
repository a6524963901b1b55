// Any bytes as a model file in a buffer, read by pmf_model_load_from_buffer
// without a renderer (the surface and sprite builtins are absent and
// skipped). A file that is read is destroyed again. Damaged files, huge
// counts and sizes must neither hang, crash nor allocate what the bytes do
// not hold; a runtime error is the script error it is.
#include <cstdint>

#include "core/gc/collector.h"
#include "draw/graphics/vertex_buffer.h"
#include "ds/collections/ds_registry.h"
#include "game/model/model_scripts.h"
#include "game_fuzz_env.h"
#include "gfx/pipeline/vertex_format.h"
#include "io/buffers/buffer_table.h"

namespace {

bool Init() {
  VertexFormat_RegisterBuiltins();
  VertexBuffer_RegisterBuiltins();
  return fuzzgame::Init();
}

using fuzzgame::Run;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool ready = Init();
  (void)ready;
  if (size > (1u << 20)) return 0;
  const auto n = static_cast<int32_t>(size);
  const int32_t in = Buffer_Create(n > 0 ? n : 1, 0, 1);
  Buffer_WriteBytes(in, data, n);
  const RValue model = Run(tql_Script_pmf_model_load_from_buffer, {RValue(in), RValue("fuzz.pmf")});
  if (model.Kind() == VALUE_OBJECT) Run(tql_Script_pmf_model_destroy, {model});
  Buffer_Delete(in);
  VertexBuffer_FreeAll();
  DS_FreeAll();
  GC_CollectAll();
  return 0;
}
