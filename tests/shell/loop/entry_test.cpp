// The message pump, the main loop, the game change and the folders of the
// entry.
#include "shell/loop/entry.h"

#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "core/memory/memory_manager.h"
#include "core/memory/thread.h"
#include "input/dialog_windows.h"
#include "input/io_state.h"
#include "io/files/save_area.h"
#include "shell/data/game_header.h"
#include "shell/loop/command_line.h"
#include "shell/loop/runner.h"
#include "shell/loop/runner_paths.h"
#include "shell/window/main_window.h"

namespace {

// The pump hands thread messages to HandleThreadMessage and window events to
// MainWndProc; what they reach is seen in input's pending state.
class Pump : public ::testing::Test {
 protected:
  void SetUp() override {
    Thread_MarkMainThread();
    ASSERT_TRUE(platform::Events_Init());
    platform::Events_Flush();
    Main_Window() = MainWindowState{};
    std::memset(&IO_Pending(), 0, sizeof(PendingInput));
    IO_ResetKeyMap();
    Runner_Running() = true;
    Runner_QuitReceived() = false;
  }
  void TearDown() override {
    platform::Events_Flush();
    std::memset(&IO_Pending(), 0, sizeof(PendingInput));
    Runner_Running() = false;
    Runner_QuitReceived() = false;
  }
  static void PushKey(SDL_Scancode scancode) {
    SDL_Event e{};
    e.type = SDL_KEYDOWN;
    e.key.keysym.scancode = scancode;
    SDL_PushEvent(&e);
  }
  static bool Down(int32_t key) { return IO_Pending().keyDown[key] != 0; }
};

constexpr int32_t kKeyA = 'A', kKeyB = 'B', kKeyC = 'C';

TEST_F(Pump, QuitEndsThePumpAndLeavesTheRestQueued) {
  Runner_PostThreadMessage(TM_KEY_DOWN, kKeyA, 0);
  PushKey(SDL_SCANCODE_B);
  Runner_PostQuit();
  Runner_PostThreadMessage(TM_KEY_DOWN, kKeyC, 0);
  ProcessMessages();
  EXPECT_TRUE(Down(kKeyA));
  EXPECT_TRUE(Down(kKeyB));
  EXPECT_FALSE(Down(kKeyC));
  EXPECT_FALSE(Runner_Running());
  EXPECT_TRUE(Runner_QuitReceived());
  ProcessMessages();
  EXPECT_TRUE(Down(kKeyC));
}

TEST_F(Pump, DoesNothingOffTheMainThread) {
  Runner_PostThreadMessage(TM_KEY_DOWN, kKeyA, 0);
  Runner_PostQuit();
  std::thread other([] { ProcessMessages(); });
  other.join();
  EXPECT_FALSE(Down(kKeyA));
  EXPECT_TRUE(Runner_Running());
  ProcessMessages();
  EXPECT_TRUE(Down(kKeyA));
  EXPECT_FALSE(Runner_Running());
}

// Every event is offered to an open asynchronous dialog first (what it
// takes: tests/shell/window/dialog_windows_test.cpp); with none open all
// reach the game.
TEST_F(Pump, WithNoDialogOpenEveryEventReachesTheGame) {
  ASSERT_FALSE(DialogWindow_IsOpen());
  Runner_PostThreadMessage(TM_KEY_DOWN, kKeyA, 0);
  PushKey(SDL_SCANCODE_B);
  ProcessMessages();
  EXPECT_TRUE(Down(kKeyA));
  EXPECT_TRUE(Down(kKeyB));
  EXPECT_TRUE(Runner_Running());
}

TEST_F(Pump, OnlyRunnerMessageNumbersArePosted) {
  EXPECT_FALSE(Runner_PostThreadMessage(0x3FF, kKeyA, 0));
  EXPECT_TRUE(Runner_PostThreadMessage(TM_KEY_DOWN, kKeyA, 0));
  ProcessMessages();
  EXPECT_TRUE(Down(kKeyA));
}

// Each turn keeps the last input (the live touches become the frame's
// snapshot), runs a frame and pumps; the frame ends the run today, and a
// quit queued meanwhile is taken by that turn's pump.
TEST_F(Pump, MainLoopKeepsInputRunsAFrameAndPumps) {
  IO_TouchSnapshot()[3].x = 0;
  IO_LiveTouches()[3].x = 77;
  Runner_PostQuit();
  Runner_MainLoop();
  EXPECT_EQ(IO_TouchSnapshot()[3].x, 77);
  EXPECT_FALSE(Runner_Running());
  EXPECT_TRUE(Runner_QuitReceived());
  IO_LiveTouches()[3].x = 78;
  Runner_MainLoop();  // not running: no turn at all
  EXPECT_EQ(IO_TouchSnapshot()[3].x, 77);
  IO_LiveTouches()[3] = IO_TouchSnapshot()[3] = TouchPoint{};
}

TEST(Entry, GameChangeChainsOnceToTheExitGame) {
  RunnerOptions& o = Runner_Options();
  o.exitGame = "";
  Runner_CommandLine() = "runner -game a.win";
  Runner_RestartRequested() = false;
  Runner_GameChange();
  EXPECT_FALSE(Runner_RestartRequested());
  EXPECT_EQ(Runner_CommandLine(), "runner -game a.win");

  o.exitGame = "/games/next game.win";
  Game_Header().gameName = "First";
  Runner_GameChange();
  EXPECT_TRUE(Runner_RestartRequested());
  EXPECT_EQ(Runner_CommandLine(), "-game \"/games/next game.win\"");
  EXPECT_TRUE(o.exitGame.empty());
  EXPECT_TRUE(Game_Header().gameName.empty());
  EXPECT_EQ(GetSavePrePend(), "");
  ParseCommandLine(Runner_CommandLine().c_str());
  EXPECT_EQ(o.gameFile, "/games/next game.win");
  EXPECT_TRUE(o.exitGame.empty());
  Runner_RestartRequested() = false;
  Runner_CommandLine().clear();
  o = RunnerOptions{};
}

class Folders : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* name : kVariables) {
      const char* value = std::getenv(name);
      saved_.push_back(value ? std::optional<std::string>(value) : std::nullopt);
    }
    setenv("HOME", "/home/player", 1);
    unsetenv("XDG_DATA_HOME");
    unsetenv("XDG_CONFIG_HOME");
    SavePrePend_Reset();
  }
  void TearDown() override {
    for (size_t i = 0; i < saved_.size(); ++i) {
      if (saved_[i])
        setenv(kVariables[i], saved_[i]->c_str(), 1);
      else
        unsetenv(kVariables[i]);
    }
    SavePrePend_Reset();
    GameDirectory_Reset();
    Game_Header() = GameHeader{};
    Runner_Options().gameFile.clear();
  }
  static std::string PrePend(const char* gameName, uint32_t infoFlags) {
    SavePrePend_Reset();
    Game_Header().gameName = gameName;
    Game_Header().infoFlags = infoFlags;
    return GetSavePrePend();
  }
  static constexpr const char* kVariables[] = {"HOME", "XDG_DATA_HOME", "XDG_CONFIG_HOME"};
  std::vector<std::optional<std::string>> saved_;
};

