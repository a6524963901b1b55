#pragma once
// The rig of an animated model: the struct pmf_rig (a node list, a bind map
// and two counts), its eighteen methods, the rig section of a buffer and the
// wrapper scripts that take the rig as their first argument.
//
// A node is a 13-cell script array (entries in rig_node.h). The rules that
// the methods keep between the nodes:
// - node 0 is the root; its parent entry is 0, its own index, and it is
//   never a bone;
// - every other node's parent has a lower index than the node itself, so
//   each chain of parents ends at node 0 and a walk in ascending order sees
//   a parent before its children;
// - bindMap, boneNum, nodeNum and the children and descendants lists are as
//   the last update_bindmap left them; a node's inverse and local dual
//   quaternions, bone length and bend vector as its last update_node did.
#include "game/common/script_face.h"

// The constructor (called with new) and the binder of the script file.
TQL_SCRIPT(tql_Script_pmf_rig);
TQL_SCRIPT(tql_GlobalScript_pmf_rig);

// The methods, stored once on the constructor's static object; each runs
// with the rig as self.
TQL_SCRIPT(tql_Method_pmf_rig_destroy);
TQL_SCRIPT(tql_Method_pmf_rig_clear);
TQL_SCRIPT(tql_Method_pmf_rig_get_node_number);
TQL_SCRIPT(tql_Method_pmf_rig_lock_positions);
TQL_SCRIPT(tql_Method_pmf_rig_transform);
TQL_SCRIPT(tql_Method_pmf_rig_node_create);
TQL_SCRIPT(tql_Method_pmf_rig_node_insert);
TQL_SCRIPT(tql_Method_pmf_rig_node_get_dq);
TQL_SCRIPT(tql_Method_pmf_rig_node_delete);
TQL_SCRIPT(tql_Method_pmf_rig_node_move);
TQL_SCRIPT(tql_Method_pmf_rig_node_rotate);
TQL_SCRIPT(tql_Method_pmf_rig_node_set_locked);
TQL_SCRIPT(tql_Method_pmf_rig_node_get_locked);
TQL_SCRIPT(tql_Method_pmf_rig_node_set_parent);
TQL_SCRIPT(tql_Method_pmf_rig_node_set_bone);
TQL_SCRIPT(tql_Method_pmf_rig_node_get_bone);
TQL_SCRIPT(tql_Method_pmf_rig_update_node);
TQL_SCRIPT(tql_Method_pmf_rig_update_bindmap);

// The wrapper scripts: (rig, the method's arguments).
TQL_SCRIPT(tql_Script_rig_delete);
TQL_SCRIPT(tql_Script_rig_clear);
TQL_SCRIPT(tql_Script_rig_get_node_number);
TQL_SCRIPT(tql_Script_rig_lock_positions);
TQL_SCRIPT(tql_Script_rig_transform);
TQL_SCRIPT(tql_Script__anim_rig_update_node);
TQL_SCRIPT(tql_Script_rig_add_node);
TQL_SCRIPT(tql_Script_rig_insert_node);
TQL_SCRIPT(tql_Script_rig_delete_node);
TQL_SCRIPT(tql_Script_rig_move_node);
TQL_SCRIPT(tql_Script_rig_rotate_node);
TQL_SCRIPT(tql_Script_rig_node_get_bone);
TQL_SCRIPT(tql_Script_rig_node_get_dq);
TQL_SCRIPT(tql_Script_rig_node_set_bone);
TQL_SCRIPT(tql_Script_rig_node_get_locked);
TQL_SCRIPT(tql_Script_rig_node_set_locked);
TQL_SCRIPT(tql_Script__anim_rig_update_bindmap);
TQL_SCRIPT(tql_Script_rig_node_set_parent);

// The rig section: (buffer, rig) and (buffer).
TQL_SCRIPT(tql_Script_rig_write_to_buffer);
TQL_SCRIPT(tql_Script_rig_read_from_buffer);
