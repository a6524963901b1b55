// A camera's matrices: their bookkeeping, the builders from the view
// rectangle, applying the camera to the renderer and the per-frame update.
#include "world/rooms/camera.h"

#include <cmath>

#include "draw/textures/texture_quads.h"
#include "gfx/pipeline/transform.h"
#include "world/instance.h"
#include "world/instance_flags.h"
#include "world/instance_ids.h"
#include "world/object.h"
#include "world/rooms/camera_manager.h"
#include "world/rooms/room_table.h"
#include "world/rooms/view_matrices.h"

namespace {

constexpr float kDegreesToRadians = 0.017453292f;
constexpr float kOrthoEyeDistance = 16000.0f;
constexpr float kFarPlane = 32000.0f;
// A target from this value on is an instance id, below it an object index.
constexpr int32_t kFirstInstanceId = 100000;

Matrix44 Inverse(const Matrix44& m) {
  Matrix44 copy = m;
  Matrix_Invert(&copy);
  return copy;
}

Matrix44 LookAt(float cx, float cy, float eyeZ, float angle) {
  float a = -angle * kDegreesToRadians;
  Matrix44 out;
  Matrix_BuildLookAt(&out, Vec3{cx, cy, eyeZ}, Vec3{cx, cy, 0}, Vec3{std::sin(a), std::cos(a), 0});
  return out;
}

// Where the rectangle moves along one axis to keep p inside the border.
float Follow(float p, float x, float w, float border) {
  if (2 * border >= w) return p - w * 0.5f;
  if (x > p - border) return p - border;
  if (p + border > x + w) return p + border - w;
  return x;
}

// The left (or top) clamp first, so a view wider than the room ends at a
// negative position.
float ClampToRoom(float x, float w, const int32_t* roomSize) {
  x = x < 0 ? 0 : x;  // a NaN stays NaN
  if (roomSize && w + x > static_cast<float>(*roomSize)) x = static_cast<float>(*roomSize) - w;
  return x;
}

float LimitSpeed(float x, float to, float speed) {
  if (speed < 0) return to;
  if (x > to && x - to > speed) to = x - speed;
  if (to > x && to - x > speed) to = x + speed;
  return to;
}

CInstance* FollowedInstance(int32_t target) {
  if (target < kFirstInstanceId) {
    CObjectTQ* object = Object_Get(target);
    if (!object) return nullptr;
    for (auto* node = object->instances.first; node && node->item; node = node->next)
      if ((node->item->instanceFlags & INSTANCE_OUT_OF_PLAY) == 0) return node->item;
    return nullptr;
  }
  CInstance* i = Instance_Find(target);
  return i && (i->instanceFlags & INSTANCE_OUT_OF_PLAY) == 0 ? i : nullptr;
}

}  // namespace

CCamera::CCamera() {
  RValue_ConstructFromReal(&beginScript, -1);
  RValue_ConstructFromReal(&endScript, -1);
  RValue_ConstructFromReal(&updateScript, -1);
}

void CCamera::SetViewMat(const Matrix44& m) {
  view = m;
  invView = Inverse(m);
  Matrix_Multiply(&viewProjection, view, projection);
  invViewProjection = Inverse(viewProjection);
  Update2DFlag();
}

void CCamera::SetProjMat(const Matrix44& m) {
  projection = m;
  invProjection = Inverse(m);
  Matrix_Multiply(&viewProjection, view, projection);
  invViewProjection = Inverse(viewProjection);
  Update2DFlag();
}

// 2D: no rotation out of the room plane and no perspective divide.
void CCamera::Update2DFlag() {
  const auto& p = projection.m;
  const auto& v = view.m;
  float terms[] = {p[0][1], p[0][2], p[1][0], p[1][2], p[2][0], p[2][1], p[2][3], v[0][2], v[1][2]};
  is2D = true;
  for (float t : terms) is2D = is2D && t == 0;
  if (Camera_Manager().GetActiveCamera() == this) GR_Texture_SetPerspectiveCamera(!is2D);
}

void CCamera::BuildOrthoView(float cx, float cy) {
  Matrix44 proj;
  Matrix_BuildOrtho(&proj, viewWidth, viewHeight, 0, kFarPlane);
  SetViewMat(LookAt(cx, cy, -kOrthoEyeDistance, angle));
  SetProjMat(proj);
  viewDirty = false;
}

// At the room plane, one view width in front of the eye, the frustum covers
// exactly the view rectangle.
void CCamera::BuildPerspectiveView(float cx, float cy) {
  Matrix44 proj;
  Matrix_BuildPerspective(&proj, 1, -(viewHeight / viewWidth), 1, kFarPlane);
  SetViewMat(LookAt(cx, cy, -viewWidth, angle));
  SetProjMat(proj);
  viewDirty = false;
}

void CCamera::RebuildFromView() {
  float cx = viewX + viewWidth * 0.5f, cy = viewY + viewHeight * 0.5f;
  if (projection.m[2][3] == 0) {
    BuildOrthoView(cx, cy);
  } else {
    BuildPerspectiveView(cx, cy);
  }
}

// The renderer takes the projection with its column 1 negated; the stored
// one stays as it is.
void CCamera::Apply() {
  if (viewDirty) RebuildFromView();
  Room_ViewAreaFromMatrices(view, projection, &invView, &invViewProjection);
  Matrix44 handed = projection;
  for (auto& row : handed.m) row[1] = -row[1];
  GR_D3D_SetMatrices(nullptr, &view, &handed);
}

void CCamera::Update() {
  if (!RunScript(&updateScript) && target >= 0) FollowTarget();
  if (viewDirty) RebuildFromView();
}

bool CCamera::FollowTarget() {
  CInstance* i = FollowedInstance(target);
  if (!i) return false;
  if (i->Has(INSTANCE_BBOX_DIRTY)) i->ComputeBoundingBox(true);
  float ix = std::floor(i->x), iy = std::floor(i->y);
  float x = Follow(ix, viewX, viewWidth, borderX);
  float y = Follow(iy, viewY, viewHeight, borderY);
  CRoom* room = Room_GetCurrent();
  x = ClampToRoom(x, viewWidth, room ? &room->settings.width : nullptr);
  y = ClampToRoom(y, viewHeight, room ? &room->settings.height : nullptr);
  viewX = LimitSpeed(viewX, x, speedX);
  viewY = LimitSpeed(viewY, y, speedY);
  RebuildFromView();
  return true;
}

void CCamera::CopyViewState(const CCamera& other) {
  projection = other.projection;
  view = other.view;
  viewProjection = other.viewProjection;
  invProjection = other.invProjection;
  invView = other.invView;
  invViewProjection = other.invViewProjection;
  viewX = other.viewX;
  viewY = other.viewY;
  viewWidth = other.viewWidth;
  viewHeight = other.viewHeight;
  angle = other.angle;
}
