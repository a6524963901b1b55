// The clip struct: its constructor, the five whole-clip methods and the
// binder of the clip's script file.
#include <algorithm>
#include <cmath>

#include "ds/collections/ds_builtins.h"
#include "ds/collections/ds_registry.h"
#include "game/anim/clip_values.h"
#include "game/common/script_constants.h"
#include "game/common/script_struct.h"
#include "game/rig/rig_node.h"

TQL_STRING(kTwo, "2");

TQL_BUILTIN(array_create);
TQL_BUILTIN(array_copy);
TQL_BUILTIN(array_length);
TQL_BUILTIN(ds_grid_create);
TQL_BUILTIN(ds_grid_destroy);
TQL_BUILTIN(ds_grid_set);
TQL_BUILTIN(game_get_speed);
TQL_GLOBAL(pmf_anim);
TQL_GLOBAL(trim);
TQL_GLOBAL(destroy);
TQL_GLOBAL(duplicate);
TQL_GLOBAL(update);
TQL_GLOBAL(update_playspeed);
TQL_GLOBAL(generate_sample);
TQL_GLOBAL(keyframe_add);
TQL_GLOBAL(keyframe_delete);
TQL_GLOBAL(keyframe_duplicate);
TQL_GLOBAL(keyframe_clear);
TQL_GLOBAL(keyframe_get_node_dq);
TQL_GLOBAL(keyframe_get_node_matrix);
TQL_GLOBAL(keyframe_get_node_position);
TQL_GLOBAL(keyframe_get_string);
TQL_GLOBAL(keyframe_set_from_string);
TQL_GLOBAL(keyframe_set_from_sample);
TQL_GLOBAL(keyframe_set_node_dq);
TQL_GLOBAL(keyframe_set_time);
TQL_GLOBAL(keyframe_get);
TQL_GLOBAL(keyframe_get_linear);
TQL_GLOBAL(keyframe_get_quadratic);
TQL_GLOBAL(anim_create);
TQL_GLOBAL(anim_generate_sample);
TQL_GLOBAL(anim_delete);
TQL_GLOBAL(anim_duplicate);
TQL_GLOBAL(anim_add_keyframe);
TQL_GLOBAL(anim_delete_keyframe);
TQL_GLOBAL(anim_duplicate_keyframe);
TQL_GLOBAL(anim_keyframe_clear);
TQL_GLOBAL(anim_keyframe_get_node_dq);
TQL_GLOBAL(anim_keyframe_get_node_matrix);
TQL_GLOBAL(anim_keyframe_get_node_position);
TQL_GLOBAL(anim_keyframe_get_string);
TQL_GLOBAL(anim_keyframe_set_from_string);
TQL_GLOBAL(anim_keyframe_set_from_sample);
TQL_GLOBAL(anim_keyframe_set_node_dq);
TQL_GLOBAL(anim_keyframe_set_time);
TQL_GLOBAL(anim_get_interpolation);
TQL_GLOBAL(anim_get_keyframe_num);
TQL_GLOBAL(anim_get_loop);
TQL_GLOBAL(anim_get_name);
TQL_GLOBAL(anim_get_playtime);
TQL_GLOBAL(anim_get_sample_frame_multiplier);
TQL_GLOBAL(anim_set_name);
TQL_GLOBAL(anim_set_playtime);
TQL_GLOBAL(anim_set_interpolation);
TQL_GLOBAL(anim_set_loop);
TQL_GLOBAL(_anim_get_keyframe);
TQL_GLOBAL(_anim_get_keyframe_linear);
TQL_GLOBAL(_anim_get_keyframe_quadratic);
TQL_GLOBAL(anim_set_sample_frame_multiplier);
TQL_GLOBAL(anim_write_to_buffer);
TQL_GLOBAL(anim_read_from_buffer);
TQL_GLOBAL(_anim_update);

using clip::Get;
using clip::GetReal;
using clip::Set;
using tql::Arg;

