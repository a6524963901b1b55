// The scancode / virtual-key table and the system keyboard queries.
#include "platform/system_input.h"

#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>

#include "platform/virtual_keys.h"

namespace {

using namespace platform;

TEST(VirtualKeys, TableRoundTrips) {
  int32_t keys = 0;
  for (int32_t code = 0; code < 256; ++code) {
    int32_t scancode = VirtualKey_ToScancode(code);
    if (scancode == 0) continue;
    ++keys;
    int32_t back = VirtualKey_FromScancode(scancode);
    if (code == VK_SHIFT || code == VK_CONTROL || code == VK_ALT) {
      EXPECT_EQ(VirtualKey_Sideless(back), code);  // the left key stands for either
    } else {
      EXPECT_EQ(back, code) << code;
    }
  }
  EXPECT_GT(keys, 100);
  struct Case {
    SDL_Scancode scancode;
    int32_t code;
  } cases[] = {
      {SDL_SCANCODE_A, 'A'},          {SDL_SCANCODE_Z, 'Z'},       {SDL_SCANCODE_0, '0'},
      {SDL_SCANCODE_9, '9'},          {SDL_SCANCODE_F1, 0x70},     {SDL_SCANCODE_F24, 0x87},
      {SDL_SCANCODE_RETURN, 13},      {SDL_SCANCODE_KP_ENTER, 13}, {SDL_SCANCODE_ESCAPE, 27},
      {SDL_SCANCODE_LEFT, 37},        {SDL_SCANCODE_RSHIFT, 161},  {SDL_SCANCODE_RALT, 165},
      {SDL_SCANCODE_SEMICOLON, 0xBA}, {SDL_SCANCODE_UNKNOWN, 0},   {SDL_SCANCODE_KP_0, 0x60},
  };
  for (const Case& c : cases) EXPECT_EQ(VirtualKey_FromScancode(c.scancode), c.code) << c.scancode;
  EXPECT_EQ(VirtualKey_Sideless(VK_RCONTROL), VK_CONTROL);
  EXPECT_EQ(VirtualKey_Sideless('A'), 'A');
}

// Video starts once and stays up for the process (a window test before this
// one leaves it started), so the queries without it are asked in a fresh
// process; each check that fails names itself there.
TEST(SystemInput, AnswersNothingWithoutVideo) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        bool ok = true;
        const auto check = [&ok](bool held, const char* what) {
          if (held) return;
          std::fprintf(stderr, "failed: %s\n", what);
          ok = false;
        };
        check(SDL_WasInit(SDL_INIT_VIDEO) == 0, "video not started");
        check(!SystemInput_KeyDown('A'), "no key down");
        check(!SystemInput_KeyDown(VK_LBUTTON), "no button down");
        check(!SystemInput_NumLockOn(), "num lock off");
        check(!SystemInput_PushKey('A', true), "no key pushed");
        check(!SystemInput_WindowFocused(), "no window focused");
        int32_t x = 1;
        int32_t y = 1;
        check(!SystemInput_CursorScreen(&x, &y) && x == 0, "no cursor, at 0");
        SystemInput_WarpMouse(5, 5);  // harmless
        std::_Exit(ok ? 0 : 1);
      },
      testing::ExitedWithCode(0), "");
}

// A synthetic key event comes back through the event queue.
TEST(SystemInput, SyntheticKeysArriveAtTheNextDrain) {
  ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_VIDEO), 0) << SDL_GetError();
  SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
  EXPECT_TRUE(SystemInput_PushKey('Q', true));
  EXPECT_TRUE(SystemInput_PushKey('Q', false));
  EXPECT_FALSE(SystemInput_PushKey(0xFF, true));  // no key has that code
  bool wasOn = SystemInput_NumLockOn();
  SystemInput_ToggleNumLock();
  EXPECT_NE(SystemInput_NumLockOn(), wasOn);
  std::vector<std::pair<Uint32, int32_t>> keys;
  SDL_Event e;
  while (SDL_PollEvent(&e))
    if (e.type == SDL_KEYDOWN || e.type == SDL_KEYUP)
      keys.push_back({e.type, VirtualKey_FromScancode(e.key.keysym.scancode)});
  EXPECT_EQ(keys,
            (std::vector<std::pair<Uint32, int32_t>>{
                {SDL_KEYDOWN, 'Q'}, {SDL_KEYUP, 'Q'}, {SDL_KEYDOWN, VK_NUMLOCK}, {SDL_KEYUP, VK_NUMLOCK}}));
  EXPECT_FALSE(SystemInput_KeyDown('Q'));  // the queue is not the key state
  SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

}  // namespace
