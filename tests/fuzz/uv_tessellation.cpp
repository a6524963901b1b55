// Any bytes as one part buffer of a mesh, the way a saved or imported mesh
// arrives, cut along whole texture units. A buffer that is not whole
// vertices is refused unchanged; otherwise the part ends as whole triangles,
// and every vertex's bone words are the words of some vertex of the input.
#include <cstdint>
#include <cstring>
#include <set>
#include <vector>

#include "core/buffers/value_buffer.h"
#include "core/errors/console.h"
#include "ds_fuzz_env.h"
#include "game/model/model_scripts.h"
#include "io/buffers/buffer_table.h"

namespace {

std::set<uint64_t> BoneWords(const uint8_t* bytes, int32_t size) {
  std::set<uint64_t> words;
  for (int32_t v = 0; v + 44 <= size; v += 44) {
    uint64_t w;
    std::memcpy(&w, bytes + v + 36, 8);
    words.insert(w);
  }
  return words;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static DummyConsole quiet;
  DebugConsole = &quiet;
  DsFuzz_Init();
  if (size > 44 * 3 * 64) return 0;
  const auto n = static_cast<int32_t>(size);
  const int32_t part = Buffer_Create(n, buffer_grow, 1);
  IBuffer* b = Buffer_Get(part);
  if (n > 0) std::memcpy(b->data, data, size);
  b->usedSize = n;
  const std::set<uint64_t> before = BoneWords(data, n);

  RValue result;
  RValue argument(static_cast<double>(part));
  RValue* args[] = {&argument};
  tql_Script_mbuff_tesselate_uvs(nullptr, nullptr, result, 1, args);
  if (n % 44 != 0) {
    if (result.Kind() != VALUE_REAL || result.real != -1 || b->size != n ||
        std::memcmp(b->data, data, size) != 0)
      __builtin_trap();
  } else {
    if (b->size % 132 != 0 || b->usedSize != b->size) __builtin_trap();
    for (uint64_t w : BoneWords(b->data, b->size))
      if (!before.count(w)) __builtin_trap();
  }
  Buffer_Delete(part);
  GC_CollectAll();
  return 0;
}
