// Gamepad records: values, codes, dead zones and thresholds, connection
// events, the table, and the translation of the script constants.
#include "input/gamepad.h"

#include <strings.h>

#include <cmath>
#include <cstdio>
#include <cstring>

#include "core/errors/console.h"
#include "core/events/async_queue.h"
#include "core/memory/memory_manager.h"
#include "ds/collections/ds_map.h"
#include "input/gamepad_backend.h"
#include "input/gamepad_mapping.h"

namespace {

Gamepad** g_table = nullptr;
int32_t g_count = 0;

constexpr int32_t kHalfAxis = 0x1000;
constexpr int32_t kNegativeHalf = 0x2000;
constexpr int32_t kIgnoredBit = 0x4000;
constexpr int32_t kInverted = 0x8000;

template <typename T>
T* NewArray(int32_t n) {
  if (n <= 0) return nullptr;
  return static_cast<T*>(
      MemoryManager_Allocate(sizeof(T) * static_cast<size_t>(n), __FILE__, __LINE__, true));
}

template <typename T>
void FreeArray(T*& p) {
  if (p) MemoryManager_Free(p);
  p = nullptr;
}

template <typename T>
void ClearArray(T* p, int32_t n) {
  if (p && n > 0) std::memset(p, 0, sizeof(T) * static_cast<size_t>(n));
}

template <typename T>
void CopyArray(T* dst, const T* src, int32_t n) {
  if (dst && src && n > 0) std::memcpy(dst, src, sizeof(T) * static_cast<size_t>(n));
}

// XInput slot codes of 0x8001..0x8014 (buttons, then axes).
constexpr int32_t kXInputButtons[16] = {12, 13, 14, 15, 8, 9, 10, 11, 5, 4, 6, 7, 0, 1, 2, 3};
constexpr int32_t kXInputAxes[4] = {0, 0x8001, 2, 0x8003};

}  // namespace

// ---- Record ----

void Gamepad::Init(int32_t nButtons, int32_t nAxes) {
  buttonCount = nButtons;
  axisCount = nAxes;
  hatCount = 0;
  buttons = NewArray<float>(nButtons);
  previousButtons = NewArray<float>(nButtons);
  axes = NewArray<float>(nAxes);
  previousAxes = NewArray<float>(nAxes);
  hats = previousHats = nullptr;
  buttonThreshold = 0.5f;
  axisDeadZone = 0.0f;
  leftMotorSpeed = rightMotorSpeed = 0.0f;
  mapping = nullptr;
  guidText = nullptr;
  description[0] = 0;
  connected = false;
  options = nullptr;
  optionCount = 0;
}

void Gamepad::Free() {
  FreeArray(buttons);
  FreeArray(previousButtons);
  FreeArray(axes);
  FreeArray(previousAxes);
  FreeArray(hats);
  FreeArray(previousHats);
  FreeArray(guidText);
  DropMapping();
  for (int32_t i = 0; i < optionCount; ++i) {
    FreeArray(options[i].name);
    RValue_Free(&options[i].value);
  }
  FreeArray(options);
  optionCount = 0;
  buttonCount = axisCount = hatCount = 0;
}

int32_t Gamepad::GetHatValue(int32_t hat) const {
  if (hat < 0 || hat >= hatCount || !hats) return 0;
  return hats[hat];
}

float Gamepad::AxisValue(int32_t code) const {
  if (code < 0) return 0.0f;
  if (code & kHalfAxis) {
    int32_t n = code & ~kHalfAxis;
    return n < buttonCount ? buttons[n] : 0.0f;
  }
  float s = (code & kInverted) ? -1.0f : 1.0f;
  int32_t n = code & ~kInverted;
  if (n >= axisCount) return 0.0f;
  float v = axes[n], d = axisDeadZone;
  if (d <= 0.0f) return s * v;
  float sign = v >= 0.0f ? 1.0f : -1.0f;
  if (std::fabs(v) < d) return 0.0f;
  if (d >= 1.0f) return s * sign;
  return s * sign * (std::fabs(v) - d) / (1.0f - d);
}

