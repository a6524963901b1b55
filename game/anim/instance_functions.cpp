// The flat functions of the instance's script file: method wrappers that
// take the instance as an argument, setters and getters of single members,
// construction through new, and the file's binder.
#include <initializer_list>

#include "game/anim/instance_scripts.h"
#include "game/common/script_struct.h"

TQL_GLOBAL(pmf_instance);
TQL_GLOBAL(animSpeed);
TQL_GLOBAL(smooth);
TQL_GLOBAL(timer);
TQL_GLOBAL(sample);
TQL_GLOBAL(fastSampling);
TQL_GLOBAL(play);
TQL_GLOBAL(lerp_sample);
TQL_GLOBAL(splice_branch);
TQL_GLOBAL(node_yaw);
TQL_GLOBAL(node_pitch);
TQL_GLOBAL(node_roll);
TQL_GLOBAL(node_rotate);
TQL_GLOBAL(node_rotate_x);
TQL_GLOBAL(node_rotate_y);
TQL_GLOBAL(node_rotate_z);
TQL_GLOBAL(node_drag);
TQL_GLOBAL(node_move_ik);
TQL_GLOBAL(node_move_ik_fast);
TQL_GLOBAL(step);
TQL_GLOBAL(draw);
TQL_GLOBAL(fast_sampling);
TQL_GLOBAL(node_get_dq);
TQL_GLOBAL(node_get_matrix);
TQL_GLOBAL(node_get_position);
TQL_GLOBAL(get_animation);
// The global names the binder fills.
TQL_GLOBAL(pmf_instance_create);
TQL_GLOBAL(pmf_instance_play_animation);
TQL_GLOBAL(pmf_instance_lerp);
TQL_GLOBAL(pmf_instance_splice_branch);
TQL_GLOBAL(pmf_instance_node_yaw);
TQL_GLOBAL(pmf_instance_node_pitch);
TQL_GLOBAL(pmf_instance_node_roll);
TQL_GLOBAL(pmf_instance_node_rotate_axis);
TQL_GLOBAL(pmf_instance_node_rotate_x);
TQL_GLOBAL(pmf_instance_node_rotate_y);
TQL_GLOBAL(pmf_instance_node_rotate_z);
TQL_GLOBAL(pmf_instance_node_drag);
TQL_GLOBAL(pmf_instance_node_move_ik);
TQL_GLOBAL(pmf_instance_node_move_ik_fast);
TQL_GLOBAL(pmf_instance_step);
TQL_GLOBAL(pmf_instance_draw);
TQL_GLOBAL(pmf_instance_enable_fast_sampling);
TQL_GLOBAL(pmf_instance_set_animation_speed);
TQL_GLOBAL(pmf_instance_set_smooth);
TQL_GLOBAL(pmf_instance_set_timer);
TQL_GLOBAL(pmf_instance_get_node_dq);
TQL_GLOBAL(pmf_instance_get_node_matrix);
TQL_GLOBAL(pmf_instance_get_node_position);
TQL_GLOBAL(pmf_instance_get_sample);
TQL_GLOBAL(pmf_instance_get_timer);
TQL_GLOBAL(pmf_instance_get_animation);
TQL_GLOBAL(pmf_instance_get_fast_sampling);

using tql::Arg;

namespace {

constexpr int kMostPassed = 6;

// instance.method(the caller's arguments at the positions, undefined for
// those not given), always with the full count; the method's result kept
// or dropped. A value that is no struct gives the method no self, and the
// runtime's errors for its member read and the call.
RValue& Forward(CInstance* other, RValue& result, int argc, RValue** args, int instanceArg,
                const CompiledCodeRef& method, bool keep, std::initializer_list<int> positions) {
  RValue_AssignUndefined(&result);
  const RValue& target = Arg(argc, args, instanceArg);
  RValue callee;
  RValue_ConstructUndefined(&callee);
  // A struct without the member gives undefined, which the call refuses
  // as no method; any other target is read by the runtime's rules.
  KKObjectBase* object = RValue_GetObject(&target);
  if (object && method.id >= 0) {
    if (const RValue* found = KKObjectBase_FindInChain(object, method.id)) callee = *found;
  } else {
    Variable_GetOnTarget(&target, method.id, kNoArrayIndex, &callee, false, false);
  }
  RValue missing[kMostPassed];
  RValue* passed[kMostPassed];
  int count = 0;
  for (int position : positions) {
    RValue_ConstructUndefined(&missing[count]);
    passed[count] = position < argc ? args[position] : &missing[count];
    ++count;
  }
  RValue out;
  RValue_ConstructUndefined(&out);
  Method_Call(object ? AsInstance(object) : nullptr, other, out, count, callee, passed);
  if (keep) tql::AssignValue(result, out);
  return result;
}

}  // namespace

