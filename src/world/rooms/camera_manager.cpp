// The camera manager: slots and ids, creation and removal, lookups through
// the last hit and the view table, and the room lifecycle.
#include "world/rooms/camera_manager.h"

#include <cstring>

#include "core/errors/console.h"
#include "core/gc/collector.h"
#include "draw/graphics/surface.h"
#include "draw/textures/texture_quads.h"
#include "world/instance.h"
#include "world/object.h"
#include "world/rooms/room_table.h"
#include "world/variables/global_variables.h"

namespace {

void DestroyCamera(CCamera* camera) {
  delete camera;
}

int32_t ReadI32(const uint8_t* at) {
  int32_t v = 0;
  std::memcpy(&v, at, 4);
  return v;
}

}  // namespace

CCameraManager& Camera_Manager() {
  static CCameraManager manager;
  return manager;
}

int32_t& Camera_DefaultId() {
  static int32_t id = 0;
  return id;
}

bool Camera_InUse() {
  return Runner_Globals().majorVersion >= 2;
}

void Room_CreateDrawCamera() {
  Camera_DefaultId() = Camera_Manager().CreateCamera()->GetID();
}

void Room_PrepareCameras() {
  if (!Camera_InUse()) return;
  Camera_Manager().Clear();
  Room_CreateDrawCamera();
}

void Camera_CopyRoomViews(CRoom* copy) {
  if (!Camera_InUse()) return;
  for (RoomView& view : copy->display.views) {
    CCamera* clone = Camera_Manager().CloneCamera(view.cameraId);
    view.cameraId = clone ? clone->GetID() : -1;
  }
}

void Camera_EndRoom(CRoom* room) {
  CCameraManager& m = Camera_Manager();
  for (const RoomView& view : room->display.views) {
    CCamera* camera = view.cameraId == -1 ? nullptr : m.GetCamera(view.cameraId);
    if (camera) camera->keep = room->settings.persistent;
  }
  if (Camera_InUse()) m.EndRoom();
}

bool Camera_InverseViewProjection(int32_t id, float out[16]) {
  CCamera* camera = Camera_Manager().GetCamera(id);
  if (!camera) return false;
  if (camera->IsViewDirty()) camera->Update();
  std::memcpy(out, camera->invViewProjection.data(), sizeof(float) * 16);
  return true;
}

CCameraManager::CCameraManager() : cameras_(new CCamera*[1]()) {}

// At exit the collector may be gone: only the cameras themselves go.
CCameraManager::~CCameraManager() {
  for (int32_t k = 0; k < capacity_; ++k) DestroyCamera(cameras_[k]);
  delete[] cameras_;
}

void CCameraManager::Grow(int32_t capacity) {
  auto** grown = new CCamera*[capacity]();
  std::memcpy(grown, cameras_, sizeof(CCamera*) * static_cast<size_t>(capacity_));
  delete[] cameras_;
  cameras_ = grown;
  capacity_ = capacity;
}

// The first empty slot from the first dynamic slot on (from 0 when no
// camera was made at load), else the first slot of a doubled array.
int32_t CCameraManager::FreeSlot() {
  for (int32_t k = firstDynamicSlot_ < 0 ? 0 : firstDynamicSlot_; k < capacity_; ++k)
    if (!cameras_[k]) return k;
  int32_t slot = capacity_;
  Grow(capacity_ * 2);
  return slot;
}

void CCameraManager::Place(CCamera* camera, int32_t slot) {
  camera->id = slot;
  cameras_[slot] = camera;
  lastHit_ = slot;
}

CCamera* CCameraManager::CreateCamera() {
  auto* camera = new CCamera();
  Place(camera, FreeSlot());
  return camera;
}

// Record: visible, view x, y, width, height, port x, y, width, height,
// border h, v, speed h, v, followed object (14 int32).
CCamera* CCameraManager::CreateCameraFromView(const uint8_t* record) {
  CCamera* camera = CreateCamera();
  camera->viewX = static_cast<float>(ReadI32(record + 4));
  camera->viewY = static_cast<float>(ReadI32(record + 8));
  camera->viewWidth = static_cast<float>(ReadI32(record + 12));
  camera->viewHeight = static_cast<float>(ReadI32(record + 16));
  camera->borderX = static_cast<float>(ReadI32(record + 36));
  camera->borderY = static_cast<float>(ReadI32(record + 40));
  camera->speedX = static_cast<float>(ReadI32(record + 44));
  camera->speedY = static_cast<float>(ReadI32(record + 48));
  camera->target = ReadI32(record + 52);
  camera->angle = 0;
  camera->BuildOrthoView(camera->viewX + camera->viewWidth * 0.5f, camera->viewY + camera->viewHeight * 0.5f);
  return camera;
}

