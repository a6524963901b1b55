#include "gfx/pipeline/transform.h"

#include <algorithm>
#include <cmath>

#include "gfx/display/display.h"
#include "gfx/pipeline/batch.h"
#include "gfx/pipeline/shader_select.h"
#include "gfx/pipeline/state_cache.h"

uint8_t ViewCullingOff = 0;

namespace {

constexpr float kEyeDepth = -16000.0f;
constexpr float kFarDepth = 32000.0f;
constexpr float kDepthLimit = 16000.0f;
constexpr float kPi = 3.14159265358979f;

struct TransformState {
  Matrix44 matrices[kMatrixCount];
  bool frustum_dirty = true;
  Plane frustum[6] = {};
  ViewArea area = {};
  ViewBounds bounds = {};
  DeviceViewport viewport = {};
  float depth = 0.0f;

  TransformState() {
    for (Matrix44& m : matrices) Matrix_SetIdentity(&m);
  }
};

TransformState& State() {
  static TransformState state;
  return state;
}

void RecomputeWorldView() {
  Matrix44* m = State().matrices;
  Matrix_Multiply(&m[kMatrixWorldView], m[kMatrixWorld], m[kMatrixView]);
}

void RecomputeWorldViewProjection() {
  Matrix44* m = State().matrices;
  Matrix_Multiply(&m[kMatrixWorldViewProjection], m[kMatrixWorldView], m[kMatrixProjection]);
}

// The built-in constants and the current shader's matrix uniform take all
// five after a change.
void MatricesChanged() {
  D3DStateCache_MarkDirty(kCacheMatrices);
  Shader_UploadMatrices(State().matrices);
}

// View and projection of a 2D view of the rectangle.
void BuildView2D(float x, float y, float w, float h, float angle, Matrix44* view, Matrix44* projection) {
  float cx = x + w / 2.0f, cy = y + h / 2.0f;
  float rad = -angle * 0.017453292f;
  Matrix_BuildLookAt(view, {cx, cy, kEyeDepth}, {cx, cy, 0.0f}, {std::sin(rad), std::cos(rad), 0.0f});
  Matrix_BuildOrtho(projection, w, -h, 1.0f, kFarDepth);
}

}  // namespace

void Transform_Reset() {
  TransformState& s = State();
  for (Matrix44& m : s.matrices) Matrix_SetIdentity(&m);
  s.frustum_dirty = true;
  s.area = {};
  s.bounds = {};
  s.viewport = {};
  s.depth = 0.0f;
  ViewCullingOff = 0;
}

void GR_D3D_SetMatrix(int index, const Matrix44& m) {
  if (!GR_D3D_DeviceReady() || index < 0 || index >= kMatrixCount) return;
  // Vertices already queued were computed for the old matrices.
  GR_Batch_Flush();
  TransformState& s = State();
  s.matrices[index] = m;
  RecomputeWorldView();
  RecomputeWorldViewProjection();
  MatricesChanged();
  if (index == kMatrixView || index == kMatrixProjection) s.frustum_dirty = true;
}

void GR_D3D_SetMatrices(const Matrix44* world, const Matrix44* view, const Matrix44* projection) {
  if (!GR_D3D_DeviceReady()) return;
  GR_Batch_Flush();
  TransformState& s = State();
  if (world) s.matrices[kMatrixWorld] = *world;
  if (view) s.matrices[kMatrixView] = *view;
  if (projection) s.matrices[kMatrixProjection] = *projection;
  if (view || projection) s.frustum_dirty = true;
  if (world || view) RecomputeWorldView();
  RecomputeWorldViewProjection();
  MatricesChanged();
}

void GR_D3D_GetMatrix(int index, Matrix44* out) {
  if (index < 0 || index >= kMatrixCount) return;
  *out = State().matrices[index];
}

const Matrix44* GR_D3D_GetMatrices() {
  return State().matrices;
}

const Plane* GR_D3D_GetFrustum() {
  TransformState& s = State();
  if (s.frustum_dirty) {
    Matrix44 view_projection;
    Matrix_Multiply(&view_projection, s.matrices[kMatrixView], s.matrices[kMatrixProjection]);
    Frustum_FromMatrix(s.frustum, view_projection);
    s.frustum_dirty = false;
  }
  return s.frustum;
}

void GR_D3D_SetViewArea(float x, float y, float w, float h, float angle) {
  TransformState& s = State();
  s.area = {x, y, w, h, angle};
  s.bounds = GR_D3D_ComputeViewBounds(x, y, w, h, angle);
  Matrix44 view, projection;
  BuildView2D(x, y, w, h, angle, &view, &projection);
  GR_D3D_SetMatrices(nullptr, &view, &projection);
}