TEST_F(Folders, SavePrePendFollowsTheXdgFoldersAndTheRoamingBit) {
  struct Case {
    const char* data;
    const char* config;
    uint32_t infoFlags;
    const char* expected;
  };
  const Case cases[] = {
      {nullptr, nullptr, 0, "/home/player/.local/share/tessera/Game/"},
      {nullptr, nullptr, 0x2000, "/home/player/.config/tessera/Game/"},
      {"/xdg/data", "/xdg/config", 0, "/xdg/data/tessera/Game/"},
      {"/xdg/data/", "/xdg/config", 0x2000 | 1, "/xdg/config/tessera/Game/"},
      {"relative/data", nullptr, 0, "/home/player/.local/share/tessera/Game/"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.expected);
    c.data ? setenv("XDG_DATA_HOME", c.data, 1) : unsetenv("XDG_DATA_HOME");
    c.config ? setenv("XDG_CONFIG_HOME", c.config, 1) : unsetenv("XDG_CONFIG_HOME");
    EXPECT_EQ(PrePend("Game", c.infoFlags), c.expected);
  }
}

TEST_F(Folders, SavePrePendIsEmptyUntilTheGameIsNamedAndStaysInItsFolder) {
  EXPECT_EQ(PrePend("", 0), "");
  EXPECT_EQ(PrePend("a/b", 0), "/home/player/.local/share/tessera/a_b/");
  EXPECT_EQ(PrePend("..\\up", 0), "/home/player/.local/share/tessera/.._up/");
  EXPECT_EQ(PrePend(".", 0), "/home/player/.local/share/tessera/_./");
  EXPECT_EQ(PrePend("..", 0), "/home/player/.local/share/tessera/_../");
  // A game's name never reaches another program's folder beside the runner's.
  EXPECT_EQ(PrePend("autostart", 0x2000), "/home/player/.config/tessera/autostart/");
  EXPECT_EQ(PrePend("applications", 0), "/home/player/.local/share/tessera/applications/");
  // Cached once found: the header's later changes do not move it.
  Game_Header().gameName = "Other";
  EXPECT_EQ(GetSavePrePend(), "/home/player/.local/share/tessera/applications/");
  unsetenv("HOME");
  EXPECT_EQ(PrePend("Game", 0), "");
}

