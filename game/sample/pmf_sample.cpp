// The bind sample, the upload of a sample to the skinning shader, the
// helpers the pose scripts share and the binder of the script file.
#include <algorithm>
#include <limits>
#include <string>

#include "core/objects/member_map.h"
#include "ds/collections/ds_builtins.h"
#include "game/node_transforms/node_transform_scripts.h"
#include "game/pose/pose_scripts.h"
#include "game/rig/rig_node.h"
#include "game/sample/sample_scripts.h"
#include "game/sample/sample_values.h"

TQL_BUILTIN(array_create);
TQL_BUILTIN(ds_map_find_value);
TQL_BUILTIN(ds_map_set);
TQL_BUILTIN(shader_get_uniform);
TQL_BUILTIN(shader_set_uniform_i);
TQL_BUILTIN(shader_set_uniform_f_array);
TQL_GLOBAL(nodeList);
TQL_GLOBAL(bindMap);
TQL_GLOBAL(boneNum);
TQL_GLOBAL(nodeNum);
TQL_GLOBAL(AnimUniMap);
TQL_GLOBAL(sample_create_bind);
TQL_GLOBAL(sample_update_bind);
TQL_GLOBAL(sample_set_uniform);
TQL_GLOBAL(sample_lerp);
TQL_GLOBAL(sample_splice_branch);
TQL_GLOBAL(sample_get_node_dq);
TQL_GLOBAL(sample_get_node_matrix);
TQL_GLOBAL(sample_get_node_position);
TQL_GLOBAL(sample_fix);
TQL_GLOBAL(sample_node_drag);
TQL_GLOBAL(sample_node_yaw);
TQL_GLOBAL(sample_node_pitch);
TQL_GLOBAL(sample_node_roll);
TQL_GLOBAL(sample_node_rotate_x);
TQL_GLOBAL(sample_node_rotate_y);
TQL_GLOBAL(sample_node_rotate_z);
TQL_GLOBAL(sample_node_rotate);
TQL_GLOBAL(sample_node_rotate_axis);
TQL_GLOBAL(sample_normalize);
TQL_GLOBAL(sample_node_move);
TQL_GLOBAL(sample_node_move_fast);
TQL_GLOBAL(sample_node_ik);
TQL_GLOBAL(sample_node_ik_fast);
TQL_GLOBAL(sample_node_set_dq);
TQL_GLOBAL(sample_node_set_matrix);
TQL_GLOBAL(sample_node_transform);
TQL_GLOBAL(sample_node_translate);
TQL_GLOBAL(sample_update_locked_bones);

using tql::Arg;

namespace samples {

void CopyEight(RValue& target, const RValue& source) {
  if (!tql::IsArray(source)) {
    tql::Element(source, 0);  // the runtime's error for a value that is no array
    return;
  }
  const int32_t n = source.array->length < 8 ? source.array->length : 8;
  if (!Prepare(target, n - 1)) return;
  for (int32_t k = 0; k < n; ++k) {
    const RValue& e = source.array->items[k];
    if (e.Kind() == VALUE_REAL)
      Put(target, k, e.real);
    else
      tql::SetElement(target, k, e);
  }
}

RigSlots g_lastRigSlots;
const DsTable<CDS_List>* g_rigListTable = nullptr;
uint32_t g_rigListRef = 0;

namespace {

const CompiledCodeRef* const kRigMembers[kRigMemberCount] = {&global_nodeList, &global_bindMap,
                                                             &global_boneNum, &global_nodeNum};

}  // namespace

const RValue* RigSlot_Find(KKObjectBase* rig, RigMember m) {
  if (!g_rigListTable) {
    g_rigListTable = &DsTable_Lists();
    g_rigListRef = DsKind_RefType(DS_KIND_LIST);
  }
  const CompiledCodeRef& member = *kRigMembers[m];
  const uint32_t releases = MemberMap_SlotReleases();
  if (g_lastRigSlots.rig != rig || g_lastRigSlots.releases != releases) {
    g_lastRigSlots = RigSlots{};
    RigSlots found{rig, releases, {}};
    for (int k = 0; k < kRigMemberCount; ++k) {
      found.slots[k] = kRigMembers[k]->id >= 0 ? KKObjectBase_FindVarRef(rig, kRigMembers[k]->id) : nullptr;
      if (!found.slots[k]) return member.id >= 0 ? KKObjectBase_FindVarRef(rig, member.id) : nullptr;
    }
    g_lastRigSlots = found;
  }
  return g_lastRigSlots.slots[m];
}

// A rig's members are its own (the constructor makes them); anything else
// takes the runtime's member read, with its errors.
RValue RigView::Member(RigMember m) const {
  if (const RValue* own = Slot(m)) return *own;
  RValue v;
  RValue_ConstructUndefined(&v);
  Variable_GetOnTarget(&rig_, kRigMembers[m]->id, kNoArrayIndex, &v, false, false);
  return v;
}

CDS_List* RigView::FindList(RigMember m) const {
  const RValue handle = Member(m);
  return DsArg_Get(&handle, 0, DS_KIND_LIST, DsTable_Lists());
}

double RigView::BoneMissing() {
  tql::Real(RValue_Undefined);
  return std::numeric_limits<double>::quiet_NaN();
}

}  // namespace samples