float Gamepad::ButtonSample(int32_t code, const float* b, const float* a) const {
  if (code < 0) return 0.0f;
  if (code & kHalfAxis) {
    int32_t n = code & ~(kHalfAxis | kNegativeHalf | kIgnoredBit);
    if (n >= axisCount) return 0.0f;
    float v = a[n], d = axisDeadZone;
    if (code & kNegativeHalf) return v < -d ? std::fabs(v) : 0.0f;
    return v > -d ? v : 0.0f;
  }
  return code < buttonCount ? b[code] : 0.0f;
}

float Gamepad::ButtonValue(int32_t code) const {
  return ButtonSample(code, buttons, axes);
}

bool Gamepad::ButtonCheck(int32_t code) const {
  if (code < 0) return false;
  if (!(code & kHalfAxis) && code >= buttonCount) return false;
  return ButtonSample(code, buttons, axes) >= buttonThreshold;
}

bool Gamepad::ButtonPressed(int32_t code) const {
  if (code < 0 || (!(code & kHalfAxis) && code >= buttonCount)) return false;
  return ButtonSample(code, buttons, axes) >= buttonThreshold &&
         ButtonSample(code, previousButtons, previousAxes) < buttonThreshold;
}

bool Gamepad::ButtonReleased(int32_t code) const {
  if (code < 0 || (!(code & kHalfAxis) && code >= buttonCount)) return false;
  return ButtonSample(code, buttons, axes) < buttonThreshold &&
         ButtonSample(code, previousButtons, previousAxes) >= buttonThreshold;
}

void Gamepad::Update(const float* newButtons, const float* newAxes) {
  CopyArray(previousButtons, buttons, buttonCount);
  if (axisCount > 0) CopyArray(previousAxes, axes, axisCount);
  CopyArray(buttons, newButtons, buttonCount);
  CopyArray(axes, newAxes, axisCount);
}

void Gamepad::UpdateWithHats(const float* newButtons, const float* newAxes, const int32_t* newHats) {
  Update(newButtons, newAxes);
  CopyArray(previousHats, hats, hatCount);
  if (hatCount > 0) CopyArray(hats, newHats, hatCount);
}

void Gamepad::Resize(int32_t nButtons, int32_t nAxes) {
  if (nButtons != buttonCount) {
    FreeArray(buttons);
    FreeArray(previousButtons);
    buttons = NewArray<float>(nButtons);
    previousButtons = NewArray<float>(nButtons);
    buttonCount = nButtons;
  }
  if (nAxes != axisCount) {
    FreeArray(axes);
    FreeArray(previousAxes);
    axes = NewArray<float>(nAxes);
    previousAxes = NewArray<float>(nAxes);
    axisCount = nAxes;
  }
}

void Gamepad::ResizeWithHats(int32_t nButtons, int32_t nAxes, int32_t nHats) {
  Resize(nButtons, nAxes);
  if (nHats != hatCount) {
    FreeArray(hats);
    FreeArray(previousHats);
    hats = NewArray<int32_t>(nHats);
    previousHats = NewArray<int32_t>(nHats);
    hatCount = nHats;
  }
}

void Gamepad::SetConnected(bool flag) {
  if (flag != connected) {
    connected = flag;
    int32_t slot = -1;
    for (int32_t i = 0; i < g_count; ++i)
      if (g_table[i] == this) slot = i;
    int32_t map =
        DsMap_CreateWithValues(2, "event_type", 0.0, flag ? "gamepad discovered" : "gamepad lost",
                               "pad_index", static_cast<double>(slot), static_cast<const char*>(nullptr));
    Async_QueueEvent(map, GAMEPAD_EVENT_NUMBER);
  }
  if (connected) return;
  ClearArray(buttons, buttonCount);
  ClearArray(previousButtons, buttonCount);
  ClearArray(axes, axisCount);
  ClearArray(previousAxes, axisCount);
  ClearArray(hats, hatCount);
  ClearArray(previousHats, hatCount);
  for (int32_t i = 0; i < optionCount; ++i) {
    RValue_Free(&options[i].value);
    RValue_AssignUndefined(&options[i].value);
    if (options[i].changed) *options[i].changed = false;
  }
}

void Gamepad::SetDescription(const char* text) {
  if (!text || std::strncmp(text, description, GAMEPAD_DESCRIPTION_SIZE) == 0) return;
  // A longer text is cut so that the description stays terminated.
  std::snprintf(description, sizeof description, "%s", text);
}

void Gamepad::DropMapping() {
  if (mapping && !mapping->listOwned) delete mapping;
  mapping = nullptr;
}

