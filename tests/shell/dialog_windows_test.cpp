// The in-window text-entry dialog driven by window events, as a person
// would: typing, then Enter or Escape.
#include "shell/dialog_windows.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

#include "display_env.h"
#include "gfx/display.h"
#include "platform/window.h"

namespace {

constexpr int kWindowSize = 320;

class DialogWindows : public ::testing::Test {
 protected:
  void SetUp() override { StartTestDisplay(kWindowSize, &window_); }
  void TearDown() override {
    DialogWindow_FrameHook() = nullptr;
    GR_D3D_Finish();
    window_.reset();
    g_Display = DisplayState{};
  }


 public:
  static void Push(const SDL_Event& e) {
    SDL_Event copy = e;
    SDL_PushEvent(&copy);
  }
  static void Type(const char* text) {
    SDL_Event e{};
    e.type = SDL_TEXTINPUT;
    std::strncpy(e.text.text, text, sizeof e.text.text - 1);
    Push(e);
  }
  static void Key(SDL_Keycode key, bool down) {
    SDL_Event e{};
    e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
    e.key.state = down ? SDL_PRESSED : SDL_RELEASED;
    e.key.keysym.sym = key;
    e.key.keysym.scancode = SDL_GetScancodeFromKey(key);
    Push(e);
  }

 protected:
  std::unique_ptr<platform::Window> window_;
};

// What the player does: type at frame 4, press the key at 8 and let it go
// at 12; past 300 the window is closed so that nothing can hang.
const char* g_typed = "";
SDL_Keycode g_key = SDLK_RETURN;

void Play(int frame) {
  if (frame == 4) DialogWindows::Type(g_typed);
  if (frame == 8 || frame == 12) DialogWindows::Key(g_key, frame == 8);
  if (frame == 300) {
    SDL_Event quit{};
    quit.type = SDL_QUIT;
    DialogWindows::Push(quit);
  }
}

TEST_F(DialogWindows, TypedTextIsTheAnswerOnEnter) {
  g_typed = "h\xC3\xA9llo";
  g_key = SDLK_RETURN;
  DialogWindow_FrameHook() = Play;
  DialogTextEntry request;
  request.caption = "Made with Tessera";
  request.prompt = "Your name?";
  request.text = "";
  DialogAnswer answer;
  ASSERT_TRUE(DialogWindow_Run(request, &answer));
  EXPECT_TRUE(answer.accept);
  EXPECT_EQ(answer.text, "h\xC3\xA9llo");
}

TEST_F(DialogWindows, EscapeCancelsAndLoginKeepsItsDefaults) {
  g_typed = "ignored";
  g_key = SDLK_ESCAPE;
  DialogWindow_FrameHook() = Play;
  DialogTextEntry request;
  request.kind = DialogEntryKind::Login;
  request.text = "me";
  request.password = "pw";
  DialogAnswer answer;
  ASSERT_TRUE(DialogWindow_Run(request, &answer));
  EXPECT_FALSE(answer.accept);
  EXPECT_EQ(answer.text, "");
  EXPECT_EQ(answer.password, "");
}

TEST(DialogWindowsWithoutDisplay, NothingToShowOn) {
  DialogAnswer answer;
  EXPECT_FALSE(DialogWindow_Run(DialogTextEntry{}, &answer));
}

}  // namespace