CCamera* CCameraManager::CloneCamera(int32_t id) {
  CCamera* source = GetCamera(id);
  if (!source) return nullptr;
  CCamera* copy = CreateCamera();
  copy->viewX = source->viewX;
  copy->viewY = source->viewY;
  copy->viewWidth = source->viewWidth;
  copy->viewHeight = source->viewHeight;
  copy->speedX = source->speedX;
  copy->speedY = source->speedY;
  copy->borderX = source->borderX;
  copy->borderY = source->borderY;
  copy->angle = source->angle;
  copy->target = source->target;
  copy->SetBeginScript(&source->beginScript);
  copy->SetEndScript(&source->endScript);
  copy->SetUpdateScript(&source->updateScript);
  copy->SetViewMat(source->view);
  copy->SetProjMat(source->projection);
  copy->roomCopy = true;
  copy->keep = source->keep;
  return copy;
}

void CCameraManager::AddCameraAt(CCamera* camera, int32_t index) {
  if (!camera) return;
  if (index == -1) {
    Place(camera, FreeSlot());
    return;
  }
  if (index >= capacity_) {
    int32_t grown = capacity_ * 2;
    if (index >= grown) grown = index + 16;
    Grow(grown);
  }
  if (index < 0 || index >= capacity_) return;
  if (cameras_[index]) RemoveCamera(index);
  Place(camera, index);
}

void CCameraManager::RemoveCamera(int32_t id) {
  if (id == -1) return;
  CCamera* camera = GetCamera(id);
  if (!camera) return;
  int32_t slot = FindIndex(id);
  if (camera == active_) SetActiveCamera(-1);
  if (camera == fallbackDefault_) fallbackDefault_ = nullptr;
  GR_Surface_ForgetCamera(id);
  DestroyCamera(camera);
  if (slot >= 0) cameras_[slot] = nullptr;
  if (lastHit_ == slot) lastHit_ = -1;
  // Entries of the view table may name the camera even while no room runs.
  for (CCamera*& entry : viewTable_)
    if (entry == camera) entry = nullptr;
  UpdateViewTable();
}

CCamera* CCameraManager::GetCamera(int32_t id) {
  if (lastHit_ != -1 && cameras_[lastHit_] && cameras_[lastHit_]->id == id) return cameras_[lastHit_];
  for (CCamera* camera : viewTable_)
    if (camera && camera->id == id) return camera;
  if (id == -1) return nullptr;
  int32_t slot = FindIndex(id);
  return slot >= 0 ? cameras_[slot] : nullptr;
}

int32_t CCameraManager::FindIndex(int32_t id) {
  if (id == -1) return -1;
  if (lastHit_ != -1 && cameras_[lastHit_] && cameras_[lastHit_]->id == id) return lastHit_;
  for (int32_t k = 0; k < capacity_; ++k) {
    if (cameras_[k] && cameras_[k]->id == id) {
      lastHit_ = k;
      return k;
    }
  }
  return -1;
}

CCamera* CCameraManager::GetDefaultCamera() {
  if (!fallbackDefault_) fallbackDefault_ = CreateCamera();
  return fallbackDefault_;
}

void CCameraManager::SetActiveCamera(int32_t id) {
  active_ = GetCamera(id);
  // A tiled page entry under a 3D camera draws one image.
  GR_Texture_SetPerspectiveCamera(active_ != nullptr && !active_->Is2D());
}

void CCameraManager::UpdateViewTable() {
  CRoom* room = Room_GetCurrent();
  if (!room) return;
  int32_t slot = FindIndex(Camera_DefaultId());
  viewTable_[0] = slot >= 0 ? cameras_[slot] : nullptr;
  for (int32_t v = 0; v < kRoomViewCount; ++v) {
    int32_t id = room->display.views[v].cameraId;
    int32_t at = id == -1 ? -1 : FindIndex(id);
    viewTable_[1 + v] = at >= 0 ? cameras_[at] : nullptr;
  }
}

// Camera scripts run as a hidden instance of the internal object; it is in
// no instance list.
void CCameraManager::StartRoom() {
  if (!scriptInstance_) {
    scriptInstance_ = new CInstance(0, 0, 0, Object_InternalIndex(), false);
    GC_EngineRootInstances()[1] = AsObject(scriptInstance_);
  }
  UpdateViewTable();
}

void CCameraManager::DropScriptInstance() {
  if (!scriptInstance_) return;
  GC_EngineRootInstances()[1] = nullptr;
  Instance_LetGoHidden(scriptInstance_);
  scriptInstance_ = nullptr;
}

void CCameraManager::EndRoom() {
  DropScriptInstance();
  for (int32_t k = firstDynamicSlot_ < 0 ? 0 : firstDynamicSlot_; k < capacity_; ++k) {
    CCamera* camera = cameras_[k];
    if (camera && camera->roomCopy && !camera->keep) RemoveCamera(camera->id);
  }
  for (CCamera*& entry : viewTable_) entry = nullptr;
}

void CCameraManager::Clear() {
  for (int32_t k = 0; k < capacity_; ++k) {
    DestroyCamera(cameras_[k]);
    cameras_[k] = nullptr;
  }
  for (CCamera*& entry : viewTable_) entry = nullptr;
  SetActiveCamera(-1);
  DropScriptInstance();
  fallbackDefault_ = nullptr;
  lastHit_ = -1;
}
