#pragma once
// The animated model instance pmf_instance: one model placed in the world
// with its own pose, the clip it plays and where it stands in it, the
// cross-fade from the clip before, fast sampling from the model's sample
// strips and the parts it hides. Everything an instance shares with other
// instances of its model (rig, clips, strips) lives in the model.
//
// Its 24 methods are stored once, unbound, on the constructor script's
// static object, which every instance has as prototype; each runs with the
// instance it is called on as self. Their functions carry the number of
// the method in their names; PMF_INSTANCE_METHOD(83933) is `step`.
#include "core/code/code_descriptor.h"
#include "game/common/script_face.h"

#define PMF_INSTANCE_METHOD(n) \
  tql_Script_anon_pmf_instance_tql_GlobalScript_pmf_instance_##n##_pmf_instance_tql_GlobalScript_pmf_instance
#define PMF_INSTANCE_METHOD_NAME(n)                                \
  "tql_Script_anon_pmf_instance_tql_GlobalScript_pmf_instance_" #n \
  "_pmf_instance_tql_GlobalScript_pmf_instance"
// The registration of a method's function under its expanded name.
#define PMF_INSTANCE_REGISTER(n) PMF_INSTANCE_REGISTER_FUNCTION(PMF_INSTANCE_METHOD(n))
#define PMF_INSTANCE_REGISTER_FUNCTION(function) TQL_REGISTER_CODE(function)

// The constructor (model), called with new, and the script file's binder.
TQL_SCRIPT(tql_Script_pmf_instance);
TQL_SCRIPT(tql_GlobalScript_pmf_instance);

// Playback and drawing.
TQL_SCRIPT(PMF_INSTANCE_METHOD(83933));    // step(multiplier)
TQL_SCRIPT(PMF_INSTANCE_METHOD(314834));   // set_sample_from_keyframe(name, keyframe)
TQL_SCRIPT(PMF_INSTANCE_METHOD(381635));   // draw()
TQL_SCRIPT(PMF_INSTANCE_METHOD(397536));   // fast_sampling(enable)
TQL_SCRIPT(PMF_INSTANCE_METHOD(465137));   // play(name, speed, fadeSpeed, restart)
TQL_SCRIPT(PMF_INSTANCE_METHOD(543138));   // lerp_sample(instA, instB, amount)
TQL_SCRIPT(PMF_INSTANCE_METHOD(1049453));  // get_animation()
TQL_SCRIPT(PMF_INSTANCE_METHOD(1073554));  // get_animation_time()
// Pose editing and node queries.
TQL_SCRIPT(PMF_INSTANCE_METHOD(573839));   // splice_branch(source, node, weight)
TQL_SCRIPT(PMF_INSTANCE_METHOD(639140));   // node_yaw(node, degrees)
TQL_SCRIPT(PMF_INSTANCE_METHOD(660941));   // node_pitch(node, degrees)
TQL_SCRIPT(PMF_INSTANCE_METHOD(683142));   // node_roll(node, degrees)
TQL_SCRIPT(PMF_INSTANCE_METHOD(706243));   // node_rotate(node, degrees, x, y, z)
TQL_SCRIPT(PMF_INSTANCE_METHOD(733444));   // node_rotate_x(node, degrees)
TQL_SCRIPT(PMF_INSTANCE_METHOD(757145));   // node_rotate_y(node, degrees)
TQL_SCRIPT(PMF_INSTANCE_METHOD(780846));   // node_rotate_z(node, degrees)
TQL_SCRIPT(PMF_INSTANCE_METHOD(806047));   // node_drag(node, x, y, z, flag)
TQL_SCRIPT(PMF_INSTANCE_METHOD(864348));   // node_move_ik(node, x, y, z, a, b)
TQL_SCRIPT(PMF_INSTANCE_METHOD(927049));   // node_move_ik_fast(node, x, y, z, a, b)
TQL_SCRIPT(PMF_INSTANCE_METHOD(984250));   // node_get_dq(node)
TQL_SCRIPT(PMF_INSTANCE_METHOD(1005151));  // node_get_matrix(node)
TQL_SCRIPT(PMF_INSTANCE_METHOD(1025252));  // node_get_position(node)
TQL_SCRIPT(PMF_INSTANCE_METHOD(1106155));  // fix()
TQL_SCRIPT(PMF_INSTANCE_METHOD(1119056));  // normalize()

// The flat functions of the script file, each taking the instance.
TQL_SCRIPT(tql_Script_pmf_instance_create);
TQL_SCRIPT(tql_Script_pmf_instance_play_animation);
TQL_SCRIPT(tql_Script_pmf_instance_lerp);
TQL_SCRIPT(tql_Script_pmf_instance_splice_branch);
TQL_SCRIPT(tql_Script_pmf_instance_node_yaw);
TQL_SCRIPT(tql_Script_pmf_instance_node_pitch);
TQL_SCRIPT(tql_Script_pmf_instance_node_roll);
TQL_SCRIPT(tql_Script_pmf_instance_node_rotate_axis);
TQL_SCRIPT(tql_Script_pmf_instance_node_rotate_x);
TQL_SCRIPT(tql_Script_pmf_instance_node_rotate_y);
TQL_SCRIPT(tql_Script_pmf_instance_node_rotate_z);
TQL_SCRIPT(tql_Script_pmf_instance_node_drag);
TQL_SCRIPT(tql_Script_pmf_instance_node_move_ik);
TQL_SCRIPT(tql_Script_pmf_instance_node_move_ik_fast);
TQL_SCRIPT(tql_Script_pmf_instance_step);
TQL_SCRIPT(tql_Script_pmf_instance_draw);
TQL_SCRIPT(tql_Script_pmf_instance_enable_fast_sampling);
TQL_SCRIPT(tql_Script_pmf_instance_set_animation_speed);
TQL_SCRIPT(tql_Script_pmf_instance_set_smooth);
TQL_SCRIPT(tql_Script_pmf_instance_set_timer);
TQL_SCRIPT(tql_Script_pmf_instance_get_node_dq);
TQL_SCRIPT(tql_Script_pmf_instance_get_node_matrix);
TQL_SCRIPT(tql_Script_pmf_instance_get_node_position);
TQL_SCRIPT(tql_Script_pmf_instance_get_sample);
TQL_SCRIPT(tql_Script_pmf_instance_get_timer);
TQL_SCRIPT(tql_Script_pmf_instance_get_animation);
TQL_SCRIPT(tql_Script_pmf_instance_get_fast_sampling);

namespace instance {

// The constructor's script: its id names the static object the methods
// live on and is what pmf_instance_create hands to new.
extern CompiledCodeRef script;

// The refusal of every method that changes the pose: while self is fast
// sampling its sample is a strip's frame that other instances share. True
// (the message shown, result true) when refused.
bool RefuseEdit(CInstance* self, RValue& result);

}  // namespace instance
