// The matrix scripts (layout and conventions in math_scripts.h).
#include "ds/language/math_builtins.h"
#include "game/math/math_scripts.h"
#include "game/math/math_values.h"
#include "gfx/pipeline/matrix.h"

TQL_BUILTIN(sqrt);
TQL_BUILTIN(sin);
TQL_BUILTIN(show_debug_message);
TQL_GLOBAL(pmf_mat_create);
TQL_GLOBAL(pmf_mat_create_from_axisangle);
TQL_GLOBAL(pmf_mat_create_from_dualquat);
TQL_GLOBAL(pmf_mat_invert);
TQL_GLOBAL(pmf_mat_invert_fast);
TQL_GLOBAL(pmf_mat_orthogonalize);

using mathvalues::Read;
using tql::Arg;
using Mat = std::array<double, 16>;

namespace {

struct Vec {
  double x, y, z;
};

double Dot(const Vec& a, const Vec& b) {
  return (a.x * b.x + a.y * b.y) + a.z * b.z;
}
Vec Cross(const Vec& a, const Vec& b) {
  return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
Vec Scale(const Vec& v, double s) {
  return {v.x * s, v.y * s, v.z * s};
}
// v made unit length; false (v unchanged) when its squared length is within
// the epsilon of 0, as the vector scripts treat it.
bool Normalize(Vec& v) {
  const double s = Dot(v, v);
  if (tql::Equal(s, 0)) return false;
  v = Scale(v, 1 / tql::CallBuiltinReal(builtin_sqrt, {RValue(s)}));
  return true;
}

void DebugMessage(const char* text) {
  tql::CallBuiltin(builtin_show_debug_message, {RValue(text)});
}

// A matrix from three axes and a position.
Mat FromAxes(const Vec& x, const Vec& y, const Vec& z, const Vec& position) {
  return {x.x, x.y, x.z, 0, y.x, y.y, y.z, 0, z.x, z.y, z.z, 0, position.x, position.y, position.z, 1};
}

// The rotation of quaternion r (diagonal from all four squares) and the
// translation t.
Mat FromQuat(const double* r, const Vec& t) {
  const double x = r[0], y = r[1], z = r[2], w = r[3];
  return {w * w + x * x - y * y - z * z,
          2 * (x * y + w * z),
          2 * (x * z - w * y),
          0,
          2 * (x * y - z * w),
          w * w - x * x + y * y - z * z,
          2 * (y * z + x * w),
          0,
          2 * (z * x + w * y),
          2 * (z * y - w * x),
          w * w - x * x - y * y + z * z,
          0,
          t.x,
          t.y,
          t.z,
          1};
}

RValue NewMatrix() {
  return tql::NewZeros(16);
}

// Writes the matrix into the target argument (a new array when it is
// absent) and makes it the result.
RValue& Finish(RValue& result, const RValue& given, const Mat& m) {
  RValue target = tql::IsAbsent(given) ? NewMatrix() : given;
  mathvalues::Write(target, m);
  tql::AssignValue(result, target);
  return result;
}

// The orthonormal frame of a to-vector and an up-vector: x along to, z the
// up-vector less its part along x, y = z x x. Reports a zero-length vector
// with the given texts and goes on with it unscaled.
void Frame(Vec& to, Vec& up, Vec& side, const char* zeroTo, const char* zeroUp) {
  if (!Normalize(to) && zeroTo) DebugMessage(zeroTo);
  up = {up.x - to.x * Dot(to, up), up.y - to.y * Dot(to, up), up.z - to.z * Dot(to, up)};
  if (!Normalize(up) && zeroUp) DebugMessage(zeroUp);
  side = Cross(up, to);
}

// The inverse of an affine matrix (last row 0, 0, 0, 1) from the adjugate
// of its 3 x 3 block; false when the determinant is within the epsilon of 0.
bool InvertAffine(const Mat& m, Mat& out) {
  const double a = m[0], b = m[4], c = m[8], d = m[1], e = m[5], f = m[9], g = m[2], h = m[6], i = m[10];
  const double A = e * i - f * h, B = -(d * i - f * g), C = d * h - e * g;
  const double det = a * A + b * B + c * C;
  if (tql::Equal(det, 0)) return false;
  const double inv = 1 / det;
  // Row r, column c of the inverse block at out[4c + r].
  const double r00 = A * inv, r01 = -(b * i - c * h) * inv, r02 = (b * f - c * e) * inv;
  const double r10 = B * inv, r11 = (a * i - c * g) * inv, r12 = -(a * f - c * d) * inv;
  const double r20 = C * inv, r21 = -(a * h - b * g) * inv, r22 = (a * e - b * d) * inv;
  const double tx = m[12], ty = m[13], tz = m[14];
  out = {r00,
         r10,
         r20,
         0,
         r01,
         r11,
         r21,
         0,
         r02,
         r12,
         r22,
         0,
         -(r00 * tx + r01 * ty + r02 * tz),
         -(r10 * tx + r11 * ty + r12 * tz),
         -(r20 * tx + r21 * ty + r22 * tz),
         1};
  return true;
}

// The inverse of a general 4 x 4 matrix by cofactors; false when the
// determinant is within the epsilon of 0. Index arithmetic is on the
// storage order, which inverts the same whichever way it is read.
bool InvertGeneral(const Mat& m, Mat& out) {
  Mat inv;
  const double det = Matrix_Adjugate(m, inv.data());
  if (tql::Equal(det, 0)) return false;
  for (size_t k = 0; k < 16; ++k) out[k] = inv[k] / det;
  return true;
}

}  // namespace

// (x, y, z, toX, toY, toZ, upX, upY, upZ, xScale, yScale, zScale): a new
// matrix at the position whose x axis runs along the to-vector and whose z
// axis is the up-vector made perpendicular to it, each axis scaled.
TQL_SCRIPT(tql_Script_pmf_mat_create) {
  ScriptFrame frame("tql_Script_pmf_mat_create");
  auto num = [&](int i) { return tql::Real(Arg(argc, args, i)); };
  const Vec position{num(0), num(1), num(2)};
  Vec to{num(3), num(4), num(5)};
  Vec up{num(6), num(7), num(8)};
  const double xScale = num(9), yScale = num(10), zScale = num(11);
  Vec side;
  Frame(
      to, up, side, "ERROR in script pmf_mat_create: Supplied zero-length vector for to-vector.",
      "ERROR in script pmf_mat_create: Supplied zero-length vector for up-vector, or the up- and to-vectors "
      "are parallel.");
  return Finish(result, RValue_Undefined,
                FromAxes(Scale(to, xScale), Scale(side, yScale), Scale(up, zScale), position));
}
TQL_REGISTER_CODE(tql_Script_pmf_mat_create);

// (angle, axis x, y, z): a new matrix turning by the angle (radians) about
// the unit axis, the same turn as pmf_dq_create's.
TQL_SCRIPT(tql_Script_pmf_mat_create_from_axisangle) {
  ScriptFrame frame("tql_Script_pmf_mat_create_from_axisangle");
  auto num = [&](int i) { return tql::Real(Arg(argc, args, i)); };
  const double half = num(0) / 2;
  const double s = tql::CallBuiltinReal(builtin_sin, {RValue(half)});
  const double c = ScriptMath_Cos(half);
  const double r[4] = {num(1) * s, num(2) * s, num(3) * s, c};
  return Finish(result, RValue_Undefined, FromQuat(r, {0, 0, 0}));
}
TQL_REGISTER_CODE(tql_Script_pmf_mat_create_from_axisangle);

TQL_SCRIPT(tql_Script_pmf_mat_create_from_dualquat) {
  ScriptFrame frame("tql_Script_pmf_mat_create_from_dualquat");
  const std::array<double, 8> q = Read<8>(Arg(argc, args, 0));
  const std::array<double, 3> t = mathvalues::TranslationOf(q);
  return Finish(result, Arg(argc, args, 1), FromQuat(q.data(), {t[0], t[1], t[2]}));
}
TQL_REGISTER_CODE(tql_Script_pmf_mat_create_from_dualquat);

// (matrix, target): the inverse; on a zero determinant a debug line and an
// undefined result, the target untouched.
TQL_SCRIPT(tql_Script_pmf_mat_invert) {
  ScriptFrame frame("tql_Script_pmf_mat_invert");
  Mat inverse;
  if (!InvertGeneral(Read<16>(Arg(argc, args, 0)), inverse)) {
    DebugMessage("Error in function pmf_mat_invert: The determinant is zero.");
    RValue_AssignUndefined(&result);
    return result;
  }
  return Finish(result, Arg(argc, args, 1), inverse);
}
TQL_REGISTER_CODE(tql_Script_pmf_mat_invert);

// The same for a matrix whose last row is 0, 0, 0, 1 (any rotation, scale
// and translation), from its 3 x 3 block alone.
TQL_SCRIPT(tql_Script_pmf_mat_invert_fast) {
  ScriptFrame frame("tql_Script_pmf_mat_invert_fast");
  Mat inverse;
  if (!InvertAffine(Read<16>(Arg(argc, args, 0)), inverse)) {
    DebugMessage("Error in function pmf_mat_invert_fast: The determinant is zero.");
    RValue_AssignUndefined(&result);
    return result;
  }
  return Finish(result, Arg(argc, args, 1), inverse);
}
TQL_REGISTER_CODE(tql_Script_pmf_mat_invert_fast);

// In place: the rotation block becomes the orthonormal frame of its x and
// z axes (scale is dropped); translation and last row stay.
TQL_SCRIPT(tql_Script_pmf_mat_orthogonalize) {
  ScriptFrame frame("tql_Script_pmf_mat_orthogonalize");
  RValue matrix = Arg(argc, args, 0);
  Mat m = Read<16>(matrix);
  Vec to{m[0], m[1], m[2]};
  Vec up{m[8], m[9], m[10]};
  Vec side;
  Frame(to, up, side, nullptr, nullptr);
  const Vec axes[3] = {to, side, up};
  for (int32_t c = 0; c < 3; ++c) {
    tql::SetElement(matrix, 4 * c, axes[c].x);
    tql::SetElement(matrix, 4 * c + 1, axes[c].y);
    tql::SetElement(matrix, 4 * c + 2, axes[c].z);
  }
  RValue_AssignUndefined(&result);
  return result;
}
TQL_REGISTER_CODE(tql_Script_pmf_mat_orthogonalize);

TQL_SCRIPT(tql_GlobalScript_matrices) {
  ScriptFrame frame("tql_GlobalScript_matrices");
  KKObjectBase* global = Object_GlobalObject();
  tql::BindGlobalMethod(global_pmf_mat_create, tql_Script_pmf_mat_create, global);
  tql::BindGlobalMethod(global_pmf_mat_create_from_axisangle, tql_Script_pmf_mat_create_from_axisangle,
                        global);
  tql::BindGlobalMethod(global_pmf_mat_create_from_dualquat, tql_Script_pmf_mat_create_from_dualquat, global);
  tql::BindGlobalMethod(global_pmf_mat_invert, tql_Script_pmf_mat_invert, global);
  tql::BindGlobalMethod(global_pmf_mat_invert_fast, tql_Script_pmf_mat_invert_fast, global);
  tql::BindGlobalMethod(global_pmf_mat_orthogonalize, tql_Script_pmf_mat_orthogonalize, global);
  RValue_AssignUndefined(&result);
  return result;
}
TQL_REGISTER_CODE(tql_GlobalScript_matrices);