TEST_F(Folders, GameDirectoryEndsInOneSlash) {
  struct Case {
    const char* game;
    const char* expected;
  };
  const Case cases[] = {
      {"/games/x/data.win", "/games/x/"},    {"data.win", "./"}, {"", "./"},
      {"C:\\games\\data.win", "C:\\games/"}, {"/data.win", "/"},
  };
  for (const Case& c : cases) {
    GameDirectory_Reset();
    Runner_Options().gameFile = c.game;
    EXPECT_EQ(GetGameDirectory(), c.expected) << c.game;
  }
  // Kept until the cycle's reset.
  Runner_Options().gameFile = "/elsewhere/data.win";
  EXPECT_EQ(GetGameDirectory(), "/");
}

// The file resolutions read the same folders the shell found, so a game's
// saves land where game_save_id says and its files are found beside it.
TEST_F(Folders, FileRootsAreTheGameAndSaveFolders) {
  Runner_Options().gameFile = "/games/x/data.win";
  PrePend("Game", 0);
  Runner_SetFileRoots();
  const LoadSaveRoots& roots = LoadSave_Roots();
  EXPECT_EQ(roots.gameDirectory, "/games/x/");
  EXPECT_EQ(roots.workingDirectory, "/games/x/");
  EXPECT_EQ(roots.saveArea, "/home/player/.local/share/tessera/Game/");
  EXPECT_FALSE(roots.sandboxOff);
  LoadSave_Roots() = LoadSaveRoots{};
}

TEST_F(Folders, EnvironmentAndDisplay) {
  setenv("KK_ENTRY_TEST", "wert \xC3\xA4", 1);
  char* value = Platform_GetEnvUTF8("KK_ENTRY_TEST");
  ASSERT_NE(value, nullptr);
  EXPECT_STREQ(value, "wert \xC3\xA4");
  MemoryManager_Free(value);
  unsetenv("KK_ENTRY_TEST");
  EXPECT_EQ(Platform_GetEnvUTF8("KK_ENTRY_TEST"), nullptr);
  EXPECT_EQ(Platform_GetEnvUTF8(nullptr), nullptr);
  EXPECT_FALSE(Runner_GetExecutablePath().empty());
  // No display mode to read without the video subsystem.
  EXPECT_EQ(Display_GetRefreshRate(), 0.0f);
}

}  // namespace
