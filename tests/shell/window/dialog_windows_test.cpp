// The in-window dialogs driven by window events, as a person would: typing,
// then Enter or Escape; modal ones in their own loop, asynchronous ones in
// the game's frames; the file dialogs' folder browser.
#include "input/dialog_windows.h"

#include <SDL.h>
#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "builtin_set.h"
#include "core/memory/thread.h"
#include "core/values/counted_string.h"
#include "display_env.h"
#include "ds/collections/ds_map.h"
#include "ds/collections/ds_registry.h"
#include "event_env.h"
#include "gfx/display/display.h"
#include "gfx/display/window.h"
#include "input/file_browser.h"
#include "input/io_state.h"
#include "io/files/save_area.h"
#include "platform/events.h"
#include "platform/gpu/device.h"
#include "platform/message_box.h"
#include "platform/window.h"
#include "shell/builtins/dialog_builtins.h"
#include "shell/loop/entry.h"
#include "shell/loop/frame_services.h"
#include "world/events/event_dispatch.h"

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
  EXPECT_FALSE(DialogWindow_Open(DialogTextEntry{}, 1));
}

}  // namespace

namespace {

// A small folder tree in a fresh temporary folder.
class Folder {
 public:
  Folder() {
    char name[] = "/tmp/dialog_browser_XXXXXX";
    // No folder (a full disk) leaves the root empty for the test to report.
    const char* made = mkdtemp(name);
    if (!made) return;
    root = made;
    for (const char* d : {"b_dir", "A_dir", ".hidden_dir", "b_dir/inner"})
      std::filesystem::create_directory(root + "/" + d);
    for (const char* f : {"notes.txt", "Big.TXT", "pic.png", ".secret.txt", "b_dir/deep.txt"})
      std::ofstream(root + "/" + f) << "x";
  }
  ~Folder() {
    if (!root.empty()) std::filesystem::remove_all(root);
  }
  std::string root;
};

std::vector<std::string> Names(const FileBrowser& b) {
  std::vector<std::string> out;
  for (const FileBrowser::Entry& e : b.Entries()) out.push_back(e.folder ? e.name + "/" : e.name);
  return out;
}

TEST(FileBrowser, ListsFilteredFilesUnderFoldersAndMovesAround) {
  Folder folder;
  ASSERT_FALSE(folder.root.empty()) << "no temporary folder could be made";
  const auto filters = FileBrowser::ParseFilter("Text files|*.txt;*.md|All files|*.*");
  ASSERT_EQ(filters.size(), 2u);
  EXPECT_EQ(filters[0].description, "Text files");
  EXPECT_EQ(filters[0].patterns, (std::vector<std::string>{"*.txt", "*.md"}));
  EXPECT_TRUE(filters[1].patterns.empty());  // every file
  EXPECT_EQ(FileBrowser::ParseFilter("*.png")[0].patterns, std::vector<std::string>{"*.png"});

  FileBrowser b;
  ASSERT_TRUE(b.Open(folder.root + "/b_dir/.."));
  EXPECT_EQ(b.Folder(), folder.root);
  b.SetFilter(filters, 0);
  EXPECT_EQ(Names(b), (std::vector<std::string>{"A_dir/", "b_dir/", "Big.TXT", "notes.txt"}));
  b.SetFilter(filters, 1);
  EXPECT_EQ(Names(b), (std::vector<std::string>{"A_dir/", "b_dir/", "Big.TXT", "notes.txt", "pic.png"}));
  ASSERT_TRUE(b.Enter("b_dir"));
  EXPECT_EQ(Names(b), (std::vector<std::string>{"inner/", "deep.txt"}));
  EXPECT_EQ(b.PathOf("deep.txt"), folder.root + "/b_dir/deep.txt");
  EXPECT_EQ(b.PathOf("/etc/hosts"), "/etc/hosts");
  ASSERT_TRUE(b.Up());
  EXPECT_EQ(b.Folder(), folder.root);
  EXPECT_FALSE(b.Enter("no_such_dir"));
  EXPECT_EQ(b.Folder(), folder.root);  // a folder that cannot be read leaves the browser where it was
}

// The asynchronous dialogs in the game's frames: the game's events pass
// through the dialog's step of the message pump, each frame ends with the
// dialog's drawing, and the answers arrive as event 63.
class AsyncDialogWindows : public EventTest {
 protected:
  void SetUp() override {
    EventTest::SetUp();
    // The offscreen driver counts as no display, where the dialogs fall back
    // to their modal forms: these run under an X server (shell.UnderX).
    if (!platform::Platform_HasDisplay()) GTEST_SKIP() << "no display for the window's dialogs";
    Thread_MarkMainThread();
    StartTestDisplay(kWindowSize, &window_);
    ASSERT_TRUE(platform::Events_Init());
    platform::Events_Flush();
    std::memset(&IO_Pending(), 0, sizeof(PendingInput));
    IO_ResetKeyMap();
    static BuiltinSet builtins{[] { Dialog_RegisterBuiltins(); }};
    builtins.Ensure();
    datafile::ObjectDef a = ::Obj("a");
    AddEvent(a, EV_OTHER, 63, 1);
    Load({a});
    room_->Add(0);
    On(0, EV_OTHER, 63, [this](CInstance*) {
      std::map<std::string, std::string> seen;
      DsMap_Get(Event_AsyncLoad())->ForEach([&seen](const DsMapEntry* e) {
        char* text = RValue_ToText(&e->value);
        seen[e->key.Text()] = text;
        String_Free(text);
        return true;
      });
      answers_.push_back(seen);
    });
  }
  void TearDown() override {
    if (!window_) return EventTest::TearDown();
    DialogWindow_FrameHook() = nullptr;
    DialogQueue_Reset();
    std::memset(&IO_Pending(), 0, sizeof(PendingInput));
    Run_AsyncEvents();
    DS_FreeAll();
    GR_D3D_Finish();
    window_.reset();
    g_Display = DisplayState{};
    EventTest::TearDown();
  }
  // One game frame: the pending window events through the message pump, a
  // drawn frame and the asynchronous events.
  void Frame() {
    ProcessMessages();
    ++frames_;
    ASSERT_TRUE(FrameServices_StartFrame());
    FrameServices_EndFrame(true);
    Run_AsyncEvents();
  }
  void RunUntilAnswered(size_t answers) {
    for (int i = 0; i < 200 && answers_.size() < answers; ++i) Frame();
  }

