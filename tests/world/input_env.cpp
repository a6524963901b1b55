#include "input_env.h"

#include <SDL2/SDL.h>

#include "gfx/display/window.h"
#include "input/virtual_key_table.h"
#include "platform/events.h"
#include "platform/virtual_keys.h"
#include "platform/window.h"

void ResetInput() {
  IO_Quit();
  platform::Events_Flush();
  IO_State() = IOState{};
  IO_Pending() = PendingInput{};
  for (int32_t i = 0; i < IO_TOUCH_COUNT; ++i) IO_LiveTouches()[i] = TouchPoint{};
  IO_ResetFirstCopy();
  IO_Init();
}

void StartInput() {
  ResetInput();
  // The first frame runs before the first message drain.
  IO_Update(nullptr);
}

// Pushed onto the real queue and taken off it, where the system's key state
// is kept; the system answers only while its video runs.
void SystemKey(int32_t code, bool down) {
  ASSERT_TRUE(platform::Video_Start().started);
  ASSERT_TRUE(platform::Events_Init());
  SDL_Event e{};
  const uint8_t button = code == platform::VK_LBUTTON    ? SDL_BUTTON_LEFT
                         : code == platform::VK_RBUTTON  ? SDL_BUTTON_RIGHT
                         : code == platform::VK_MBUTTON  ? SDL_BUTTON_MIDDLE
                         : code == platform::VK_XBUTTON1 ? SDL_BUTTON_X1
                         : code == platform::VK_XBUTTON2 ? SDL_BUTTON_X2
                                                         : 0;
  if (button != 0) {
    e.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
    e.button.button = button;
  } else {
    const int32_t scancode = platform::VirtualKey_ToScancode(code);
    ASSERT_NE(scancode, 0) << "no key has code " << code;
    e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
    e.key.keysym.scancode = static_cast<SDL_Scancode>(scancode);
  }
  ASSERT_EQ(SDL_PushEvent(&e), 1);
  platform::Event taken;
  while (platform::Events_Poll(&taken)) {
  }
}
