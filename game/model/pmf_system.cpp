// The model library's shared state, made once before the first room. The
// scratch arrays are shared by every user and mean nothing between two
// calls; every library script runs to its end on the main thread.
#include "game/common/script_constants.h"
#include "game/model/model_scripts.h"
#include "game/model/old_model_scripts.h"

TQL_STRING(kEmpty, "");

TQL_BUILTIN(array_create);
TQL_BUILTIN(ds_map_create);
TQL_BUILTIN(ds_queue_create);
TQL_BUILTIN(buffer_create);
TQL_GLOBAL(PMFtempSample);
TQL_GLOBAL(animTempV);
TQL_GLOBAL(AnimTempQ1);
TQL_GLOBAL(AnimTempQ2);
TQL_GLOBAL(AnimTempQ3);
TQL_GLOBAL(AnimTempQ4);
TQL_GLOBAL(AnimTempM);
TQL_GLOBAL(AnimUniMap);
TQL_GLOBAL(AnimTempWorldDQ);
TQL_GLOBAL(_PMFAsyncQueue);
TQL_GLOBAL(_PMFAsyncBuffer);
TQL_GLOBAL(_PMFAsyncHandle);
TQL_GLOBAL(_PMFAsyncModel);
TQL_GLOBAL(_PMFAsyncText);
TQL_GLOBAL(pmf_model_load);
TQL_GLOBAL(pmf_model_get_animation);
TQL_GLOBAL(pmf_model_load_from_buffer);
TQL_GLOBAL(pmf_model_load_obj);
TQL_GLOBAL(pmf_model_submit);
TQL_GLOBAL(pmf_model_destroy);
TQL_GLOBAL(pmf_model_enable_compatibility);
TQL_GLOBAL(pmf_model_partition_rig);
TQL_GLOBAL(pmf_model_save);
TQL_GLOBAL(pmf_model_load_async);
TQL_GLOBAL(_pmf_async_start);
TQL_GLOBAL(pmf_async_update);

namespace {

RValue Zeros(int n) {
  return tql::CallBuiltin(builtin_array_create, {RValue(n)});
}

// The file's model scripts, bound in this order after its globals.
const struct {
  const CompiledCodeRef& name;
  TQL_CompiledFunction function;
} kScripts[] = {
    {global_pmf_model_load, tql_Script_pmf_model_load},
    {global_pmf_model_get_animation, tql_Script_pmf_model_get_animation},
    {global_pmf_model_load_from_buffer, tql_Script_pmf_model_load_from_buffer},
    {global_pmf_model_load_obj, tql_Script_pmf_model_load_obj},
    {global_pmf_model_submit, tql_Script_pmf_model_submit},
    {global_pmf_model_destroy, tql_Script_pmf_model_destroy},
    {global_pmf_model_enable_compatibility, tql_Script_pmf_model_enable_compatibility},
    {global_pmf_model_partition_rig, tql_Script_pmf_model_partition_rig},
    {global_pmf_model_save, tql_Script_pmf_model_save},
    {global_pmf_model_load_async, tql_Script_pmf_model_load_async},
    {global__pmf_async_start, tql_Script__pmf_async_start},
    {global_pmf_async_update, tql_Script_pmf_async_update},
};

}  // namespace

TQL_SCRIPT(tql_GlobalScript_pmf_system) {
  ScriptFrame frame("tql_GlobalScript_pmf_system");
  tql::SetGlobal(global_PMFtempSample, Zeros(128));
  tql::SetGlobal(global_animTempV, Zeros(3));
  tql::SetGlobal(global_AnimTempQ1, Zeros(8));
  tql::SetGlobal(global_AnimTempQ2, Zeros(8));
  tql::SetGlobal(global_AnimTempQ3, Zeros(8));
  tql::SetGlobal(global_AnimTempQ4, Zeros(8));
  tql::SetGlobal(global_AnimTempM, Zeros(16));
  tql::SetGlobal(global_AnimUniMap, tql::CallBuiltin(builtin_ds_map_create, {}));
  tql::SetGlobal(global_AnimTempWorldDQ, tql::NewArray({}));
  tql::SetGlobal(global__PMFAsyncQueue, tql::CallBuiltin(builtin_ds_queue_create, {}));
  tql::SetGlobal(global__PMFAsyncBuffer,
                 tql::CallBuiltin(builtin_buffer_create, {RValue(1), RValue(1), RValue(1)}));
  tql::SetGlobal(global__PMFAsyncHandle, -1);
  tql::SetGlobal(global__PMFAsyncModel, -1);
  tql::SetGlobal(global__PMFAsyncText, kEmpty);
  KKObjectBase* global = Object_GlobalObject();
  for (const auto& s : kScripts) tql::BindGlobalMethod(s.name, s.function, global);
  RValue_AssignUndefined(&result);
  return result;
}
TQL_REGISTER_CODE(tql_GlobalScript_pmf_system);
