// The locked mouse in a real window (the ctest entry input.UnderX runs this
// under an Xvfb of its own; elsewhere it is skipped): each frame moves the
// cursor back to the client centre while the window has the focus, and the
// move comes back through the queue as the next position.
#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <thread>

#include "gfx/display/display.h"
#include "input/io_state.h"
#include "input_env.h"
#include "platform/events.h"
#include "platform/window.h"

namespace {

// Takes the queue's events, the mouse moves written to the input state as
// the window procedure writes them; true once the window has the focus.
bool Drain(platform::Window* window) {
  platform::Event e;
  while (platform::Events_Poll(&e))
    if (e.kind == platform::EventKind::MouseMove) IO_OnMouseMove(e.x, e.y);
  return window->HasFocus();
}

class MouseLockUnderX : public InputStateTest {
 protected:
  void SetUp() override {
    const platform::VideoStatus& video = platform::Video_Start();
    if (!video.started || video.windowless) GTEST_SKIP() << "no X server: " << video.driver;
    ASSERT_TRUE(platform::Events_Init());
    InputStateTest::SetUp();
    platform::WindowDesc desc;
    desc.width = 641;  // the centre truncates: (320, 240)
    desc.height = 480;
    std::string error;
    window_ = platform::Window::Create(desc, &error);
    ASSERT_NE(window_, nullptr) << error;
    saved_ = g_Display;
    g_Display.window = window_.get();
    window_->Raise();
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (!Drain(window_.get()) && std::chrono::steady_clock::now() < until)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ASSERT_TRUE(window_->HasFocus()) << "the window never took the focus";
  }
  void TearDown() override {
    if (!window_) return;
    IO_SetMouseLocked(false);
    g_Display = saved_;
    window_.reset();
    InputStateTest::TearDown();
  }
  // One frame, then the queue as the main loop drains it after the frame:
  // until the cursor's move back to the centre has come through when the
  // frame should have made one (the X server takes its time under load),
  // else for a tenth of a second.
  void FrameAndDrain(bool recentres = true) {
    Frame();
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(recentres ? 3000 : 100);
    while (std::chrono::steady_clock::now() < until) {
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
      Drain(window_.get());
      if (recentres && IO_Pending().mouseX == 320 && IO_Pending().mouseY == 240) break;
    }
  }

  void WaitForPending(int32_t x, int32_t y) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(3);
    while ((IO_Pending().mouseX != x || IO_Pending().mouseY != y) &&
           std::chrono::steady_clock::now() < until) {
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
      Drain(window_.get());
    }
    ASSERT_EQ(IO_Pending().mouseX, x);
    ASSERT_EQ(IO_Pending().mouseY, y);
  }

  std::unique_ptr<platform::Window> window_;
  DisplayState saved_;
};

TEST_F(MouseLockUnderX, TheLockedMouseReturnsToTheCentreOnlyWhileTheWindowHasTheFocus) {
  IO_SetMouseLocked(true);
  for (int f = 0; f < 10; ++f) FrameAndDrain();  // the warm-up: no deltas, but recentred
  EXPECT_EQ(IO_Pending().mouseX, 320);
  EXPECT_EQ(IO_Pending().mouseY, 240);
  window_->WarpMouse(330, 250);  // the player moves the mouse
  WaitForPending(330, 250);
  FrameAndDrain();
  EXPECT_EQ(IO_State().mouseDeltaX, 10);
  EXPECT_EQ(IO_State().mouseDeltaY, 10);
  EXPECT_EQ(IO_Pending().mouseX, 320) << "back at the centre";
  FrameAndDrain();
  EXPECT_EQ(IO_State().mouseDeltaX, 0);
  EXPECT_EQ(IO_State().mouseDeltaY, 0);

  // Another window takes the focus: the cursor stays where the player put it.
  std::string error;
  platform::WindowDesc small;
  small.width = small.height = 40;
  std::unique_ptr<platform::Window> other = platform::Window::Create(small, &error);
  ASSERT_NE(other, nullptr) << error;
  other->SetClientPosition(0, 0);  // clear of the first: the mouse stays over that one
  other->Raise();
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (Drain(window_.get()) && std::chrono::steady_clock::now() < until)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  ASSERT_FALSE(window_->HasFocus());
  window_->WarpMouse(300, 200);
  WaitForPending(300, 200);
  FrameAndDrain(false);
  EXPECT_EQ(IO_State().mouseDeltaX, -20);
  EXPECT_EQ(IO_Pending().mouseX, 300) << "not moved back";
  EXPECT_EQ(IO_Pending().mouseY, 200);
}

}  // namespace