namespace {

CompiledCodeRef script_pmf_anim{"tql_Script_pmf_anim"};

// The methods in the order the constructor stores them.
const struct {
  const CompiledCodeRef& name;
  TQL_CompiledFunction function;
} kMethods[] = {
    {global_trim, tql_Method_pmf_anim_trim},
    {global_destroy, tql_Method_pmf_anim_destroy},
    {global_duplicate, tql_Method_pmf_anim_duplicate},
    {global_update, tql_Method_pmf_anim_update},
    {global_update_playspeed, tql_Method_pmf_anim_update_playspeed},
    {global_generate_sample, tql_Method_pmf_anim_generate_sample},
    {global_keyframe_add, tql_Method_pmf_anim_keyframe_add},
    {global_keyframe_delete, tql_Method_pmf_anim_keyframe_delete},
    {global_keyframe_duplicate, tql_Method_pmf_anim_keyframe_duplicate},
    {global_keyframe_clear, tql_Method_pmf_anim_keyframe_clear},
    {global_keyframe_get_node_dq, tql_Method_pmf_anim_keyframe_get_node_dq},
    {global_keyframe_get_node_matrix, tql_Method_pmf_anim_keyframe_get_node_matrix},
    {global_keyframe_get_node_position, tql_Method_pmf_anim_keyframe_get_node_position},
    {global_keyframe_get_string, tql_Method_pmf_anim_keyframe_get_string},
    {global_keyframe_set_from_string, tql_Method_pmf_anim_keyframe_set_from_string},
    {global_keyframe_set_from_sample, tql_Method_pmf_anim_keyframe_set_from_sample},
    {global_keyframe_set_node_dq, tql_Method_pmf_anim_keyframe_set_node_dq},
    {global_keyframe_set_time, tql_Method_pmf_anim_keyframe_set_time},
    {global_keyframe_get, tql_Method_pmf_anim_keyframe_get},
    {global_keyframe_get_linear, tql_Method_pmf_anim_keyframe_get_linear},
    {global_keyframe_get_quadratic, tql_Method_pmf_anim_keyframe_get_quadratic},
};

void StoreMethodsOnce(KKObjectBase* statics) {
  RValue* first = KKObjectBase_FindVarRef(statics, global_trim.id);
  if (first && Value_GetMethod(first)) return;
  for (const auto& m : kMethods) tql::StoreMethod(statics, m.name, m.function);
}

double GameSpeed() {
  return tql::CallBuiltinReal(builtin_game_get_speed, {RValue(0)});
}

void SetCell(const RValue& grid, double column, double row, const RValue& value) {
  tql::CallBuiltin(builtin_ds_grid_set, {grid, RValue(column), RValue(row), value});
}

}  // namespace

TQL_SCRIPT(tql_Script_pmf_anim) {
  ScriptFrame frame("tql_Script_pmf_anim");
  KKObjectBase* object = AsObject(self);
  KKObjectBase* statics = Script_GetStaticObject(script_pmf_anim.id);
  if (statics && object) {
    StoreMethodsOnce(statics);
    object->SetPrototype(statics);
  }
  Set(self, clip::kName, Arg(argc, args, 0));
  Set(self, clip::kNodeNum, 0);
  Set(self, clip::kKeyframeGrid, tql::CallBuiltin(builtin_ds_grid_create, {RValue(2), RValue(0)}));
  Set(self, clip::kInterpolation, 2);
  Set(self, clip::kLoop, RValue(true));
  Set(self, clip::kSampleFrameMultiplier, 5);
  Set(self, clip::kPlayTime, 1000);
  Set(self, clip::kPlaySpeed, 1 / GameSpeed());
  Set(self, clip::kKeyframeNum, 0);
  RValue_AssignUndefined(&result);
  return result;
}
TQL_REGISTER_SCRIPT(tql_Script_pmf_anim, script_pmf_anim);

// (factor): row floor(t) of the old grid for t = 0, 1/factor, 2/factor...
// The new grid grows as rows are written, then is cut to the rows written.
TQL_SCRIPT(tql_Method_pmf_anim_trim) {
  ScriptFrame frame(
      "tql_Script_anon_pmf_anim_tql_GlobalScript_pmf_anim_5110_pmf_anim_tql_GlobalScript_pmf_anim");
  const double factor = tql::Real(Arg(argc, args, 0));
  const double count = GetReal(self, clip::kKeyframeNum);
  const RValue old = Get(self, clip::kKeyframeGrid);
  RValue fresh = tql::CallBuiltin(builtin_ds_grid_create, {RValue(2), RValue(0)});
  CDS_Grid* from = clip::Grid(self);
  CDS_Grid* to = DsArg_Get(&fresh, 0, DS_KIND_GRID, DsTable_Grids());
  double i = 0;
  // The runtime's comparison: a step of 1/3 summed to 1.9999999999999998
  // counts as having reached 2.
  for (double t = 0; tql::Less(t, count) && from && to; t += 1 / factor, ++i) {
    const int32_t row = clip::Row(std::floor(t));
    to->Resize(2, clip::Row(i) + 1);
    SetCell(fresh, 0, i, clip::Cell(from, 0, row));
    SetCell(fresh, 1, i, clip::Cell(from, 1, row));
  }
  tql::CallBuiltin(builtin_ds_grid_destroy, {old});
  if (to) to->Resize(2, clip::Row(i));
  Set(self, clip::kKeyframeGrid, fresh);
  Set(self, clip::kKeyframeNum, i);
  RValue_AssignUndefined(&result);
  return result;
}