// name(instance at instanceArg, ...) calls instance.method with the
// arguments at the listed positions.
#define INSTANCE_WRAPPER(name, instanceArg, method, keep, ...)                                    \
  TQL_SCRIPT(tql_Script_##name) {                                                                 \
    ScriptFrame frame("tql_Script_" #name);                                                       \
    return Forward(other, result, argc, args, instanceArg, global_##method, keep, {__VA_ARGS__}); \
  }                                                                                               \
  TQL_REGISTER_CODE(tql_Script_##name)

INSTANCE_WRAPPER(pmf_instance_play_animation, 0, play, false, 1, 2, 3, 4);
// The one that takes the instance last.
INSTANCE_WRAPPER(pmf_instance_lerp, 3, lerp_sample, false, 0, 1, 2);
INSTANCE_WRAPPER(pmf_instance_splice_branch, 0, splice_branch, false, 1, 2, 3);
INSTANCE_WRAPPER(pmf_instance_node_yaw, 0, node_yaw, false, 1, 2);
INSTANCE_WRAPPER(pmf_instance_node_pitch, 0, node_pitch, false, 1, 2);
INSTANCE_WRAPPER(pmf_instance_node_roll, 0, node_roll, false, 1, 2);
INSTANCE_WRAPPER(pmf_instance_node_rotate_axis, 0, node_rotate, false, 1, 2, 3, 4, 5);
INSTANCE_WRAPPER(pmf_instance_node_rotate_x, 0, node_rotate_x, false, 1, 2);
INSTANCE_WRAPPER(pmf_instance_node_rotate_y, 0, node_rotate_y, false, 1, 2);
INSTANCE_WRAPPER(pmf_instance_node_rotate_z, 0, node_rotate_z, false, 1, 2);
INSTANCE_WRAPPER(pmf_instance_node_drag, 0, node_drag, false, 1, 2, 3, 4, 5);
INSTANCE_WRAPPER(pmf_instance_node_move_ik, 0, node_move_ik, false, 1, 2, 3, 4, 5, 6);
INSTANCE_WRAPPER(pmf_instance_node_move_ik_fast, 0, node_move_ik_fast, false, 1, 2, 3, 4, 5, 6);
INSTANCE_WRAPPER(pmf_instance_step, 0, step, false, 1);
INSTANCE_WRAPPER(pmf_instance_draw, 0, draw, false);
INSTANCE_WRAPPER(pmf_instance_enable_fast_sampling, 0, fast_sampling, false, 1);
INSTANCE_WRAPPER(pmf_instance_get_node_dq, 0, node_get_dq, true, 1);
INSTANCE_WRAPPER(pmf_instance_get_node_matrix, 0, node_get_matrix, true, 1);
INSTANCE_WRAPPER(pmf_instance_get_node_position, 0, node_get_position, true, 1);
INSTANCE_WRAPPER(pmf_instance_get_animation, 0, get_animation, true);

// The member setters store what they are given, unchecked and unconverted.
#define INSTANCE_SETTER(name, member)                                                                  \
  TQL_SCRIPT(tql_Script_##name) {                                                                      \
    ScriptFrame frame("tql_Script_" #name);                                                            \
    Variable_SetOnTarget(&Arg(argc, args, 0), global_##member.id, kNoArrayIndex, &Arg(argc, args, 1)); \
    RValue_AssignUndefined(&result);                                                                   \
    return result;                                                                                     \
  }                                                                                                    \
  TQL_REGISTER_CODE(tql_Script_##name)

#define INSTANCE_GETTER(name, member)                                                                 \
  TQL_SCRIPT(tql_Script_##name) {                                                                     \
    ScriptFrame frame("tql_Script_" #name);                                                           \
    RValue out;                                                                                       \
    RValue_ConstructUndefined(&out);                                                                  \
    Variable_GetOnTarget(&Arg(argc, args, 0), global_##member.id, kNoArrayIndex, &out, false, false); \
    tql::AssignValue(result, out);                                                                    \
    return result;                                                                                    \
  }                                                                                                   \
  TQL_REGISTER_CODE(tql_Script_##name)

INSTANCE_SETTER(pmf_instance_set_animation_speed, animSpeed);
INSTANCE_SETTER(pmf_instance_set_smooth, smooth);
INSTANCE_SETTER(pmf_instance_set_timer, timer);
INSTANCE_GETTER(pmf_instance_get_sample, sample);
INSTANCE_GETTER(pmf_instance_get_timer, timer);
INSTANCE_GETTER(pmf_instance_get_fast_sampling, fastSampling);

// (model): new pmf_instance(model). The constructor goes to new as the
// method value its script's global holds, which is what new would look up
// for the script's index.
TQL_SCRIPT(tql_Script_pmf_instance_create) {
  ScriptFrame frame("tql_Script_pmf_instance_create");
  tql::AssignValue(result, tql::New(global_pmf_instance, {Arg(argc, args, 0)}));
  return result;
}
TQL_REGISTER_CODE(tql_Script_pmf_instance_create);

TQL_SCRIPT(tql_GlobalScript_pmf_instance) {
  ScriptFrame frame("tql_GlobalScript_pmf_instance");
  tql::BindGlobalConstructor(global_pmf_instance, tql_Script_pmf_instance, instance::script);
  const struct {
    const CompiledCodeRef& name;
    TQL_CompiledFunction function;
  } functions[] = {
      {global_pmf_instance_create, tql_Script_pmf_instance_create},
      {global_pmf_instance_play_animation, tql_Script_pmf_instance_play_animation},
      {global_pmf_instance_lerp, tql_Script_pmf_instance_lerp},
      {global_pmf_instance_splice_branch, tql_Script_pmf_instance_splice_branch},
      {global_pmf_instance_node_yaw, tql_Script_pmf_instance_node_yaw},
      {global_pmf_instance_node_pitch, tql_Script_pmf_instance_node_pitch},
      {global_pmf_instance_node_roll, tql_Script_pmf_instance_node_roll},
      {global_pmf_instance_node_rotate_axis, tql_Script_pmf_instance_node_rotate_axis},
      {global_pmf_instance_node_rotate_x, tql_Script_pmf_instance_node_rotate_x},
      {global_pmf_instance_node_rotate_y, tql_Script_pmf_instance_node_rotate_y},
      {global_pmf_instance_node_rotate_z, tql_Script_pmf_instance_node_rotate_z},
      {global_pmf_instance_node_drag, tql_Script_pmf_instance_node_drag},
      {global_pmf_instance_node_move_ik, tql_Script_pmf_instance_node_move_ik},
      {global_pmf_instance_node_move_ik_fast, tql_Script_pmf_instance_node_move_ik_fast},
      {global_pmf_instance_step, tql_Script_pmf_instance_step},
      {global_pmf_instance_draw, tql_Script_pmf_instance_draw},
      {global_pmf_instance_enable_fast_sampling, tql_Script_pmf_instance_enable_fast_sampling},
      {global_pmf_instance_set_animation_speed, tql_Script_pmf_instance_set_animation_speed},
      {global_pmf_instance_set_smooth, tql_Script_pmf_instance_set_smooth},
      {global_pmf_instance_set_timer, tql_Script_pmf_instance_set_timer},
      {global_pmf_instance_get_node_dq, tql_Script_pmf_instance_get_node_dq},
      {global_pmf_instance_get_node_matrix, tql_Script_pmf_instance_get_node_matrix},
      {global_pmf_instance_get_node_position, tql_Script_pmf_instance_get_node_position},
      {global_pmf_instance_get_sample, tql_Script_pmf_instance_get_sample},
      {global_pmf_instance_get_timer, tql_Script_pmf_instance_get_timer},
      {global_pmf_instance_get_animation, tql_Script_pmf_instance_get_animation},
      {global_pmf_instance_get_fast_sampling, tql_Script_pmf_instance_get_fast_sampling},
  };
  KKObjectBase* global = Object_GlobalObject();
  for (const auto& f : functions) tql::BindGlobalMethod(f.name, f.function, global);
  RValue_AssignUndefined(&result);
  return result;
}
TQL_REGISTER_CODE(tql_GlobalScript_pmf_instance);

// Compiled in a batch with other files: the macros end here.
#undef INSTANCE_GETTER
#undef INSTANCE_SETTER
#undef INSTANCE_WRAPPER
