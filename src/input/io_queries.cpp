// Queries of the frame state, the key map, and the setters and accessors
// behind the input builtin variables.
#include <cstring>

#include "core/values/utf8.h"
#include "input/io_state.h"

namespace {

bool ValidCode(int32_t code) {
  return code >= 0 && code < IO_KEY_COUNT;
}

bool ButtonFlag(const uint8_t* flags, int32_t button, int32_t device) {
  if (button < 1 || button > IO_BUTTON_COUNT || device < 0 || device >= IO_DEVICE_COUNT) return false;
  return flags[IO_ButtonIndex(device, button)] != 0;
}

// keyboard_string as UTF-8: at most 4 bytes per character.
char g_keyboardText[IO_STRING_CAPACITY * 4 + 1];

}  // namespace

bool IO_KeyCheck(int32_t code) {
  return ValidCode(code) && IO_State().keyDown[code];
}

bool IO_KeyPressed(int32_t code) {
  return ValidCode(code) && IO_State().keyPressed[code];
}

bool IO_KeyReleased(int32_t code) {
  return ValidCode(code) && IO_State().keyReleased[code];
}

bool IO_DeviceButtonDown(int32_t button, int32_t device) {
  return ButtonFlag(IO_State().buttonDown, button, device);
}

bool IO_DeviceButtonPressed(int32_t button, int32_t device) {
  return ButtonFlag(IO_State().buttonPressed, button, device);
}

bool IO_DeviceButtonReleased(int32_t button, int32_t device) {
  return ButtonFlag(IO_State().buttonReleased, button, device);
}

bool IO_WheelUp(int32_t device) {
  return device >= 0 && device < IO_DEVICE_COUNT && IO_State().wheelUp[device];
}

bool IO_WheelDown(int32_t device) {
  return device >= 0 && device < IO_DEVICE_COUNT && IO_State().wheelDown[device];
}

// Compared as unsigned: negative codes are outside the table and pass.
int32_t IO_MapKey(int32_t code) {
  return static_cast<uint32_t>(code) < IO_KEY_COUNT ? IO_State().keyMap[code] : code;
}

void IO_SetKeyMap(int32_t code, int32_t target) {
  if (ValidCode(code)) IO_State().keyMap[code] = target;
}

void IO_ResetKeyMap() {
  for (int32_t i = 0; i < IO_KEY_COUNT; ++i) IO_State().keyMap[i] = i;
}

void IO_WindowToGUI(const float* m, float x, float y, float* gx, float* gy) {
  if (!m) {
    *gx = x;
    *gy = y;
    return;
  }
  *gx = x * m[0] + y * m[4] + m[12];
  *gy = x * m[1] + y * m[5] + m[13];
}

void IO_ClearKey(int32_t code) {
  if (!ValidCode(code)) return;
  IOState& s = IO_State();
  PendingInput& p = IO_Pending();
  s.keyDown[code] = s.keyPressed[code] = s.keyReleased[code] = 0;
  p.keyDown[code] = p.keyPressed[code] = p.keyReleased[code] = 0;
}

void IO_ClearMouseButton(int32_t button) {
  if (button == -1) {
    for (int32_t b = 1; b <= IO_BUTTON_COUNT; ++b) IO_ClearMouseButton(b);
    return;
  }
  if (button < 1 || button > IO_BUTTON_COUNT) return;
  IOState& s = IO_State();
  PendingInput& p = IO_Pending();
  int32_t i = IO_ButtonIndex(0, button);
  s.buttonDown[i] = s.buttonPressed[i] = s.buttonReleased[i] = 0;
  p.buttonDown[i] = p.buttonPressed[i] = p.buttonReleased[i] = 0;
}

int32_t IO_GetDeviceMouseXRaw(int32_t device) {
  return device >= 0 && device < IO_DEVICE_COUNT ? IO_State().deviceX[device] : 0;
}

int32_t IO_GetDeviceMouseYRaw(int32_t device) {
  return device >= 0 && device < IO_DEVICE_COUNT ? IO_State().deviceY[device] : 0;
}

// ---- Builtin variables ----

int32_t IO_GetKeyboardKey() {
  return IO_State().currentKey;
}

// The frame copy only: it lasts until the next update copies the pending
// value over it.
void IO_SetKeyboardKey(int32_t key) {
  if (ValidCode(key)) IO_State().currentKey = key;
}

int32_t IO_GetLastKey() {
  return IO_State().lastKey;
}

void IO_SetLastKey(int32_t key) {
  IO_State().lastKey = IO_Pending().lastKey = key;
  IO_Pending().currentKey = 0;
}

int32_t IO_GetLastChar() {
  return IO_State().lastChar;
}

void IO_SetLastChar(int32_t ch) {
  IO_State().lastChar = IO_Pending().lastChar = ch;
}

const char* IO_GetKeyboardString() {
  char* out = g_keyboardText;
  for (const uint32_t* c = IO_State().keyboardString; *c != 0; ++c) UTF8_EncodeChar(out, *c);
  *out = 0;
  return g_keyboardText;
}

void IO_SetKeyboardString(const char* text) {
  IOState& s = IO_State();
  int32_t n = 0;
  while (n < IO_STRING_CAPACITY && *text != 0) {
    uint32_t c = UTF8_DecodeChar(text);
    if (c == 0) break;  // a cut character at the end
    s.keyboardString[n++] = c;
  }
  s.keyboardString[n] = 0;
  s.keyboardStringLength = n;
  std::memcpy(IO_Pending().keyboardString, s.keyboardString, sizeof s.keyboardString);
}

int32_t IO_GetMouseButton() {
  return IO_State().currentButton[0];
}

void IO_SetMouseButton(int32_t button) {
  if (button >= 1 && button <= IO_BUTTON_COUNT) IO_State().currentButton[0] = button;
}

int32_t IO_GetMouseLastButton() {
  return IO_State().lastButton[0];
}

void IO_SetMouseLastButton(int32_t button) {
  if (button >= 1 && button <= IO_BUTTON_COUNT) IO_State().lastButton[0] = button;
}
