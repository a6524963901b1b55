#pragma once
// The transform state of the renderer: world, view and projection with the two
// products derived from them, the 2D view area and its bounds, the device
// viewport, the draw depth of 2D primitives and the view-culling flag.
#include <cstdint>

#include "gfx/pipeline/matrix.h"

enum TransformIndex : int {
  kMatrixView = 0,
  kMatrixProjection = 1,
  kMatrixWorld = 2,
  kMatrixWorldView = 3,
  kMatrixWorldViewProjection = 4,
  kMatrixCount = 5,
};

struct ViewArea {
  float x, y, w, h, angle;
};

struct ViewBounds {
  float left, top, right, bottom;
};

struct DeviceViewport {
  int x, y, w, h;
};

// All five matrices identity, view area and bounds cleared, depth 0, culling on.
void Transform_Reset();

// The setters do nothing while the display has no ready device; a change
// first draws the vertices queued for the old matrices.
void GR_D3D_SetMatrix(int index, const Matrix44& m);
// Any of the three may be null (kept).
void GR_D3D_SetMatrices(const Matrix44* world, const Matrix44* view, const Matrix44* projection);
void GR_D3D_GetMatrix(int index, Matrix44* out);
const Matrix44* GR_D3D_GetMatrices();  // the five, in index order
// The six planes of view x projection, recomputed when view or projection changed.
const Plane* GR_D3D_GetFrustum();

// 2D views: eye at z -16000 looking along +z at the centre of the rectangle,
// orthographic projection of width w and height -h (y grows downward).
void GR_D3D_SetViewArea(float x, float y, float w, float h, float angle);
void GR_D3D_SetSurfaceView(float x, float y, float w, float h, float angle);
ViewBounds GR_D3D_ComputeViewBounds(float x, float y, float w, float h, float angle);
// The projection is taken with y up, as cameras and scripts build it (the
// renderer's own is that with column 1 negated). inverse_view and
// inverse_view_projection may be null: they are computed. Under a
// perspective projection the area is (0, 0) to the perspective size (the
// room's, which the world gives).
void GR_D3D_ViewAreaFromMatrices(const Matrix44& view, const Matrix44& projection,
                                 const Matrix44* inverse_view, const Matrix44* inverse_view_projection,
                                 int perspective_width, int perspective_height);
ViewArea GR_D3D_GetViewArea();
ViewBounds GR_D3D_GetViewBounds();
void GR_D3D_SetViewBounds(const ViewBounds& bounds);

// The rectangle last given to the device as its viewport.
void Transform_SetDeviceViewport(int x, int y, int w, int h);
DeviceViewport Transform_GetDeviceViewport();

float GR_ClampDepth(float depth);
void GR_SetDepth(float depth);
float GR_GetDepth();

// Sprite view culling is skipped while drawing into a surface view.
extern uint8_t ViewCullingOff;
