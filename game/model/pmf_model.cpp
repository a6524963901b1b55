// The model struct: its constructor, destroy and get_animation, the wrapper
// scripts that take the model as their first argument, the OBJ loader and
// the binder of the constructor's script file.
#include "game/model/pmf_model.h"

#include "core/code/variables.h"
#include "game/common/script_struct.h"
#include "game/import/import_scripts.h"
#include "game/model/model_scripts.h"

TQL_BUILTIN(ds_map_create);
TQL_BUILTIN(ds_map_destroy);
TQL_BUILTIN(ds_map_find_value);
TQL_BUILTIN(sprite_exists);
TQL_BUILTIN(sprite_delete);
TQL_BUILTIN(file_exists);
TQL_BUILTIN(buffer_load);
TQL_BUILTIN(buffer_delete);
TQL_GLOBAL(pmf_model);
TQL_GLOBAL(pmf_rig);
TQL_GLOBAL(mBuff);
TQL_GLOBAL(vBuff);
TQL_GLOBAL(vis);
TQL_GLOBAL(texPack);
TQL_GLOBAL(rig);
TQL_GLOBAL(subRigs);
TQL_GLOBAL(subRigIndex);
TQL_GLOBAL(partitioned);
TQL_GLOBAL(compatibility);
TQL_GLOBAL(animMap);
TQL_GLOBAL(animations);
TQL_GLOBAL(sampleStrips);
TQL_GLOBAL(destroy);
TQL_GLOBAL(submit);
TQL_GLOBAL(enable_compatibility);
TQL_GLOBAL(get_animation);
TQL_GLOBAL(partition_rig);

using tql::Arg;

namespace {

CompiledCodeRef script_pmf_model{"tql_Script_pmf_model"};

const CompiledCodeRef* const kMembers[model::kMemberCount] = {
    &global_mBuff,         &global_vBuff,   &global_vis,         &global_texPack,
    &global_rig,           &global_subRigs, &global_subRigIndex, &global_partitioned,
    &global_compatibility, &global_animMap, &global_animations,  &global_sampleStrips,
};

// The methods in the order the constructor stores them.
const struct {
  const CompiledCodeRef& name;
  TQL_CompiledFunction function;
} kMethods[] = {
    {global_destroy, tql_Method_pmf_model_destroy},
    {global_submit, tql_Method_pmf_model_submit},
    {global_enable_compatibility, tql_Method_pmf_model_enable_compatibility},
    {global_get_animation, tql_Method_pmf_model_get_animation},
    {global_partition_rig, tql_Method_pmf_model_partition_rig},
};

void StoreMethodsOnce(KKObjectBase* statics) {
  RValue* first = KKObjectBase_FindVarRef(statics, global_destroy.id);
  if (first && Value_GetMethod(first)) return;
  for (const auto& m : kMethods) tql::StoreMethod(statics, m.name, m.function);
}

RValue SelfValue(CInstance* self) {
  RValue v;
  RValue_ConstructUndefined(&v);
  if (KKObjectBase* object = AsObject(self)) RValue_SetObject(&v, object);
  return v;
}

int32_t LengthOf(const RValue& v) {
  return tql::IsArray(v) ? v.array->length : 0;
}

// model.method(arguments 1 to count of the script).
RValue Forward(int argc, RValue** args, const CompiledCodeRef& method, int count) {
  std::vector<RValue> passed;
  for (int i = 1; i <= count; ++i) passed.push_back(Arg(argc, args, i));
  return tql::CallMember(Arg(argc, args, 0), method, std::move(passed));
}

}  // namespace

