// SDL's events pushed onto the queue come off it once, translated into the
// runner's terms; what was held is what the queue said.
#include "platform/events.h"

#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "platform/virtual_keys.h"
#include "tests/platform/sdl_events.h"

namespace {

using platform::Event;
using platform::EventKind;

class Events : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(platform::Events_Init());
    platform::Events_Flush();
  }
  void TearDown() override { platform::Events_Flush(); }
  // The one event SDL's e becomes.
  static Event Through(SDL_Event e) {
    EXPECT_EQ(SDL_PushEvent(&e), 1);
    Event out;
    EXPECT_TRUE(platform::Events_Poll(&out));
    Event none;
    EXPECT_FALSE(platform::Events_Poll(&none)) << "one event in, one out";
    return out;
  }
};

using sdltest::Button;
using sdltest::Key;

TEST_F(Events, KeysBecomeVirtualKeysWithTheirRepeatAndAlt) {
  Event a = Through(Key(SDL_KEYDOWN, SDL_SCANCODE_A, 0, true));
  EXPECT_EQ(a.kind, EventKind::KeyDown);
  EXPECT_EQ(a.key, 'A');
  EXPECT_TRUE(a.repeat);
  EXPECT_FALSE(a.alt);
  Event enter = Through(Key(SDL_KEYDOWN, SDL_SCANCODE_RETURN, KMOD_RALT));
  EXPECT_EQ(enter.key, 13);
  EXPECT_TRUE(enter.alt);
  Event alt = Through(Key(SDL_KEYUP, SDL_SCANCODE_RALT));
  EXPECT_EQ(alt.kind, EventKind::KeyUp);
  EXPECT_EQ(alt.key, platform::VK_RALT);  // the sided code; the window gives the sideless one too
  EXPECT_EQ(Through(Key(SDL_KEYDOWN, SDL_SCANCODE_UNKNOWN)).kind, EventKind::Other) << "no code: nothing";
}

// The runner numbers the right button 2 and the middle 3, SDL the other way;
// a captured mouse reports positions left of and above the window.
TEST_F(Events, ButtonsAreTheRunnersAndPositionsKeepTheirSign) {
  struct Case {
    uint8_t sdl;
    int32_t button;
  };
  for (const Case& c : {Case{SDL_BUTTON_LEFT, 1}, Case{SDL_BUTTON_RIGHT, 2}, Case{SDL_BUTTON_MIDDLE, 3},
                        Case{SDL_BUTTON_X1, 4}, Case{SDL_BUTTON_X2, 5}}) {
    Event e = Through(Button(SDL_MOUSEBUTTONDOWN, c.sdl, -20, -70000));
    EXPECT_EQ(e.kind, EventKind::MouseDown);
    EXPECT_EQ(e.button, c.button);
    EXPECT_EQ(e.x, -20);
    EXPECT_EQ(e.y, -70000);
  }
  EXPECT_EQ(Through(Button(SDL_MOUSEBUTTONUP, SDL_BUTTON_LEFT, -1, 2)).kind, EventKind::MouseUp);
  EXPECT_EQ(Through(Button(SDL_MOUSEBUTTONDOWN, 9, 0, 0)).kind, EventKind::Other)
      << "a button the runner lacks";
  SDL_Event motion{};
  motion.type = SDL_MOUSEMOTION;
  motion.motion.x = -5;
  motion.motion.y = 40000;
  Event m = Through(motion);
  EXPECT_EQ(m.kind, EventKind::MouseMove);
  EXPECT_EQ(m.x, -5);
  EXPECT_EQ(m.y, 40000);
}

TEST_F(Events, TheWheelCountsNotchesAwayFromTheUser) {
  SDL_Event e{};
  e.type = SDL_MOUSEWHEEL;
  e.wheel.y = 2;
  EXPECT_EQ(Through(e).delta, 2);
  e.wheel.direction = SDL_MOUSEWHEEL_FLIPPED;
  EXPECT_EQ(Through(e).delta, -2);
  e.wheel.direction = SDL_MOUSEWHEEL_NORMAL;
  e.wheel.y = 400;  // no packing to overflow: still up
  EXPECT_EQ(Through(e).delta, 400);
}

