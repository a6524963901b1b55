// The director's two view methods (declared in its Create event): the view
// and projection matrices of the frame from the eye and target that
// camera_update_type placed, with the mouse wheel as zoom. The perspective
// one also keeps the pointer at the window's centre for mouse play.
#include "game/common/game_assets.h"
#include "game/director/director_access.h"
#include "game/director/director_scripts.h"

TQL_BUILTIN(mouse_wheel_up);
TQL_BUILTIN(mouse_wheel_down);
TQL_BUILTIN(clamp);
TQL_BUILTIN(instance_exists);
TQL_BUILTIN(window_mouse_set);
TQL_BUILTIN(window_get_width);
TQL_BUILTIN(window_get_height);
TQL_BUILTIN(matrix_build_lookat);
TQL_BUILTIN(matrix_build_projection_perspective_fov);
TQL_BUILTIN(matrix_build_projection_ortho);
TQL_GLOBAL(xfrom);
TQL_GLOBAL(yfrom);
TQL_GLOBAL(zfrom);
TQL_GLOBAL(xto);
TQL_GLOBAL(yto);
TQL_GLOBAL(zto);
TQL_GLOBAL(fov);
TQL_GLOBAL(aspect);
TQL_GLOBAL(camera_dist);
TQL_GLOBAL(camera_size_ortho);
TQL_GLOBAL(view_mat);
TQL_GLOBAL(view_proj);
TQL_GLOBAL(isGamepad);

using director::Get;
using director::Set;

namespace {

struct Zoom {
  double step, low, high;
};
constexpr Zoom kPerspectiveZoom{4, 64, 200};
constexpr Zoom kOrthoZoom{0.05, 0.5, 8};
constexpr double kNear = 1, kFar = 32000;
constexpr double kOrthoWidth = 320, kOrthoHeight = 240, kOrthoDepth = 32000;

// Up and down in the same frame cancel before the clamp, which also brings
// back a value that other code left out of range.
void ApplyWheel(CInstance* self, const CompiledCodeRef& var, const Zoom& z) {
  Set(self, var, director::GetReal(self, var) - z.step * tql::CallBuiltinReal(builtin_mouse_wheel_up, {}));
  Set(self, var, director::GetReal(self, var) + z.step * tql::CallBuiltinReal(builtin_mouse_wheel_down, {}));
  Set(self, var, tql::CallBuiltin(builtin_clamp, {Get(self, var), RValue(z.low), RValue(z.high)}));
}

RValue LookAt(CInstance* self, double up) {
  return tql::CallBuiltin(
      builtin_matrix_build_lookat,
      {Get(self, global_xfrom), Get(self, global_yfrom), Get(self, global_zfrom), Get(self, global_xto),
       Get(self, global_yto), Get(self, global_zto), RValue(0), RValue(0), RValue(up)});
}

}  // namespace

TQL_SCRIPT(tql_Script_MatAndProj_persp_tql_Object_obj_camera_Create_0) {
  ScriptFrame frame("tql_Script_MatAndProj_persp_tql_Object_obj_camera_Create_0");
  RValue_AssignUndefined(&result);
  ApplyWheel(self, global_camera_dist, kPerspectiveZoom);
  const RValue player(static_cast<double>(game_assets::kObjPlayer));
  if (tql::Truthy(tql::CallBuiltin(builtin_instance_exists, {player})) &&
      !tql::Truthy(director::GetOn(self, player, global_isGamepad))) {
    tql::CallBuiltin(builtin_window_mouse_set,
                     {RValue(tql::CallBuiltinReal(builtin_window_get_width, {}) / 2),
                      RValue(tql::CallBuiltinReal(builtin_window_get_height, {}) / 2)});
  }
  Set(self, global_view_mat, LookAt(self, 1));
  // Both negated: the picture comes out mirrored top to bottom, as the
  // game's models and culling expect.
  Set(self, global_view_proj,
      tql::CallBuiltin(builtin_matrix_build_projection_perspective_fov,
                       {RValue(tql::Negate(Get(self, global_fov))),
                        RValue(tql::Negate(Get(self, global_aspect))), RValue(kNear), RValue(kFar)}));
  return result;
}
TQL_REGISTER_CODE(tql_Script_MatAndProj_persp_tql_Object_obj_camera_Create_0);

TQL_SCRIPT(tql_Script_MatAndProj_ortho_tql_Object_obj_camera_Create_0) {
  ScriptFrame frame("tql_Script_MatAndProj_ortho_tql_Object_obj_camera_Create_0");
  RValue_AssignUndefined(&result);
  ApplyWheel(self, global_camera_size_ortho, kOrthoZoom);
  Set(self, global_view_mat, LookAt(self, -1));
  const double scale = director::GetReal(self, global_camera_size_ortho);
  Set(self, global_view_proj,
      tql::CallBuiltin(builtin_matrix_build_projection_ortho,
                       {RValue(kOrthoWidth * scale), RValue(kOrthoHeight * scale), RValue(kOrthoDepth),
                        RValue(-kOrthoDepth)}));
  return result;
}
TQL_REGISTER_CODE(tql_Script_MatAndProj_ortho_tql_Object_obj_camera_Create_0);
