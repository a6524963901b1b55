// Any bytes as a sample strip section in a buffer. The first byte picks the
// buffer's alignment. A strip that is read is played at a few times, written
// back and read again. Refused input, huge counts and broken numbers must
// neither hang nor crash; a runtime error (a field that is no number) is the
// script error it is.
#include <cstdint>
#include <vector>

#include "core/buffers/value_buffer.h"
#include "core/errors/error.h"
#include "core/errors/exceptions.h"
#include "core/gc/collector.h"
#include "ds/collections/ds_registry.h"
#include "game/anim/strip_scripts.h"
#include "game/game_runtime_env.h"
#include "game_fuzz_env.h"
#include "io/buffers/buffer_table.h"

namespace {

using fuzzgame::Global;
using fuzzgame::Init;
using fuzzgame::Run;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool ready = Init();
  (void)ready;
  if (size < 1 || size > (1u << 16)) return 0;
  const int32_t alignment = 1 << (data[0] & 3);
  const auto n = static_cast<int32_t>(size - 1);
  const int32_t in = Buffer_Create(n > 0 ? n : 1, 0, alignment);
  Buffer_WriteBytes(in, data + 1, n);
  Buffer_Get(in)->Seek(0, 0);
  RValue strip = Run(tql_Script_samplestrip_read_from_buffer, Global(), {RValue(in)});
  if (strip.Kind() == VALUE_OBJECT) {
    CInstance* self = AsInstance(strip.obj);
    for (double t : {0.0, 0.37, 1.0}) {
      Run(tql_Method_pmf_samplestrip_create_sample, self, {RValue(t)});
      Run(tql_Method_pmf_samplestrip_get_nearest_frame, self, {RValue(t)});
    }
    const int32_t out = Buffer_Create(64, 1, alignment);
    Run(tql_Script_samplestrip_write_to_buffer, Global(), {RValue(out), strip});
    Buffer_Get(out)->Seek(0, 0);
    Run(tql_Script_samplestrip_read_from_buffer, Global(), {RValue(out)});
    Buffer_Delete(out);
  }
  Buffer_Delete(in);
  DS_FreeAll();
  GC_CollectAll();
  return 0;
}
