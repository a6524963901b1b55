// The dual-quaternion scripts (conventions in math_scripts.h). Scripts with a
// target take it last and return it; each reads all of its inputs before
// writing, so a target may be one of them.
#include "ds/language/math_builtins.h"
#include "game/math/math_scripts.h"
#include "game/math/math_values.h"

TQL_BUILTIN(sqrt);
TQL_BUILTIN(sin);
TQL_GLOBAL(pmf_dq_create);
TQL_GLOBAL(pmf_dq_create_from_matrix);
TQL_GLOBAL(pmf_dq_duplicate);
TQL_GLOBAL(pmf_dq_get_conjugate);
TQL_GLOBAL(pmf_dq_get_translation);
TQL_GLOBAL(pmf_dq_get_x);
TQL_GLOBAL(pmf_dq_get_y);
TQL_GLOBAL(pmf_dq_get_z);
TQL_GLOBAL(pmf_dq_invert);
TQL_GLOBAL(pmf_dq_lerp);
TQL_GLOBAL(pmf_dq_multiply);
TQL_GLOBAL(pmf_dq_normalize);
TQL_GLOBAL(pmf_dq_quadratic_interpolate);
TQL_GLOBAL(pmf_dq_set_translation);

using mathvalues::Read;
using tql::Arg;
using DQ = std::array<double, 8>;

namespace {

RValue NewEight() {
  return tql::NewZeros(8);
}

// Writes values into the target argument (an undefined target takes
// fallback) and makes it the result.
RValue& Finish(RValue& result, int argc, RValue** args, int targetIndex, RValue fallback, const DQ& values) {
  const RValue& given = Arg(argc, args, targetIndex);
  RValue target = tql::IsAbsent(given) ? std::move(fallback) : given;
  mathvalues::Write(target, values);
  tql::AssignValue(result, target);
  return result;
}

// The same with a new array of eight for an undefined target, made only then.
RValue& Finish(RValue& result, int argc, RValue** args, int targetIndex, const DQ& values) {
  const RValue& given = Arg(argc, args, targetIndex);
  return Finish(result, argc, args, targetIndex, tql::IsAbsent(given) ? NewEight() : RValue(), values);
}

// The rotation quaternion of a rotation block given as m[4*c + r]: the
// trace case when 1 + trace exceeds 0, else the case of the largest
// diagonal element; the case's own component is the positive one.
std::array<double, 4> QuatOfMatrix(const std::array<double, 16>& m) {
  auto root = [](double v) { return tql::CallBuiltinReal(builtin_sqrt, {RValue(v)}); };
  const double tr = 1 + m[0] + m[5] + m[10];
  if (tql::Greater(tr, 0)) {
    const double s = root(tr) * 2;
    return {(m[6] - m[9]) / s, (m[8] - m[2]) / s, (m[1] - m[4]) / s, 0.25 * s};
  }
  if (!tql::Less(m[0], m[5]) && !tql::Less(m[0], m[10])) {
    const double s = root(1 + m[0] - m[5] - m[10]) * 2;
    return {0.25 * s, (m[4] + m[1]) / s, (m[8] + m[2]) / s, (m[6] - m[9]) / s};
  }
  if (!tql::Less(m[5], m[10])) {
    const double s = root(1 + m[5] - m[0] - m[10]) * 2;
    return {(m[4] + m[1]) / s, 0.25 * s, (m[9] + m[6]) / s, (m[8] - m[2]) / s};
  }
  const double s = root(1 + m[10] - m[0] - m[5]) * 2;
  return {(m[8] + m[2]) / s, (m[9] + m[6]) / s, 0.25 * s, (m[1] - m[4]) / s};
}

}  // namespace

// (angle, axis x, y, z, translation x, y, z): a turn about a unit axis,
// then the translation.
TQL_SCRIPT(tql_Script_pmf_dq_create) {
  ScriptFrame frame("tql_Script_pmf_dq_create");
  auto num = [&](int i) { return tql::Real(Arg(argc, args, i)); };
  const double half = num(0) / 2;
  const double s = tql::CallBuiltinReal(builtin_sin, {RValue(half)});
  const double c = ScriptMath_Cos(half);
  const double r[4] = {num(1) * s, num(2) * s, num(3) * s, c};
  const std::array<double, 4> d = mathvalues::DualOf(num(4), num(5), num(6), r);
  const DQ q = {r[0], r[1], r[2], r[3], d[0], d[1], d[2], d[3]};
  return Finish(result, 0, nullptr, 0, q);
}
TQL_REGISTER_CODE(tql_Script_pmf_dq_create);

