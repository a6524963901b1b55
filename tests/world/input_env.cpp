#include "input_env.h"

#include "input/virtual_key_table.h"

FakeSystem& Fake() {
  static FakeSystem fake;
  return fake;
}

void ResetInput() {
  Fake() = FakeSystem{};
  IO_Quit();
  IO_State() = IOState{};
  IO_Pending() = PendingInput{};
  for (int32_t i = 0; i < IO_TOUCH_COUNT; ++i) IO_LiveTouches()[i] = TouchPoint{};
  IO_ResetFirstCopy();
  InputHooks& h = Input_Hooks();
  h = InputHooks{};
  h.systemKeyDown = [](int32_t code) { return Fake().keysDown.count(code) != 0; };
  h.windowSize = [](int32_t* w, int32_t* hgt) {
    *w = Fake().width;
    *hgt = Fake().height;
  };
  h.windowActive = [] { return Fake().active; };
  h.windowVisible = [] { return Fake().visible; };
  h.mouseSet = [](int32_t x, int32_t y) { Fake().cursorMoves.push_back({x, y}); };
  h.cursorScreen = [](int32_t* x, int32_t* y) { *x = *y = 0; };
  IO_Init();
}

void StartInput() {
  ResetInput();
  // The first frame runs before the first message drain.
  IO_Update();
}
