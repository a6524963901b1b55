// The keyboard and mouse event stages: they read the input module's frame
// state and perform the events.
#include "world/events/input_events.h"

#include "core/time/timing.h"
#include "gfx/display/window.h"
#include "input/io_state.h"
#include "platform/window.h"
#include "world/events/event_dispatch.h"
#include "world/events/event_walk.h"
#include "world/gestures/gestures.h"
#include "world/instance.h"
#include "world/object.h"
#include "world/object_lists.h"
#include "world/rooms/view_mapping.h"
#include "world/variables/global_variables.h"

namespace {

constexpr int32_t kMouseEnter = 10, kMouseLeave = 11;
constexpr int32_t kAnyPressed = 12, kAnyReleased = 13;
constexpr int32_t kNoButton = 3;
constexpr int32_t kGlobalHeld = 49, kGlobalPressed = 52, kGlobalReleased = 55;
constexpr int32_t kWheelUp = 60, kWheelDown = 61;

int32_t g_mouseRoomX = 0, g_mouseRoomY = 0;

bool UnderMouse(CInstance* i) {
  return i->CollisionPoint(static_cast<float>(g_mouseRoomX), static_cast<float>(g_mouseRoomY), true);
}

bool HeldOrPressed(int32_t button) {
  return IO_DeviceButtonDown(button, 0) || IO_DeviceButtonPressed(button, 0);
}

void HeldBlock() {
  bool any = false;
  for (int32_t button = 1; button <= 3; ++button) {
    if (!HeldOrPressed(button)) continue;
    any = true;
    Events_DispatchUnderMouse(button - 1);
    Events_DispatchAll(EV_MOUSE, kGlobalHeld + button);
  }
  if (!any) Events_DispatchUnderMouse(kNoButton);
}

void RefreshMouseRoomPosition() {
  g_mouseRoomX = GR_Window_DeviceMouseRoomX(0);
  g_mouseRoomY = GR_Window_DeviceMouseRoomY(0);
}

// The display's dots per inch, 96 where it does not say.
void DisplayDpi(float* x, float* y) {
  platform::Display_Dpi(x, y);
  if (!(*x > 0)) *x = 96;
  if (!(*y > 0)) *y = 96;
}

}  // namespace

// The window-visible flag that `window_get_visible` reads stays set here
// (`window_set_visible` changes nothing on this platform), so the stage
// always runs: a window the system hides still gets its mouse events.
void Events_Mouse() {
  float dpiX = 96, dpiY = 96;
  DisplayDpi(&dpiX, &dpiY);
  Gesture_Update(Timing_Time(), dpiX, dpiY);
  RefreshMouseRoomPosition();
  bool heldAfterPressed = Runner_Globals().majorVersion > 1;
  if (!heldAfterPressed) HeldBlock();
  for (int32_t button = 1; button <= 3; ++button) {
    if (!IO_DeviceButtonPressed(button, 0)) continue;
    Events_DispatchUnderMouse(button + 3);
    Events_DispatchAll(EV_MOUSE, kAnyPressed);
    Events_DispatchAll(EV_MOUSE, kGlobalPressed + button);
  }
  if (heldAfterPressed) HeldBlock();
  for (int32_t button = 1; button <= 3; ++button) {
    if (!IO_DeviceButtonReleased(button, 0)) continue;
    Events_DispatchUnderMouse(button + 6);
    Events_DispatchAll(EV_MOUSE, kAnyReleased);
    Events_DispatchAll(EV_MOUSE, kGlobalReleased + button);
  }
  Events_MouseEnterLeave();
  if (IO_WheelUp(0)) Events_DispatchAll(EV_MOUSE, kWheelUp);
  if (IO_WheelDown(0)) Events_DispatchAll(EV_MOUSE, kWheelDown);
}

void Events_DispatchAll(int32_t type, int32_t number) {
  Run_EventLoop(type, number);
}

void Events_DispatchUnderMouse(int32_t number) {
  int64_t pass = Event_BeginPass();
  ForEachListedInstance(EV_MOUSE, number, pass, [&](CObjectTQ*, CInstance* i) {
    if (UnderMouse(i)) Perform_Event(i, i, EV_MOUSE, number);
  });
}

// The creation stamp doubles as a "tested in this pass" mark, so an
// instance whose object defines both events is tested once. Bits 0..1 of
// the mouse-over state hold the state (1 over, 2 not), bits 2..3 the change
// since the previous stage.
void Events_MouseEnterLeave() {
  int64_t pass = Event_BeginPass();
  for (int32_t number : {kMouseEnter, kMouseLeave}) {
    ForEachListedInstance(EV_MOUSE, number, pass, [&](CObjectTQ*, CInstance* i) {
      if (i->creationPassStamp >= pass) return;
      i->creationPassStamp = pass;
      int32_t now = UnderMouse(i) ? 1 : 2;
      int32_t old = i->mouseOverState & 3;
      i->mouseOverState = static_cast<int16_t>(now | ((old ^ now) << 2));
    });
  }
  int64_t enterPass = Event_BeginPass();
  ForEachListedInstance(EV_MOUSE, kMouseEnter, enterPass, [&](CObjectTQ*, CInstance* i) {
    if ((i->mouseOverState & 5) == 5) Perform_Event(i, i, EV_MOUSE, kMouseEnter);
  });
  int64_t leavePass = Event_BeginPass();
  ForEachListedInstance(EV_MOUSE, kMouseLeave, leavePass, [&](CObjectTQ*, CInstance* i) {
    if ((i->mouseOverState & 10) == 10) Perform_Event(i, i, EV_MOUSE, kMouseLeave);
  });
}

void Events_Keyboard() {
  IOState& s = IO_State();
  bool anyHeld = s.forceKeyHeld || s.forceKeyPress;
  bool anyPressed = s.forceKeyPress;
  bool anyReleased = s.forceKeyRelease;
  for (int32_t code = 8; code < IO_KEY_COUNT; ++code) {
    if (s.keyDown[code] || s.keyPressed[code]) {
      Events_DispatchAll(EV_KEYBOARD, code);
      anyHeld = true;
      if (s.keyPressed[code]) {
        Events_DispatchAll(EV_KEYPRESS, code);
        anyPressed = true;
      }
    }
    if (s.keyReleased[code]) {
      Events_DispatchAll(EV_KEYRELEASE, code);
      anyReleased = true;
    }
  }
  Events_DispatchAll(EV_KEYBOARD, anyHeld ? 1 : 0);
  Events_DispatchAll(EV_KEYPRESS, anyPressed ? 1 : 0);
  Events_DispatchAll(EV_KEYRELEASE, anyReleased ? 1 : 0);
}

void Events_MouseRoomPosition(int32_t* x, int32_t* y) {
  *x = g_mouseRoomX;
  *y = g_mouseRoomY;
}
