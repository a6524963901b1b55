// Any bytes as a rig section in a buffer, the way the sample strips embed
// it: the first byte picks the buffer's alignment, the rest is the section.
// A rig that is read is written back and read again. Refused sections,
// parent cycles and huge counts must neither hang nor crash; a runtime
// error (a buffer that ends inside a record) is the script error it is.
#include <cstdint>
#include <cstring>

#include "core/buffers/value_buffer.h"
#include "core/code/script.h"
#include "core/errors/console.h"
#include "core/errors/error.h"
#include "core/errors/error_context.h"
#include "core/errors/exceptions.h"
#include "core/gc/collector.h"
#include "core/gc/keep_alive.h"
#include "core/objects/object_base.h"
#include "core/objects/struct_pool.h"
#include "ds/collections/ds_builtins.h"
#include "ds/collections/ds_registry.h"
#include "ds/language/math_module.h"
#include "game/rig/rig_scripts.h"
#include "game_fuzz_env.h"
#include "io/buffers/buffer_table.h"
#include "io/files/io_builtins.h"
#include "shell/builtins/misc_builtins.h"

namespace {

using fuzzgame::Init;
using fuzzgame::Run;

void Destroy(const RValue& rig) {
  if (rig.Kind() == VALUE_OBJECT) Run(tql_Script_rig_delete, {rig});
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool ready = Init();
  (void)ready;
  if (size == 0 || size > (1u << 16)) return 0;
  const int32_t alignment = 1 << (data[0] & 3);
  const auto n = static_cast<int32_t>(size - 1);
  const int32_t in = Buffer_Create(n > 0 ? n : 1, 0, alignment);
  Buffer_WriteBytes(in, data + 1, n);
  Buffer_Get(in)->Seek(0, 0);
  RValue rig = Run(tql_Script_rig_read_from_buffer, {RValue(in)});
  if (rig.Kind() == VALUE_OBJECT) {
    const int32_t out = Buffer_Create(64, 1, alignment);
    Run(tql_Script_rig_write_to_buffer, {RValue(out), rig});
    Buffer_Get(out)->Seek(0, 0);
    Destroy(Run(tql_Script_rig_read_from_buffer, {RValue(out)}));
    Buffer_Delete(out);
  }
  Destroy(rig);
  Buffer_Delete(in);
  DS_FreeAll();
  GC_CollectAll();
  return 0;
}