TQL_SCRIPT(tql_Script_pmf_dq_create_from_matrix) {
  ScriptFrame frame("tql_Script_pmf_dq_create_from_matrix");
  const std::array<double, 16> m = Read<16>(Arg(argc, args, 0));
  const std::array<double, 4> r = QuatOfMatrix(m);
  const std::array<double, 4> d = mathvalues::DualOf(m[12], m[13], m[14], r.data());
  return Finish(result, argc, args, 1, {r[0], r[1], r[2], r[3], d[0], d[1], d[2], d[3]});
}
TQL_REGISTER_CODE(tql_Script_pmf_dq_create_from_matrix);

TQL_SCRIPT(tql_Script_pmf_dq_duplicate) {
  ScriptFrame frame("tql_Script_pmf_dq_duplicate");
  const RValue& dq = Arg(argc, args, 0);
  tql::Element(dq, 7);
  RValue copy = NewEight();
  for (int32_t i = 0; i < 8; ++i) tql::SetElement(copy, i, tql::Element(dq, i));
  tql::AssignValue(result, copy);
  return result;
}
TQL_REGISTER_CODE(tql_Script_pmf_dq_duplicate);

TQL_SCRIPT(tql_Script_pmf_dq_get_conjugate) {
  ScriptFrame frame("tql_Script_pmf_dq_get_conjugate");
  return Finish(result, argc, args, 1, mathvalues::DQConjugate(Read<8>(Arg(argc, args, 0))));
}
TQL_REGISTER_CODE(tql_Script_pmf_dq_get_conjugate);

TQL_SCRIPT(tql_Script_pmf_dq_get_translation) {
  ScriptFrame frame("tql_Script_pmf_dq_get_translation");
  const std::array<double, 3> t = mathvalues::TranslationOf(Read<8>(Arg(argc, args, 0)));
  tql::AssignValue(result, tql::NewArray({RValue(t[0]), RValue(t[1]), RValue(t[2])}));
  return result;
}
TQL_REGISTER_CODE(tql_Script_pmf_dq_get_translation);

TQL_SCRIPT(tql_Script_pmf_dq_get_x) {
  ScriptFrame frame("tql_Script_pmf_dq_get_x");
  tql::AssignReal(result, mathvalues::TranslationOf(Read<8>(Arg(argc, args, 0)))[0]);
  return result;
}
TQL_REGISTER_CODE(tql_Script_pmf_dq_get_x);

TQL_SCRIPT(tql_Script_pmf_dq_get_y) {
  ScriptFrame frame("tql_Script_pmf_dq_get_y");
  tql::AssignReal(result, mathvalues::TranslationOf(Read<8>(Arg(argc, args, 0)))[1]);
  return result;
}
TQL_REGISTER_CODE(tql_Script_pmf_dq_get_y);

TQL_SCRIPT(tql_Script_pmf_dq_get_z) {
  ScriptFrame frame("tql_Script_pmf_dq_get_z");
  tql::AssignReal(result, mathvalues::TranslationOf(Read<8>(Arg(argc, args, 0)))[2]);
  return result;
}
TQL_REGISTER_CODE(tql_Script_pmf_dq_get_z);

// All eight negated: the same transform. Without a target, in place.
TQL_SCRIPT(tql_Script_pmf_dq_invert) {
  ScriptFrame frame("tql_Script_pmf_dq_invert");
  const RValue& dq = Arg(argc, args, 0);
  DQ q = Read<8>(dq);
  for (double& v : q) v = -v;
  return Finish(result, argc, args, 1, dq, q);
}
TQL_REGISTER_CODE(tql_Script_pmf_dq_invert);

TQL_SCRIPT(tql_Script_pmf_dq_lerp) {
  ScriptFrame frame("tql_Script_pmf_dq_lerp");
  const DQ a = Read<8>(Arg(argc, args, 0));
  const DQ b = Read<8>(Arg(argc, args, 1));
  const double amount = tql::Real(Arg(argc, args, 2));
  DQ out;
  for (size_t k = 0; k < 8; ++k) out[k] = a[k] + (b[k] - a[k]) * amount;
  return Finish(result, argc, args, 3, out);
}
TQL_REGISTER_CODE(tql_Script_pmf_dq_lerp);

// A * B: B acts first. All sixteen inputs are read before the write.
TQL_SCRIPT(tql_Script_pmf_dq_multiply) {
  ScriptFrame frame("tql_Script_pmf_dq_multiply");
  const DQ a = Read<8>(Arg(argc, args, 0));
  const DQ b = Read<8>(Arg(argc, args, 1));
  return Finish(result, argc, args, 2, mathvalues::DQMul(a, b));
}
TQL_REGISTER_CODE(tql_Script_pmf_dq_multiply);

