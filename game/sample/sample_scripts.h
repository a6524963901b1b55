#pragma once
// The pose scripts. A sample is a flat script array of eight reals per bone
// of a rig (bone b at 8b to 8b + 7: the real part x, y, z, w, then the dual
// part x, y, z, w), each the motion of that bone from the bind pose, bones
// numbered as the rig's bindMap numbers them. A rig without bones has a
// sample of one identity, never an empty array. Scripts that write into a
// sample write it in place and also return it: under copy-on-write the
// result may be a fresh copy, so callers use the result.
#include "game/common/script_face.h"

TQL_SCRIPT(tql_Script_sample_create_bind);
TQL_SCRIPT(tql_Script_sample_update_bind);
TQL_SCRIPT(tql_Script_sample_set_uniform);
TQL_SCRIPT(tql_Script_sample_lerp);
TQL_SCRIPT(tql_Script_sample_splice_branch);
TQL_SCRIPT(tql_Script_sample_get_node_dq);
TQL_SCRIPT(tql_Script_sample_get_node_matrix);
TQL_SCRIPT(tql_Script_sample_get_node_position);
TQL_SCRIPT(tql_Script_sample_fix);
// The binder of the script file: each script above, then the pose-editing
// and node-transform scripts of the same file, as a global method.
TQL_SCRIPT(tql_GlobalScript_pmf_sample);
