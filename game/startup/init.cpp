// The global script of the script file Init: what the game sets once before
// its first room. The random seed, the languages, the pad slot, the window
// and application surface, the depth and alpha-test states, texture repeat,
// the game's global defaults and the file's two functions as global method
// values. The models themselves are loaded later, by InitModels from the
// director's start in the first room.
#include "core/code/builtin_variables.h"
#include "game/common/script_constants.h"
#include "game/startup/startup_scripts.h"

TQL_BUILTIN(gamepad_is_connected);
TQL_BUILTIN(gpu_set_alphatestenable);
TQL_BUILTIN(gpu_set_alphatestref);
TQL_BUILTIN(gpu_set_tex_repeat);
TQL_BUILTIN(gpu_set_ztestenable);
TQL_BUILTIN(gpu_set_zwriteenable);
TQL_BUILTIN(randomize);
TQL_BUILTIN(surface_resize);
TQL_BUILTIN(window_set_position);
TQL_BUILTIN(window_set_size);
TQL_GLOBAL(gp);
TQL_GLOBAL(fog_begin);
TQL_GLOBAL(fog_end);
TQL_GLOBAL(VW);
TQL_GLOBAL(VH);
TQL_GLOBAL(door_panel);
TQL_GLOBAL(deaths);
TQL_GLOBAL(dir);
TQL_GLOBAL(lang_index);
TQL_GLOBAL(InitModels);
TQL_GLOBAL(model_load);

// The models folder: the word and one backslash.
TQL_STRING(kModelsFolder, "models\\");

namespace {

// The first slot after the four pads of the pad layout.
constexpr int32_t kFirstOtherSlot = 4;
constexpr int32_t kPadSlots = 4;

// application_surface, read as compiled code reads a builtin variable.
RValue ApplicationSurface(CInstance* self) {
  RValue out;
  RValue_ConstructUndefined(&out);
  const int32_t id = Variable_BuiltIn_Find("application_surface");
  if (id < 0) {
    tql::ReportUnknownName("builtin variable", "application_surface", "surface not resized");
    return out;
  }
  Variable_BuiltIn_Get(self, id, kNoArrayIndex, &out);
  return out;
}

}  // namespace

TQL_SCRIPT(tql_GlobalScript_Init) {
  ScriptFrame frame("tql_GlobalScript_Init");
  tql::CallBuiltin(builtin_randomize, {});
  tql::CallScript(tql_Script_translation_init, {}, self, other);
  tql::CallScript(tql_Script_translation_set, {tql::Global(global_lang_index)}, self, other);
  // The highest connected pad wins; the loop never stops early.
  tql::SetGlobal(global_gp, kFirstOtherSlot);
  for (int32_t slot = 0; slot < kPadSlots; ++slot) {
    if (tql::Truthy(tql::CallBuiltin(builtin_gamepad_is_connected, {RValue(slot)})))
      tql::SetGlobal(global_gp, slot);
  }
  tql::SetGlobal(global_fog_begin, 32);
  tql::SetGlobal(global_fog_end, 200);
  tql::SetGlobal(global_VW, 960);
  tql::SetGlobal(global_VH, 720);
  tql::SetGlobal(global_door_panel, RValue(false));
  tql::SetGlobal(global_deaths, 0);
  tql::CallBuiltin(builtin_window_set_size, {tql::Global(global_VW), tql::Global(global_VH)});
  tql::CallBuiltin(builtin_window_set_position, {RValue(64), RValue(64)});
  tql::CallBuiltin(builtin_surface_resize,
                   {ApplicationSurface(self), tql::Global(global_VW), tql::Global(global_VH)});
  tql::CallBuiltin(builtin_gpu_set_ztestenable, {RValue(true)});
  tql::CallBuiltin(builtin_gpu_set_zwriteenable, {RValue(true)});
  tql::CallBuiltin(builtin_gpu_set_alphatestenable, {RValue(true)});
  tql::CallBuiltin(builtin_gpu_set_alphatestref, {RValue(40)});
  tql::SetGlobal(global_dir, kModelsFolder);
  KKObjectBase* global = Object_GlobalObject();
  tql::BindGlobalMethod(global_InitModels, tql_Script_InitModels, global);
  tql::BindGlobalMethod(global_model_load, tql_Script_model_load, global);
  tql::CallBuiltin(builtin_gpu_set_tex_repeat, {RValue(true)});
  RValue_AssignUndefined(&result);
  return result;
}
TQL_REGISTER_CODE(tql_GlobalScript_Init);
