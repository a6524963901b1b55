#pragma once
// The owner of every camera: a camera's id is its slot in the array. It also
// keeps the active camera, the fallback default camera, the instance that
// camera scripts run as, and a table of the default camera and the current
// room's 8 view cameras that most lookups hit.
//
// Slots below the first dynamic slot (and that slot itself) hold the cameras
// made while the game data loaded: the load-time default camera and one
// template camera per view of each room. They live until Clear.
#include <cstdint>

#include "world/rooms/camera.h"

class CInstance;
class IBuffer;
struct CRoom;

class CCameraManager {
 public:
  CCameraManager();
  ~CCameraManager();
  CCameraManager(const CCameraManager&) = delete;
  CCameraManager& operator=(const CCameraManager&) = delete;

  CCamera* CreateCamera();
  // A template camera from a 56-byte view record of the game data.
  CCamera* CreateCameraFromView(const uint8_t* record);
  // A room copy of the camera with that id; null when none has it.
  CCamera* CloneCamera(int32_t id);
  // Places a camera made elsewhere at a slot (-1: the first free one).
  void AddCameraAt(CCamera* camera, int32_t index);
  void RemoveCamera(int32_t id);
  CCamera* GetCamera(int32_t id);
  int32_t FindIndex(int32_t id);
  CCamera* GetDefaultCamera();
  void SetActiveCamera(int32_t id);
  CCamera* GetActiveCamera() const { return active_; }
  CInstance* GetScriptInstance() const { return scriptInstance_; }

  void UpdateViewTable();
  void StartRoom();
  void EndRoom();
  // Destroys every camera; capacity and the first dynamic slot stay.
  void Clear();

  void Serialise(IBuffer* buffer) const;
  bool Deserialise(IBuffer* buffer);

  // After the rooms are read, the slot of the last camera made bounds the
  // cameras made at load.
  void MarkLoadedCameras() { firstDynamicSlot_ = lastHit_; }

  int32_t Capacity() const { return capacity_; }
  int32_t FirstDynamicSlot() const { return firstDynamicSlot_; }
  int32_t LastHit() const { return lastHit_; }
  CCamera* ViewTableEntry(int32_t i) const { return viewTable_[i]; }
  CCamera* Slot(int32_t i) const { return i >= 0 && i < capacity_ ? cameras_[i] : nullptr; }

 private:
  int32_t FreeSlot();
  void Grow(int32_t capacity);
  void Place(CCamera* camera, int32_t slot);
  void DropScriptInstance();

  CCamera* active_ = nullptr;
  CInstance* scriptInstance_ = nullptr;
  CCamera** cameras_ = nullptr;
  CCamera* viewTable_[9] = {};
  int32_t capacity_ = 1;
  int32_t firstDynamicSlot_ = 0;
  int32_t lastHit_ = -1;
  CCamera* fallbackDefault_ = nullptr;
};

CCameraManager& Camera_Manager();

// The camera that camera_get_default reports and drawing without views uses
// (0 until set), and whether the game uses cameras (new-format data).
int32_t& Camera_DefaultId();
bool Camera_InUse();

// At the start of the data file's second pass: when cameras are in use,
// every camera goes and a new one becomes the default camera.
void Room_PrepareCameras();
// Makes a camera and makes its id the default camera id.
void Room_CreateDrawCamera();

// The cameras' part of a room's life, when cameras are in use. A new
// running copy's views take room copies of the template views' cameras (-1
// where that camera is gone). At a room's end its view cameras are kept
// when the room is persistent, and the room copies that are not kept go.
void Camera_CopyRoomViews(CRoom* copy);
void Camera_EndRoom(CRoom* room);

// The view events' reading of a view camera: brought up to date when its
// view is dirty, then its inverse view-projection; false without a camera.
bool Camera_InverseViewProjection(int32_t id, float out[16]);

// Registers the 48 camera and view builtins.
void Camera_InitFunctions();
