// The quaternion scripts of the math library. They read elements 0 to 3
// only, normalise nothing, and take their element values through the
// runtime's conversions, so an element that is no number ends in the
// runtime's own error.
#include "game/math/math_scripts.h"

TQL_BUILTIN(sqr);
TQL_BUILTIN(sqrt);
TQL_GLOBAL(animTempV);
TQL_GLOBAL(pmf_quat_create_from_matrix);
TQL_GLOBAL(pmf_quat_dot);
TQL_GLOBAL(pmf_quat_get_conjugate);
TQL_GLOBAL(pmf_quat_get_si);
TQL_GLOBAL(pmf_quat_get_to);
TQL_GLOBAL(pmf_quat_get_up);
TQL_GLOBAL(pmf_quat_multiply);
TQL_GLOBAL(pmf_quat_transform_vector);

using tql::Arg;
using tql::ElementReal;

namespace {

struct Quat {
  double x, y, z, w;
};

// Reads w first: the highest index, so a short array fails before any write.
Quat ReadQuat(const RValue& q) {
  double w = ElementReal(q, 3);
  return {ElementReal(q, 0), ElementReal(q, 1), ElementReal(q, 2), w};
}

double Sqr(double v) {
  return tql::CallBuiltinReal(builtin_sqr, {RValue(v)});
}

// The target of a script with an optional target: the caller's array, or
// a fresh undefined value that the first element write turns into an array.
RValue& TargetOrNew(int argc, RValue** args, int i, RValue& fresh) {
  if (i < argc && tql::IsArray(*args[i])) return *args[i];
  return fresh;
}

}  // namespace

TQL_SCRIPT(tql_Script_pmf_quat_dot) {
  ScriptFrame frame("tql_Script_pmf_quat_dot");
  const Quat a = ReadQuat(Arg(argc, args, 0));
  const Quat b = ReadQuat(Arg(argc, args, 1));
  tql::AssignReal(result, a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w);
  return result;
}
TQL_REGISTER_CODE(tql_Script_pmf_quat_dot);

TQL_SCRIPT(tql_Script_pmf_quat_multiply) {
  ScriptFrame frame("tql_Script_pmf_quat_multiply");
  const Quat a = ReadQuat(Arg(argc, args, 0));
  const Quat b = ReadQuat(Arg(argc, args, 1));
  // All four before any write: the target may be either input.
  const double x = a.w * b.x + a.x * b.w + a.y * b.z - a.z * b.y;
  const double y = a.w * b.y + a.y * b.w + a.z * b.x - a.x * b.z;
  const double z = a.w * b.z + a.z * b.w + a.x * b.y - a.y * b.x;
  const double w = a.w * b.w - a.x * b.x - a.y * b.y - a.z * b.z;
  RValue fresh(RValue::EmptyKind{VALUE_UNDEFINED});
  RValue& target = TargetOrNew(argc, args, 2, fresh);
  tql::SetElement(target, 0, x);
  tql::SetElement(target, 1, y);
  tql::SetElement(target, 2, z);
  tql::SetElement(target, 3, w);
  tql::AssignValue(result, target);
  return result;
}
TQL_REGISTER_CODE(tql_Script_pmf_quat_multiply);

// v + 2 u x (u x v + w v), u the vector part. Each result element is written
// before the next is computed, reading q again, as q may be animTempV itself.
TQL_SCRIPT(tql_Script_pmf_quat_transform_vector) {
  ScriptFrame frame("tql_Script_pmf_quat_transform_vector");
  const RValue& q = Arg(argc, args, 0);
  const Quat a = ReadQuat(q);
  const double x = tql::Real(Arg(argc, args, 1));
  const double y = tql::Real(Arg(argc, args, 2));
  const double z = tql::Real(Arg(argc, args, 3));
  const double t0 = a.y * z - a.z * y + a.w * x;
  const double t1 = a.z * x - a.x * z + a.w * y;
  const double t2 = a.x * y - a.y * x + a.w * z;
  // The global's value is taken once; without an array there, the first
  // write makes one, which is returned and not stored back.
  RValue out = tql::Global(global_animTempV);
  tql::SetElement(out, 0, x + 2 * (ElementReal(q, 1) * t2 - ElementReal(q, 2) * t1));
  tql::SetElement(out, 1, y + 2 * (ElementReal(q, 2) * t0 - ElementReal(q, 0) * t2));
  tql::SetElement(out, 2, z + 2 * (ElementReal(q, 0) * t1 - ElementReal(q, 1) * t0));
  tql::AssignValue(result, out);
  return result;
}
TQL_REGISTER_CODE(tql_Script_pmf_quat_transform_vector);

TQL_SCRIPT(tql_Script_pmf_quat_get_to) {
  ScriptFrame frame("tql_Script_pmf_quat_get_to");
  const Quat q = ReadQuat(Arg(argc, args, 0));
  const double x = Sqr(q.w) + Sqr(q.x) - Sqr(q.y) - Sqr(q.z);
  tql::AssignValue(result, tql::NewArray({RValue(x), RValue(2 * (q.x * q.y + q.w * q.z)),
                                          RValue(2 * (q.x * q.z - q.w * q.y))}));
  return result;
}
TQL_REGISTER_CODE(tql_Script_pmf_quat_get_to);

TQL_SCRIPT(tql_Script_pmf_quat_get_si) {
  ScriptFrame frame("tql_Script_pmf_quat_get_si");
  const Quat q = ReadQuat(Arg(argc, args, 0));
  const double y = Sqr(q.w) - Sqr(q.x) + Sqr(q.y) - Sqr(q.z);
  tql::AssignValue(result, tql::NewArray({RValue(2 * (q.x * q.y - q.z * q.w)), RValue(y),
                                          RValue(2 * (q.y * q.z + q.x * q.w))}));
  return result;
}
TQL_REGISTER_CODE(tql_Script_pmf_quat_get_si);

