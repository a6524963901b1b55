// The clip's procedural interface: plain functions that take the clip as
// an argument (after the rig, where the method needs one) and call the
// clip's method of the same operation, or read and write its members. They
// check nothing themselves: every message and error is the method's or the
// runtime's.
#include "game/anim/clip_scripts.h"
#include "game/common/script_struct.h"

TQL_BUILTIN(ds_grid_height);
TQL_GLOBAL(pmf_anim);
TQL_GLOBAL(destroy);
TQL_GLOBAL(duplicate);
TQL_GLOBAL(update);
TQL_GLOBAL(generate_sample);
TQL_GLOBAL(keyframe_add);
TQL_GLOBAL(keyframe_delete);
TQL_GLOBAL(keyframe_duplicate);
TQL_GLOBAL(keyframe_clear);
TQL_GLOBAL(keyframe_set_time);
TQL_GLOBAL(keyframe_get_node_dq);
TQL_GLOBAL(keyframe_get_node_matrix);
TQL_GLOBAL(keyframe_get_node_position);
TQL_GLOBAL(keyframe_set_from_sample);
TQL_GLOBAL(keyframe_set_node_dq);
TQL_GLOBAL(keyframe_get_string);
TQL_GLOBAL(keyframe_set_from_string);
TQL_GLOBAL(keyframe_get);
TQL_GLOBAL(keyframe_get_linear);
TQL_GLOBAL(keyframe_get_quadratic);
TQL_GLOBAL(name);
TQL_GLOBAL(playTime);
TQL_GLOBAL(loop);
TQL_GLOBAL(interpolation);
TQL_GLOBAL(sampleFrameMultiplier);
TQL_GLOBAL(keyframeGrid);

using tql::Arg;

namespace {

// The clip is argument 0, or argument 1 after the rig.
enum Order { kClipFirst, kRigFirst };

// anim.method(...): for kClipFirst arguments 1 to count; for kRigFirst the
// rig, then arguments 2 to count + 1. The method's result is passed on, or
// dropped when keep is false.
RValue& Forward(RValue& result, int argc, RValue** args, Order order, const CompiledCodeRef& method,
                int count, bool keep = true) {
  std::vector<RValue> passed;
  const int anim = order == kClipFirst ? 0 : 1;
  if (order == kRigFirst) passed.push_back(Arg(argc, args, 0));
  for (int i = anim + 1; i <= anim + count; ++i) passed.push_back(Arg(argc, args, i));
  RValue got = tql::CallMember(Arg(argc, args, anim), method, std::move(passed));
  if (keep)
    tql::AssignValue(result, got);
  else
    RValue_AssignUndefined(&result);
  return result;
}

RValue& GetMember(RValue& result, int argc, RValue** args, const CompiledCodeRef& member) {
  tql::AssignValue(result, tql::MemberOf(Arg(argc, args, 0), member));
  return result;
}

// anim.member = value, stored unchanged.
RValue& SetMember(RValue& result, int argc, RValue** args, const CompiledCodeRef& member) {
  const RValue value = Arg(argc, args, 1);
  Variable_SetOnTarget(&Arg(argc, args, 0), member.id, kNoArrayIndex, &value);
  RValue_AssignUndefined(&result);
  return result;
}

}  // namespace

