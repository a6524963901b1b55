#include "world/rooms/gui_mouse.h"

#include <cmath>

#include "core/code/builtin_args.h"
#include "core/code/builtin_table.h"
#include "input/io_state.h"
#include "world/rooms/room_draw.h"

namespace {

// The device's window position through the GUI projection, floored; another
// device leaves the result undefined.
void DeviceToGui(RValue& result, RValue* args, bool wantY) {
  int32_t device = Arg_GetInt32(args, 0);
  if (device < 0 || device >= IO_DEVICE_COUNT) return;
  const IOState& s = IO_State();
  float gx = 0, gy = 0;
  IO_WindowToGUI(GUI_WindowToGUIMatrix(), static_cast<float>(s.deviceX[device]),
                 static_cast<float>(s.deviceY[device]), &gx, &gy);
  RValue_AssignReal(&result, std::floor(wantY ? gy : gx));
}

void F_DeviceMouseXToGui(RValue& result, CInstance*, CInstance*, int, RValue* args) {
  DeviceToGui(result, args, false);
}

void F_DeviceMouseYToGui(RValue& result, CInstance*, CInstance*, int, RValue* args) {
  DeviceToGui(result, args, true);
}

}  // namespace

void GUI_RegisterDeviceMouseBuiltins() {
  Code_Function_Add("device_mouse_x_to_gui", F_DeviceMouseXToGui, 1);
  Code_Function_Add("device_mouse_y_to_gui", F_DeviceMouseYToGui, 1);
}
