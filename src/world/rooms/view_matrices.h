#pragma once
// The view area the renderer culls and tiles by, from the view and the
// projection: under a perspective projection it is the current room (1 x 1
// with none); and matrix_set, which sets a matrix and, for the view or the
// projection, that area, in its place of the 3D group.
#include "gfx/pipeline/matrix.h"

// The projection is taken with y up; the inverses may be null (computed).
void Room_ViewAreaFromMatrices(const Matrix44& view, const Matrix44& projection, const Matrix44* inverseView,
                               const Matrix44* inverseViewProjection);

// Registered after the 3D group.
void ViewMatrices_RegisterBuiltins();