TQL_SCRIPT(tql_Method_pmf_anim_destroy) {
  ScriptFrame frame(
      "tql_Script_anon_pmf_anim_tql_GlobalScript_pmf_anim_10041_pmf_anim_tql_GlobalScript_pmf_anim");
  tql::CallBuiltin(builtin_ds_grid_destroy, {Get(self, clip::kKeyframeGrid)});
  RValue_AssignUndefined(&result);
  return result;
}

// A deep copy named name + "2"; pose entries beyond nodeNum are not copied.
TQL_SCRIPT(tql_Method_pmf_anim_duplicate) {
  ScriptFrame frame(
      "tql_Script_anon_pmf_anim_tql_GlobalScript_pmf_anim_11062_pmf_anim_tql_GlobalScript_pmf_anim");
  RValue name = Get(self, clip::kName);
  RValue joined;
  RValue_ConstructUndefined(&joined);
  RValue_Add(&joined, &name, &kTwo.value());  // the runtime's error for a name that is no string
  RValue copy = tql::New(global_pmf_anim, {joined});
  CInstance* c = AsInstance(RValue_GetObject(&copy));
  if (!c) {
    RValue_AssignUndefined(&result);
    return result;
  }
  const clip::Member copied[] = {
      clip::kNodeNum,  clip::kInterpolation, clip::kLoop,       clip::kSampleFrameMultiplier,
      clip::kPlayTime, clip::kPlaySpeed,     clip::kKeyframeNum};
  for (clip::Member m : copied) Set(c, m, Get(self, m));
  const double count = GetReal(self, clip::kKeyframeNum);
  const double nodes = GetReal(self, clip::kNodeNum);
  clip::Resize(c, count);
  const RValue target = Get(c, clip::kKeyframeGrid);
  CDS_Grid* grid = clip::Grid(self);
  for (double i = 0; i < count && grid; ++i) {
    const RValue pose = clip::Cell(grid, 1, clip::Row(i));
    RValue q = tql::CallBuiltin(builtin_array_create, {RValue(nodes)});
    for (double j = 0; j < nodes; ++j) {
      RValue dq = tql::CallBuiltin(builtin_array_create, {RValue(8)});
      tql::CallBuiltin(builtin_array_copy,
                       {dq, RValue(0), tql::Element(pose, clip::Row(j)), RValue(0), RValue(8)});
      tql::SetElement(q, clip::Row(j), dq);
    }
    SetCell(target, 0, i, clip::Cell(grid, 0, clip::Row(i)));
    SetCell(target, 1, i, q);
  }
  tql::AssignValue(result, copy);
  return result;
}

// Every pose brought to at least nodeNum entries, added nodes at identity.
TQL_SCRIPT(tql_Method_pmf_anim_update) {
  ScriptFrame frame(
      "tql_Script_anon_pmf_anim_tql_GlobalScript_pmf_anim_19333_pmf_anim_tql_GlobalScript_pmf_anim");
  const double count = GetReal(self, clip::kKeyframeNum);
  const double nodes = GetReal(self, clip::kNodeNum);
  const RValue gridValue = Get(self, clip::kKeyframeGrid);
  for (double i = 0; i < count; ++i) {
    CDS_Grid* grid = clip::Grid(self);
    if (!grid) break;
    const RValue pose = clip::Cell(grid, 1, clip::Row(i));
    const RValue length = tql::CallBuiltin(builtin_array_length, {pose});
    const double have = tql::Real(length);
    RValue q = tql::CallBuiltin(builtin_array_create, {RValue(nodes)});
    tql::CallBuiltin(builtin_array_copy, {q, RValue(0), pose, RValue(0), length});
    for (double j = std::min(nodes, have); j < nodes; ++j) tql::SetElement(q, clip::Row(j), clip::Identity());
    SetCell(gridValue, 1, i, q);
  }
  RValue_AssignUndefined(&result);
  return result;
}

