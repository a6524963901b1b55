// Start-up wiring of input into the runner: the builtin variables, the
// event stages, the compiled scripts' direct key check and the error
// dialog's clear.
#include "core/errors/error_context.h"
#include "input/gamepad.h"
#include "input/gamepad_backend.h"
#include "input/gestures.h"
#include "input/input_events.h"
#include "input/input_hooks.h"
#include "input/input_recorder.h"
#include "input/io_state.h"
#include "world/events/event_stages.h"
#include "world/run/game_builtins.h"
#include "world/variables/global_variables.h"

namespace {

InputHooks g_hooks;

int32_t DeviceZeroRoom(int32_t (*room)(int32_t), int32_t raw) {
  return room ? room(0) : raw;
}

}  // namespace

InputHooks& Input_Hooks() {
  return g_hooks;
}

void Input_Install() {
  GlobalVariableHooks& v = GlobalVariable_Hooks();
  v.mouseX = [] {
    return static_cast<double>(DeviceZeroRoom(Input_Hooks().deviceRoomX, IO_State().deviceX[0]));
  };
  v.mouseY = [] {
    return static_cast<double>(DeviceZeroRoom(Input_Hooks().deviceRoomY, IO_State().deviceY[0]));
  };
  v.mouseButton = IO_GetMouseButton;
  v.setMouseButton = IO_SetMouseButton;
  v.mouseLastButton = IO_GetMouseLastButton;
  v.setMouseLastButton = IO_SetMouseLastButton;
  v.keyboardKey = IO_GetKeyboardKey;
  v.setKeyboardKey = IO_SetKeyboardKey;
  v.lastKey = IO_GetLastKey;
  v.setLastKey = IO_SetLastKey;
  v.lastChar = IO_GetLastChar;
  v.setLastChar = IO_SetLastChar;
  v.keyboardString = IO_GetKeyboardString;
  v.setKeyboardString = IO_SetKeyboardString;
  Dispatch_Hooks().keyboardEvents = Events_Keyboard;
  Dispatch_Hooks().mouseEvents = Events_Mouse;
  Game_Hooks().keyCheck = IO_KeyCheck;
  Input_Hooks().gamepadPoll = Gamepad_Poll;
  Input_Hooks().gamepadQuit = Gamepad_QuitAll;
  Recorder_Install();
  Gesture_Install();
}
