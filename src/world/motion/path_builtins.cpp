// The path builtins. A path argument outside the table reports an invalid
// reference; a slot that is empty makes the builtin do nothing or give its
// stated value.
#include "world/motion/path_builtins.h"

#include "core/code/builtin_args.h"
#include "core/code/builtin_table.h"
#include "core/errors/error.h"
#include "core/objects/object_base.h"
#include "world/instance.h"
#include "world/motion/path_table.h"

namespace {

int32_t PathIndexArg(const RValue* args, int32_t i, bool quiet = false) {
  return Arg_GetRefIndex(args, i, REF_PATH, Path_Number(), nullptr, quiet);
}

CPath* PathArg(const RValue* args, int32_t i) {
  return Path_Get(PathIndexArg(args, i));
}

void SetReal(RValue& result, double d) {
  RValue_AssignReal(&result, d);
}

void F_PathAdd(RValue& result, CInstance*, CInstance*, int, RValue*) {
  SetReal(result, Path_Add());
}

void F_PathAddPoint(RValue&, CInstance*, CInstance*, int, RValue* args) {
  CPath* p = PathArg(args, 0);
  float x = Arg_GetFloat(args, 1), y = Arg_GetFloat(args, 2), s = Arg_GetFloat(args, 3);
  if (p) p->AddPoint(x, y, s);
}

template <void (CPath::*Op)(int, float, float, float)>
void F_PathPointOp(RValue&, CInstance*, CInstance*, int, RValue* args) {
  CPath* p = PathArg(args, 0);
  int32_t n = Arg_GetInt32(args, 1);
  float x = Arg_GetFloat(args, 2), y = Arg_GetFloat(args, 3), s = Arg_GetFloat(args, 4);
  if (p) (p->*Op)(n, x, y, s);
}

void F_PathDeletePoint(RValue&, CInstance*, CInstance*, int, RValue* args) {
  CPath* p = PathArg(args, 0);
  int32_t n = Arg_GetInt32(args, 1);
  if (p) p->DeletePoint(n);
}

template <void (CPath::*Op)()>
void F_PathOp(RValue&, CInstance*, CInstance*, int, RValue* args) {
  if (CPath* p = PathArg(args, 0)) (p->*Op)();
}

void F_PathAppend(RValue&, CInstance*, CInstance*, int, RValue* args) {
  CPath* p = PathArg(args, 0);
  CPath* q = PathArg(args, 1);
  if (!p) {
    Error_Report("Appending to non-existing path.");
  } else if (!q) {
    Error_Report("Appending a non-existing path.");
  } else {
    p->Append(*q);
  }
}

void F_PathAssign(RValue&, CInstance*, CInstance*, int, RValue* args) {
  int32_t dest = PathIndexArg(args, 0);
  int32_t src = PathIndexArg(args, 1);
  PathAssignResult r = Path_Assign(dest, src);
  if (r == PathAssignResult::kAssigned) return;
  if (r == PathAssignResult::kToItself) Error_Report("ERROR: Can not assign a path to itself!");
  Error_Report("Error assigning a path.");
}

void F_PathDuplicate(RValue& result, CInstance*, CInstance*, int, RValue* args) {
  int32_t index = PathIndexArg(args, 0);
  if (!Path_Exists(index)) {
    Error_Report("Trying to duplicate non-existing path.");
    SetReal(result, 0);
    return;
  }
  SetReal(result, Path_Duplicate(index));
}

void F_PathDelete(RValue& result, CInstance*, CInstance*, int, RValue* args) {
  int32_t index = PathIndexArg(args, 0);
  if (!Path_Exists(index)) {
    Error_Report("Trying to delete non-existing path.");
    RValue_AssignBool(&result, false);
    return;
  }
  RValue_AssignBool(&result, Path_Delete(index));
}

void F_PathExists(RValue& result, CInstance*, CInstance*, int, RValue* args) {
  RValue_AssignBool(&result, Path_Exists(PathIndexArg(args, 0, true)));
}

void F_PathGetName(RValue& result, CInstance*, CInstance*, int, RValue* args) {
  RValue_SetString(&result, Path_GetName(PathIndexArg(args, 0, true)));
}

// Getters of the whole path, with the value they give without one.
template <double (*Get)(const CPath&), int Missing>
void F_PathGet(RValue& result, CInstance*, CInstance*, int, RValue* args) {
  const CPath* p = PathArg(args, 0);
  SetReal(result, p ? Get(*p) : Missing);
}

double NumberOf(const CPath& p) {
  return p.GetNumberOfPoints();
}
double LengthOf(const CPath& p) {
  return p.GetLength();
}
double KindOf(const CPath& p) {
  return p.GetKind();
}
double ClosedOf(const CPath& p) {
  return p.GetClosed() ? 1 : 0;
}
double PrecisionOf(const CPath& p) {
  return p.GetPrecision();
}

// Getters of a control point (n) or of a position on the path (t).
template <double (*Get)(const CPath&, const RValue*)>
void F_PathGetAt(RValue& result, CInstance*, CInstance*, int, RValue* args) {
  const CPath* p = PathArg(args, 0);
  SetReal(result, p ? Get(*p, args) : -1);
}

double PointX(const CPath& p, const RValue* args) {
  return p.GetPoint(Arg_GetInt32(args, 1)).x;
}
double PointY(const CPath& p, const RValue* args) {
  return p.GetPoint(Arg_GetInt32(args, 1)).y;
}
double PointSpeed(const CPath& p, const RValue* args) {
  return p.GetPoint(Arg_GetInt32(args, 1)).speed;
}
double XAt(const CPath& p, const RValue* args) {
  return p.GetX(Arg_GetFloat(args, 1));
}
double YAt(const CPath& p, const RValue* args) {
  return p.GetY(Arg_GetFloat(args, 1));
}
double SpeedAt(const CPath& p, const RValue* args) {
  return p.GetSpeed(Arg_GetFloat(args, 1));
}

void F_PathSetKind(RValue&, CInstance*, CInstance*, int, RValue* args) {
  CPath* p = PathArg(args, 0);
  int32_t kind = Arg_GetInt32(args, 1);
  if (p) p->SetKind(kind);
}

void F_PathSetClosed(RValue&, CInstance*, CInstance*, int, RValue* args) {
  CPath* p = PathArg(args, 0);
  bool closed = Arg_GetBool(args, 1);
  if (p) p->SetClosed(closed);
}

void F_PathSetPrecision(RValue&, CInstance*, CInstance*, int, RValue* args) {
  CPath* p = PathArg(args, 0);
  int32_t precision = Arg_GetInt32(args, 1);
  if (p) p->SetPrecision(precision);
}

void F_PathRotate(RValue&, CInstance*, CInstance*, int, RValue* args) {
  CPath* p = PathArg(args, 0);
  float a = Arg_GetFloat(args, 1);
  if (p) p->Rotate(a);
}

template <void (CPath::*Op)(float, float)>
void F_PathTwoFloats(RValue&, CInstance*, CInstance*, int, RValue* args) {
  CPath* p = PathArg(args, 0);
  float a = Arg_GetFloat(args, 1), b = Arg_GetFloat(args, 2);
  if (p) (p->*Op)(a, b);
}

bool SelfIsInstance(CInstance* self) {
  KKObjectBase* object = AsObject(self);
  return object && object->objectKind == OBJECT_KIND_INSTANCE;
}

void F_PathStart(RValue&, CInstance* self, CInstance*, int, RValue* args) {
  int32_t path = Arg_RefIndex(args, 0, REF_PATH, true);
  float speed = Arg_GetFloat(args, 1);
  int32_t endaction = Arg_GetInt32(args, 2);
  bool absolute = Arg_GetBool(args, 3);
  if (SelfIsInstance(self)) self->StartPath(path, speed, 1.0f, 0.0f, !absolute, endaction);
}

void F_PathEnd(RValue&, CInstance* self, CInstance*, int, RValue*) {
  if (SelfIsInstance(self)) self->StartPath(-1, 0, 1.0f, 0.0f, true, 0);
}

}  // namespace

