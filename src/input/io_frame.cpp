// The frame side of the keyboard and mouse state: the per-frame update that
// moves pending input into the frame state, the clears, start-up and
// shutdown.
#include <cstring>
#include <initializer_list>

#include "core/errors/console.h"
#include "gfx/display/display.h"
#include "gfx/display/window.h"
#include "input/gamepad.h"
#include "input/gamepad_backend.h"
#include "input/input_recorder.h"
#include "input/io_state.h"
#include "input/virtual_key_table.h"
#include "platform/system_input.h"
#include "platform/virtual_keys.h"
#include "platform/window.h"

namespace {

IOState g_state;
PendingInput g_pending;
TouchPoint g_liveTouches[IO_TOUCH_COUNT];
TouchPoint g_touchSnapshot[IO_TOUCH_COUNT];
bool g_pendingSeeded = false;

constexpr int32_t kLockWarmupFrames = 10;

// ORs src into dst, n flags.
void OrFlags(uint8_t* dst, const uint8_t* src, int32_t n) {
  for (int32_t i = 0; i < n; ++i) dst[i] |= src[i];
}

// Values set from scripts before the first frame survive it.
void SeedPendingFromFrame() {
  IOState& s = g_state;
  PendingInput& p = g_pending;
  p.lastChar = s.lastChar;
  std::memcpy(p.keyboardString, s.keyboardString, sizeof p.keyboardString);
  p.lastKey = s.lastKey;
  p.currentKey = s.currentKey;
  std::memcpy(p.keyDown, s.keyDown, IO_KEY_COUNT);
  std::memcpy(p.keyPressed, s.keyPressed, IO_KEY_COUNT);
  std::memcpy(p.keyReleased, s.keyReleased, IO_KEY_COUNT);
  p.lastButton = s.lastButton[0];
  p.currentButton = s.currentButton[0];
  std::memcpy(p.buttonDown, s.buttonDown, IO_BUTTON_COUNT);
  std::memcpy(p.buttonPressed, s.buttonPressed, IO_BUTTON_COUNT);
  std::memcpy(p.buttonReleased, s.buttonReleased, IO_BUTTON_COUNT);
  p.wheelUp = s.wheelUp[0];
  p.wheelDown = s.wheelDown[0];
}

// Left and right shift come from the system key state, not from messages,
// gated by the generic shift key of the messages.
void SideShiftsFromSystem() {
  for (int32_t code : {platform::VK_LSHIFT, platform::VK_RSHIFT}) {
    bool sysDown = platform::SystemInput_KeyDown(code);
    bool wasDown = g_state.keyDown[code] != 0;
    if (sysDown && g_pending.keyDown[platform::VK_SHIFT]) {
      g_pending.keyDown[code] = 1;
      g_pending.keyReleased[code] = 0;
      g_pending.keyPressed[code] = !wasDown;
    } else {
      g_pending.keyDown[code] = 0;
      g_pending.keyPressed[code] = 0;
      g_pending.keyReleased[code] = sysDown != wasDown;
    }
  }
}

// Devices 1..9 follow the touch contacts' flags.
void TouchDevicesFromContacts() {
  for (int32_t d = 1; d < IO_DEVICE_COUNT; ++d) {
    int32_t flags = g_pending.touchDown[d];
    int32_t changed = flags ^ g_pending.previousTouchDown[d];
    for (int32_t bit = 0; bit < 2; ++bit) {
      int32_t i = IO_ButtonIndex(d, bit + 1);
      bool set = (flags >> bit) & 1;
      bool flipped = (changed >> bit) & 1;
      g_state.buttonDown[i] = set;
      if (flipped) (set ? g_state.buttonPressed : g_state.buttonReleased)[i] = 1;
    }
    g_pending.previousTouchDown[d] = flags;
  }
}

void MouseDelta() {
  IOState& s = g_state;
  if (s.mouseLocked) {
    int32_t cx = GR_Window_GetWidth() / 2, cy = GR_Window_GetHeight() / 2;
    if (s.lockWarmupFrames > 0) {
      --s.lockWarmupFrames;
      s.mouseDeltaX = s.mouseDeltaY = 0;
    } else {
      s.mouseDeltaX = s.mouseX - cx;
      s.mouseDeltaY = s.mouseY - cy;
    }
    // The cursor goes back to the centre only while the window has the focus.
    GR_Window_MouseSet(cx, cy);
  } else {
    s.mouseDeltaX = s.mouseX - s.previousMouseX;
    s.mouseDeltaY = s.mouseY - s.previousMouseY;
  }
  s.previousMouseX = s.mouseX;
  s.previousMouseY = s.mouseY;
}

}  // namespace

