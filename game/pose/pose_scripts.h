#pragma once
// The pose-editing scripts of the sample script file: one node of a sample
// turned about a world axis, one of its own axes, three angles or any
// axis, dragged or moved towards a point, and every bone of a sample
// brought back to a unit dual quaternion. Each edits the sample it is
// given in place; intermediate values live in the library's scratch
// globals (AnimTempQ1 to AnimTempQ4, AnimTempM), so none is re-entrant
// with another.
#include "game/node_transforms/node_geometry.h"

// (rig, node, sample, angle) -> sample: a turn about a world axis through
// the parent's position (a bone) or the node's own, carrying every bone
// below.
TQL_SCRIPT(tql_Script_sample_node_rotate_x);
TQL_SCRIPT(tql_Script_sample_node_rotate_y);
TQL_SCRIPT(tql_Script_sample_node_rotate_z);
// (rig, node, sample, angle [, carry]) -> sample: a turn about the node's
// own z, y or x axis through the start of its bone.
TQL_SCRIPT(tql_Script_sample_node_yaw);
TQL_SCRIPT(tql_Script_sample_node_pitch);
TQL_SCRIPT(tql_Script_sample_node_roll);
// (rig, node, sample, ax, ay, az) -> sample; (rig, node, sample, angle, x,
// y, z [, carry]) -> sample.
TQL_SCRIPT(tql_Script_sample_node_rotate);
TQL_SCRIPT(tql_Script_sample_node_rotate_axis);
// (rig, node, sample, x, y, z, transformChildren) -> [x, y, z], undefined
// or the sample.
TQL_SCRIPT(tql_Script_sample_node_drag);
// (sample) -> undefined
TQL_SCRIPT(tql_Script_sample_normalize);
// (rig, node, sample, x, y, z, resetAxis, transformChildren): by inverse
// kinematics where the chain allows it, else by a drag.
TQL_SCRIPT(tql_Script_sample_node_move);
TQL_SCRIPT(tql_Script_sample_node_move_fast);

namespace poses {

// node < 0 or node >= the rig's nodeNum, as the runtime compares values (a
// node that cannot be ordered against a number is neither).
bool OutsideRig(nodes::PoseEdit& e, const RValue& node);
// The pivot of a turn into the scratch array: the world transform of the
// parent of a bone node, else of the node itself; what
// sample_get_node_dq returns.
RValue PivotWorld(nodes::PoseEdit& e, const RValue& node, const RValue& entry, const RValue& scratch);
// The opening of the world-space turns: the node's record and the position
// of its pivot (its transform fetched into AnimTempQ1); false, nothing
// changed, for a node outside the rig or a query that gave no array.
bool StartWorldTurn(nodes::PoseEdit& e, const RValue& node, const RValue** entry, nodes::Vec3* pivot);

// The move of a node without a bone: its branch shifted by the target less
// the node's position (fetched into AnimTempQ1).
void ShiftFreeNode(nodes::PoseEdit& e, const RValue& node, nodes::Vec3 target);
// sample_node_drag on one call's rig and sample: the new position as a
// new array, undefined, or the sample for a node outside the rig.
RValue Drag(nodes::PoseEdit& e, const RValue& node, const RValue& x, const RValue& y, const RValue& z,
            const RValue& transformChildren);
// sample_node_move on one call's rig and sample.
void Move(nodes::PoseEdit& e, const RValue& node, const RValue& x, const RValue& y, const RValue& z,
          const RValue& resetAxis, const RValue& transformChildren);

}  // namespace poses
