// The vector scripts: 3-vectors as arrays, every result a new array made by
// the array literal. Sums are formed as bracketed, left to right.
#include "ds/language/math_builtins.h"
#include "game/math/math_scripts.h"

TQL_BUILTIN(sqrt);
TQL_BUILTIN(sin);
TQL_GLOBAL(pmf_vector_cross);
TQL_GLOBAL(pmf_vector_dot);
TQL_GLOBAL(pmf_vector_normalize);
TQL_GLOBAL(pmf_vector_orthogonalize);
TQL_GLOBAL(pmf_vector_rotate);
TQL_GLOBAL(pmf_cast_ray_sphere);

using tql::Arg;

namespace {

struct Vec {
  double x, y, z;
};

// Reads z first, so that a short array fails on its highest index.
Vec ReadVec(const RValue& v) {
  double z = tql::ElementReal(v, 2);
  return {tql::ElementReal(v, 0), tql::ElementReal(v, 1), z};
}

RValue NewVec(double x, double y, double z) {
  return tql::NewArray({RValue(x), RValue(y), RValue(z)});
}

}  // namespace

TQL_SCRIPT(tql_Script_pmf_vector_cross) {
  ScriptFrame frame("tql_Script_pmf_vector_cross");
  const Vec u = ReadVec(Arg(argc, args, 0));
  const Vec v = ReadVec(Arg(argc, args, 1));
  tql::AssignValue(result, NewVec(u.y * v.z - u.z * v.y, u.z * v.x - u.x * v.z, u.x * v.y - u.y * v.x));
  return result;
}
TQL_REGISTER_CODE(tql_Script_pmf_vector_cross);

TQL_SCRIPT(tql_Script_pmf_vector_dot) {
  ScriptFrame frame("tql_Script_pmf_vector_dot");
  const Vec u = ReadVec(Arg(argc, args, 0));
  const Vec v = ReadVec(Arg(argc, args, 1));
  tql::AssignReal(result, (u.x * v.x + u.y * v.y) + u.z * v.z);
  return result;
}
TQL_REGISTER_CODE(tql_Script_pmf_vector_dot);

// [x, y, z, length]; a squared length within the epsilon of 0 gives
// [0, 0, 1, 0]. The components are multiplied by the reciprocal.
TQL_SCRIPT(tql_Script_pmf_vector_normalize) {
  ScriptFrame frame("tql_Script_pmf_vector_normalize");
  const Vec v = ReadVec(Arg(argc, args, 0));
  const double s = (v.x * v.x + v.y * v.y) + v.z * v.z;
  if (tql::Equal(s, 0)) {
    tql::AssignValue(result, tql::NewArray({RValue(0), RValue(0), RValue(1), RValue(0)}));
    return result;
  }
  const double l = tql::CallBuiltinReal(builtin_sqrt, {RValue(s)});
  const double j = 1 / l;
  tql::AssignValue(result, tql::NewArray({RValue(v.x * j), RValue(v.y * j), RValue(v.z * j), RValue(l)}));
  return result;
}
TQL_REGISTER_CODE(tql_Script_pmf_vector_normalize);

// v less its component along n, n taken as a unit vector.
TQL_SCRIPT(tql_Script_pmf_vector_orthogonalize) {
  ScriptFrame frame("tql_Script_pmf_vector_orthogonalize");
  const Vec n = ReadVec(Arg(argc, args, 0));
  const Vec v = ReadVec(Arg(argc, args, 1));
  const double d = (n.x * v.x + n.y * v.y) + n.z * v.z;
  tql::AssignValue(result, NewVec(v.x - n.x * d, v.y - n.y * d, v.z - n.z * d));
  return result;
}
TQL_REGISTER_CODE(tql_Script_pmf_vector_orthogonalize);

// Rodrigues' rotation about a unit axis, right-handed.
TQL_SCRIPT(tql_Script_pmf_vector_rotate) {
  ScriptFrame frame("tql_Script_pmf_vector_rotate");
  const Vec v = ReadVec(Arg(argc, args, 0));
  const Vec a = ReadVec(Arg(argc, args, 1));
  const RValue& angle = Arg(argc, args, 2);
  const double c = ScriptMath_Cos(tql::Real(angle));
  const double s = tql::CallBuiltinReal(builtin_sin, {angle});
  const double d = (1 - c) * ((a.x * v.x + a.y * v.y) + a.z * v.z);
  tql::AssignValue(result, NewVec((v.x * c + a.x * d) + (a.y * v.z - a.z * v.y) * s,
                                  (v.y * c + a.y * d) + (a.z * v.x - a.x * v.z) * s,
                                  (v.z * c + a.z * d) + (a.x * v.y - a.y * v.x) * s));
  return result;
}
TQL_REGISTER_CODE(tql_Script_pmf_vector_rotate);

TQL_SCRIPT(tql_GlobalScript_vectors) {
  ScriptFrame frame("tql_GlobalScript_vectors");
  KKObjectBase* global = Object_GlobalObject();
  tql::BindGlobalMethod(global_pmf_vector_cross, tql_Script_pmf_vector_cross, global);
  tql::BindGlobalMethod(global_pmf_vector_dot, tql_Script_pmf_vector_dot, global);
  tql::BindGlobalMethod(global_pmf_vector_normalize, tql_Script_pmf_vector_normalize, global);
  tql::BindGlobalMethod(global_pmf_vector_orthogonalize, tql_Script_pmf_vector_orthogonalize, global);
  tql::BindGlobalMethod(global_pmf_vector_rotate, tql_Script_pmf_vector_rotate, global);
  tql::BindGlobalMethod(global_pmf_cast_ray_sphere, tql_Script_pmf_cast_ray_sphere, global);
  RValue_AssignUndefined(&result);
  return result;
}
TQL_REGISTER_CODE(tql_GlobalScript_vectors);
