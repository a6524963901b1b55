#pragma once
// Cameras: a view and a projection matrix (4x4 floats, row-major, for row
// vectors, left-handed) with their products and inverses, a view rectangle
// in room units with an angle, the rules for following an instance, and
// three optional scripts that run around the camera's use.
//
// Invariant: the derived matrices (view-projection and the three inverses)
// and the 2D flag always match the stored view and projection, because
// SetViewMat and SetProjMat are the only writers of either.
#include <cstdint>

#include "core/objects/object_base.h"
#include "core/values/value.h"
#include "gfx/pipeline/draw_state.h"  // the colour helpers that fog shares with drawing
#include "gfx/pipeline/matrix.h"

class CCamera;
class IBuffer;

// Keeps a camera's method-valued scripts alive for the collector: made the
// first time such a script is stored, it marks the three script values.
struct Camera_GCProxy : KKObjectBase {
  explicit Camera_GCProxy(CCamera* camera);
  bool Mark(uint32_t* bitmap, int32_t bitCount) override;
  void Free() override;
  void FreeDeferred(GCDeferredList* list) override;

  CCamera* camera;
};

// Object kind of the proxy (the collector-proxy kind).
constexpr int32_t kCameraProxyKind = 7;

// The script-value rule: numbers (real, int32, int64, bool) are script ids;
// a method value must be a script reference; anything else raises
// "<name> :: invalid script reference".
void CheckScriptRef(const RValue* value, const char* name);

class CCamera {
 public:
  CCamera();
  ~CCamera();
  CCamera(const CCamera&) = delete;
  CCamera& operator=(const CCamera&) = delete;

  void SetViewMat(const Matrix44& m);
  void SetProjMat(const Matrix44& m);
  void GetViewMat(Matrix44* out) const { *out = view; }
  void GetProjMat(Matrix44* out) const { *out = projection; }
  void GetViewProjMat(Matrix44* out) const { *out = viewProjection; }
  void GetInvViewProjMat(Matrix44* out) const { *out = invViewProjection; }

  float GetViewX() const { return viewX; }
  float GetViewY() const { return viewY; }
  float GetViewWidth() const { return viewWidth; }
  float GetViewHeight() const { return viewHeight; }
  float GetViewAngle() const { return angle; }
  void SetViewX(float v) { viewX = v; }
  void SetViewY(float v) { viewY = v; }
  void SetViewWidth(float v) { viewWidth = v; }
  void SetViewHeight(float v) { viewHeight = v; }
  void SetViewAngle(float v) { angle = v; }

  int32_t GetID() const { return id; }
  bool Is2D() const { return is2D; }
  bool IsViewDirty() const { return viewDirty; }

  // Both matrices from the rectangle around the centre (cx, cy); the view
  // stops being dirty.
  void BuildOrthoView(float cx, float cy);
  void BuildPerspectiveView(float cx, float cy);
  // The builder the projection calls for, around the rectangle's centre.
  void RebuildFromView();
  // Makes the camera the renderer's camera.
  void Apply();
  // The per-frame update: the update script, else following the target.
  void Update();

  // True when a script ran.
  bool RunScript(const RValue* script);
  bool RunBeginScript() { return RunScript(&beginScript); }
  bool RunEndScript() { return RunScript(&endScript); }
  void SetBeginScript(const RValue* value);
  void SetEndScript(const RValue* value);
  void SetUpdateScript(const RValue* value);

  // Matrices and the rectangle with its angle; nothing else.
  void CopyViewState(const CCamera& other);

  void Serialise(IBuffer* buffer) const;
  void Deserialise(IBuffer* buffer);

  Camera_GCProxy* proxy = nullptr;
  Matrix44 projection = Matrix44::Identity();
  Matrix44 view = Matrix44::Identity();
  Matrix44 viewProjection = Matrix44::Identity();
  Matrix44 invProjection = Matrix44::Identity();
  Matrix44 invView = Matrix44::Identity();
  Matrix44 invViewProjection = Matrix44::Identity();
  float viewX = 0, viewY = 0, viewWidth = 0, viewHeight = 0;
  float speedX = 0, speedY = 0;
  float borderX = 0, borderY = 0;
  float angle = 0;
  // An object index below 100000, an instance id from it; negative: none.
  int32_t target = -1;
  int32_t id = -1;
  RValue beginScript;
  RValue endScript;
  RValue updateScript;
  bool is2D = true;
  bool viewDirty = false;
  bool roomCopy = false;
  bool keep = false;

 private:
  void Update2DFlag();
  void SetScript(RValue* slot, const RValue* value, const char* name);
  // Moves the rectangle after the target; false when nothing is followed.
  bool FollowTarget();
};
