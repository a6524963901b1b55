// The camera and view builtins. A camera argument that names no camera is
// no error: the builtin returns its preset result. View builtins go through
// the accessors of the builtin view variables of the same names.
#include "core/code/builtin_args.h"
#include "core/code/builtin_table.h"
#include "core/code/builtin_variables.h"
#include "core/errors/error.h"
#include "core/objects/array.h"
#include "world/rooms/camera_manager.h"

namespace {

// Presets the result to -1; false (after the script error) on another count.
bool Counted(RValue& result, int argc, int expected, const char* name) {
  RValue_AssignReal(&result, -1);
  if (argc == expected) return true;
  Error_Report("%s() - wrong number of arguments", name);
  return false;
}

CCamera* CameraArg(RValue* args, int i) {
  return Camera_Manager().GetCamera(Arg_GetInt32(args, i));
}

void F_CameraCreate(RValue& result, CInstance*, CInstance*, int argc, RValue*) {
  RValue_AssignReal(&result, -1);
  if (argc != 0) {
    Error_Report("camera_create() - doesn't take any arguments");
    return;
  }
  RValue_AssignReal(&result, Camera_Manager().CreateCamera()->GetID());
}

// (x, y, width, height [, angle [, target [, speed x [, speed y [, border x
// [, border y]]]]]]); arguments past the tenth are ignored.
void F_CameraCreateView(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
  RValue_AssignReal(&result, -1);
  if (argc < 4) {
    Error_Report("camera_create_view() - must have at least 4 arguments");
    return;
  }
  CCamera* c = Camera_Manager().CreateCamera();
  RValue_AssignReal(&result, c->GetID());
  c->viewX = Arg_GetFloat(args, 0);
  c->viewY = Arg_GetFloat(args, 1);
  c->viewWidth = Arg_GetFloat(args, 2);
  c->viewHeight = Arg_GetFloat(args, 3);
  c->angle = argc > 4 ? Arg_GetFloat(args, 4) : 0;
  c->target = argc > 5 ? Arg_GetInt32(args, 5) : -1;
  c->speedX = argc > 6 ? Arg_GetFloat(args, 6) : -1;
  c->speedY = argc > 7 ? Arg_GetFloat(args, 7) : -1;
  c->borderX = argc > 8 ? Arg_GetFloat(args, 8) : 0;
  c->borderY = argc > 9 ? Arg_GetFloat(args, 9) : 0;
  c->RebuildFromView();
}

void F_CameraDestroy(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
  if (Counted(result, argc, 1, "camera_destroy")) Camera_Manager().RemoveCamera(Arg_GetInt32(args, 0));
}

void F_CameraApply(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
  if (!Counted(result, argc, 1, "camera_apply")) return;
  if (CCamera* c = CameraArg(args, 0)) c->Apply();
}

void F_CameraCopyTransforms(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
  if (!Counted(result, argc, 2, "camera_copy_transforms")) return;
  CCamera* to = CameraArg(args, 0);
  CCamera* from = CameraArg(args, 1);
  if (!to) return Error_Report("camera_copy_transforms() - camera to copy to doesn't exist");
  if (!from) return Error_Report("camera_copy_transforms() - camera to copy from doesn't exist");
  if (to == from)
    return Error_Report("camera_copy_transforms() - source and destination cameras are the same");
  to->viewX = from->viewX;
  to->viewY = from->viewY;
  to->viewWidth = from->viewWidth;
  to->viewHeight = from->viewHeight;
  to->speedX = from->speedX;
  to->speedY = from->speedY;
  to->borderX = from->borderX;
  to->borderY = from->borderY;
  to->angle = from->angle;
  to->SetViewMat(from->view);
  to->SetProjMat(from->projection);
}

void F_CameraGetActive(RValue& result, CInstance*, CInstance*, int, RValue*) {
  CCamera* c = Camera_Manager().GetActiveCamera();
  RValue_AssignReal(&result, c ? c->GetID() : -1);
}

void F_CameraGetDefault(RValue& result, CInstance*, CInstance*, int, RValue*) {
  CCamera* c = Camera_Manager().GetCamera(Camera_DefaultId());
  RValue_AssignReal(&result, c ? c->GetID() : -1);
}

void F_CameraSetDefault(RValue&, CInstance*, CInstance*, int argc, RValue* args) {
  if (argc < 1) return;
  if (CCamera* c = CameraArg(args, 0)) Camera_DefaultId() = c->GetID();
}

// Matrices cross as arrays of 16 numbers, row-major.
template <bool View>
void F_CameraSetMatrix(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
  const char* name = View ? "camera_set_view_mat" : "camera_set_proj_mat";
  if (!Counted(result, argc, 2, name)) return;
  CCamera* c = CameraArg(args, 0);
  if (!c) return;
  RValueArray* array = args[1].Kind() == VALUE_ARRAY ? args[1].array : nullptr;
  if (!array) return Error_Report("%s() - array invalid (has it been created properly?)", name);
  if (array->length != 16) return Error_Report("%s() - must be 16 entries in array", name);
  Matrix44 m;
  for (int k = 0; k < 16; ++k) m.data()[k] = Arg_GetFloat(array->items, k);
  // The matrix set now stays until the rectangle or angle changes again.
  if (c->IsViewDirty()) c->RebuildFromView();
  if (View) {
    c->SetViewMat(m);
  } else {
    c->SetProjMat(m);
  }
}

// The projection reads back as the renderer receives it: column 1 negated.
template <bool View>
void F_CameraGetMatrix(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
  if (!Counted(result, argc, 1, View ? "camera_get_view_mat" : "camera_get_proj_mat")) return;
  CCamera* c = CameraArg(args, 0);
  if (!c) return;
  if (c->IsViewDirty()) c->RebuildFromView();
  Matrix44 m = View ? c->view : c->projection;
  if (!View)
    for (auto& row : m.m) row[1] = -row[1];
  RValueArray* array = RValue_NewArray(&result, 16);
  for (int k = 0; k < 16; ++k) RValue_AssignReal(&array->items[k], m.data()[k]);
}

using ScriptSetter = void (CCamera::*)(const RValue*);

template <ScriptSetter Set>
void F_CameraSetScript(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
  const char* name = Set == &CCamera::SetUpdateScript  ? "camera_set_update_script"
                     : Set == &CCamera::SetBeginScript ? "camera_set_begin_script"
                                                       : "camera_set_end_script";
  if (!Counted(result, argc, 2, name)) return;
  if (CCamera* c = CameraArg(args, 0)) (c->*Set)(&args[1]);
}

template <RValue CCamera::*Script>
void F_CameraGetScript(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
  const char* name = Script == &CCamera::updateScript  ? "camera_get_update_script"
                     : Script == &CCamera::beginScript ? "camera_get_begin_script"
                                                       : "camera_get_end_script";
  if (!Counted(result, argc, 1, name)) return;
  if (CCamera* c = CameraArg(args, 0)) RValue_CopyAssign(&result, &(c->*Script));
}

// The setters of two fields; the rectangle's ones mark the view dirty.
struct FieldPair {
  const char* name;
  float CCamera::*first;
  float CCamera::*second;
  bool dirties;
};
constexpr FieldPair kPairs[] = {
    {"camera_set_view_pos", &CCamera::viewX, &CCamera::viewY, true},
    {"camera_set_view_size", &CCamera::viewWidth, &CCamera::viewHeight, true},
    {"camera_set_view_speed", &CCamera::speedX, &CCamera::speedY, false},
    {"camera_set_view_border", &CCamera::borderX, &CCamera::borderY, false},
};

template <int N>
void F_CameraSetPair(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
  const FieldPair& p = kPairs[N];
  if (!Counted(result, argc, 3, p.name)) return;
  CCamera* c = CameraArg(args, 0);
  if (!c) return;
  c->*p.first = Arg_GetFloat(args, 1);
  c->*p.second = Arg_GetFloat(args, 2);
  if (p.dirties) c->viewDirty = true;
}

void F_CameraSetViewAngle(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
  if (!Counted(result, argc, 2, "camera_set_view_angle")) return;
  if (CCamera* c = CameraArg(args, 0)) {
    c->angle = Arg_GetFloat(args, 1);
    c->viewDirty = true;
  }
}

void F_CameraSetViewTarget(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
  if (!Counted(result, argc, 2, "camera_set_view_target")) return;
  if (CCamera* c = CameraArg(args, 0)) c->target = Arg_GetInt32(args, 1);
}

struct FieldGetter {
  const char* name;
  float CCamera::*field;
};
constexpr FieldGetter kGetters[] = {
    {"camera_get_view_x", &CCamera::viewX},          {"camera_get_view_y", &CCamera::viewY},
    {"camera_get_view_width", &CCamera::viewWidth},  {"camera_get_view_height", &CCamera::viewHeight},
    {"camera_get_view_speed_x", &CCamera::speedX},   {"camera_get_view_speed_y", &CCamera::speedY},
    {"camera_get_view_border_x", &CCamera::borderX}, {"camera_get_view_border_y", &CCamera::borderY},
    {"camera_get_view_angle", &CCamera::angle},
};

template <int N>
void F_CameraGetField(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
  if (!Counted(result, argc, 1, kGetters[N].name)) return;
  if (CCamera* c = CameraArg(args, 0)) RValue_AssignReal(&result, c->*kGetters[N].field);
}

// A target of 0 or more reads back as an instance reference, whether it was
// set as an object index or an instance id.
void F_CameraGetViewTarget(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
  if (!Counted(result, argc, 1, "camera_get_view_target")) return;
  CCamera* c = CameraArg(args, 0);
  if (!c) return;
  if (c->target < 0) {
    RValue_AssignReal(&result, c->target);
  } else {
    RValue_Release(&result);
    RValue_ConstructRefTyped(&result, REF_INSTANCE, c->target);
  }
}

// The view builtins: view index in argument 0, for setters the number in
// argument 1, handed to the view variable's accessors.
struct ViewAccess {
  const char* builtin;
  const char* variable;
};
constexpr ViewAccess kViewGetters[] = {
    {"view_get_camera", "view_camera"},         {"view_get_visible", "view_visible"},
    {"view_get_xport", "view_xport"},           {"view_get_yport", "view_yport"},
    {"view_get_wport", "view_wport"},           {"view_get_hport", "view_hport"},
    {"view_get_surface_id", "view_surface_id"},
};
constexpr ViewAccess kViewSetters[] = {
    {"view_set_camera", "view_camera"},         {"view_set_visible", "view_visible"},
    {"view_set_xport", "view_xport"},           {"view_set_yport", "view_yport"},
    {"view_set_wport", "view_wport"},           {"view_set_hport", "view_hport"},
    {"view_set_surface_id", "view_surface_id"},
};

const BuiltinVariableEntry* ViewVariable(const char* name) {
  return Variable_BuiltIn_Entry(Variable_BuiltIn_Find(name));
}

template <int N>
void F_ViewGet(RValue& result, CInstance* self, CInstance*, int argc, RValue* args) {
  RValue_AssignReal(&result, -1);
  const BuiltinVariableEntry* e = ViewVariable(kViewGetters[N].variable);
  if (argc < 1 || !e || !e->getter) return;
  RValue_Release(&result);
  RValue_ConstructUndefined(&result);
  e->getter(self, Arg_GetInt32(args, 0), &result);
}

template <int N>
void F_ViewSet(RValue&, CInstance* self, CInstance*, int argc, RValue* args) {
  const BuiltinVariableEntry* e = ViewVariable(kViewSetters[N].variable);
  if (argc < 2 || !e || !e->setter) return;
  int32_t view = Arg_GetInt32(args, 0);
  RValue value(Arg_GetReal(args, 1));
  e->setter(self, view, &value);
}

struct Registration {
  const char* name;
  TQL_BuiltinFunction function;
  int32_t argumentCount;
};

const Registration kBuiltins[] = {
    {"camera_create", F_CameraCreate, 0},
    {"camera_create_view", F_CameraCreateView, -1},
    {"camera_destroy", F_CameraDestroy, 1},
    {"camera_apply", F_CameraApply, 1},
    {"camera_copy_transforms", F_CameraCopyTransforms, 2},
    {"camera_get_active", F_CameraGetActive, 0},
    {"camera_get_default", F_CameraGetDefault, 0},
    {"camera_set_default", F_CameraSetDefault, 1},
    {"camera_set_view_mat", F_CameraSetMatrix<true>, 2},
    {"camera_set_proj_mat", F_CameraSetMatrix<false>, 2},
    {"camera_set_update_script", F_CameraSetScript<&CCamera::SetUpdateScript>, 2},
    {"camera_set_begin_script", F_CameraSetScript<&CCamera::SetBeginScript>, 2},
    {"camera_set_end_script", F_CameraSetScript<&CCamera::SetEndScript>, 2},
    {"camera_set_view_pos", F_CameraSetPair<0>, 3},
    {"camera_set_view_size", F_CameraSetPair<1>, 3},
    {"camera_set_view_speed", F_CameraSetPair<2>, 3},
    {"camera_set_view_border", F_CameraSetPair<3>, 3},
    {"camera_set_view_angle", F_CameraSetViewAngle, 2},
    {"camera_set_view_target", F_CameraSetViewTarget, 2},
    {"camera_get_view_mat", F_CameraGetMatrix<true>, 1},
    {"camera_get_proj_mat", F_CameraGetMatrix<false>, 1},
    {"camera_get_update_script", F_CameraGetScript<&CCamera::updateScript>, 1},
    {"camera_get_begin_script", F_CameraGetScript<&CCamera::beginScript>, 1},
    {"camera_get_end_script", F_CameraGetScript<&CCamera::endScript>, 1},
    {"camera_get_view_x", F_CameraGetField<0>, 1},
    {"camera_get_view_y", F_CameraGetField<1>, 1},
    {"camera_get_view_width", F_CameraGetField<2>, 1},
    {"camera_get_view_height", F_CameraGetField<3>, 1},
    {"camera_get_view_speed_x", F_CameraGetField<4>, 1},
    {"camera_get_view_speed_y", F_CameraGetField<5>, 1},
    {"camera_get_view_border_x", F_CameraGetField<6>, 1},
    {"camera_get_view_border_y", F_CameraGetField<7>, 1},
    {"camera_get_view_angle", F_CameraGetField<8>, 1},
    {"camera_get_view_target", F_CameraGetViewTarget, 1},
    {"view_get_camera", F_ViewGet<0>, 1},
    {"view_get_visible", F_ViewGet<1>, 1},
    {"view_get_xport", F_ViewGet<2>, 1},
    {"view_get_yport", F_ViewGet<3>, 1},
    {"view_get_wport", F_ViewGet<4>, 1},
    {"view_get_hport", F_ViewGet<5>, 1},
    {"view_get_surface_id", F_ViewGet<6>, 1},
    {"view_set_camera", F_ViewSet<0>, 2},
    {"view_set_visible", F_ViewSet<1>, 2},
    {"view_set_xport", F_ViewSet<2>, 2},
    {"view_set_yport", F_ViewSet<3>, 2},
    {"view_set_wport", F_ViewSet<4>, 2},
    {"view_set_hport", F_ViewSet<5>, 2},
    {"view_set_surface_id", F_ViewSet<6>, 2},
};

}  // namespace

void Camera_InitFunctions() {
  for (const Registration& r : kBuiltins) Code_Function_Add(r.name, r.function, r.argumentCount);
}
