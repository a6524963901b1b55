#pragma once
// The gamepad mapping database: one-line mappings that turn a raw
// controller's buttons, axes and hats into the standard layout.
//
//   GUID,name,target:source,...,platform:Windows,
//
// Sources: bN a button, aN an axis ('+' or '-' in front picks a half, '~'
// after it is recorded), hN.M hat N with direction mask M. The list is newest
// first, so the mapping added last for a GUID wins.
#include <cstdint>
#include <string>

constexpr int32_t GAMEPAD_MAPPING_TARGETS = 29;
constexpr int32_t GAMEPAD_PLATFORM_WINDOWS = 0;
constexpr int32_t GAMEPAD_PLATFORM_MAC = 1;
constexpr int32_t GAMEPAD_PLATFORM_ANDROID = 4;
constexpr int32_t GAMEPAD_PLATFORM_LINUX = 6;
// The platform code the runner looks mappings up with.
constexpr int32_t GAMEPAD_RUNNER_PLATFORM = GAMEPAD_PLATFORM_WINDOWS;

enum GamepadSourceType : int32_t { kSourceNone = 0, kSourceAxis = 1, kSourceButton = 2, kSourceHat = 3 };
constexpr int32_t kSourcePositive = 1;
constexpr int32_t kSourceNegative = 2;
constexpr int32_t kSourceInverted = 4;

struct GamepadMappingEntry {
  int32_t type = kSourceNone;
  int32_t index = -1;
  int32_t hatMask = -1;
  int32_t modifiers = 0;
};

struct GamepadMapping {
  GamepadMapping(const char* guid, const char* name);
  // The text form: GUID, name, platform, then the mapped targets in order.
  std::string ToString() const;

  GamepadMapping* next = nullptr;
  std::string guidText;
  std::string nameText;
  int32_t platform = GAMEPAD_RUNNER_PLATFORM;
  bool listOwned = false;
  GamepadMappingEntry entries[GAMEPAD_MAPPING_TARGETS];
};

// Target names by number ("a" .. "back").
const char* GamepadMapping_TargetName(int32_t target);
// 32 lower-case hexadecimal digits and a NUL into out (33 bytes).
void GamepadMapping_FormatGuid(const uint8_t guid[16], char* out);

// One line to a new mapping outside the list; null without two commas.
GamepadMapping* GamepadMapping_Parse(const char* line);
// Puts a mapping at the head of the list, list-owned.
void GamepadMapping_Push(GamepadMapping* mapping);
int32_t GamepadMapping_AddFromText(const char* text, int32_t length);
int32_t GamepadMapping_AddFromFile(const char* name);
GamepadMapping* GamepadMapping_Find(const uint8_t guid[16]);
GamepadMapping* GamepadMapping_Head();
// Deletes every mapping of the list (tests and the fuzz target).
void GamepadMapping_ClearList();

void GamepadMapping_MarkAxisSources(const GamepadMapping* mapping, uint8_t* marks, int32_t n);
void GamepadMapping_MarkButtonSources(const GamepadMapping* mapping, uint8_t* marks, int32_t n);

float getMappedPadValueForMappingInput(const GamepadMapping* mapping, int32_t target, const float* axes,
                                       int32_t axisCount, const float* buttons, int32_t buttonCount,
                                       const int32_t* hats, int32_t hatCount);

// Our own mapping lines, loaded first at start-up.
extern const char kGamepadBuiltinMappings[];
