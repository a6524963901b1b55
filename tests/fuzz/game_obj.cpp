// Any text as an OBJ file, read by the game's own reader model_load with a
// director in place. Bad numbers, missing parts and indices that name no
// element end in the runtime's errors; the error path leaves its text file
// open and its lists alive, as the script does, so the harness closes the
// slot and frees the lists and buffers before the next input.
#include <cstdint>

#include "core/code/instance_model.h"
#include "core/code/variable_names.h"
#include "draw/vertex_buffer.h"
#include "draw/vertex_format.h"
#include "ds/ds_registry.h"
#include "fuzz_game_folder.h"
#include "game/common/game_assets.h"
#include "game/startup/startup_scripts.h"
#include "game_fuzz_env.h"

TQL_BUILTIN(file_text_close);
TQL_BUILTIN(vertex_format_begin);
TQL_BUILTIN(vertex_format_add_position_3d);
TQL_BUILTIN(vertex_format_add_normal);
TQL_BUILTIN(vertex_format_add_colour);
TQL_BUILTIN(vertex_format_add_textcoord);
TQL_BUILTIN(vertex_format_end);

namespace {

KKObjectBase* g_director = nullptr;

// The director: a struct holding the vertex format the director builds,
// kept alive by a global and found as obj_camera's one instance.
void PlaceDirector() {
  RValue holder;
  RValue_SetObject(&holder, Struct_New(&holder));
  g_director = RValue_GetObject(&holder);
  RValue_Assign(
      KKObjectBase_GetOwnVarRef(Object_GlobalObject(), Code_Variable_FindAllocByKind("fuzz_director", 0)),
      &holder);
  tql::CallBuiltin(builtin_vertex_format_begin, {});
  tql::CallBuiltin(builtin_vertex_format_add_position_3d, {});
  tql::CallBuiltin(builtin_vertex_format_add_normal, {});
  tql::CallBuiltin(builtin_vertex_format_add_colour, {});
  tql::CallBuiltin(builtin_vertex_format_add_textcoord, {});
  const RValue format = tql::CallBuiltin(builtin_vertex_format_end, {});
  RValue_Assign(KKObjectBase_GetOwnVarRef(g_director, Code_Variable_FindAllocByKind("vertex_format", 0)),
                &format);
  InstanceModelHooks& h = Instance_ModelHooks();
  h.firstOfObject = [](int32_t index, InstanceModelHooks::InstanceMatch) -> KKObjectBase* {
    return index == game_assets::kObjCamera ? g_director : nullptr;
  };
}

bool Init() {
  fuzzgame::Folder();
  VertexFormat_RegisterBuiltins();
  VertexBuffer_RegisterBuiltins();
  fuzzgame::Init();
  PlaceDirector();
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool ready = Init();
  (void)ready;
  if (size > (1u << 20)) return 0;
  fuzzgame::WriteFile("models/fuzz.obj", data, size);
  fuzzgame::Run(tql_Script_model_load, {RValue("models\\fuzz.obj")});
  for (int slot = 1; slot < 32; ++slot) tql::CallBuiltin(builtin_file_text_close, {RValue(slot)});
  DS_FreeAll();
  VertexBuffer_FreeAll();
  return 0;
}
