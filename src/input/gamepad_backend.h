#pragma once
// The gamepad back end over the platform's controllers and raw joysticks.
// Slots 0 to 3 serve controllers in the fixed pad layout; slots 4 to 11 are
// a pool of eight records for the other (raw) devices, which the mapping
// database translates into the standard layout when it knows them.
#include <cstdint>

class Gamepad;

// What the back end reads of the game and the command line; the start-up
// fills it (the header's feature word, "-nodirectinput").
struct GamepadOptions {
  uint64_t featureFlags = 0;   // bit 2: the game takes controllers
  bool noDirectInput = false;  // the raw devices and the legacy joysticks off
};
GamepadOptions& Gamepad_Options();

constexpr int32_t GAMEPAD_POOL_SIZE = 8;
constexpr int32_t GAMEPAD_POOL_BUTTONS = 128;
constexpr int32_t GAMEPAD_POOL_AXES = 40;
constexpr int32_t GAMEPAD_MAX_HATS = 16;

// Starts the controller layer (start-up, last step of the builtin
// registration); XInput_IsLoaded says whether it started.
void XInput_Load();
bool XInput_IsLoaded();
// The once-per-run line when the controller layer is missing.
void Gamepad_ReportNoXInput();

// Window creation: the pool first, the devices and the table last.
void Gamepad_CreatePool();
int32_t Gamepad_InitDevices();
void Gamepad_CreateAll(int32_t n);
void Gamepad_WindowCreated();

// The per-frame sample (from IO_Update); controllers are read only while
// the window takes input.
void Gamepad_Poll(bool windowActive);
// A device was added or removed: the legacy joysticks, the controller
// slots and the raw devices are looked at again.
void Gamepad_DeviceChange();
void XInput_Rescan();
void DInput_Rescan();
void DInput_Shutdown();

bool GamepadBackend_IsPooled(const Gamepad* gamepad);
// Gamepad_QuitAll's last step: the raw devices (unless switched off) and
// the pool.
void GamepadBackend_Shutdown();