TQL_SCRIPT(tql_Script_pmf_quat_get_up) {
  ScriptFrame frame("tql_Script_pmf_quat_get_up");
  const Quat q = ReadQuat(Arg(argc, args, 0));
  const double z = Sqr(q.w) - Sqr(q.x) - Sqr(q.y) + Sqr(q.z);
  tql::AssignValue(result, tql::NewArray({RValue(2 * (q.z * q.x + q.w * q.y)),
                                          RValue(2 * (q.z * q.y - q.w * q.x)), RValue(z)}));
  return result;
}
TQL_REGISTER_CODE(tql_Script_pmf_quat_get_up);

// The scalar part is copied as it is, keeping its kind; the vector part is
// negated as reals, so zeros become negative zeros.
TQL_SCRIPT(tql_Script_pmf_quat_get_conjugate) {
  ScriptFrame frame("tql_Script_pmf_quat_get_conjugate");
  const RValue& q = Arg(argc, args, 0);
  const RValue& w = tql::Element(q, 3);
  RValue wCopy = w;
  tql::AssignValue(
      result, tql::NewArray({RValue(tql::Negate(tql::Element(q, 0))), RValue(tql::Negate(tql::Element(q, 1))),
                             RValue(tql::Negate(tql::Element(q, 2))), wCopy}));
  return result;
}
TQL_REGISTER_CODE(tql_Script_pmf_quat_get_conjugate);

// Four cases by the epsilon comparison. Case A gives the negated quaternion
// of the rotation block (the same rotation); cases B to D that of its
// transpose. Components are written one at a time, each reading the matrix
// afresh, so a matrix passed as its own target sees the earlier writes.
TQL_SCRIPT(tql_Script_pmf_quat_create_from_matrix) {
  ScriptFrame frame("tql_Script_pmf_quat_create_from_matrix");
  const RValue& m = Arg(argc, args, 0);
  auto e = [&m](int32_t i) { return ElementReal(m, i); };
  const double m10 = e(10);
  const double m0 = e(0), m5 = e(5);
  const double tr = 1 + m0 + m5 + m10;
  RValue fresh(RValue::EmptyKind{VALUE_UNDEFINED});
  RValue& target = TargetOrNew(argc, args, 1, fresh);
  auto root2 = [](double radicand) { return tql::CallBuiltinReal(builtin_sqrt, {RValue(radicand)}) * 2; };
  if (tql::Greater(tr, 0)) {
    const double s = root2(tr);
    tql::SetElement(target, 0, (e(9) - e(6)) / s);
    tql::SetElement(target, 1, (e(2) - e(8)) / s);
    tql::SetElement(target, 2, (e(4) - e(1)) / s);
    tql::SetElement(target, 3, -0.25 * s);
  } else if (tql::Greater(m0, m5) && tql::Greater(m0, m10)) {
    const double s = root2(1 + m0 - m5 - m10);
    tql::SetElement(target, 0, 0.25 * s);
    tql::SetElement(target, 1, (e(4) + e(1)) / s);
    tql::SetElement(target, 2, (e(2) + e(8)) / s);
    tql::SetElement(target, 3, (e(9) - e(6)) / s);
  } else if (tql::Greater(m5, m10)) {
    const double s = root2(1 + m5 - m0 - m10);
    tql::SetElement(target, 0, (e(4) + e(1)) / s);
    tql::SetElement(target, 1, 0.25 * s);
    tql::SetElement(target, 2, (e(9) + e(6)) / s);
    tql::SetElement(target, 3, (e(2) - e(8)) / s);
  } else {
    const double s = root2(1 + m10 - m0 - m5);
    tql::SetElement(target, 0, (e(2) + e(8)) / s);
    tql::SetElement(target, 1, (e(9) + e(6)) / s);
    tql::SetElement(target, 2, 0.25 * s);
    tql::SetElement(target, 3, (e(4) - e(1)) / s);
  }
  tql::AssignValue(result, target);
  return result;
}
TQL_REGISTER_CODE(tql_Script_pmf_quat_create_from_matrix);

TQL_SCRIPT(tql_GlobalScript_quaternions) {
  ScriptFrame frame("tql_GlobalScript_quaternions");
  KKObjectBase* global = Object_GlobalObject();
  tql::BindGlobalMethod(global_pmf_quat_create_from_matrix, tql_Script_pmf_quat_create_from_matrix, global);
  tql::BindGlobalMethod(global_pmf_quat_dot, tql_Script_pmf_quat_dot, global);
  tql::BindGlobalMethod(global_pmf_quat_get_conjugate, tql_Script_pmf_quat_get_conjugate, global);
  tql::BindGlobalMethod(global_pmf_quat_get_si, tql_Script_pmf_quat_get_si, global);
  tql::BindGlobalMethod(global_pmf_quat_get_to, tql_Script_pmf_quat_get_to, global);
  tql::BindGlobalMethod(global_pmf_quat_get_up, tql_Script_pmf_quat_get_up, global);
  tql::BindGlobalMethod(global_pmf_quat_multiply, tql_Script_pmf_quat_multiply, global);
  tql::BindGlobalMethod(global_pmf_quat_transform_vector, tql_Script_pmf_quat_transform_vector, global);
  RValue_AssignUndefined(&result);
  return result;
}
TQL_REGISTER_CODE(tql_GlobalScript_quaternions);
