#pragma once
// Game controllers and raw joysticks over SDL2. Controllers (devices SDL
// knows a layout for) are read in the fixed pad layout: a button word, two
// triggers and four thumb values; every other device is read raw (axes,
// buttons, hats). Devices are named by their SDL instance id, which stays
// the same while the device stays attached.
#include <cstdint>

namespace platform {

// Starts SDL's joystick and controller subsystems (once; the legacy
// joystick probe shares it). False when they cannot start.
bool Pads_Start();
bool Pads_Started();
// Closes every opened device and stops the subsystems.
void Pads_Stop();
// Brings SDL's device list and states up to date.
void Pads_Refresh();

struct PadDeviceInfo {
  int32_t instanceId = -1;
  uint16_t vendor = 0, product = 0;
  bool isController = false;
  char name[256] = {};
};
// The attached devices in SDL's order; returns how many were written.
int32_t Pads_List(PadDeviceInfo* out, int32_t max);
bool Pads_IsAttached(int32_t instanceId);

// Pad layout: button word bits 0-3 d-pad up, down, left, right; 4 start;
// 5 back; 6, 7 stick presses; 8, 9 shoulders; 12-15 A, B, X, Y. Triggers
// 0..255; thumbs -32768..32767, vertical ones positive upwards.
struct PadState {
  uint16_t buttons = 0;
  uint8_t leftTrigger = 0, rightTrigger = 0;
  int16_t thumbLX = 0, thumbLY = 0, thumbRX = 0, thumbRY = 0;
};
// False when the controller is not attached (or cannot be opened).
bool Pad_Read(int32_t instanceId, PadState* out);
// The controller's kind: 1 gamepad, 2 wheel, 3 arcade stick, 4 flight
// stick, 5 dance pad, 6 guitar, 8 drum kit, 19 arcade pad, 0 unknown.
int32_t Pad_Subtype(int32_t instanceId);
// Motor speeds 0..65535, held until the next call.
void Pad_Rumble(int32_t instanceId, uint16_t low, uint16_t high);

// Raw devices: counts at opening; values -32768..32767, buttons 0/1, hats
// as masks 1 up, 2 right, 4 down, 8 left.
struct RawPadCaps {
  int32_t axes = 0, buttons = 0, hats = 0;
};
bool RawPad_Open(int32_t instanceId, RawPadCaps* caps);
void RawPad_Close(int32_t instanceId);
// False when the device is gone. Writes at most the given counts.
bool RawPad_Read(int32_t instanceId, int16_t* axes, int32_t axisCount, uint8_t* buttons, int32_t buttonCount,
                 uint8_t* hats, int32_t hatCount);

}  // namespace platform