void Gamepad::SetGuid(const uint8_t guid[16]) {
  DropMapping();
  FreeArray(guidText);
  guidText = NewArray<char>(33);
  GamepadMapping_FormatGuid(guid, guidText);
  mapping = GamepadMapping_Find(guid);
  if (!mapping) DebugConsole->Output("No gamepad mapping found for GUID %s\n", guidText);
}

char* Gamepad::GetMappingText() const {
  if (!mapping) return nullptr;
  std::string text = mapping->ToString();
  char* copy = new char[text.size() + 1];
  std::memcpy(copy, text.c_str(), text.size() + 1);
  return copy;
}

void Gamepad::TestMapping(const char* line) {
  DropMapping();
  mapping = line ? GamepadMapping_Parse(line) : nullptr;
}

void Gamepad::RemoveMapping() {
  DropMapping();
}

void Gamepad::SetVibration(float left, float right) {
  auto clamp = [](float v) { return v < 0.0f ? 0.0f : (v > 1.0f ? 1.0f : v); };
  leftMotorSpeed = clamp(left);
  rightMotorSpeed = clamp(right);
}

GamepadOption* Gamepad::FindOption(const char* name) {
  if (!name) return nullptr;
  for (int32_t i = 0; i < optionCount; ++i)
    if (options[i].name && strcasecmp(options[i].name, name) == 0) return &options[i];
  return nullptr;
}

bool Gamepad::SetOption(const char* name, const RValue& value) {
  GamepadOption* option = FindOption(name);
  if (!option) return false;
  RValue_Free(&option->value);
  RValue_CopyConstruct(&option->value, &value);
  if (option->changed) *option->changed = true;
  return true;
}

// ---- Table ----

Gamepad** Gamepad_Table() {
  return g_table;
}

int32_t Gamepad_Count() {
  return g_count;
}

Gamepad* Gamepad_Get(int32_t index) {
  if (index < 0 || index >= g_count) return nullptr;
  return g_table[index];
}

void Gamepad_SetCount(int32_t n) {
  OutputConsole->Output("Attempting to set gamepadcount to %d\n", n);
  if (n == g_count) return;
  auto** table = n > 0 ? NewArray<Gamepad*>(n) : nullptr;
  for (int32_t i = 0; i < n && i < g_count; ++i) table[i] = g_table[i];
  FreeArray(g_table);
  g_table = table;
  g_count = n < 0 ? 0 : n;
}

void Gamepad_AnnounceConnected() {
  for (int32_t i = 0; i < g_count; ++i) {
    if (!g_table[i] || !g_table[i]->connected) continue;
    int32_t map = DsMap_CreateWithValues(2, "event_type", 0.0, "gamepad discovered", "pad_index",
                                         static_cast<double>(i), static_cast<const char*>(nullptr));
    Async_QueueEvent(map, GAMEPAD_EVENT_NUMBER);
  }
}

void Gamepad_QuitAll() {
  // Pooled records belong to the back end's pool; it frees them.
  for (int32_t i = 0; i < g_count; ++i) {
    if (!g_table[i] || GamepadBackend_IsPooled(g_table[i])) continue;
    g_table[i]->Free();
    delete g_table[i];
  }
  FreeArray(g_table);
  g_count = 0;
  GamepadBackend_Shutdown();
}

// ---- Constants ----

int32_t Gamepad_MapButtonDirect(int32_t value) {
  if (value >= 0x8001 && value <= 0x8010) return value - 0x8001;
  if (value >= 0x8011 && value <= 0x8014) return value - 0x8011;
  return value;
}

int32_t Gamepad_MapAxisDirect(int32_t value) {
  return Gamepad_MapButtonDirect(value);
}

int32_t Gamepad_MapButtonConstant(int32_t slot, int32_t value) {
  if (value < 0x8000) return value;
  if (slot > 3) return Gamepad_MapButtonDirect(value);
  if (value >= 0x8001 && value <= 0x8010) return kXInputButtons[value - 0x8001];
  if (value >= 0x8011 && value <= 0x8014) return kXInputAxes[value - 0x8011];
  return 0;
}

int32_t Gamepad_MapAxisConstant(int32_t slot, int32_t value) {
  return Gamepad_MapButtonConstant(slot, value);
}