namespace {

RValue Identity() {
  return tql::NewArray(
      {RValue(0), RValue(0), RValue(0), RValue(1), RValue(0), RValue(0), RValue(0), RValue(0)});
}

double BoneCount(const RValue& rig) {
  return samples::RigView(rig).BoneNum();
}

// The cached handle of a uniform of the shader, looked up by name once.
RValue UniformHandle(const RValue& map, const RValue& shader, const char* suffix, const char* name) {
  const std::string key = rig::Text(shader) + suffix;
  RValue handle = tql::CallBuiltin(builtin_ds_map_find_value, {map, RValue(key.c_str())});
  if (handle.IsUndefined()) {
    handle = tql::CallBuiltin(builtin_shader_get_uniform, {shader, RValue(name)});
    tql::CallBuiltin(builtin_ds_map_set, {map, RValue(key.c_str()), handle});
  }
  return handle;
}

}  // namespace

// (rig): identities for every bone, the w of each real part set from the
// last bone down.
TQL_SCRIPT(tql_Script_sample_create_bind) {
  ScriptFrame frame("tql_Script_sample_create_bind");
  const double n = BoneCount(Arg(argc, args, 0));
  if (!tql::Greater(n, 0)) {
    tql::AssignValue(result, Identity());
    return result;
  }
  RValue s = tql::CallBuiltin(builtin_array_create, {RValue(n * 8), RValue(0)});
  // As many bones as the array made holds (all of them unless it was refused).
  const int32_t bones = tql::IsArray(s) ? std::min(samples::Index(n), s.array->length / 8) : 0;
  if (samples::Prepare(s, bones * 8 - 1))
    for (int32_t b = bones; b-- > 0;) samples::Put(s, b * 8 + 3, 1);
  tql::AssignValue(result, s);
  return result;
}
TQL_REGISTER_CODE(tql_Script_sample_create_bind);

// (rig, sample): the sample reset in place to bools, true at the w of each
// real part; a rig without bones gets a new one-bone bind sample instead.
TQL_SCRIPT(tql_Script_sample_update_bind) {
  ScriptFrame frame("tql_Script_sample_update_bind");
  const double n = BoneCount(Arg(argc, args, 0));
  if (!tql::Greater(n, 0)) {
    tql::AssignValue(result, Identity());
    return result;
  }
  RValue sample = Arg(argc, args, 1);
  const RValue yes(true), no(false);
  for (double i = 8 * n - 1; !tql::Less(i, 0); --i) {
    // Beyond the longest array the first write reports it.
    const int32_t at = samples::Index(i);
    tql::SetElement(sample, at, at % 8 == 3 ? yes : no);
    if (!tql::IsArray(sample) || sample.array->length <= at) break;  // refused
  }
  tql::AssignValue(result, sample);
  return result;
}
TQL_REGISTER_CODE(tql_Script_sample_update_bind);