IOState& IO_State() {
  return g_state;
}

PendingInput& IO_Pending() {
  return g_pending;
}

TouchPoint* IO_LiveTouches() {
  return g_liveTouches;
}

TouchPoint* IO_TouchSnapshot() {
  return g_touchSnapshot;
}

void IO_SnapshotTouches() {
  std::memcpy(g_touchSnapshot, g_liveTouches, sizeof g_touchSnapshot);
}

void IO_ResetFirstCopy() {
  g_pendingSeeded = false;
}

void IO_CopyPendingInput() {
  IOState& s = g_state;
  PendingInput& p = g_pending;
  if (!g_pendingSeeded) {
    g_pendingSeeded = true;
    SeedPendingFromFrame();
  }
  platform::SystemInput_CursorScreen(&s.cursorScreenX, &s.cursorScreenY);
  s.mouseX = s.deviceX[0] = p.mouseX;
  s.mouseY = s.deviceY[0] = p.mouseY;
  g_liveTouches[0].x = p.mouseX;
  g_liveTouches[0].y = p.mouseY;
  SideShiftsFromSystem();

  s.lastChar = p.lastChar;
  std::memcpy(s.keyboardString, p.keyboardString, sizeof s.keyboardString);
  s.lastKey = p.lastKey;
  s.currentKey = p.currentKey;
  std::memcpy(s.keyDown, p.keyDown, IO_KEY_COUNT);
  OrFlags(s.keyPressed, p.keyPressed, IO_KEY_COUNT);
  OrFlags(s.keyReleased, p.keyReleased, IO_KEY_COUNT);

  s.lastButton[0] = p.lastButton;
  s.currentButton[0] = p.currentButton;
  std::memcpy(s.buttonDown, p.buttonDown, IO_BUTTON_COUNT);
  OrFlags(s.buttonPressed, p.buttonPressed, IO_BUTTON_COUNT);
  OrFlags(s.buttonReleased, p.buttonReleased, IO_BUTTON_COUNT);
  s.wheelUp[0] = p.wheelUp;
  s.wheelDown[0] = p.wheelDown;

  TouchDevicesFromContacts();

  std::memset(p.keyPressed, 0, IO_KEY_COUNT);
  std::memset(p.keyReleased, 0, IO_KEY_COUNT);
  std::memset(p.buttonPressed, 0, IO_BUTTON_COUNT);
  std::memset(p.buttonReleased, 0, IO_BUTTON_COUNT);
  p.wheelUp = p.wheelDown = 0;
}

bool Input_WindowActive() {
  if (Recorder_FilePlaying()) return true;
  return g_Display.window != nullptr ? g_Display.window->HasFocus() : platform::SystemInput_WindowFocused();
}

void IO_Update(const float* windowToGui) {
  IOState& s = g_state;
  std::memset(s.keyPressed, 0, IO_KEY_COUNT);
  std::memset(s.keyReleased, 0, IO_KEY_COUNT);
  std::memset(s.buttonPressed, 0, sizeof s.buttonPressed);
  std::memset(s.buttonReleased, 0, sizeof s.buttonReleased);
  std::memset(s.wheelUp, 0, IO_DEVICE_COUNT);
  std::memset(s.wheelDown, 0, IO_DEVICE_COUNT);
  // While a recording is played back from the file, real input is ignored;
  // the buffer recorder records or plays back after the pads and the virtual
  // keys, the file recorder writes the whole frame state last.
  if (!Recorder_FilePlaybackFrame()) {
    IO_CopyPendingInput();
    MouseDelta();
    Gamepad_Poll(Input_WindowActive());
    VirtualKey_Update(windowToGui);
    Recorder_Frame();
  }
  Recorder_FileRecordFrame();
}

// Keyboard and device 0 on both sides; the touch devices keep their state.
void IO_Clear() {
  g_state.keyboardString[0] = 0;
  g_state.keyboardStringLength = 0;
  std::memcpy(g_pending.keyboardString, g_state.keyboardString, sizeof g_pending.keyboardString);
  IO_ClearKeyboardState();
  IO_ClearDevice(0);
}

void IO_SetMouseLocked(bool locked) {
  if (static_cast<bool>(g_state.mouseLocked) != locked) g_state.lockWarmupFrames = kLockWarmupFrames;
  g_state.mouseLocked = locked;
}

void IO_Init() {
  std::memset(g_touchSnapshot, 0, sizeof g_touchSnapshot);
  IO_Clear();
  IO_ResetKeyMap();
  VirtualKey_CreateTable();
  Recorder_OpenFile();
}

void IO_Quit() {
  Gamepad_QuitAll();
  Recorder_CloseFile();
  VirtualKey_FreeTable();
}
