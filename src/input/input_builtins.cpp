// The keyboard, mouse and virtual-key builtins.
#include "input/input_builtins.h"

#include <iterator>

#include "core/code/builtin_args.h"
#include "core/code/builtin_table.h"
#include "core/code/host_hooks.h"
#include "core/errors/error.h"
#include "core/vm/exec/vm_exec.h"
#include "gfx/display/window.h"
#include "input/io_state.h"
#include "input/virtual_key_table.h"
#include "platform/system_input.h"

namespace {

using FlagQuery = bool (*)(int32_t code);
using ButtonQuery = bool (*)(int32_t button, int32_t device);

bool g_doubleClickEnabled = true;  // nothing else reads it

void SetReal(RValue& result, double d) {
  RValue_AssignReal(&result, d);
}

// The clears first read what the window has queued: the host's message
// pump, which the core reaches for long script loops too.
void ProcessMessages() {
  if (auto pump = Host_Hooks().processMessages) pump();
}

// Key 0: no code 0..255 has the flag; 1: some code has it; 2..255 that
// code; anything else 0.
bool KeyFamily(FlagQuery query, int32_t key) {
  if (key < 0 || key >= IO_KEY_COUNT) return false;
  if (key >= 2) return query(key);
  bool any = false;
  for (int32_t code = 0; code < IO_KEY_COUNT && !any; ++code) any = query(code);
  return key == 0 ? !any : any;
}

// Button 0: none of 1..5 has the flag; -1: some has it; 1..5 that button.
bool ButtonFamily(ButtonQuery query, int32_t button, int32_t device) {
  if (button >= 1 && button <= IO_BUTTON_COUNT) return query(button, device);
  if (button != 0 && button != -1) return false;
  bool any = false;
  for (int32_t b = 1; b <= IO_BUTTON_COUNT && !any; ++b) any = query(b, device);
  return button == 0 ? !any : any;
}

void F_KeyboardGetNumlock(RValue& result, CInstance*, CInstance*, int, RValue*) {
  SetReal(result, platform::SystemInput_NumLockOn() ? 1 : 0);
}

void F_KeyboardSetNumlock(RValue&, CInstance*, CInstance*, int, RValue* args) {
  bool wanted = Arg_GetBool(args, 0);
  if (platform::SystemInput_NumLockOn() != wanted) platform::SystemInput_ToggleNumLock();
}

void F_KeyboardKeyPress(RValue&, CInstance*, CInstance*, int, RValue* args) {
  platform::SystemInput_PushKey(Arg_GetInt32(args, 0), true);
}

void F_KeyboardKeyRelease(RValue&, CInstance*, CInstance*, int, RValue* args) {
  platform::SystemInput_PushKey(Arg_GetInt32(args, 0), false);
}

void F_KeyboardSetMap(RValue&, CInstance*, CInstance*, int, RValue* args) {
  int32_t code = Arg_GetInt32(args, 0);
  IO_SetKeyMap(code, Arg_GetInt32(args, 1));
}

void F_KeyboardGetMap(RValue& result, CInstance*, CInstance*, int, RValue* args) {
  SetReal(result, IO_MapKey(Arg_GetInt32(args, 0)));
}

void F_KeyboardUnsetMap(RValue&, CInstance*, CInstance*, int, RValue*) {
  IO_ResetKeyMap();
}

void F_KeyboardCheck(RValue& result, CInstance*, CInstance*, int, RValue* args) {
  SetReal(result, KeyFamily(IO_KeyCheck, Arg_GetInt32(args, 0)));
}

void F_KeyboardCheckPressed(RValue& result, CInstance*, CInstance*, int, RValue* args) {
  SetReal(result, KeyFamily(IO_KeyPressed, Arg_GetInt32(args, 0)));
}

void F_KeyboardCheckReleased(RValue& result, CInstance*, CInstance*, int, RValue* args) {
  SetReal(result, KeyFamily(IO_KeyReleased, Arg_GetInt32(args, 0)));
}

// Asks the system now, past frames and the key map.
void F_KeyboardCheckDirect(RValue& result, CInstance*, CInstance*, int, RValue* args) {
  int32_t key = Arg_GetInt32(args, 0);
  bool down = false;
  if (key == 1) {
    for (int32_t code = 8; code <= 254 && !down; ++code) down = platform::SystemInput_KeyDown(code);
  } else if (key != 0) {
    down = platform::SystemInput_KeyDown(key);
  }
  SetReal(result, down);
}

void F_MouseCheckButton(RValue& result, CInstance*, CInstance*, int, RValue* args) {
  SetReal(result, ButtonFamily(IO_DeviceButtonDown, Arg_GetInt32(args, 0), 0));
}

void F_MouseCheckButtonPressed(RValue& result, CInstance*, CInstance*, int, RValue* args) {
  SetReal(result, ButtonFamily(IO_DeviceButtonPressed, Arg_GetInt32(args, 0), 0));
}

void F_MouseCheckButtonReleased(RValue& result, CInstance*, CInstance*, int, RValue* args) {
  SetReal(result, ButtonFamily(IO_DeviceButtonReleased, Arg_GetInt32(args, 0), 0));
}

void F_MouseWheelUp(RValue& result, CInstance*, CInstance*, int, RValue*) {
  SetReal(result, IO_WheelUp(0));
}

void F_MouseWheelDown(RValue& result, CInstance*, CInstance*, int, RValue*) {
  SetReal(result, IO_WheelDown(0));
}

// keyboard_virtual_*, browser_input_capture: nothing on this platform.
void F_Nothing(RValue&, CInstance*, CInstance*, int, RValue*) {}

void F_KeyboardClear(RValue&, CInstance*, CInstance*, int, RValue* args) {
  int32_t key = Arg_GetInt32(args, 0);
  ProcessMessages();
  IO_ClearKey(key);
}

void F_MouseClear(RValue&, CInstance*, CInstance*, int, RValue* args) {
  int32_t button = Arg_GetInt32(args, 0);
  ProcessMessages();
  IO_ClearMouseButton(button);
}

void F_IoClear(RValue&, CInstance*, CInstance*, int, RValue*) {
  ProcessMessages();
  IO_Clear();
}

// Registered with no arguments; reads its first one (undefined when not
// given).
void F_DeviceMouseDbclickEnable(RValue&, CInstance*, CInstance*, int, RValue* args) {
  g_doubleClickEnabled = Arg_GetBool(args, 0);
}

void F_DeviceMouseCheckButton(RValue& result, CInstance*, CInstance*, int, RValue* args) {
  int32_t device = Arg_GetInt32(args, 0);
  SetReal(result, ButtonFamily(IO_DeviceButtonDown, Arg_GetInt32(args, 1), device));
}

void F_DeviceMouseCheckButtonPressed(RValue& result, CInstance*, CInstance*, int, RValue* args) {
  int32_t device = Arg_GetInt32(args, 0);
  SetReal(result, ButtonFamily(IO_DeviceButtonPressed, Arg_GetInt32(args, 1), device));
}

void F_DeviceMouseCheckButtonReleased(RValue& result, CInstance*, CInstance*, int, RValue* args) {
  int32_t device = Arg_GetInt32(args, 0);
  SetReal(result, ButtonFamily(IO_DeviceButtonReleased, Arg_GetInt32(args, 1), device));
}

// The mouse in room coordinates goes through the views: the world's
// builtins take these places (ViewMapping_RegisterDeviceMouseBuiltins).
void F_RoomMouseOfTheWorld(RValue&, CInstance*, CInstance*, int, RValue*) {}

void F_DeviceMouseRawX(RValue& result, CInstance*, CInstance*, int, RValue* args) {
  SetReal(result, IO_GetDeviceMouseXRaw(Arg_GetInt32(args, 0)));
}

void F_DeviceMouseRawY(RValue& result, CInstance*, CInstance*, int, RValue* args) {
  SetReal(result, IO_GetDeviceMouseYRaw(Arg_GetInt32(args, 0)));
}

void F_VirtualKeyAdd(RValue& result, CInstance*, CInstance*, int, RValue* args) {
  int32_t x = Arg_GetInt32(args, 0), y = Arg_GetInt32(args, 1);
  int32_t width = Arg_GetInt32(args, 2), height = Arg_GetInt32(args, 3);
  SetReal(result, VirtualKey_Add(x, y, width, height, Arg_GetInt32(args, 4)));
}

void IllegalHandle() {
  Error_Report("Illegal virtual key handle");
}

void F_VirtualKeyDelete(RValue&, CInstance*, CInstance*, int, RValue* args) {
  if (!VirtualKey_Delete(Arg_GetInt32(args, 0))) IllegalHandle();
}

void F_VirtualKeyShow(RValue&, CInstance*, CInstance*, int, RValue* args) {
  if (!VirtualKey_SetShown(Arg_GetInt32(args, 0), true)) IllegalHandle();
}

void F_VirtualKeyHide(RValue&, CInstance*, CInstance*, int, RValue* args) {
  if (!VirtualKey_SetShown(Arg_GetInt32(args, 0), false)) IllegalHandle();
}

struct BuiltinDef {
  const char* name;
  TQL_BuiltinFunction function;
  int32_t argumentCount;
};

void Register(const BuiltinDef* defs, size_t count) {
  for (size_t i = 0; i < count; ++i) Code_Function_Add(defs[i].name, defs[i].function, defs[i].argumentCount);
}

const BuiltinDef kBeforeVirtual[] = {
    {"keyboard_get_numlock", F_KeyboardGetNumlock, 0},
    {"keyboard_set_numlock", F_KeyboardSetNumlock, 1},
    {"keyboard_key_press", F_KeyboardKeyPress, 1},
    {"keyboard_key_release", F_KeyboardKeyRelease, 1},
    {"keyboard_set_map", F_KeyboardSetMap, 2},
    {"keyboard_get_map", F_KeyboardGetMap, 1},
    {"keyboard_unset_map", F_KeyboardUnsetMap, 0},
    {"keyboard_check", F_KeyboardCheck, 1},
    {"keyboard_check_pressed", F_KeyboardCheckPressed, 1},
    {"keyboard_check_released", F_KeyboardCheckReleased, 1},
    {"keyboard_check_direct", F_KeyboardCheckDirect, 1},
    {"mouse_check_button", F_MouseCheckButton, 1},
    {"mouse_check_button_pressed", F_MouseCheckButtonPressed, 1},
    {"mouse_check_button_released", F_MouseCheckButtonReleased, 1},
    {"mouse_wheel_up", F_MouseWheelUp, 0},
    {"mouse_wheel_down", F_MouseWheelDown, 0},
};

const BuiltinDef kVirtualKeyboard[] = {
    {"keyboard_virtual_show", F_Nothing, 4},
    {"keyboard_virtual_hide", F_Nothing, 0},
    {"keyboard_virtual_status", F_Nothing, 0},
    {"keyboard_virtual_height", F_Nothing, 0},
};

const BuiltinDef kAfterVirtual[] = {
    {"keyboard_clear", F_KeyboardClear, 1},
    {"mouse_clear", F_MouseClear, 1},
    {"io_clear", F_IoClear, 0},
    {"device_mouse_dbclick_enable", F_DeviceMouseDbclickEnable, 0},
    {"browser_input_capture", F_Nothing, 1},
};

const BuiltinDef kVirtualKeys[] = {
    {"Kestrel_AddVirtualKey", F_VirtualKeyAdd, 5},   {"Kestrel_DeleteVirtualKey", F_VirtualKeyDelete, 1},
    {"Kestrel_ShowVirtualKey", F_VirtualKeyShow, 1}, {"Kestrel_HideVirtualKey", F_VirtualKeyHide, 1},
    {"virtual_key_add", F_VirtualKeyAdd, 5},         {"virtual_key_delete", F_VirtualKeyDelete, 1},
    {"virtual_key_show", F_VirtualKeyShow, 1},       {"virtual_key_hide", F_VirtualKeyHide, 1},
};

const BuiltinDef kKestrelMouse[] = {
    {"Kestrel_MouseCheckButton", F_DeviceMouseCheckButton, 2},
    {"Kestrel_MouseCheckButtonPressed", F_DeviceMouseCheckButtonPressed, 2},
    {"Kestrel_MouseCheckButtonReleased", F_DeviceMouseCheckButtonReleased, 2},
    {"Kestrel_MouseX", F_RoomMouseOfTheWorld, 1},
    {"Kestrel_MouseY", F_RoomMouseOfTheWorld, 1},
    {"Kestrel_MouseXRaw", F_DeviceMouseRawX, 1},
    {"Kestrel_MouseYRaw", F_DeviceMouseRawY, 1},
};

const BuiltinDef kDeviceMouse[] = {
    {"device_mouse_check_button", F_DeviceMouseCheckButton, 2},
    {"device_mouse_check_button_pressed", F_DeviceMouseCheckButtonPressed, 2},
    {"device_mouse_check_button_released", F_DeviceMouseCheckButtonReleased, 2},
    {"device_mouse_x", F_RoomMouseOfTheWorld, 1},
    {"device_mouse_y", F_RoomMouseOfTheWorld, 1},
    {"device_mouse_raw_x", F_DeviceMouseRawX, 1},
    {"device_mouse_raw_y", F_DeviceMouseRawY, 1},
};

}  // namespace

void Input_RegisterBuiltins(bool newFormat) {
  Register(kBeforeVirtual, std::size(kBeforeVirtual));
  if (newFormat) Register(kVirtualKeyboard, std::size(kVirtualKeyboard));
  Register(kAfterVirtual, std::size(kAfterVirtual));
}

void Input_RegisterVirtualKeyBuiltins() {
  Register(kVirtualKeys, std::size(kVirtualKeys));
}

void Input_RegisterKestrelMouseBuiltins() {
  Register(kKestrelMouse, std::size(kKestrelMouse));
}

void Input_RegisterDeviceMouseBuiltins() {
  Register(kDeviceMouse, std::size(kDeviceMouse));
}