void GR_D3D_SetSurfaceView(float x, float y, float w, float h, float angle) {
  Matrix44 view, projection;
  BuildView2D(x, y, w, h, angle, &view, &projection);
  GR_D3D_SetMatrix(kMatrixView, view);
  GR_D3D_SetMatrix(kMatrixProjection, projection);
  ViewCullingOff = 1;
}

ViewBounds GR_D3D_ComputeViewBounds(float x, float y, float w, float h, float angle) {
  if (std::fabs(angle) < 0.001f) return {x - 0.999f, y - 0.999f, x + w + 0.999f, y + h + 0.999f};
  float rad = angle * 0.017453292f;
  float s = std::fabs(std::sin(rad)), c = std::fabs(std::cos(rad));
  float bw = c * w + s * h, bh = s * w + c * h;
  return {x + (w - bw) / 2.0f, y + (h - bh) / 2.0f, x + (w + bw) / 2.0f, y + (h + bh) / 2.0f};
}

void GR_D3D_ViewAreaFromMatrices(const Matrix44& view, const Matrix44& projection,
                                 const Matrix44* inverse_view, const Matrix44* inverse_view_projection,
                                 int perspective_width, int perspective_height) {
  TransformState& s = State();
  if (projection.m[2][3] != 0.0f) {
    s.area = {0.0f, 0.0f, static_cast<float>(perspective_width), static_cast<float>(perspective_height),
              0.0f};
  } else {
    Matrix44 inv_view = view;
    if (inverse_view)
      inv_view = *inverse_view;
    else
      Matrix_Invert(&inv_view);
    Matrix44 inv_vp;
    if (inverse_view_projection) {
      inv_vp = *inverse_view_projection;
    } else {
      Matrix_Multiply(&inv_vp, view, projection);
      Matrix_Invert(&inv_vp);
    }
    Vec3 right = Matrix_TransformPoint(inv_vp, {1.0f, 0.0f, 0.0f});
    Vec3 left = Matrix_TransformPoint(inv_vp, {-1.0f, 0.0f, 0.0f});
    Vec3 top = Matrix_TransformPoint(inv_vp, {0.0f, 1.0f, 0.0f});
    Vec3 bottom = Matrix_TransformPoint(inv_vp, {0.0f, -1.0f, 0.0f});
    auto distance = [](Vec3 a, Vec3 b) {
      return std::sqrt((a.x - b.x) * (a.x - b.x) + (a.y - b.y) * (a.y - b.y) + (a.z - b.z) * (a.z - b.z));
    };
    float w = distance(right, left), h = distance(top, bottom);
    float cx = inv_view.m[3][0], cy = inv_view.m[3][1];
    // Callers pass the projection with y up (cameras and scripts build it so;
    // the renderer's own has its y column negated). Clip y 1 then lies down
    // the room: the difference is the room's (0, h) turned by the view angle
    // the way GR_D3D_SetViewArea turns its up vector, so the angle found here
    // is the one that built the matrices.
    Vec3 d = {top.x - bottom.x, top.y - bottom.y, top.z - bottom.z};
    float len = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
    float angle = len > 0.0f ? std::acos(std::clamp(d.y / len, -1.0f, 1.0f)) : 0.0f;
    if (d.x > 0.0f) angle = 2.0f * kPi - angle;
    s.area = {cx - w / 2.0f, cy - h / 2.0f, w, h, angle * 180.0f / kPi};
  }
  s.bounds = GR_D3D_ComputeViewBounds(s.area.x, s.area.y, s.area.w, s.area.h, s.area.angle);
}

ViewArea GR_D3D_GetViewArea() {
  return State().area;
}
ViewBounds GR_D3D_GetViewBounds() {
  return State().bounds;
}
void GR_D3D_SetViewBounds(const ViewBounds& bounds) {
  State().bounds = bounds;
}

void Transform_SetDeviceViewport(int x, int y, int w, int h) {
  State().viewport = {x, y, w, h};
}
DeviceViewport Transform_GetDeviceViewport() {
  return State().viewport;
}

float GR_ClampDepth(float depth) {
  return std::clamp(depth, -kDepthLimit, kDepthLimit);
}
void GR_SetDepth(float depth) {
  State().depth = GR_ClampDepth(depth);
}
float GR_GetDepth() {
  return State().depth;
}
