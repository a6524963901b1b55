// The mouse devices in GUI coordinates, through the GUI projection the room
// drawing sets up: an 800 x 600 window over a GUI of 200 x 150.
#include "world/rooms/gui_mouse.h"

#include "gfx/display/display.h"
#include "input/io_state.h"
#include "room_env.h"
#include "world/rooms/room_draw.h"

namespace {

TEST_F(RoomTest, TheMouseDevicesReachTheGuiThroughItsProjection) {
  if (Code_Function_FindBuiltin("device_mouse_x_to_gui") < 0) GUI_RegisterDeviceMouseBuiltins();
  const DisplayState display = g_Display;
  const GUISizeSettings gui = Room_GetGUISize();
  g_Display.window = nullptr;
  g_Display.window_width = 800;
  g_Display.window_height = 600;
  GUISizeSettings half;
  half.guiWidth = 200;
  half.guiHeight = 150;
  Room_SetGUISize(half);
  IOState& io = IO_State();
  io.deviceX[0] = 800, io.deviceY[0] = 600;
  io.deviceX[9] = 403, io.deviceY[9] = 3;
  EXPECT_EQ(CallBuiltin("device_mouse_x_to_gui", {RValue(0.0)}).real, 200);
  EXPECT_EQ(CallBuiltin("device_mouse_y_to_gui", {RValue(0.0)}).real, 150);
  EXPECT_EQ(CallBuiltin("device_mouse_x_to_gui", {RValue(9.0)}).real, 100) << "100.75, floored";
  EXPECT_EQ(CallBuiltin("device_mouse_y_to_gui", {RValue(9.0)}).real, 0);
  for (double device : {10.0, -1.0}) {
    EXPECT_EQ(CallBuiltin("device_mouse_x_to_gui", {RValue(device)}).Kind(), VALUE_UNDEFINED) << device;
    EXPECT_EQ(CallBuiltin("device_mouse_y_to_gui", {RValue(device)}).Kind(), VALUE_UNDEFINED) << device;
  }
  io.deviceX[0] = io.deviceY[0] = io.deviceX[9] = io.deviceY[9] = 0;
  Room_SetGUISize(gui);
  g_Display = display;
}

}  // namespace
