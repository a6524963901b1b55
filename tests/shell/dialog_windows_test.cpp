// The in-window text-entry dialog driven by window events, as a person
// would: typing, then Enter or Escape.
#include "shell/dialog_windows.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

#include "gfx/display.h"
#include "platform/window.h"

namespace {

constexpr int kWindowSize = 320;

class DialogWindows : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::WindowDesc desc;
    desc.width = desc.height = kWindowSize;
    desc.visible = false;
    std::string error;
    window_ = platform::Window::Create(desc, &error);
    ASSERT_NE(window_, nullptr) << error;
    ASSERT_TRUE(GR_D3D_Init(window_.get(), kWindowSize, kWindowSize, 0));
  }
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

// Frames: type at 4, Enter down at 8 and up at 12; past 300 the window is
// closed so that nothing can hang.
void TypeThenEnter(int frame) {
  if (frame == 4) DialogWindows::Type("h\xC3\xA9llo");
  if (frame == 8) DialogWindows::Key(SDLK_RETURN, true);
  if (frame == 12) DialogWindows::Key(SDLK_RETURN, false);
  if (frame == 300) {
    SDL_Event quit{};
    quit.type = SDL_QUIT;
    DialogWindows::Push(quit);
  }
}

void Escape(int frame) {
  if (frame == 4) DialogWindows::Type("ignored");
  if (frame == 8) DialogWindows::Key(SDLK_ESCAPE, true);
  if (frame == 12) DialogWindows::Key(SDLK_ESCAPE, false);
  if (frame == 300) {
    SDL_Event quit{};
    quit.type = SDL_QUIT;
    DialogWindows::Push(quit);
  }
}

TEST_F(DialogWindows, TypedTextIsTheAnswerOnEnter) {
  DialogWindow_FrameHook() = TypeThenEnter;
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
  DialogWindow_FrameHook() = Escape;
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
