#pragma once
// The animation clip pmf_anim: keyframes in a grid two wide, one row each
// (column 0 the time in 0..1, column 1 the pose: one eight-real dual
// quaternion per rig node, relative to the node's bind placement under its
// parent), with the clip's play settings. Its methods are stored once on
// the constructor's static object; each runs with the clip as self.
#include "game/common/script_face.h"

TQL_SCRIPT(tql_Script_pmf_anim);
TQL_SCRIPT(tql_GlobalScript_pmf_anim);

TQL_SCRIPT(tql_Method_pmf_anim_trim);
TQL_SCRIPT(tql_Method_pmf_anim_destroy);
TQL_SCRIPT(tql_Method_pmf_anim_duplicate);
TQL_SCRIPT(tql_Method_pmf_anim_update);
TQL_SCRIPT(tql_Method_pmf_anim_update_playspeed);
TQL_SCRIPT(tql_Method_pmf_anim_generate_sample);
TQL_SCRIPT(tql_Method_pmf_anim_keyframe_add);
TQL_SCRIPT(tql_Method_pmf_anim_keyframe_delete);
TQL_SCRIPT(tql_Method_pmf_anim_keyframe_duplicate);
TQL_SCRIPT(tql_Method_pmf_anim_keyframe_clear);
TQL_SCRIPT(tql_Method_pmf_anim_keyframe_get_node_dq);
TQL_SCRIPT(tql_Method_pmf_anim_keyframe_get_node_matrix);
TQL_SCRIPT(tql_Method_pmf_anim_keyframe_get_node_position);
TQL_SCRIPT(tql_Method_pmf_anim_keyframe_get_string);
TQL_SCRIPT(tql_Method_pmf_anim_keyframe_set_from_string);
TQL_SCRIPT(tql_Method_pmf_anim_keyframe_set_from_sample);
TQL_SCRIPT(tql_Method_pmf_anim_keyframe_set_node_dq);
TQL_SCRIPT(tql_Method_pmf_anim_keyframe_set_time);
TQL_SCRIPT(tql_Method_pmf_anim_keyframe_get);
TQL_SCRIPT(tql_Method_pmf_anim_keyframe_get_linear);
TQL_SCRIPT(tql_Method_pmf_anim_keyframe_get_quadratic);

// The clip section of a buffer: (buffer, anim) and (buffer).
TQL_SCRIPT(tql_Script_anim_write_to_buffer);
TQL_SCRIPT(tql_Script_anim_read_from_buffer);

// The procedural interface: plain functions taking the clip (after the rig,
// where the method needs one), bound as globals by the file's binder.
TQL_SCRIPT(tql_Script_anim_create);
TQL_SCRIPT(tql_Script_anim_generate_sample);
TQL_SCRIPT(tql_Script_anim_delete);
TQL_SCRIPT(tql_Script_anim_duplicate);
TQL_SCRIPT(tql_Script_anim_add_keyframe);
TQL_SCRIPT(tql_Script_anim_delete_keyframe);
TQL_SCRIPT(tql_Script_anim_duplicate_keyframe);
TQL_SCRIPT(tql_Script_anim_keyframe_clear);
TQL_SCRIPT(tql_Script_anim_keyframe_get_node_dq);
TQL_SCRIPT(tql_Script_anim_keyframe_get_node_matrix);
TQL_SCRIPT(tql_Script_anim_keyframe_get_node_position);
TQL_SCRIPT(tql_Script_anim_keyframe_get_string);
TQL_SCRIPT(tql_Script_anim_keyframe_set_from_string);
TQL_SCRIPT(tql_Script_anim_keyframe_set_from_sample);
TQL_SCRIPT(tql_Script_anim_keyframe_set_node_dq);
TQL_SCRIPT(tql_Script_anim_keyframe_set_time);
TQL_SCRIPT(tql_Script_anim_get_interpolation);
TQL_SCRIPT(tql_Script_anim_get_keyframe_num);
TQL_SCRIPT(tql_Script_anim_get_loop);
TQL_SCRIPT(tql_Script_anim_get_name);
TQL_SCRIPT(tql_Script_anim_get_playtime);
TQL_SCRIPT(tql_Script_anim_get_sample_frame_multiplier);
TQL_SCRIPT(tql_Script_anim_set_name);
TQL_SCRIPT(tql_Script_anim_set_playtime);
TQL_SCRIPT(tql_Script_anim_set_interpolation);
TQL_SCRIPT(tql_Script_anim_set_loop);
TQL_SCRIPT(tql_Script__anim_get_keyframe);
TQL_SCRIPT(tql_Script__anim_get_keyframe_linear);
TQL_SCRIPT(tql_Script__anim_get_keyframe_quadratic);
TQL_SCRIPT(tql_Script_anim_set_sample_frame_multiplier);
TQL_SCRIPT(tql_Script__anim_update);
