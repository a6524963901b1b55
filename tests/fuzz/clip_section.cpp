// Any bytes as a clip section in a buffer (first byte even) or as the
// keyframe text form (first byte odd). The second byte picks the buffer's
// alignment. A clip that is read is written back and read again. Refused
// input, huge counts and broken numbers must neither hang nor crash; a
// runtime error (a field that is no number) is the script error it is.
#include <cstdint>
#include <string>

#include "core/buffers/value_buffer.h"
#include "core/errors/error.h"
#include "core/errors/exceptions.h"
#include "core/gc/collector.h"
#include "ds/collections/ds_registry.h"
#include "game/anim/clip_scripts.h"
#include "game/game_runtime_env.h"
#include "game_fuzz_env.h"
#include "io/buffers/buffer_table.h"

namespace {

using fuzzgame::Global;
using fuzzgame::Init;
using fuzzgame::Run;

void Section(const uint8_t* data, size_t size, int32_t alignment) {
  const auto n = static_cast<int32_t>(size);
  const int32_t in = Buffer_Create(n > 0 ? n : 1, 0, alignment);
  Buffer_WriteBytes(in, data, n);
  Buffer_Get(in)->Seek(0, 0);
  RValue anim = Run(tql_Script_anim_read_from_buffer, Global(), {RValue(in)});
  if (anim.Kind() == VALUE_OBJECT) {
    const int32_t out = Buffer_Create(64, 1, alignment);
    Run(tql_Script_anim_write_to_buffer, Global(), {RValue(out), anim});
    Buffer_Get(out)->Seek(0, 0);
    Run(tql_Script_anim_read_from_buffer, Global(), {RValue(out)});
    Buffer_Delete(out);
  }
  Buffer_Delete(in);
}

void Text(const uint8_t* data, size_t size) {
  RValue name("fuzz");
  RValue clip;
  RValue_ConstructUndefined(&clip);
  const RValue* constructor = KKObjectBase_FindVarRefByName(Object_GlobalObject(), "pmf_anim");
  if (!constructor) return;
  RValue c = *constructor;
  RValue* pointers[2] = {&c, &name};
  try {
    Builtin_Call(nullptr, nullptr, clip, 2, Code_Function_FindBuiltin("@@NewTQLObject@@"), pointers);
  } catch (const KKTQLException&) {
    Error_State().occurred = false;
    return;
  }
  CInstance* self = AsInstance(RValue_GetObject(&clip));
  if (!self) return;
  Run(tql_Method_pmf_anim_keyframe_add, self, {RValue(0)});
  const std::string text(reinterpret_cast<const char*>(data), size);
  Run(tql_Method_pmf_anim_keyframe_set_from_string, self, {RValue(0), RValue(text.c_str())});
  Run(tql_Method_pmf_anim_keyframe_get_string, self, {RValue(0)});
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool ready = Init();
  (void)ready;
  if (size < 2 || size > (1u << 16)) return 0;
  if (data[0] & 1)
    Text(data + 2, size - 2);
  else
    Section(data + 2, size - 2, 1 << (data[1] & 3));
  DS_FreeAll();
  GC_CollectAll();
  return 0;
}