TQL_SCRIPT(tql_Method_pmf_anim_update_playspeed) {
  ScriptFrame frame(
      "tql_Script_anon_pmf_anim_tql_GlobalScript_pmf_anim_25334_pmf_anim_tql_GlobalScript_pmf_anim");
  Set(self, clip::kPlaySpeed, 1000 / GetReal(self, clip::kPlayTime) / GameSpeed());
  RValue_AssignUndefined(&result);
  return result;
}

TQL_SCRIPT(tql_GlobalScript_pmf_anim) {
  ScriptFrame frame("tql_GlobalScript_pmf_anim");
  tql::BindGlobalConstructor(global_pmf_anim, tql_Script_pmf_anim, script_pmf_anim);
  // The procedural interface, in this order.
  const struct {
    const CompiledCodeRef& name;
    TQL_CompiledFunction function;
  } scripts[] = {
      {global_anim_create, tql_Script_anim_create},
      {global_anim_generate_sample, tql_Script_anim_generate_sample},
      {global_anim_delete, tql_Script_anim_delete},
      {global_anim_duplicate, tql_Script_anim_duplicate},
      {global_anim_add_keyframe, tql_Script_anim_add_keyframe},
      {global_anim_delete_keyframe, tql_Script_anim_delete_keyframe},
      {global_anim_duplicate_keyframe, tql_Script_anim_duplicate_keyframe},
      {global_anim_keyframe_clear, tql_Script_anim_keyframe_clear},
      {global_anim_keyframe_get_node_dq, tql_Script_anim_keyframe_get_node_dq},
      {global_anim_keyframe_get_node_matrix, tql_Script_anim_keyframe_get_node_matrix},
      {global_anim_keyframe_get_node_position, tql_Script_anim_keyframe_get_node_position},
      {global_anim_keyframe_get_string, tql_Script_anim_keyframe_get_string},
      {global_anim_keyframe_set_from_string, tql_Script_anim_keyframe_set_from_string},
      {global_anim_keyframe_set_from_sample, tql_Script_anim_keyframe_set_from_sample},
      {global_anim_keyframe_set_node_dq, tql_Script_anim_keyframe_set_node_dq},
      {global_anim_keyframe_set_time, tql_Script_anim_keyframe_set_time},
      {global_anim_get_interpolation, tql_Script_anim_get_interpolation},
      {global_anim_get_keyframe_num, tql_Script_anim_get_keyframe_num},
      {global_anim_get_loop, tql_Script_anim_get_loop},
      {global_anim_get_name, tql_Script_anim_get_name},
      {global_anim_get_playtime, tql_Script_anim_get_playtime},
      {global_anim_get_sample_frame_multiplier, tql_Script_anim_get_sample_frame_multiplier},
      {global_anim_set_name, tql_Script_anim_set_name},
      {global_anim_set_playtime, tql_Script_anim_set_playtime},
      {global_anim_set_interpolation, tql_Script_anim_set_interpolation},
      {global_anim_set_loop, tql_Script_anim_set_loop},
      {global__anim_get_keyframe, tql_Script__anim_get_keyframe},
      {global__anim_get_keyframe_linear, tql_Script__anim_get_keyframe_linear},
      {global__anim_get_keyframe_quadratic, tql_Script__anim_get_keyframe_quadratic},
      {global_anim_set_sample_frame_multiplier, tql_Script_anim_set_sample_frame_multiplier},
      {global_anim_write_to_buffer, tql_Script_anim_write_to_buffer},
      {global_anim_read_from_buffer, tql_Script_anim_read_from_buffer},
      {global__anim_update, tql_Script__anim_update},
  };
  KKObjectBase* global = Object_GlobalObject();
  for (const auto& s : scripts) tql::BindGlobalMethod(s.name, s.function, global);
  RValue_AssignUndefined(&result);
  return result;
}
TQL_REGISTER_CODE(tql_GlobalScript_pmf_anim);
