// The instance's pose editing and node queries: each hands the model's rig,
// a node and the instance's sample to one of the library's pose scripts,
// angles turned from degrees into radians. The changing ones refuse while
// the instance is fast sampling (its sample is then a strip's shared
// frame); the queries only read and always answer.
#include "ds/language/math_builtins.h"
#include "game/anim/instance_scripts.h"
#include "game/common/script_struct.h"
#include "game/pose/pose_scripts.h"
#include "game/sample/sample_scripts.h"

TQL_GLOBAL(model);
TQL_GLOBAL(rig);
TQL_GLOBAL(sample);

using tql::Arg;

namespace {

// What every call hands on first: the model's rig and the instance's pose.
struct Pose {
  RValue rig;
  RValue sample;
};
Pose Of(CInstance* self) {
  return {tql::MemberOf(tql::SelfMember(self, global_model), global_rig),
          tql::SelfMember(self, global_sample)};
}

RValue Radians(const RValue& degrees) {
  return RValue(ScriptMath_DegToRad(tql::Real(degrees)));
}

// A turn of one node: (node, degrees) to script(rig, node, sample, radians
// [, true]); the result left undefined.
RValue& Turn(CInstance* self, RValue& result, int argc, RValue** args, TQL_CompiledFunction script,
             bool flag) {
  RValue_AssignUndefined(&result);
  if (instance::RefuseEdit(self, result)) return result;
  const Pose p = Of(self);
  const RValue angle = Radians(Arg(argc, args, 1));
  if (flag)
    tql::CallScript(script, {p.rig, Arg(argc, args, 0), p.sample, angle, RValue(true)});
  else
    tql::CallScript(script, {p.rig, Arg(argc, args, 0), p.sample, angle});
  return result;
}

// A move of one node: (node, x, y, z, a [, b]) to script(rig, node,
// sample, x, y, z, a [, b]).
RValue& Move(CInstance* self, RValue& result, int argc, RValue** args, TQL_CompiledFunction script,
             bool two) {
  RValue_AssignUndefined(&result);
  if (instance::RefuseEdit(self, result)) return result;
  const Pose p = Of(self);
  const RValue& node = Arg(argc, args, 0);
  if (two)
    tql::CallScript(script, {p.rig, node, p.sample, Arg(argc, args, 1), Arg(argc, args, 2),
                             Arg(argc, args, 3), Arg(argc, args, 4), Arg(argc, args, 5)});
  else
    tql::CallScript(script, {p.rig, node, p.sample, Arg(argc, args, 1), Arg(argc, args, 2),
                             Arg(argc, args, 3), Arg(argc, args, 4)});
  return result;
}

// A query of one node: (node) to script(rig, node, sample [, undefined]),
// its result passed on.
RValue& Query(CInstance* self, RValue& result, int argc, RValue** args, TQL_CompiledFunction script,
              bool target) {
  const Pose p = Of(self);
  if (target)
    tql::AssignValue(result,
                     tql::CallScript(script, {p.rig, Arg(argc, args, 0), p.sample, RValue_Undefined}));
  else
    tql::AssignValue(result, tql::CallScript(script, {p.rig, Arg(argc, args, 0), p.sample}));
  return result;
}

}  // namespace

#define INSTANCE_EDIT(n, body)                      \
  TQL_SCRIPT(PMF_INSTANCE_METHOD(n)) {              \
    ScriptFrame frame(PMF_INSTANCE_METHOD_NAME(n)); \
    body;                                           \
  }                                                 \
  PMF_INSTANCE_REGISTER(n)

// (source, node, weight): the branch from node spliced in from the source
// instance's pose.
TQL_SCRIPT(PMF_INSTANCE_METHOD(573839)) {
  ScriptFrame frame(PMF_INSTANCE_METHOD_NAME(573839));
  RValue_AssignUndefined(&result);
  if (instance::RefuseEdit(self, result)) return result;
  const Pose p = Of(self);
  tql::CallScript(tql_Script_sample_splice_branch,
                  {p.rig, Arg(argc, args, 1), p.sample, tql::MemberOf(Arg(argc, args, 0), global_sample),
                   Arg(argc, args, 2)});
  return result;
}
PMF_INSTANCE_REGISTER(573839);

INSTANCE_EDIT(639140, return Turn(self, result, argc, args, tql_Script_sample_node_yaw, true));
INSTANCE_EDIT(660941, return Turn(self, result, argc, args, tql_Script_sample_node_pitch, true));
INSTANCE_EDIT(683142, return Turn(self, result, argc, args, tql_Script_sample_node_roll, true));
INSTANCE_EDIT(733444, return Turn(self, result, argc, args, tql_Script_sample_node_rotate_x, false));
INSTANCE_EDIT(757145, return Turn(self, result, argc, args, tql_Script_sample_node_rotate_y, false));
INSTANCE_EDIT(780846, return Turn(self, result, argc, args, tql_Script_sample_node_rotate_z, false));

// (node, degrees, x, y, z): a turn about the axis as given, not normalised.
TQL_SCRIPT(PMF_INSTANCE_METHOD(706243)) {
  ScriptFrame frame(PMF_INSTANCE_METHOD_NAME(706243));
  RValue_AssignUndefined(&result);
  if (instance::RefuseEdit(self, result)) return result;
  const Pose p = Of(self);
  const RValue angle = Radians(Arg(argc, args, 1));
  tql::CallScript(tql_Script_sample_node_rotate_axis,
                  {p.rig, Arg(argc, args, 0), p.sample, angle, Arg(argc, args, 2), Arg(argc, args, 3),
                   Arg(argc, args, 4), RValue(true)});
  return result;
}
PMF_INSTANCE_REGISTER(706243);

INSTANCE_EDIT(806047, return Move(self, result, argc, args, tql_Script_sample_node_drag, false));
INSTANCE_EDIT(864348, return Move(self, result, argc, args, tql_Script_sample_node_move, true));
INSTANCE_EDIT(927049, return Move(self, result, argc, args, tql_Script_sample_node_move_fast, true));

INSTANCE_EDIT(984250, return Query(self, result, argc, args, tql_Script_sample_get_node_dq, true));
INSTANCE_EDIT(1005151, return Query(self, result, argc, args, tql_Script_sample_get_node_matrix, true));
INSTANCE_EDIT(1025252, return Query(self, result, argc, args, tql_Script_sample_get_node_position, false));

// (): the pose corrected against the rig; the script's result.
TQL_SCRIPT(PMF_INSTANCE_METHOD(1106155)) {
  ScriptFrame frame(PMF_INSTANCE_METHOD_NAME(1106155));
  RValue_AssignUndefined(&result);
  if (instance::RefuseEdit(self, result)) return result;
  const Pose p = Of(self);
  tql::AssignValue(result, tql::CallScript(tql_Script_sample_fix, {p.rig, p.sample}));
  return result;
}
PMF_INSTANCE_REGISTER(1106155);

// (): every bone of the pose made a unit dual quaternion; the script's result.
TQL_SCRIPT(PMF_INSTANCE_METHOD(1119056)) {
  ScriptFrame frame(PMF_INSTANCE_METHOD_NAME(1119056));
  RValue_AssignUndefined(&result);
  if (instance::RefuseEdit(self, result)) return result;
  tql::AssignValue(result,
                   tql::CallScript(tql_Script_sample_normalize, {tql::SelfMember(self, global_sample)}));
  return result;
}
PMF_INSTANCE_REGISTER(1119056);

// Compiled in a batch with other files: the macros end here.
#undef INSTANCE_EDIT
