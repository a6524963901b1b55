// The message writers: what the window procedure records as messages
// arrive. They touch only the pending side (and the live touch record 0).
#include <cstring>
#include <initializer_list>

#include "input/io_state.h"

namespace {

bool ValidCode(int32_t code) {
  return code >= 0 && code < IO_KEY_COUNT;
}

bool ValidButton(int32_t button) {
  return button >= 1 && button <= IO_BUTTON_COUNT;
}

}  // namespace

void IO_OnKeyDown(int32_t key, int32_t /*modifiers*/, bool isRepeat) {
  int32_t code = IO_MapKey(key);
  if (!ValidCode(code)) return;
  PendingInput& p = IO_Pending();
  p.previousKey = p.currentKey;
  p.currentKey = p.lastKey = code;
  if (p.keyDown[code] != 1 && !isRepeat) p.keyPressed[code] = 1;
  p.keyDown[code] = 1;
}

// Only one previous key is remembered: releasing the current key returns to
// it while it is still held, otherwise to no key.
void IO_OnKeyUp(int32_t key) {
  int32_t code = IO_MapKey(key);
  if (!ValidCode(code)) return;
  PendingInput& p = IO_Pending();
  if (code == p.currentKey) {
    int32_t previous = p.previousKey;
    bool held = ValidCode(previous) && p.keyDown[previous] && previous != code;
    p.currentKey = held ? previous : 0;
  }
  p.keyDown[code] = 0;
  p.keyReleased[code] = 1;
}

void IO_OnChar(int32_t ch) {
  PendingInput& p = IO_Pending();
  int32_t& length = IO_State().keyboardStringLength;
  p.lastChar = ch;
  if (length >= IO_STRING_CAPACITY - 1) {
    // Full: start again from the last character.
    p.keyboardString[0] = p.keyboardString[length - 1];
    length = 1;
  }
  if (ch == 8) {
    if (p.keyboardString[0] != 0 && length > 0) --length;
  } else if (ch >= 32) {
    p.keyboardString[length++] = static_cast<uint32_t>(ch);
  }
  p.keyboardString[length] = 0;
}

void IO_OnMouseDown(int32_t button, int32_t x, int32_t y) {
  // Forwarded input can carry any number.
  if (!ValidButton(button)) return;
  PendingInput& p = IO_Pending();
  p.lastButton = p.currentButton = button;
  if (p.buttonDown[button - 1] == 0) p.buttonPressed[button - 1] = 1;
  p.buttonDown[button - 1] = 1;
  if (button == 1) IO_LiveTouches()[0] = TouchPoint{TOUCH_DOWN, x, y, IO_LiveTouches()[0].spare, 0};
}

// Clearing the pending pressed flag makes a click that goes down and up
// between two frames show only as released.
void IO_OnMouseUp(int32_t button, int32_t x, int32_t y) {
  if (!ValidButton(button)) return;
  PendingInput& p = IO_Pending();
  p.currentButton = 0;
  p.buttonDown[button - 1] = 0;
  p.buttonPressed[button - 1] = 0;
  p.buttonReleased[button - 1] = 1;
  if (button == 1) IO_LiveTouches()[0] = TouchPoint{0, x, y, IO_LiveTouches()[0].spare, 0};
}

void IO_OnMouseMove(int32_t x, int32_t y) {
  IO_Pending().mouseX = static_cast<int16_t>(x);
  IO_Pending().mouseY = static_cast<int16_t>(y);
}

void IO_OnWheelUp() {
  IO_Pending().wheelUp = 1;
}

void IO_OnWheelDown() {
  IO_Pending().wheelDown = 1;
}

namespace {

int32_t FindTouch(int32_t pointerId) {
  TouchPoint* touches = IO_LiveTouches();
  for (int32_t i = 0; i < IO_TOUCH_COUNT; ++i)
    if ((touches[i].state & 0x80000000u) && touches[i].pointerId == pointerId) return i;
  return -1;
}

int32_t FreeTouch() {
  TouchPoint* touches = IO_LiveTouches();
  for (int32_t i = 0; i < IO_TOUCH_COUNT; ++i)
    if (!(touches[i].state & 0x80000000u)) return i;
  return -1;
}

}  // namespace

void IO_OnTouch(TouchPhase phase, int32_t pointerId, int32_t x, int32_t y) {
  const int32_t index = phase == TouchPhase::Down ? FreeTouch() : FindTouch(pointerId);
  if (index < 0) return;
  TouchPoint& t = IO_LiveTouches()[index];
  if (index < IO_DEVICE_COUNT) {
    // The first ten contacts are mouse devices: gestures and device_mouse_ read them.
    IO_Pending().touchDown[index] = phase != TouchPhase::Up ? 1 : 0;
    IO_State().deviceX[index] = x;
    IO_State().deviceY[index] = y;
  }
  t.x = x;
  t.y = y;
  switch (phase) {
    case TouchPhase::Down:
      t.pointerId = pointerId;
      t.state = TOUCH_DOWN;
      break;
    case TouchPhase::Move:
      t.state = TOUCH_MOVED;
      break;
    case TouchPhase::Up:
      t.pointerId = 0;
      t.state = 0;
      break;
  }
}

// Focus changes: every key forgotten on both sides; the typed text stays.
void IO_ClearKeyboardState() {
  IOState& s = IO_State();
  PendingInput& p = IO_Pending();
  s.lastKey = s.currentKey = s.lastChar = 0;
  s.forceKeyPress = s.forceKeyRelease = s.forceKeyHeld = 0;
  p.lastKey = p.currentKey = p.lastChar = 0;
  for (uint8_t* flags : {s.keyDown, s.keyPressed, s.keyReleased, p.keyDown, p.keyPressed, p.keyReleased})
    std::memset(flags, 0, IO_KEY_COUNT);
}

void IO_ClearDevice(int32_t device) {
  if (device < 0 || device >= IO_DEVICE_COUNT) return;
  IOState& s = IO_State();
  s.lastButton[device] = s.currentButton[device] = 0;
  for (uint8_t* flags : {s.buttonDown, s.buttonPressed, s.buttonReleased})
    std::memset(flags + IO_ButtonIndex(device, 1), 0, IO_BUTTON_COUNT);
  s.wheelUp[device] = s.wheelDown[device] = 0;
  if (device != 0) return;
  PendingInput& p = IO_Pending();
  p.lastButton = p.currentButton = 0;
  for (uint8_t* flags : {p.buttonDown, p.buttonPressed, p.buttonReleased})
    std::memset(flags, 0, IO_BUTTON_COUNT);
  p.wheelUp = p.wheelDown = 0;
}
