// point_in_* and rectangle_in_*: every argument is read as a float, every
// result is a real.
#include "core/code/builtin_args.h"
#include "core/code/builtin_table.h"
#include "world/collision/collision_builtins.h"
#include "world/collision/geometry.h"

namespace {

void SetReal(RValue& result, double d) {
  RValue_Free(&result);
  RValue_ConstructFromReal(&result, d);
}

float F(const RValue* args, int32_t i) {
  return Arg_GetFloat(args, i);
}

void F_PointInRectangle(RValue& r, CInstance*, CInstance*, int, RValue* a) {
  SetReal(r, Geometry_PointInRectangle(F(a, 0), F(a, 1), F(a, 2), F(a, 3), F(a, 4), F(a, 5)) ? 1 : 0);
}

void F_PointInTriangle(RValue& r, CInstance*, CInstance*, int, RValue* a) {
  SetReal(r, Geometry_PointInTriangle(F(a, 0), F(a, 1), F(a, 2), F(a, 3), F(a, 4), F(a, 5), F(a, 6), F(a, 7))
                 ? 1
                 : 0);
}

void F_PointInCircle(RValue& r, CInstance*, CInstance*, int, RValue* a) {
  SetReal(r, Geometry_PointInCircle(F(a, 0), F(a, 1), F(a, 2), F(a, 3), F(a, 4)) ? 1 : 0);
}

void F_RectangleInRectangle(RValue& r, CInstance*, CInstance*, int, RValue* a) {
  SetReal(r, Geometry_RectangleInRectangle(F(a, 0), F(a, 1), F(a, 2), F(a, 3), F(a, 4), F(a, 5), F(a, 6),
                                           F(a, 7)));
}

void F_RectangleInTriangle(RValue& r, CInstance*, CInstance*, int, RValue* a) {
  SetReal(r, Geometry_RectangleInTriangle(F(a, 0), F(a, 1), F(a, 2), F(a, 3), F(a, 4), F(a, 5), F(a, 6),
                                          F(a, 7), F(a, 8), F(a, 9)));
}

void F_RectangleInCircle(RValue& r, CInstance*, CInstance*, int, RValue* a) {
  SetReal(r, Geometry_RectangleInCircle(F(a, 0), F(a, 1), F(a, 2), F(a, 3), F(a, 4), F(a, 5), F(a, 6)));
}

}  // namespace

void GeometryBuiltins_Register() {
  Code_Function_Add("point_in_rectangle", F_PointInRectangle, 6);
  Code_Function_Add("point_in_triangle", F_PointInTriangle, 8);
  Code_Function_Add("point_in_circle", F_PointInCircle, 5);
  Code_Function_Add("rectangle_in_rectangle", F_RectangleInRectangle, 8);
  Code_Function_Add("rectangle_in_triangle", F_RectangleInTriangle, 10);
  Code_Function_Add("rectangle_in_circle", F_RectangleInCircle, 7);
}