void PathBuiltins_Register() {
  Code_Function_Add("path_exists", F_PathExists, 1);
  Code_Function_Add("path_get_name", F_PathGetName, 1);
  Code_Function_Add("path_get_length", F_PathGet<LengthOf, -1>, 1);
  Code_Function_Add("path_get_kind", F_PathGet<KindOf, -1>, 1);
  Code_Function_Add("path_get_closed", F_PathGet<ClosedOf, 0>, 1);
  Code_Function_Add("path_get_precision", F_PathGet<PrecisionOf, -1>, 1);
  Code_Function_Add("path_get_number", F_PathGet<NumberOf, -1>, 1);
  Code_Function_Add("path_get_point_x", F_PathGetAt<PointX>, 2);
  Code_Function_Add("path_get_point_y", F_PathGetAt<PointY>, 2);
  Code_Function_Add("path_get_point_speed", F_PathGetAt<PointSpeed>, 2);
  Code_Function_Add("path_get_x", F_PathGetAt<XAt>, 2);
  Code_Function_Add("path_get_y", F_PathGetAt<YAt>, 2);
  Code_Function_Add("path_get_speed", F_PathGetAt<SpeedAt>, 2);
  Code_Function_Add("path_set_kind", F_PathSetKind, 2);
  Code_Function_Add("path_set_closed", F_PathSetClosed, 2);
  Code_Function_Add("path_set_precision", F_PathSetPrecision, 2);
  Code_Function_Add("path_add", F_PathAdd, 0);
  Code_Function_Add("path_duplicate", F_PathDuplicate, 1);
  Code_Function_Add("path_assign", F_PathAssign, 2);
  Code_Function_Add("path_append", F_PathAppend, 2);
  Code_Function_Add("path_delete", F_PathDelete, 1);
  Code_Function_Add("path_add_point", F_PathAddPoint, 4);
  Code_Function_Add("path_insert_point", F_PathPointOp<&CPath::InsertPoint>, 5);
  Code_Function_Add("path_change_point", F_PathPointOp<&CPath::ChangePoint>, 5);
  Code_Function_Add("path_delete_point", F_PathDeletePoint, 2);
  Code_Function_Add("path_clear_points", F_PathOp<&CPath::Clear>, 1);
  Code_Function_Add("path_reverse", F_PathOp<&CPath::Reverse>, 1);
  Code_Function_Add("path_mirror", F_PathOp<&CPath::Mirror>, 1);
  Code_Function_Add("path_flip", F_PathOp<&CPath::Flip>, 1);
  Code_Function_Add("path_rotate", F_PathRotate, 2);
  Code_Function_Add("path_rescale", F_PathTwoFloats<&CPath::Rescale>, 3);
  Code_Function_Add("path_shift", F_PathTwoFloats<&CPath::Shift>, 3);
}

void PathBuiltins_RegisterMotion() {
  Code_Function_Add("path_start", F_PathStart, 4);
  Code_Function_Add("path_end", F_PathEnd, 0);
}
