// The joystick stage: axis and button events of the two legacy joysticks,
// as mouse-event numbers. It does no work at all for a game without
// joystick events; input probes the devices only when asked to.
#include "world/events/joystick_events.h"

#include "input/gamepad_backend.h"
#include "input/legacy_joysticks.h"
#include "world/events/event_dispatch.h"
#include "world/object_lists.h"

namespace {

constexpr uint32_t kLow = 20000;
constexpr uint32_t kHigh = 44000;

int32_t g_haveJoystickEvents = -1;  // decided once per run

bool AnyJoystickEvent() {
  int32_t total = 0;
  auto add = [&](int32_t from, int32_t to) {
    for (int32_t n = from; n <= to; ++n) total += Object_EventList(EV_MOUSE, n).count;
  };
  add(16, 19);
  add(21, 28);
  add(31, 34);
  add(36, 43);
  return total > 0;
}

// Joystick 1 uses numbers 16..19 and 21..28; joystick 2 the same plus 15.
void Deliver(int j, const platform::JoystickState& s) {
  int32_t base = j == 0 ? 0 : 15;
  if (s.x < kLow) Run_MouseEvent(16 + base);
  if (s.x > kHigh) Run_MouseEvent(17 + base);
  if (s.y < kLow) Run_MouseEvent(18 + base);
  if (s.y > kHigh) Run_MouseEvent(19 + base);
  for (int32_t k = 1; k <= 8; ++k)
    if (s.buttons & (1u << (k - 1))) Run_MouseEvent(20 + k + base);
}

}  // namespace

void Joystick_ResetDecision() {
  g_haveJoystickEvents = -1;
  Joystick_ForgetPresence();
}

void Run_JoystickEvents() {
  if (Gamepad_Options().noDirectInput) return;
  if (g_haveJoystickEvents < 0) g_haveJoystickEvents = AnyJoystickEvent() ? 1 : 0;
  if (g_haveJoystickEvents == 0) return;
  for (int j = 0; j < 2; ++j) {
    platform::JoystickState state;
    if (Joystick_ReadPresent(j, &state)) Deliver(j, state);
  }
}