  std::unique_ptr<platform::Window> window_;
  std::vector<std::map<std::string, std::string>> answers_;
  int frames_ = 0;
};

TEST_F(AsyncDialogWindows, TheGameGoesOnWhileTheDialogWaitsAndQueuedOnesFollow) {
  g_typed = "bob";
  g_key = SDLK_RETURN;
  DialogWindow_FrameHook() = Play;
  const double input = Call("get_string_async", {RValue("Name?"), RValue("x")}).real;
  const double question = Call("show_question_async", {RValue("Sure?")}).real;
  EXPECT_TRUE(DialogWindow_IsOpen());  // the builtin returned at once
  EXPECT_EQ(DialogQueue_Count(), 2);
  RunUntilAnswered(1);
  ASSERT_EQ(answers_.size(), 1u);
  EXPECT_GT(frames_, 8);  // frames ran while the dialog was open
  EXPECT_EQ(IO_Pending().keyboardString[0], 0u) << "the typing went to the dialog, not to the game";
  // The default text starts selected, so typing replaces it.
  EXPECT_EQ(answers_[0], (std::map<std::string, std::string>{{"id", std::to_string(static_cast<int>(input))},
                                                             {"result", "bob"},
                                                             {"value", "0"},
                                                             {"status", "1"}}));
  // The question opened once the input was answered; Enter is its Yes.
  EXPECT_TRUE(DialogWindow_IsOpen());
  RunUntilAnswered(2);
  ASSERT_EQ(answers_.size(), 2u);
  EXPECT_EQ(answers_[1].at("id"), std::to_string(static_cast<int>(question)));
  EXPECT_EQ(answers_[1].at("result"), "1");
  EXPECT_FALSE(DialogWindow_IsOpen());
  EXPECT_EQ(DialogQueue_Count(), 0);
}

// The dialog is drawn over the game's frame: the frame's own colour stays at
// the corner, the dialog covers the centre.
TEST_F(AsyncDialogWindows, TheDialogIsDrawnOverTheFrame) {
  Call("show_message_async", {RValue("Hello")});
  ASSERT_TRUE(DialogWindow_IsOpen());
  gpu::Device* device = GR_D3D_Device();
  const float green[4] = {0, 1, 0, 1};
  std::vector<uint32_t> pixels(kWindowSize * kWindowSize);
  for (int frame = 0; frame < 3; ++frame) {
    ASSERT_TRUE(FrameServices_StartFrame());
    device->ClearRenderTarget(device->GetBackBufferTarget(), green);
    FrameServices_EndFrame(false);
  }
  ASSERT_EQ(device->ReadTexture(device->GetBackBuffer(), 0, {0, 0, kWindowSize, kWindowSize}, pixels.data(),
                                static_cast<uint32_t>(pixels.size() * 4)),
            gpu::Result::kOk);
  EXPECT_EQ(pixels[0], 0xFF00FF00u);
  EXPECT_NE(pixels[(kWindowSize / 2) * kWindowSize + kWindowSize / 2], 0xFF00FF00u);
  EXPECT_TRUE(DialogWindow_IsOpen());  // nobody answered yet
}

// The message, question and input dialogs take the window's caption when
// they open; without one they keep the game's.
TEST_F(AsyncDialogWindows, TheDialogShowsTheWindowsCaption) {
  GR_Window_SetCaption("The window's caption");
  Call("show_message_async", {RValue("Hello")});
  ASSERT_TRUE(DialogWindow_IsOpen());
  EXPECT_EQ(DialogWindow_Caption(), "The window's caption");
  DialogQueue_Reset();
  GR_Window_SetCaption("");
  Call("show_question_async", {RValue("Sure?")});
  ASSERT_TRUE(DialogWindow_IsOpen());
  EXPECT_EQ(DialogWindow_Caption(), Dialog_Caption());
  DialogQueue_Reset();
}

// The text entry shows the game's caption and the default as text; Enter
// with nothing typed takes the default.
TEST_F(AsyncDialogWindows, TheTextEntryShowsTheDefaultAsTextAndTheGamesCaption) {
  GR_Window_SetCaption("");
  g_typed = "";
  g_key = SDLK_RETURN;
  DialogWindow_FrameHook() = Play;
  Call("get_string_async", {RValue("Name?"), RValue(42)});
  ASSERT_TRUE(DialogWindow_IsOpen());
  EXPECT_EQ(DialogWindow_Caption(), "Made with Tessera");
  RunUntilAnswered(1);
  ASSERT_EQ(answers_.size(), 1u);
  EXPECT_EQ(answers_[0].at("result"), "42");
}

TEST_F(AsyncDialogWindows, EscapeCancelsALoginAndKeyReleasesStillReachTheGame) {
  g_typed = "ignored";
  g_key = SDLK_ESCAPE;
  DialogWindow_FrameHook() = Play;
  Call("get_login_async", {RValue("me"), RValue("pw")});
  SDL_Event release{};
  release.type = SDL_KEYUP;
  release.key.keysym.sym = SDLK_a;
  release.key.keysym.scancode = SDL_SCANCODE_A;
  DialogWindows::Push(release);
  ProcessMessages();
  EXPECT_EQ(IO_Pending().keyReleased[int{'A'}], 1) << "the release reached the game";
  RunUntilAnswered(1);
  ASSERT_EQ(answers_.size(), 1u);
  EXPECT_EQ(answers_[0].at("username"), "");
  EXPECT_EQ(answers_[0].at("password"), "");
  EXPECT_EQ(answers_[0].at("status"), "0");
}

// A file dialog opens in its folder; a typed name is taken inside it, and a
// file that does not exist keeps an open dialog open.
TEST_F(AsyncDialogWindows, FileDialogsBrowseTheirFolder) {
  Folder folder;
  g_typed = "notes.txt";
  g_key = SDLK_RETURN;
  DialogWindow_FrameHook() = Play;
  RValue chosen = Call("get_open_filename_ext",
                       {RValue("Text|*.txt"), RValue(""), RValue(folder.root.c_str()), RValue("Pick")});
  EXPECT_EQ(std::string(chosen.Text()), folder.root + "/notes.txt");
  EXPECT_TRUE(FileAllowList_Match(FileAllowList_Reading(), (folder.root + "/notes.txt").c_str()));

  // Typing "missing.txt" then Enter: not found, the dialog stays until closed.
  g_typed = "missing.txt";
  chosen = Call("get_open_filename_ext",
                {RValue("Text|*.txt"), RValue(""), RValue(folder.root.c_str()), RValue("Pick")});
  EXPECT_EQ(std::string(chosen.Text()), "");
  // A save dialog takes a name given with its folder.
  g_typed = "";
  chosen = Call("get_save_filename", {RValue("Text|*.txt"), RValue((folder.root + "/b_dir/new").c_str())});
  EXPECT_EQ(std::string(chosen.Text()), folder.root + "/b_dir/new.txt");
  FileAllowList_Free(&FileAllowList_Reading());
  FileAllowList_Free(&FileAllowList_Saving());
}

}  // namespace
