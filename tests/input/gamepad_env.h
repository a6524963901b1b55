#pragma once
// Test set-up for gamepads: the builtins registered once, the controller
// layer started, virtual joysticks attached by the test (detached at
// tear-down), and the connection events read back through async_load.
#include <cstdarg>
#include <cstdio>
#include <ostream>
#include <string>
#include <vector>

#include "core/errors/console.h"
#include "event_env.h"
#include "input/gamepad.h"
#include "tests/support/console_capture.h"

// A connection event as the game saw it.
struct PadEvent {
  std::string type;
  double pad;
  bool operator==(const PadEvent& o) const { return type == o.type && pad == o.pad; }
  friend void PrintTo(const PadEvent& e, std::ostream* os) { *os << e.type << " " << e.pad; }
};

// The motor speeds last sent to a virtual device (-1 before any).
struct RumbleSeen {
  int low = -1, high = -1;
};
RumbleSeen& LastRumble();

struct VirtualPad {
  bool controller = false;  // SDL gives it the pad layout
  uint16_t vendor = 0x1209, product = 0x0001;
  int axes = 6, buttons = 15, hats = 0;
  const char* name = "Test Pad";
};

class GamepadTest : public EventTest {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Attaches a virtual joystick; its SDL device index.
  int Attach(const VirtualPad& pad);
  void Detach(int deviceIndex);
  // The virtual device's values (applied at the next poll).
  void SetAxis(int deviceIndex, int axis, int value);
  void SetButton(int deviceIndex, int button, bool down);
  void SetHat(int deviceIndex, int hat, int mask);
  // A device change as the window delivers it, and one input frame (the
  // pads read as the window's focus is then).
  void DeviceChange();
  void Frame();
  // The connection events delivered since the last call.
  std::vector<PadEvent> Events();
  double Real(const char* name, std::initializer_list<RValue> args);
  std::string Text(const char* name, std::initializer_list<RValue> args);

  bool windowActive_ = true;
  std::vector<int> attached_;
  std::vector<PadEvent> events_;
};
