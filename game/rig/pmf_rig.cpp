// The rig struct: its constructor, the three small methods and the binder
// of the rig's script file.
#include "game/common/script_struct.h"
#include "game/rig/rig_node.h"

TQL_BUILTIN(ds_list_create);
TQL_BUILTIN(ds_list_destroy);
TQL_BUILTIN(ds_list_clear);
TQL_BUILTIN(ds_list_size);
TQL_GLOBAL(destroy);
TQL_GLOBAL(clear);
TQL_GLOBAL(get_node_number);
TQL_GLOBAL(lock_positions);
TQL_GLOBAL(transform);
TQL_GLOBAL(node_create);
TQL_GLOBAL(node_insert);
TQL_GLOBAL(node_get_dq);
TQL_GLOBAL(node_delete);
TQL_GLOBAL(node_move);
TQL_GLOBAL(node_rotate);
TQL_GLOBAL(node_set_locked);
TQL_GLOBAL(node_get_locked);
TQL_GLOBAL(node_set_parent);
TQL_GLOBAL(node_set_bone);
TQL_GLOBAL(node_get_bone);
TQL_GLOBAL(update_node);
TQL_GLOBAL(update_bindmap);
TQL_GLOBAL(pmf_rig);
TQL_GLOBAL(rig_delete);
TQL_GLOBAL(rig_clear);
TQL_GLOBAL(rig_get_node_number);
TQL_GLOBAL(rig_lock_positions);
TQL_GLOBAL(rig_transform);
TQL_GLOBAL(_anim_rig_update_node);
TQL_GLOBAL(rig_add_node);
TQL_GLOBAL(rig_insert_node);
TQL_GLOBAL(rig_delete_node);
TQL_GLOBAL(rig_move_node);
TQL_GLOBAL(rig_rotate_node);
TQL_GLOBAL(rig_node_get_bone);
TQL_GLOBAL(rig_node_get_dq);
TQL_GLOBAL(rig_node_set_bone);
TQL_GLOBAL(rig_node_get_locked);
TQL_GLOBAL(rig_node_set_locked);
TQL_GLOBAL(_anim_rig_update_bindmap);
TQL_GLOBAL(rig_node_set_parent);
TQL_GLOBAL(rig_write_to_buffer);
TQL_GLOBAL(rig_read_from_buffer);

namespace {

CompiledCodeRef script_pmf_rig{"tql_Script_pmf_rig"};

// The methods in the order the constructor stores them (rig::Method).
const struct {
  const CompiledCodeRef& name;
  TQL_CompiledFunction function;
} kMethods[rig::kMethodCount] = {
    {global_destroy, tql_Method_pmf_rig_destroy},
    {global_clear, tql_Method_pmf_rig_clear},
    {global_get_node_number, tql_Method_pmf_rig_get_node_number},
    {global_lock_positions, tql_Method_pmf_rig_lock_positions},
    {global_transform, tql_Method_pmf_rig_transform},
    {global_node_create, tql_Method_pmf_rig_node_create},
    {global_node_insert, tql_Method_pmf_rig_node_insert},
    {global_node_get_dq, tql_Method_pmf_rig_node_get_dq},
    {global_node_delete, tql_Method_pmf_rig_node_delete},
    {global_node_move, tql_Method_pmf_rig_node_move},
    {global_node_rotate, tql_Method_pmf_rig_node_rotate},
    {global_node_set_locked, tql_Method_pmf_rig_node_set_locked},
    {global_node_get_locked, tql_Method_pmf_rig_node_get_locked},
    {global_node_set_parent, tql_Method_pmf_rig_node_set_parent},
    {global_node_set_bone, tql_Method_pmf_rig_node_set_bone},
    {global_node_get_bone, tql_Method_pmf_rig_node_get_bone},
    {global_update_node, tql_Method_pmf_rig_update_node},
    {global_update_bindmap, tql_Method_pmf_rig_update_bindmap},
};

// The wrapper scripts, bound to the global object in the binder's order.
const struct {
  const CompiledCodeRef& name;
  TQL_CompiledFunction function;
} kScripts[] = {
    {global_rig_delete, tql_Script_rig_delete},
    {global_rig_clear, tql_Script_rig_clear},
    {global_rig_get_node_number, tql_Script_rig_get_node_number},
    {global_rig_lock_positions, tql_Script_rig_lock_positions},
    {global_rig_transform, tql_Script_rig_transform},
    {global__anim_rig_update_node, tql_Script__anim_rig_update_node},
    {global_rig_add_node, tql_Script_rig_add_node},
    {global_rig_insert_node, tql_Script_rig_insert_node},
    {global_rig_delete_node, tql_Script_rig_delete_node},
    {global_rig_move_node, tql_Script_rig_move_node},
    {global_rig_rotate_node, tql_Script_rig_rotate_node},
    {global_rig_node_get_bone, tql_Script_rig_node_get_bone},
    {global_rig_node_get_dq, tql_Script_rig_node_get_dq},
    {global_rig_node_set_bone, tql_Script_rig_node_set_bone},
    {global_rig_node_get_locked, tql_Script_rig_node_get_locked},
    {global_rig_node_set_locked, tql_Script_rig_node_set_locked},
    {global__anim_rig_update_bindmap, tql_Script__anim_rig_update_bindmap},
    {global_rig_node_set_parent, tql_Script_rig_node_set_parent},
    {global_rig_write_to_buffer, tql_Script_rig_write_to_buffer},
    {global_rig_read_from_buffer, tql_Script_rig_read_from_buffer},
};

// The methods go on the static object once, on the first rig made.
void StoreMethodsOnce(KKObjectBase* statics) {
  RValue* first = KKObjectBase_FindVarRef(statics, global_destroy.id);
  if (first && Value_GetMethod(first)) return;
  for (const auto& m : kMethods) tql::StoreMethod(statics, m.name, m.function);
}

}  // namespace