// (shader, sample): "u_animate" 1 and the sample into "u_boneDQ", or
// "u_animate" 0 without a sample. Handles are cached per shader in
// AnimUniMap, a missing uniform as -1, which the writes ignore.
TQL_SCRIPT(tql_Script_sample_set_uniform) {
  ScriptFrame frame("tql_Script_sample_set_uniform");
  const RValue map = tql::Global(global_AnimUniMap);
  const RValue& shader = Arg(argc, args, 0);
  const RValue& sample = Arg(argc, args, 1);
  const RValue animate = UniformHandle(map, shader, "ani", "u_animate");
  if (!tql::IsArray(sample)) {
    tql::CallBuiltin(builtin_shader_set_uniform_i, {animate, RValue(false)});
    tql::AssignValue(result, RValue(false));
    return result;
  }
  tql::CallBuiltin(builtin_shader_set_uniform_i, {animate, RValue(true)});
  const RValue bones = UniformHandle(map, shader, "smp", "u_boneDQ");
  tql::CallBuiltin(builtin_shader_set_uniform_f_array, {bones, sample});
  tql::AssignValue(result, RValue(true));
  return result;
}
TQL_REGISTER_CODE(tql_Script_sample_set_uniform);

// Every script of the file as a global method value under its own name, in
// the order the file declares them; the frame's line is each declaration's.
TQL_SCRIPT(tql_GlobalScript_pmf_sample) {
  ScriptFrame frame("tql_GlobalScript_pmf_sample");
  RValue_AssignUndefined(&result);
  const struct {
    const CompiledCodeRef& name;
    TQL_CompiledFunction function;
    int32_t line;
  } scripts[] = {
      {global_sample_create_bind, tql_Script_sample_create_bind, 3},
      {global_sample_update_bind, tql_Script_sample_update_bind, 13},
      {global_sample_set_uniform, tql_Script_sample_set_uniform, 26},
      {global_sample_lerp, tql_Script_sample_lerp, 51},
      {global_sample_splice_branch, tql_Script_sample_splice_branch, 143},
      {global_sample_get_node_dq, tql_Script_sample_get_node_dq, 229},
      {global_sample_get_node_matrix, tql_Script_sample_get_node_matrix, 305},
      {global_sample_get_node_position, tql_Script_sample_get_node_position, 318},
      {global_sample_fix, tql_Script_sample_fix, 323},
      {global_sample_node_drag, tql_Script_sample_node_drag, 433},
      {global_sample_node_yaw, tql_Script_sample_node_yaw, 569},
      {global_sample_node_pitch, tql_Script_sample_node_pitch, 613},
      {global_sample_node_roll, tql_Script_sample_node_roll, 657},
      {global_sample_node_rotate_x, tql_Script_sample_node_rotate_x, 701},
      {global_sample_node_rotate_y, tql_Script_sample_node_rotate_y, 756},
      {global_sample_node_rotate_z, tql_Script_sample_node_rotate_z, 811},
      {global_sample_node_rotate, tql_Script_sample_node_rotate, 867},
      {global_sample_node_rotate_axis, tql_Script_sample_node_rotate_axis, 927},
      {global_sample_normalize, tql_Script_sample_normalize, 969},
      {global_sample_node_move, tql_Script_sample_node_move, 1004},
      {global_sample_node_move_fast, tql_Script_sample_node_move_fast, 1033},
      {global_sample_node_ik, tql_Script_sample_node_ik, 1075},
      {global_sample_node_ik_fast, tql_Script_sample_node_ik_fast, 1682},
      {global_sample_node_set_dq, tql_Script_sample_node_set_dq, 2223},
      {global_sample_node_set_matrix, tql_Script_sample_node_set_matrix, 2256},
      {global_sample_node_transform, tql_Script_sample_node_transform, 2286},
      {global_sample_node_translate, tql_Script_sample_node_translate, 2347},
      {global_sample_update_locked_bones, tql_Script_sample_update_locked_bones, 2386},
  };
  KKObjectBase* global = Object_GlobalObject();
  for (const auto& s : scripts) {
    frame.Line(s.line);
    tql::BindGlobalMethod(s.name, s.function, global);
  }
  return result;
}
TQL_REGISTER_CODE(tql_GlobalScript_pmf_sample);