namespace model {

const CompiledCodeRef& MemberName(Member member) {
  return *kMembers[member];
}

RValue Get(const RValue& model, Member member) {
  const CompiledCodeRef& name = MemberName(member);
  if (model.Kind() == VALUE_OBJECT && model.obj && name.id >= 0)
    if (const RValue* own = KKObjectBase_FindVarRef(model.obj, name.id)) return *own;
  RValue v;
  RValue_ConstructUndefined(&v);
  Variable_GetOnTarget(&model, name.id, kNoArrayIndex, &v, false, false);
  return v;
}

RValue Get(CInstance* self, Member member) {
  return Get(SelfValue(self), member);
}

void Set(const RValue& model, Member member, const RValue& value) {
  KKObjectBase* object = RValue_GetObject(&model);
  const CompiledCodeRef& name = MemberName(member);
  if (!object || name.id < 0) {
    Error_Report("Unable to set variable %s on a value that is no struct", name.name);
    return;
  }
  GCRootGuard holder(object);
  RValue_Assign(KKObjectBase_GetOwnVarRef(object, name.id), &value);
}

RValue New() {
  return tql::New(global_pmf_model);
}

void Drop(const RValue& model) {
  tql::CallMember(model, global_destroy, {RValue(false)});
}

}  // namespace model

TQL_SCRIPT(tql_Script_pmf_model) {
  ScriptFrame frame("tql_Script_pmf_model");
  KKObjectBase* object = AsObject(self);
  KKObjectBase* statics = Script_GetStaticObject(script_pmf_model.id);
  if (statics && object) {
    StoreMethodsOnce(statics);
    object->SetPrototype(statics);
  }
  const RValue me = SelfValue(self);
  model::Set(me, model::kMBuff, tql::NewArray({}));
  model::Set(me, model::kVBuff, tql::NewArray({}));
  model::Set(me, model::kVis, tql::NewArray({}));
  model::Set(me, model::kTexPack, tql::NewArray({}));
  model::Set(me, model::kRig, tql::New(global_pmf_rig));
  model::Set(me, model::kSubRigs, tql::NewArray({}));
  model::Set(me, model::kSubRigIndex, tql::NewArray({}));
  model::Set(me, model::kPartitioned, RValue(false));
  model::Set(me, model::kCompatibility, RValue(false));
  model::Set(me, model::kAnimMap, tql::CallBuiltin(builtin_ds_map_create, {}));
  model::Set(me, model::kAnimations, tql::NewArray({}));
  model::Set(me, model::kSampleStrips, tql::NewArray({}));
  RValue_AssignUndefined(&result);
  return result;
}
TQL_REGISTER_SCRIPT(tql_Script_pmf_model, script_pmf_model);

// (deleteTextures): the members keep their handles; sampleStrips are left
// to the collector. Texture entries that name no sprite (-1, or one already
// deleted) are skipped.
TQL_SCRIPT(tql_Method_pmf_model_destroy) {
  ScriptFrame frame("tql_Method_pmf_model_destroy");
  RValue deleteTextures = Arg(argc, args, 0);
  if (tql::IsAbsent(deleteTextures)) deleteTextures = RValue(true);
  tql::CallScript(tql_Script_mbuff_delete, {model::Get(self, model::kMBuff)});
  tql::CallScript(tql_Script_vbuff_delete, {model::Get(self, model::kVBuff)});
  tql::CallMember(model::Get(self, model::kRig), global_destroy, {});
  tql::CallBuiltin(builtin_ds_map_destroy, {model::Get(self, model::kAnimMap)});
  const RValue animations = model::Get(self, model::kAnimations);
  for (int32_t i = 0; i < LengthOf(animations); ++i)
    tql::CallMember(tql::Element(animations, i), global_destroy, {});
  if (tql::Truthy(deleteTextures)) {
    const RValue pack = model::Get(self, model::kTexPack);
    for (int32_t i = 0; i < LengthOf(pack); ++i) {
      const RValue sprite = tql::Element(pack, i);
      if (tql::Truthy(tql::CallBuiltin(builtin_sprite_exists, {sprite})))
        tql::CallBuiltin(builtin_sprite_delete, {sprite});
    }
  }
  RValue_AssignUndefined(&result);
  return result;
}