const CompiledCodeRef& rig::MethodName(Method method) {
  return kMethods[method].name;
}

TQL_SCRIPT(tql_Script_pmf_rig) {
  ScriptFrame frame("tql_Script_pmf_rig");
  KKObjectBase* rigObject = AsObject(self);
  KKObjectBase* statics = Script_GetStaticObject(script_pmf_rig.id);
  if (statics && rigObject) {
    StoreMethodsOnce(statics);
    rigObject->SetPrototype(statics);
  }
  rig::Set(self, rig::kNodeList, tql::CallBuiltin(builtin_ds_list_create, {}));
  rig::Set(self, rig::kBindMap, tql::CallBuiltin(builtin_ds_list_create, {}));
  rig::Set(self, rig::kBoneNum, 0);
  rig::Set(self, rig::kNodeNum, 0);
  RValue_AssignUndefined(&result);
  return result;
}
TQL_REGISTER_SCRIPT(tql_Script_pmf_rig, script_pmf_rig);

// The members keep the numbers of the freed lists; the records go to the
// collector.
TQL_SCRIPT(tql_Method_pmf_rig_destroy) {
  ScriptFrame frame("tql_Method_pmf_rig_destroy");
  tql::CallBuiltin(builtin_ds_list_destroy, {rig::Get(self, rig::kNodeList)});
  tql::CallBuiltin(builtin_ds_list_destroy, {rig::Get(self, rig::kBindMap)});
  RValue_AssignUndefined(&result);
  return result;
}

// nodeNum keeps its old count until the next recount.
TQL_SCRIPT(tql_Method_pmf_rig_clear) {
  ScriptFrame frame("tql_Method_pmf_rig_clear");
  tql::CallBuiltin(builtin_ds_list_clear, {rig::Get(self, rig::kNodeList)});
  tql::CallBuiltin(builtin_ds_list_clear, {rig::Get(self, rig::kBindMap)});
  rig::Set(self, rig::kBoneNum, 0);
  RValue_AssignUndefined(&result);
  return result;
}

// The nodes now, not the last count.
TQL_SCRIPT(tql_Method_pmf_rig_get_node_number) {
  ScriptFrame frame("tql_Method_pmf_rig_get_node_number");
  tql::AssignValue(result, tql::CallBuiltin(builtin_ds_list_size, {rig::Get(self, rig::kNodeList)}));
  return result;
}

TQL_SCRIPT(tql_GlobalScript_pmf_rig) {
  ScriptFrame frame("tql_GlobalScript_pmf_rig");
  tql::BindGlobalConstructor(global_pmf_rig, tql_Script_pmf_rig, script_pmf_rig);
  KKObjectBase* global = Object_GlobalObject();
  for (const auto& s : kScripts) tql::BindGlobalMethod(s.name, s.function, global);
  RValue_AssignUndefined(&result);
  return result;
}
TQL_REGISTER_CODE(tql_GlobalScript_pmf_rig);
