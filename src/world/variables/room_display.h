#pragma once
// The running room's legacy backgrounds and views as the builtin background
// and view variables see them (each room holds its RoomDisplay), and what
// they need of the drawing below; a hook left null is skipped.
#include <cstdint>

struct CRoom;

struct RoomBackground {
  bool visible = false, foreground = false;
  int32_t index = -1;
  float x = 0, y = 0;
  bool htiled = false, vtiled = false;
  float hspeed = 0, vspeed = 0;
  float xscale = 1, yscale = 1;
  int32_t blend = 0xFFFFFF;
  float alpha = 1;
};

struct RoomView {
  bool visible = false;
  float xview = 0, yview = 0, wview = 0, hview = 0;
  int32_t xport = 0, yport = 0, wport = 0, hport = 0;
  float angle = 0;
  int32_t hborder = 0, vborder = 0;
  int32_t hspeed = 0, vspeed = 0;
  int32_t object = -1;
  int32_t surfaceId = -1;
  int32_t cameraId = -1;
};

constexpr int32_t kRoomBackgroundCount = 8;
constexpr int32_t kRoomViewCount = 8;

struct RoomDisplay {
  uint32_t backgroundColour = 0;
  bool showColour = false;
  bool viewsEnabled = false;
  RoomBackground backgrounds[kRoomBackgroundCount];
  RoomView views[kRoomViewCount];
};

// Registers the 38 background and view names into the global group (after
// room_persistent).
void ViewVariables_Register();
