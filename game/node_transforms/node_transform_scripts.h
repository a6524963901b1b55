#pragma once
// The node-transform scripts of the sample script file: a rigid transform
// or a shift applied to a node's bone and the branch below it, two-bone
// inverse kinematics, a node placed at a world transform, and locked nodes
// pulled back to their stored positions. Each edits the sample it is given
// in place.
#include "game/node_transforms/node_geometry.h"

// (rig, node, sample, dq, transformChildren) -> sample
TQL_SCRIPT(tql_Script_sample_node_transform);
// (rig, node, sample, x, y, z, translateChildren) -> sample
TQL_SCRIPT(tql_Script_sample_node_translate);
// (rig, node, sample, x, y, z, resetAxis, transformChildren) -> true, false
// or undefined
TQL_SCRIPT(tql_Script_sample_node_ik);
TQL_SCRIPT(tql_Script_sample_node_ik_fast);
// (rig, node, sample, dq or matrix, resetAxis, transformChildren)
TQL_SCRIPT(tql_Script_sample_node_set_dq);
TQL_SCRIPT(tql_Script_sample_node_set_matrix);
// (rig, node, sample, transformChildren)
TQL_SCRIPT(tql_Script_sample_update_locked_bones);

namespace nodes {

// The walks behind the two branch scripts, for the scripts that build on
// them. Each visits the branch depth first, children in the order the rig
// keeps them, with a stack of its own rather than the native one: a rig
// read from a file may chain tens of thousands of nodes.
//
// Every bone reached gets dq on its left. With carry set the whole branch
// turns as one body; otherwise a bone turns alone and the branch below it
// only follows its displacement. dq is read once, before anything is
// written, so it may be a scratch array that the walk overwrites.
void TransformBranch(PoseEdit& e, const RValue& node, const RValue& dq, bool carry);
// Every bone reached is shifted by (x, y, z) in world space, its rotation
// kept; without carry the walk stops at the first bone of each path.
void TranslateBranch(PoseEdit& e, const RValue& node, const RValue& x, const RValue& y, const RValue& z,
                     bool carry);
void TranslateBranch(PoseEdit& e, const RValue& node, Vec3 shift, bool carry);

// sample_node_ik (fast false) or sample_node_ik_fast on one call's rig and
// sample: true after a whole solve, false where a degenerate direction
// stopped it, undefined (after a message) when the node or its parent is
// no bone.
RValue SolveTwoBone(PoseEdit& e, const RValue& node, const RValue& x, const RValue& y, const RValue& z,
                    const RValue& resetAxis, const RValue& transformChildren, bool fast);

// The bone whose eight reals start at base becomes q * (its old value).
void PremultiplyBone(PoseEdit& e, int32_t base, const DQ& q);

}  // namespace nodes