// (name): the clip of that name, or -1.
TQL_SCRIPT(tql_Method_pmf_model_get_animation) {
  ScriptFrame frame("tql_Method_pmf_model_get_animation");
  const RValue index =
      tql::CallBuiltin(builtin_ds_map_find_value, {model::Get(self, model::kAnimMap), Arg(argc, args, 0)});
  if (index.Kind() == VALUE_UNDEFINED) {
    tql::AssignReal(result, -1);
    return result;
  }
  tql::AssignValue(
      result, tql::Element(model::Get(self, model::kAnimations), static_cast<int32_t>(tql::Real(index))));
  return result;
}

// ---- The wrapper scripts --------------------------------------------------

// Wrappers whose result is undefined whatever the method returns.
#define MODEL_WRAPPER(script, method, count)     \
  TQL_SCRIPT(tql_Script_##script) {              \
    ScriptFrame frame("tql_Script_" #script);    \
    Forward(argc, args, global_##method, count); \
    RValue_AssignUndefined(&result);             \
    return result;                               \
  }                                              \
  TQL_REGISTER_CODE(tql_Script_##script)

MODEL_WRAPPER(pmf_model_destroy, destroy, 1);
MODEL_WRAPPER(pmf_model_enable_compatibility, enable_compatibility, 2);
MODEL_WRAPPER(pmf_model_partition_rig, partition_rig, 2);

// With the model alone the method gets no argument at all, so it draws
// without a sample; an explicit undefined is passed on as an argument.
MODEL_WRAPPER(pmf_model_submit, submit, argc <= 1 ? 0 : 1);

TQL_SCRIPT(tql_Script_pmf_model_get_animation) {
  ScriptFrame frame("tql_Script_pmf_model_get_animation");
  tql::AssignValue(result, Forward(argc, args, global_get_animation, 1));
  return result;
}
TQL_REGISTER_CODE(tql_Script_pmf_model_get_animation);

// (path): a new model of the OBJ file's parts and material textures, -1
// when the file is missing or the reader gives no array. A model made
// before the reader failed is dropped with its rig lists and map freed.
TQL_SCRIPT(tql_Script_pmf_model_load_obj) {
  ScriptFrame frame("tql_Script_pmf_model_load_obj");
  const RValue& path = Arg(argc, args, 0);
  tql::AssignReal(result, -1);
  if (!tql::Truthy(tql::CallBuiltin(builtin_file_exists, {path}))) return result;
  const RValue m = model::New();
  const RValue buffer = tql::CallBuiltin(builtin_buffer_load, {path});
  const RValue parts = tql::CallScript(tql_Script_mbuff_load_obj_from_buffer, {buffer, path, RValue(true)});
  tql::CallBuiltin(builtin_buffer_delete, {buffer});
  if (!tql::IsArray(parts)) {
    model::Drop(m);
    return result;
  }
  const RValue mbuff = tql::Element(parts, 0);
  model::Set(m, model::kMBuff, mbuff);
  model::Set(m, model::kTexPack, tql::Element(parts, 1));
  model::Set(m, model::kVBuff, tql::CallScript(tql_Script_vbuff_create_from_mbuff, {mbuff}));
  tql::AssignValue(result, m);
  return result;
}
TQL_REGISTER_CODE(tql_Script_pmf_model_load_obj);

// The constructor's file: the constructor as a method value with no self,
// so that `new` runs it on the struct it makes.
TQL_SCRIPT(tql_GlobalScript_pmf_model) {
  ScriptFrame frame("tql_GlobalScript_pmf_model");
  tql::BindGlobalConstructor(global_pmf_model, tql_Script_pmf_model, script_pmf_model);
  RValue_AssignUndefined(&result);
  return result;
}
TQL_REGISTER_CODE(tql_GlobalScript_pmf_model);

// Compiled in a batch with other files: the macros end here.
#undef MODEL_WRAPPER
