// A left-handed orthographic projection whose depth maps to -1 .. 1.
#include "game/math/math_scripts.h"

TQL_GLOBAL(mat4_ortho_LH_MO);

using tql::Arg;

// Each offset is the sum negated as a real, then divided: equal limits that
// sum to 0 give -0 there.
TQL_SCRIPT(tql_Script_mat4_ortho_LH_MO) {
  ScriptFrame frame("tql_Script_mat4_ortho_LH_MO");
  const double left = tql::Real(Arg(argc, args, 0)), right = tql::Real(Arg(argc, args, 1));
  const double bottom = tql::Real(Arg(argc, args, 2)), top = tql::Real(Arg(argc, args, 3));
  const double znear = tql::Real(Arg(argc, args, 4)), zfar = tql::Real(Arg(argc, args, 5));
  const RValue zero(0);
  tql::AssignValue(
      result,
      tql::NewArray({RValue(2 / (right - left)), zero, zero, zero, zero, RValue(2 / (top - bottom)), zero,
                     zero, zero, zero, RValue(2 / (zfar - znear)), zero,
                     RValue(-(right + left) / (right - left)), RValue(-(top + bottom) / (top - bottom)),
                     RValue(-(zfar + znear) / (zfar - znear)), RValue(1)}));
  return result;
}
TQL_REGISTER_CODE(tql_Script_mat4_ortho_LH_MO);

TQL_SCRIPT(tql_GlobalScript_mat4_ortho_LH_MO) {
  ScriptFrame frame("tql_GlobalScript_mat4_ortho_LH_MO");
  tql::BindGlobalMethod(global_mat4_ortho_LH_MO, tql_Script_mat4_ortho_LH_MO, Object_GlobalObject());
  RValue_AssignUndefined(&result);
  return result;
}
TQL_REGISTER_CODE(tql_GlobalScript_mat4_ortho_LH_MO);
