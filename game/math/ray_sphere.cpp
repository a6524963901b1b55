// A ray from A to B against a sphere: the point where the ray first enters
// it, in the one static array `ret` that every caller shares, or -1.
#include "game/math/math_scripts.h"

TQL_BUILTIN(array_create);
TQL_BUILTIN(dot_product_3d);
TQL_BUILTIN(max);
TQL_BUILTIN(sqrt);
TQL_GLOBAL(ret);

namespace {
CompiledCodeRef script_pmf_cast_ray_sphere{"tql_Script_pmf_cast_ray_sphere"};
}

using tql::Arg;

TQL_SCRIPT(tql_Script_pmf_cast_ray_sphere) {
  ScriptFrame frame("tql_Script_pmf_cast_ray_sphere");
  auto num = [&](int i) { return tql::Real(Arg(argc, args, i)); };
  const RValue& insideArg = Arg(argc, args, 10);
  const bool inside = tql::IsAbsent(insideArg) ? false : tql::Truthy(insideArg);
  RValue& ret = tql::Static(script_pmf_cast_ray_sphere, global_ret);
  if (!tql::IsArray(ret)) tql::AssignValue(ret, tql::CallBuiltin(builtin_array_create, {RValue(3)}));

  const double cx = num(0), cy = num(1), cz = num(2), r = num(3);
  const double x1 = num(4), y1 = num(5), z1 = num(6);
  const double x2 = num(7), y2 = num(8), z2 = num(9);
  const RValue wx(cx - x1), wy(cy - y1), wz(cz - z1);
  const RValue dx(x2 - x1), dy(y2 - y1), dz(z2 - z1);
  const double dd = tql::CallBuiltinReal(builtin_dot_product_3d, {dx, dy, dz, dx, dy, dz});
  const double ww = tql::CallBuiltinReal(builtin_dot_product_3d, {wx, wy, wz, wx, wy, wz});
  const double b = tql::CallBuiltinReal(builtin_dot_product_3d, {dx, dy, dz, wx, wy, wz});
  const double D = b * b + dd * (r * r - ww);
  tql::AssignReal(result, -1);
  if (tql::Less(D, 0)) return result;
  // A ray whose ends coincide has no direction: a miss, not 0 / 0. Only an
  // exactly zero length: a short ray still hits.
  if (dd == 0) return result;
  const double s =
      tql::CallBuiltinReal(builtin_sqrt, {tql::CallBuiltin(builtin_max, {RValue(D), RValue(0)})});
  double t;
  if (tql::Less(b, s)) {
    if (!inside) return result;
    t = b + s;  // the far side; not tested against B
    if (tql::Less(t, 0)) return result;
  } else {
    t = b - s;
    if (tql::Greater(t, dd)) return result;
  }
  t = t / dd;
  tql::SetElement(ret, 0, x1 + (x2 - x1) * t);
  tql::SetElement(ret, 1, y1 + (y2 - y1) * t);
  tql::SetElement(ret, 2, z1 + (z2 - z1) * t);
  tql::AssignValue(result, ret);
  return result;
}
TQL_REGISTER_SCRIPT(tql_Script_pmf_cast_ray_sphere, script_pmf_cast_ray_sphere);