#define ANIM_SCRIPT(script, body)             \
  TQL_SCRIPT(tql_Script_##script) {           \
    ScriptFrame frame("tql_Script_" #script); \
    return body;                              \
  }                                           \
  TQL_REGISTER_CODE(tql_Script_##script)

ANIM_SCRIPT(anim_delete, Forward(result, argc, args, kClipFirst, global_destroy, 0, false));
ANIM_SCRIPT(anim_duplicate, Forward(result, argc, args, kClipFirst, global_duplicate, 0));
ANIM_SCRIPT(anim_add_keyframe, Forward(result, argc, args, kClipFirst, global_keyframe_add, 1));
ANIM_SCRIPT(anim_delete_keyframe, Forward(result, argc, args, kClipFirst, global_keyframe_delete, 1));
ANIM_SCRIPT(anim_duplicate_keyframe, Forward(result, argc, args, kClipFirst, global_keyframe_duplicate, 2));
ANIM_SCRIPT(anim_keyframe_clear, Forward(result, argc, args, kClipFirst, global_keyframe_clear, 1));
ANIM_SCRIPT(anim_keyframe_set_time, Forward(result, argc, args, kClipFirst, global_keyframe_set_time, 2));
ANIM_SCRIPT(_anim_update, Forward(result, argc, args, kClipFirst, global_update, 0, false));
ANIM_SCRIPT(anim_keyframe_get_node_dq,
            Forward(result, argc, args, kRigFirst, global_keyframe_get_node_dq, 2));
ANIM_SCRIPT(anim_keyframe_get_node_matrix,
            Forward(result, argc, args, kRigFirst, global_keyframe_get_node_matrix, 2));
ANIM_SCRIPT(anim_keyframe_get_node_position,
            Forward(result, argc, args, kRigFirst, global_keyframe_get_node_position, 2));
ANIM_SCRIPT(anim_keyframe_set_from_sample,
            Forward(result, argc, args, kRigFirst, global_keyframe_set_from_sample, 2));
ANIM_SCRIPT(anim_keyframe_set_node_dq,
            Forward(result, argc, args, kRigFirst, global_keyframe_set_node_dq, 5));
ANIM_SCRIPT(anim_keyframe_get_string, Forward(result, argc, args, kClipFirst, global_keyframe_get_string, 1));
ANIM_SCRIPT(anim_keyframe_set_from_string,
            Forward(result, argc, args, kClipFirst, global_keyframe_set_from_string, 2));
ANIM_SCRIPT(_anim_get_keyframe, Forward(result, argc, args, kClipFirst, global_keyframe_get, 1));
ANIM_SCRIPT(_anim_get_keyframe_linear,
            Forward(result, argc, args, kClipFirst, global_keyframe_get_linear, 1));
ANIM_SCRIPT(_anim_get_keyframe_quadratic,
            Forward(result, argc, args, kClipFirst, global_keyframe_get_quadratic, 1));
ANIM_SCRIPT(anim_get_name, GetMember(result, argc, args, global_name));
ANIM_SCRIPT(anim_get_playtime, GetMember(result, argc, args, global_playTime));
ANIM_SCRIPT(anim_get_loop, GetMember(result, argc, args, global_loop));
ANIM_SCRIPT(anim_get_interpolation, GetMember(result, argc, args, global_interpolation));
ANIM_SCRIPT(anim_get_sample_frame_multiplier, GetMember(result, argc, args, global_sampleFrameMultiplier));
ANIM_SCRIPT(anim_set_name, SetMember(result, argc, args, global_name));
// playSpeed is left as it was: update_playspeed is not called.
ANIM_SCRIPT(anim_set_playtime, SetMember(result, argc, args, global_playTime));
ANIM_SCRIPT(anim_set_loop, SetMember(result, argc, args, global_loop));
ANIM_SCRIPT(anim_set_interpolation, SetMember(result, argc, args, global_interpolation));
ANIM_SCRIPT(anim_set_sample_frame_multiplier, SetMember(result, argc, args, global_sampleFrameMultiplier));

TQL_SCRIPT(tql_Script_anim_create) {
  ScriptFrame frame("tql_Script_anim_create");
  tql::AssignValue(result, tql::New(global_pmf_anim, {Arg(argc, args, 0)}));
  return result;
}
TQL_REGISTER_CODE(tql_Script_anim_create);

// (rig, anim, time, interpolation): without a fourth argument the clip's
// own interpolation, read before the call; a fourth argument is passed on
// as it is, undefined too.
TQL_SCRIPT(tql_Script_anim_generate_sample) {
  ScriptFrame frame("tql_Script_anim_generate_sample");
  const RValue& anim = Arg(argc, args, 1);
  RValue mode = argc > 3 ? Arg(argc, args, 3) : tql::MemberOf(anim, global_interpolation);
  tql::AssignValue(
      result, tql::CallMember(anim, global_generate_sample, {Arg(argc, args, 0), Arg(argc, args, 2), mode}));
  return result;
}
TQL_REGISTER_CODE(tql_Script_anim_generate_sample);

// The row count of the grid itself, not the member keyframeNum.
TQL_SCRIPT(tql_Script_anim_get_keyframe_num) {
  ScriptFrame frame("tql_Script_anim_get_keyframe_num");
  tql::AssignValue(result, tql::CallBuiltin(builtin_ds_grid_height,
                                            {tql::MemberOf(Arg(argc, args, 0), global_keyframeGrid)}));
  return result;
}
TQL_REGISTER_CODE(tql_Script_anim_get_keyframe_num);

// Compiled in a batch with other files: the macros end here.
#undef ANIM_SCRIPT
