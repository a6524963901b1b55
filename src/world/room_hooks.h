#pragma once
// What the instance model needs of the rooms subsystem: the running room,
// its two instance lists, instance creation on it, its settings and views,
// the end-of-stage list work, and the room order. The room module installs
// these at start-up; while an operation is null there is no room, no layer
// and an empty room order.
#include <cstdint>

class CInstance;
struct CRoom;

// The settings of a room that builtins and events read and write; its
// backgrounds and views are its RoomDisplay (instance/variables/room_display.h).
struct RoomSettings {
  char* caption = nullptr;  // memory-manager text, may be null
  int32_t speed = 30;
  int32_t width = 0, height = 0;
  bool persistent = false;
};

struct RoomHooks {
  CRoom* (*current)() = nullptr;
  RoomSettings* (*settings)(CRoom* room) = nullptr;
  // The active and deactivated lists, linked through roomNext.
  CInstance* (*firstActive)(CRoom* room) = nullptr;
  CInstance* (*firstDeactivated)(CRoom* room) = nullptr;
  int32_t (*activeCount)(CRoom* room) = nullptr;
  // A new instance with the next id, on the room's lists, id table, layer
  // and collision tree; no event has run on it.
  CInstance* (*createAtDepth)(CRoom* room, float x, float y, int32_t depth, int32_t object) = nullptr;
  CInstance* (*createOnLayer)(CRoom* room, float x, float y, int32_t layerId, int32_t object) = nullptr;
  bool (*layerExists)(CRoom* room, int32_t layerId) = nullptr;
  // Case-insensitive; -1 when no layer has that name.
  int32_t (*layerByName)(CRoom* room, const char* name) = nullptr;
  // Adopts an instance made by instance_copy (lists, id table, layer, tree).
  void (*addCopiedInstance)(CRoom* room, CInstance* instance) = nullptr;
  // Moves instances between the active and deactivated lists by their
  // deactivated bit.
  void (*updateActiveLists)(CRoom* room) = nullptr;
  // Moves an instance whose depth changed to a layer for its new depth.
  void (*moveToDepthLayer)(CRoom* room, CInstance* instance) = nullptr;
  // The end-of-stage sweep that frees instances marked deleted.
  void (*removeDeadInstances)(CRoom* room) = nullptr;
  // The room's per-step layer work (scrolling layers, animated elements).
  void (*updateLayers)(CRoom* room) = nullptr;
  // The room order; count bounds the room indices, some of which may name
  // no room.
  int32_t (*count)() = nullptr;
  bool (*exists)(int32_t room) = nullptr;
  int32_t (*first)() = nullptr;
  int32_t (*last)() = nullptr;
  int32_t (*next)(int32_t room) = nullptr;  // -1 at the end
  int32_t (*previous)(int32_t room) = nullptr;
  // The camera of a view: brings a view camera up to date and copies its
  // inverse view-projection matrix (row vectors); false without a camera.
  bool (*cameraInverseViewProjection)(int32_t cameraId, float out[16]) = nullptr;
};
RoomHooks& Room_Hooks();

// Short-hands over the hooks.
CRoom* Room_Current();
RoomSettings* Room_Settings(CRoom* room);
CInstance* Room_FirstActive(CRoom* room);
CInstance* Room_FirstDeactivated(CRoom* room);
int32_t Room_IndexCount();
bool Room_Exists(int32_t room);
int32_t Room_First();
int32_t Room_Last();
int32_t Room_Next(int32_t room);
int32_t Room_Previous(int32_t room);
