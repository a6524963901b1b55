// The message pump, the main loop, the game change and the folders of the
// entry.
#include <gtest/gtest.h>
#include <SDL2/SDL.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "core/memory/memory_manager.h"
#include "core/memory/thread.h"
#include "io/save_area.h"
#include "shell/loop/command_line.h"
#include "shell/loop/entry.h"
#include "shell/data/game_header.h"
#include "shell/loop/runner.h"
#include "shell/loop/runner_paths.h"

namespace {

std::vector<std::string> g_seen;

class Pump : public ::testing::Test {
 protected:
  void SetUp() override {
    Thread_MarkMainThread();
    ASSERT_TRUE(platform::Events_Init());
    platform::Events_Flush();
    g_seen.clear();
    Entry_Hooks() = EntryHooks{};
    Entry_Hooks().threadMessage = [](uint32_t message, intptr_t wParam, intptr_t lParam) {
      g_seen.push_back("thread " + std::to_string(message) + " " + std::to_string(wParam) + " " +
                       std::to_string(lParam));
    };
    Entry_Hooks().windowProcedure = [](const platform::Event& e) {
      g_seen.push_back("window " + std::to_string(e.Sdl()->type));
    };
    Runner_Running() = true;
    Runner_QuitReceived() = false;
  }
  void TearDown() override {
    platform::Events_Flush();
    Entry_Hooks() = EntryHooks{};
    Runner_Running() = false;
    Runner_QuitReceived() = false;
  }
  static void PushKey() {
    SDL_Event e{};
    e.type = SDL_KEYDOWN;
    SDL_PushEvent(&e);
  }
};

TEST_F(Pump, QuitEndsThePumpAndLeavesTheRestQueued) {
  Runner_PostThreadMessage(0x401, 7, -8);
  PushKey();
  Runner_PostQuit();
  Runner_PostThreadMessage(0x402, 0, 0);
  ProcessMessages();
  EXPECT_EQ(g_seen, (std::vector<std::string>{"thread 1025 7 -8", "window " + std::to_string(SDL_KEYDOWN)}));
  EXPECT_FALSE(Runner_Running());
  EXPECT_TRUE(Runner_QuitReceived());
  ProcessMessages();
  EXPECT_EQ(g_seen.back(), "thread 1026 0 0");
}

TEST_F(Pump, DoesNothingOffTheMainThread) {
  Runner_PostThreadMessage(0x401, 1, 2);
  Runner_PostQuit();
  std::thread other([] { ProcessMessages(); });
  other.join();
  EXPECT_TRUE(g_seen.empty());
  EXPECT_TRUE(Runner_Running());
  ProcessMessages();
  EXPECT_EQ(g_seen.size(), 1u);
  EXPECT_FALSE(Runner_Running());
}

TEST_F(Pump, ModelessDialogSeesEachEventFirst) {
  Entry_Hooks().modelessDialog = [](const platform::Event& e) {
    g_seen.push_back("dialog");
    return e.kind == platform::EventKind::ThreadMessage && e.message == 0x403;
  };
  Runner_PostThreadMessage(0x403, 0, 0);
  Runner_PostThreadMessage(0x404, 0, 0);
  ProcessMessages();
  EXPECT_EQ(g_seen, (std::vector<std::string>{"dialog", "dialog", "thread 1028 0 0"}));
  EXPECT_TRUE(Runner_Running());
}

TEST_F(Pump, OnlyRunnerMessageNumbersArePosted) {
  EXPECT_FALSE(Runner_PostThreadMessage(0x3FF, 0, 0));
  EXPECT_TRUE(Runner_PostThreadMessage(0x400, 0, 0));
  ProcessMessages();
  EXPECT_EQ(g_seen, (std::vector<std::string>{"thread 1024 0 0"}));
}

// Each turn keeps the last input, runs a frame and pumps; the frame ends
// the run today, and a quit queued meanwhile is taken by that turn's pump.
TEST_F(Pump, MainLoopKeepsInputRunsAFrameAndPumps) {
  static int kept = 0;
  kept = 0;
  Entry_Hooks().keepPreviousInput = [] { ++kept; };
  Runner_PostQuit();
  Runner_MainLoop();
  EXPECT_EQ(kept, 1);
  EXPECT_FALSE(Runner_Running());
  EXPECT_TRUE(Runner_QuitReceived());
  Runner_MainLoop();  // not running: no turn at all
  EXPECT_EQ(kept, 1);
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
      {"/games/x/data.win", "/games/x/"},
      {"data.win", "./"},
      {"", "./"},
      {"C:\\games\\data.win", "C:\\games/"},
      {"/data.win", "/"},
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
  EXPECT_FALSE(GetExecutablePath().empty());
  // No display mode to read without the video subsystem.
  EXPECT_EQ(Display_GetRefreshRate(), 0.0f);
}

}  // namespace