TEST_F(Events, TextTouchesAndTheWindowsOwnEvents) {
  SDL_Event text{};
  text.type = SDL_TEXTINPUT;
  std::strcpy(text.text.text, "h\xC3\xA9");
  Event t = Through(text);
  EXPECT_EQ(t.kind, EventKind::Text);
  EXPECT_EQ(std::string(t.text), "h\xC3\xA9");

  SDL_Event finger{};
  finger.type = SDL_FINGERMOTION;
  finger.tfinger.fingerId = 7;
  finger.tfinger.x = 0.25f;
  finger.tfinger.y = 0.5f;
  Event f = Through(finger);
  EXPECT_EQ(f.kind, EventKind::TouchMove);
  EXPECT_EQ(f.finger, 7);
  EXPECT_FLOAT_EQ(f.fx, 0.25f);
  EXPECT_FLOAT_EQ(f.fy, 0.5f);

  struct Case {
    uint8_t sdl;
    EventKind kind;
  };
  for (const Case& c : {Case{SDL_WINDOWEVENT_SIZE_CHANGED, EventKind::WindowSized},
                        Case{SDL_WINDOWEVENT_FOCUS_GAINED, EventKind::FocusGained},
                        Case{SDL_WINDOWEVENT_FOCUS_LOST, EventKind::FocusLost},
                        Case{SDL_WINDOWEVENT_CLOSE, EventKind::WindowClosed},
                        Case{SDL_WINDOWEVENT_MOVED, EventKind::Other}}) {
    SDL_Event w{};
    w.type = SDL_WINDOWEVENT;
    w.window.event = c.sdl;
    EXPECT_EQ(Through(w).kind, c.kind) << int{c.sdl};
  }
  SDL_Event added{};
  added.type = SDL_CONTROLLERDEVICEADDED;
  EXPECT_EQ(Through(added).kind, EventKind::DeviceChange);
}

TEST_F(Events, ThreadMessagesAndTheQuitKeepTheirOrder) {
  ASSERT_TRUE(platform::Events_PostThreadMessage(0x402, 3, -8));
  ASSERT_TRUE(platform::Events_PostQuit());
  Event message, quit;
  ASSERT_TRUE(platform::Events_Poll(&message));
  EXPECT_EQ(message.kind, EventKind::ThreadMessage);
  EXPECT_EQ(message.message, 0x402u);
  EXPECT_EQ(message.wParam, 3);
  EXPECT_EQ(message.lParam, -8);
  ASSERT_TRUE(platform::Events_Poll(&quit));
  EXPECT_EQ(quit.kind, EventKind::Quit);
}

// A key held reads as held from the moment its event is taken off the queue
// until its release is; a dialog's own loop hands its events over too.
TEST_F(Events, WhatIsHeldIsWhatTheQueueSaid) {
  Through(Key(SDL_KEYDOWN, SDL_SCANCODE_LSHIFT));
  EXPECT_TRUE(platform::Events_ScancodeHeld(SDL_SCANCODE_LSHIFT));
  Through(Button(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_RIGHT, 0, 0));
  EXPECT_EQ(platform::Events_ButtonsHeld(), SDL_BUTTON_RMASK);
  platform::Events_Track(Key(SDL_KEYUP, SDL_SCANCODE_LSHIFT));
  EXPECT_FALSE(platform::Events_ScancodeHeld(SDL_SCANCODE_LSHIFT));
  Through(Button(SDL_MOUSEBUTTONUP, SDL_BUTTON_RIGHT, 0, 0));
  EXPECT_EQ(platform::Events_ButtonsHeld(), 0u);
  Through(Key(SDL_KEYDOWN, SDL_SCANCODE_Q));
  platform::Events_Flush();
  EXPECT_FALSE(platform::Events_ScancodeHeld(SDL_SCANCODE_Q));
}

}  // namespace