// Both parts over the real part's length, then the real part's component
// taken off the dual part, which leaves the two perpendicular. Without a
// target, in place.
TQL_SCRIPT(tql_Script_pmf_dq_normalize) {
  ScriptFrame frame("tql_Script_pmf_dq_normalize");
  const RValue& dq = Arg(argc, args, 0);
  DQ q = Read<8>(dq);
  const double length =
      tql::CallBuiltinReal(builtin_sqrt, {RValue(q[0] * q[0] + q[1] * q[1] + q[2] * q[2] + q[3] * q[3])});
  const double inv = 1 / length;
  for (double& v : q) v *= inv;
  const double along = q[0] * q[4] + q[1] * q[5] + q[2] * q[6] + q[3] * q[7];
  for (size_t k = 0; k < 4; ++k) q[4 + k] -= q[k] * along;
  return Finish(result, argc, args, 1, dq, q);
}
TQL_REGISTER_CODE(tql_Script_pmf_dq_normalize);

// The quadratic curve from the midpoint of A and B through B to the
// midpoint of B and C.
TQL_SCRIPT(tql_Script_pmf_dq_quadratic_interpolate) {
  ScriptFrame frame("tql_Script_pmf_dq_quadratic_interpolate");
  const DQ b = Read<8>(Arg(argc, args, 1));
  const DQ a = Read<8>(Arg(argc, args, 0));
  const DQ c = Read<8>(Arg(argc, args, 2));
  const double s = tql::Real(Arg(argc, args, 3));
  const double w1 = 0.5 * (1 - s) * (1 - s), w2 = 2 * s * (1 - s), w3 = 0.5 * s * s;
  DQ out;
  for (size_t k = 0; k < 8; ++k) out[k] = w1 * (a[k] + b[k]) + w3 * (b[k] + c[k]) + w2 * b[k];
  return Finish(result, argc, args, 4, out);
}
TQL_REGISTER_CODE(tql_Script_pmf_dq_quadratic_interpolate);

// Rewrites the dual part in place for the new translation; no result.
TQL_SCRIPT(tql_Script_pmf_dq_set_translation) {
  ScriptFrame frame("tql_Script_pmf_dq_set_translation");
  RValue dq = Arg(argc, args, 0);
  const DQ q = Read<8>(dq);
  const std::array<double, 4> d = mathvalues::DualOf(
      tql::Real(Arg(argc, args, 1)), tql::Real(Arg(argc, args, 2)), tql::Real(Arg(argc, args, 3)), q.data());
  for (int32_t k = 0; k < 4; ++k) tql::SetElement(dq, 4 + k, d[k]);
  RValue_AssignUndefined(&result);
  return result;
}
TQL_REGISTER_CODE(tql_Script_pmf_dq_set_translation);

TQL_SCRIPT(tql_GlobalScript_dual_quaternions) {
  ScriptFrame frame("tql_GlobalScript_dual_quaternions");
  KKObjectBase* global = Object_GlobalObject();
  tql::BindGlobalMethod(global_pmf_dq_create, tql_Script_pmf_dq_create, global);
  tql::BindGlobalMethod(global_pmf_dq_create_from_matrix, tql_Script_pmf_dq_create_from_matrix, global);
  tql::BindGlobalMethod(global_pmf_dq_duplicate, tql_Script_pmf_dq_duplicate, global);
  tql::BindGlobalMethod(global_pmf_dq_get_conjugate, tql_Script_pmf_dq_get_conjugate, global);
  tql::BindGlobalMethod(global_pmf_dq_get_translation, tql_Script_pmf_dq_get_translation, global);
  tql::BindGlobalMethod(global_pmf_dq_get_x, tql_Script_pmf_dq_get_x, global);
  tql::BindGlobalMethod(global_pmf_dq_get_y, tql_Script_pmf_dq_get_y, global);
  tql::BindGlobalMethod(global_pmf_dq_get_z, tql_Script_pmf_dq_get_z, global);
  tql::BindGlobalMethod(global_pmf_dq_invert, tql_Script_pmf_dq_invert, global);
  tql::BindGlobalMethod(global_pmf_dq_lerp, tql_Script_pmf_dq_lerp, global);
  tql::BindGlobalMethod(global_pmf_dq_multiply, tql_Script_pmf_dq_multiply, global);
  tql::BindGlobalMethod(global_pmf_dq_normalize, tql_Script_pmf_dq_normalize, global);
  tql::BindGlobalMethod(global_pmf_dq_quadratic_interpolate, tql_Script_pmf_dq_quadratic_interpolate, global);
  tql::BindGlobalMethod(global_pmf_dq_set_translation, tql_Script_pmf_dq_set_translation, global);
  RValue_AssignUndefined(&result);
  return result;
}
TQL_REGISTER_CODE(tql_GlobalScript_dual_quaternions);
