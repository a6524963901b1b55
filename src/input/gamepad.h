#pragma once
// Gamepad records, the gamepad table, the script constants' translation
// into read codes, and the connection events.
//
// Codes: buttons 0..n-1; 0x1000+n the positive and 0x3000+n the negative half
// of axis n as a button (0x4000 ignored). Axes 0..n-1; 0x8000+n axis n
// inverted; 0x1000+n button n as an axis. Negative codes read nothing.
#include <cstdint>

#include "core/values/value.h"

struct GamepadMapping;

struct GamepadOption {
  char* name = nullptr;
  RValue value;
  bool* changed = nullptr;
};

constexpr int32_t GAMEPAD_DESCRIPTION_SIZE = 512;
constexpr int32_t GAMEPAD_EVENT_NUMBER = 75;

class Gamepad {
 public:
  void Init(int32_t buttons, int32_t axes);
  void Free();

  int32_t GetButtonCount() const { return connected ? buttonCount : 0; }
  int32_t GetAxisCount() const { return connected ? axisCount : 0; }
  int32_t GetHatCount() const { return connected ? hatCount : 0; }
  int32_t GetHatValue(int32_t hat) const;

  float AxisValue(int32_t code) const;
  float ButtonValue(int32_t code) const;
  bool ButtonCheck(int32_t code) const;
  bool ButtonPressed(int32_t code) const;
  bool ButtonReleased(int32_t code) const;

  void Update(const float* newButtons, const float* newAxes);
  void UpdateWithHats(const float* newButtons, const float* newAxes, const int32_t* newHats);
  void Resize(int32_t buttons, int32_t axes);
  void ResizeWithHats(int32_t buttons, int32_t axes, int32_t hats);

  void SetConnected(bool flag);
  void SetDescription(const char* text);
  void SetGuid(const uint8_t guid[16]);
  const char* GetGuid() const { return guidText; }
  // A new text (delete[]), or null without a mapping.
  char* GetMappingText() const;
  void TestMapping(const char* line);
  void RemoveMapping();
  void SetVibration(float left, float right);

  GamepadOption* FindOption(const char* name);
  bool SetOption(const char* name, const RValue& value);

  bool connected = false;
  int32_t buttonCount = 0, axisCount = 0, hatCount = 0;
  float* previousButtons = nullptr;
  float* buttons = nullptr;
  float* axes = nullptr;
  float* previousAxes = nullptr;
  int32_t* hats = nullptr;
  int32_t* previousHats = nullptr;
  GamepadMapping* mapping = nullptr;
  char* guidText = nullptr;
  float buttonThreshold = 0.5f;
  float axisDeadZone = 0.0f;
  float leftMotorSpeed = 0.0f, rightMotorSpeed = 0.0f;
  char description[GAMEPAD_DESCRIPTION_SIZE] = {};
  GamepadOption* options = nullptr;
  int32_t optionCount = 0;

 private:
  // A button-style value of code from one side (current or previous).
  float ButtonSample(int32_t code, const float* b, const float* a) const;
  void DropMapping();
};

// ---- The gamepad table ----
Gamepad** Gamepad_Table();
int32_t Gamepad_Count();
// The gamepad of a slot, or null outside 0..count-1.
Gamepad* Gamepad_Get(int32_t index);
void Gamepad_SetCount(int32_t n);
void Gamepad_AnnounceConnected();
// Frees every gamepad and empties the table; then the back end's shutdown.
void Gamepad_QuitAll();

// ---- Script constants (0x8001..0x8014) to codes, per slot ----
int32_t Gamepad_MapButtonDirect(int32_t value);
int32_t Gamepad_MapAxisDirect(int32_t value);
int32_t Gamepad_MapButtonConstant(int32_t slot, int32_t value);
int32_t Gamepad_MapAxisConstant(int32_t slot, int32_t value);

// The 29 gamepad builtins in their order, then the built-in mapping text and
// the controller layer (start-up, the "Gamepad" builtin group).
void Gamepad_RegisterBuiltins();
// The mapping file (save area, then the game's files) and the environment
// variable's line. The builtins are registered before the save area is
// known, so this waits for the window's creation; the order of the list
// (built-in text, file, variable, scripts) is the same.
void Gamepad_LoadUserMappings();
