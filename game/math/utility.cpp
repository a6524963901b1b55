// The script file Utility: interpolation helpers, the array search that rig
// partitioning uses, and the bindings of the two older model readers.
#include "core/values/operators.h"
#include "game/math/math_scripts.h"
#include "game/model/old_model_scripts.h"

TQL_GLOBAL(pmf_smoothstep);
TQL_GLOBAL(pmf_quadratic_interpolate);
TQL_GLOBAL(pmf_get_array_index);
TQL_GLOBAL(pmf_model_load_v7_from_buffer);
TQL_GLOBAL(pmf_model_load_v10_from_buffer);

using tql::Arg;

// (t): 0 below 0, 1 above 1, and t * t * (3 - 2 * t) between.
TQL_SCRIPT(tql_Script_pmf_smoothstep) {
  ScriptFrame frame("tql_Script_pmf_smoothstep");
  double t = tql::Real(Arg(argc, args, 0));
  if (tql::Less(t, 0)) t = 0;
  if (tql::Greater(t, 1)) t = 1;
  tql::AssignReal(result, t * t * (3 - 2 * t));
  return result;
}
TQL_REGISTER_CODE(tql_Script_pmf_smoothstep);

// (a, b, c, t): the quadratic curve from the midpoint of a and b through b
// to the midpoint of b and c.
TQL_SCRIPT(tql_Script_pmf_quadratic_interpolate) {
  ScriptFrame frame("tql_Script_pmf_quadratic_interpolate");
  const double a = tql::Real(Arg(argc, args, 0)), b = tql::Real(Arg(argc, args, 1));
  const double c = tql::Real(Arg(argc, args, 2)), t = tql::Real(Arg(argc, args, 3));
  tql::AssignReal(result, 0.5 * (1 - t) * (1 - t) * (a + b) + 2 * t * (1 - t) * b + 0.5 * t * t * (b + c));
  return result;
}
TQL_REGISTER_CODE(tql_Script_pmf_quadratic_interpolate);

// (array, value): the highest index whose element equals the value under
// the runtime's comparison, searching from the end; -1 when none does.
TQL_SCRIPT(tql_Script_pmf_get_array_index) {
  ScriptFrame frame("tql_Script_pmf_get_array_index");
  const RValue& array = Arg(argc, args, 0);
  const RValue& value = Arg(argc, args, 1);
  const int32_t length = tql::IsArray(array) ? array.array->length : 0;
  if (!tql::IsArray(array)) tql::Element(array, 0);  // the runtime's error for a non-array
  for (int32_t i = length - 1; i >= 0; --i) {
    if (RValue_Equal(&tql::Element(array, i), &value)) {
      tql::AssignReal(result, i);
      return result;
    }
  }
  tql::AssignReal(result, -1);
  return result;
}
TQL_REGISTER_CODE(tql_Script_pmf_get_array_index);

TQL_SCRIPT(tql_GlobalScript_Utility) {
  ScriptFrame frame("tql_GlobalScript_Utility");
  KKObjectBase* global = Object_GlobalObject();
  tql::BindGlobalMethod(global_pmf_smoothstep, tql_Script_pmf_smoothstep, global);
  tql::BindGlobalMethod(global_pmf_quadratic_interpolate, tql_Script_pmf_quadratic_interpolate, global);
  tql::BindGlobalMethod(global_pmf_get_array_index, tql_Script_pmf_get_array_index, global);
  tql::BindGlobalMethod(global_pmf_model_load_v7_from_buffer, tql_Script_pmf_model_load_v7_from_buffer,
                        global);
  tql::BindGlobalMethod(global_pmf_model_load_v10_from_buffer, tql_Script_pmf_model_load_v10_from_buffer,
                        global);
  RValue_AssignUndefined(&result);
  return result;
}
TQL_REGISTER_CODE(tql_GlobalScript_Utility);
