// The rig's operations as plain scripts: argument 0 is the rig, the next
// ones (always all of them, undefined where the caller gave fewer) go to
// the method of the same operation, whose result is the script's.
#include "game/common/script_struct.h"
#include "game/rig/rig_node.h"

namespace {

// rig.method(arguments 1 to count of the script).
RValue& Forward(RValue& result, int argc, RValue** args, rig::Method method, int count) {
  std::vector<RValue> passed;
  for (int i = 1; i <= count; ++i) passed.push_back(tql::Arg(argc, args, i));
  tql::AssignValue(result,
                   tql::CallMember(tql::Arg(argc, args, 0), rig::MethodName(method), std::move(passed)));
  return result;
}

}  // namespace

#define RIG_WRAPPER(script, method, count)                  \
  TQL_SCRIPT(tql_Script_##script) {                         \
    ScriptFrame frame("tql_Script_" #script);               \
    return Forward(result, argc, args, rig::method, count); \
  }                                                         \
  TQL_REGISTER_CODE(tql_Script_##script)

// rig_delete drops the method's result.
TQL_SCRIPT(tql_Script_rig_delete) {
  ScriptFrame frame("tql_Script_rig_delete");
  tql::CallMember(tql::Arg(argc, args, 0), rig::MethodName(rig::kDestroy), {});
  RValue_AssignUndefined(&result);
  return result;
}
TQL_REGISTER_CODE(tql_Script_rig_delete);

RIG_WRAPPER(rig_clear, kClear, 0);
RIG_WRAPPER(rig_get_node_number, kGetNodeNumber, 0);
RIG_WRAPPER(rig_lock_positions, kLockPositions, 1);
RIG_WRAPPER(rig_transform, kTransform, 4);
RIG_WRAPPER(_anim_rig_update_node, kUpdateNode, 1);
RIG_WRAPPER(rig_add_node, kNodeCreate, 3);
RIG_WRAPPER(rig_insert_node, kNodeInsert, 1);
RIG_WRAPPER(rig_delete_node, kNodeDelete, 1);
RIG_WRAPPER(rig_move_node, kNodeMove, 4);
RIG_WRAPPER(rig_rotate_node, kNodeRotate, 2);
RIG_WRAPPER(rig_node_get_bone, kNodeGetBone, 1);
RIG_WRAPPER(rig_node_get_dq, kNodeGetDQ, 1);
RIG_WRAPPER(rig_node_set_bone, kNodeSetBone, 2);
RIG_WRAPPER(rig_node_get_locked, kNodeGetLocked, 1);
RIG_WRAPPER(rig_node_set_locked, kNodeSetLocked, 2);
RIG_WRAPPER(_anim_rig_update_bindmap, kUpdateBindmap, 0);
RIG_WRAPPER(rig_node_set_parent, kNodeSetParent, 2);

// Compiled in a batch with other files: the macros end here.
#undef RIG_WRAPPER
