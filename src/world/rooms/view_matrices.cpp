// The view area by the room under a perspective projection, and matrix_set.
#include "world/rooms/view_matrices.h"

#include "core/code/builtin_table.h"
#include "draw/graphics/graphics3d.h"
#include "draw/graphics/graphics_builtins.h"
#include "gfx/pipeline/transform.h"
#include "world/rooms/room.h"
#include "world/rooms/room_table.h"

void Room_ViewAreaFromMatrices(const Matrix44& view, const Matrix44& projection, const Matrix44* inverseView,
                               const Matrix44* inverseViewProjection) {
  const CRoom* room = Room_GetCurrent();
  const int width = room ? room->settings.width : 1, height = room ? room->settings.height : 1;
  GR_D3D_ViewAreaFromMatrices(view, projection, inverseView, inverseViewProjection, width, height);
}

namespace {

void F_MatrixSet(RValue&, CInstance*, CInstance*, int, RValue* args) {
  int type = 0;
  Matrix44 m;
  if (!Matrix_ReadSetArguments(args, &type, &m)) return;
  GR_D3D_SetMatrix(type, m);
  if (type == kMatrixProjection) {
    Matrix44 view;
    GR_D3D_GetMatrix(kMatrixView, &view);
    Room_ViewAreaFromMatrices(view, m, nullptr, nullptr);
  } else if (type == kMatrixView) {
    // The renderer holds the projection with column 1 negated.
    Matrix44 projection;
    GR_D3D_GetMatrix(kMatrixProjection, &projection);
    for (int r = 0; r < 4; ++r) projection.m[r][1] = -projection.m[r][1];
    Room_ViewAreaFromMatrices(m, projection, nullptr, nullptr);
  }
}

}  // namespace

void ViewMatrices_RegisterBuiltins() {
  Graphics_TakeBuiltin("matrix_set", F_MatrixSet, 2);
}
