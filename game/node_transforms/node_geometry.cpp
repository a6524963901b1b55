// The runtime's square root and the node query behind the pose scripts.
#include "game/node_transforms/node_geometry.h"

#include <cmath>

TQL_BUILTIN(show_debug_message);
TQL_BUILTIN(sqrt);

namespace nodes {

double Root(double x) {
  // Only what the builtin refuses goes through it, for its error.
  if (!(x >= 0)) return tql::CallBuiltinReal(builtin_sqrt, {RValue(x)});
  return std::sqrt(x);
}

void ShowMessage(const RValue& text) {
  tql::CallBuiltin(builtin_show_debug_message, {text});
}

RValue NodeWorld(PoseEdit& e, const RValue& node, const RValue& target) {
  RValue rig = e.rigValue, n = node, t = target;
  RValue* arguments[4] = {&rig, &n, &e.sample, &t};
  RValue out;
  RValue_ConstructUndefined(&out);
  tql_Script_sample_get_node_dq(nullptr, nullptr, out, 4, arguments);
  return out;
}

}  // namespace nodes
