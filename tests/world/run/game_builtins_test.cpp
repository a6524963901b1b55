// Room changes, game end and restart, sleeping, the shell's builtins'
// places and the key fast path.
#include "world/run/game_builtins.h"

#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "core/code/code.h"
#include "core/code/code_descriptor.h"
#include "core/errors/console.h"
#include "core/errors/debugger_messages.h"
#include "core/errors/process_end.h"
#include "event_env.h"
#include "input/io_state.h"
#include "platform/clock.h"
#include "world/variables/global_variables.h"

namespace {

class GameBuiltins : public EventTest {
 protected:
  void SetUp() override {
    EventTest::SetUp();
    static std::string* sink = nullptr;
    sink = &console_;
    Console_SetOutputCallback([](const char* text) { *sink += text; });
  }
  void TearDown() override {
    Console_SetOutputCallback(nullptr);
    EventTest::TearDown();
  }
  std::string console_;
};

TEST_F(GameBuiltins, RoomGotoRequestsAndReportsMissingRooms) {
  Call("room_goto", {RValue(2)});
  EXPECT_EQ(Runner_Globals().Run_PendingRoom, 2);
  Runner_Globals().Run_PendingRoom = ROOM_PENDING_NONE;
  // The builtin bounds its room reference by the room count; the back end
  // reports a room that does not exist.
  EXPECT_EQ(ErrorOf([&] { Call("room_goto", {RValue(99)}); }),
            "room_goto argument 1 invalid reference to (room)");
  EXPECT_EQ(ErrorOf([&] { Room_Goto(9, 0); }), "Unexisting room number: 9");
  {
    ErrorSuppressGuard quiet;
    Runner_Globals().Run_PendingRoom = ROOM_PENDING_NONE;
    Call("room_goto", {RValue(99)});
    EXPECT_EQ(Runner_Globals().Run_PendingRoom, ROOM_PENDING_ABORT);
  }
  // While the game is ending only a line is written.
  Call("room_goto", {RValue(1)});
  EXPECT_EQ(Runner_Globals().Run_PendingRoom, ROOM_PENDING_ABORT);
  EXPECT_NE(console_.find("Unable to change room when exiting the game\n"), std::string::npos);
}

TEST_F(GameBuiltins, NextAndPreviousStopAtTheEndsOfTheOrder) {
  struct Case {
    int32_t current;
    const char* builtin;
    int32_t pending;
    const char* error;
  };
  const Case cases[] = {
      {0, "room_goto_next", 1, ""},
      {2, "room_goto_next", ROOM_PENDING_ABORT, "Moving to next room after the last room."},
      {1, "room_goto_previous", 0, ""},
      {0, "room_goto_previous", ROOM_PENDING_ABORT, "Moving to previous room before the first room."},
      {1, "room_restart", 1, ""},
  };
  for (const Case& c : cases) {
    Runner_Globals().Run_PendingRoom = ROOM_PENDING_NONE;
    Runner_Globals().currentRoom = c.current;
    EXPECT_EQ(ErrorOf([&] { Call(c.builtin, {}); }), c.error) << c.builtin;
    ErrorSuppressGuard quiet;
    Runner_Globals().Run_PendingRoom = ROOM_PENDING_NONE;
    Call(c.builtin, {});
    EXPECT_EQ(Runner_Globals().Run_PendingRoom, c.pending) << c.builtin << " from " << c.current;
  }
  EXPECT_EQ(Call("room_next", {RValue(2)}).real, -1);
  EXPECT_EQ(Call("room_next", {RValue(0)}).real, 1);
  EXPECT_EQ(Call("room_previous", {RValue(0)}).real, -1);
}

TEST_F(GameBuiltins, GameEndWritesItsLineWithTheExitCodeOnce) {
  std::string output;
  static std::string* sink = nullptr;
  sink = &output;
  Console_SetOutputCallback([](const char* text) { *sink += text; });
  Call("game_end", {RValue(3)});
  EXPECT_EQ(Runner_Globals().exitCode, 3);
  EXPECT_EQ(Runner_Globals().Run_PendingRoom, ROOM_PENDING_END_GAME);
  EXPECT_NE(output.find("###game_end###3\n"), std::string::npos);
  // A game_end while the game-end scripts run does nothing more.
  output.clear();
  Runner_Globals().gameEnding = true;
  Call("game_end", {});
  EXPECT_EQ(output.find("###game_end###"), std::string::npos);
}

TEST_F(GameBuiltins, GameRestartAndTransitions) {
  Debug_TakeMessages(nullptr);
  Call("game_restart", {});
  EXPECT_EQ(Runner_Globals().Run_PendingRoom, ROOM_PENDING_RESTART);
  const std::vector<DebugMessage> notes = Debug_TakeMessages(nullptr);
  ASSERT_EQ(notes.size(), 1u);
  EXPECT_EQ(notes[0].category, 2);
  EXPECT_EQ(notes[0].text, "Game restarted");
  EXPECT_EQ(Call("transition_exists", {RValue(1)}).real, -1);
}

TEST_F(GameBuiltins, SleepClampsLongWaitsAndIgnoresNonPositive) {
  static std::vector<int64_t> waits;
  waits.clear();
  Timing_SleepHook() = [](int64_t microseconds) { waits.push_back(microseconds); };
  Timing_SleepMilliseconds(0);
  Timing_SleepMilliseconds(-5);
  Timing_SleepMilliseconds(2.5);
  // 5e9 ms overflows 32 bits when multiplied by 1000; computed in 64 bits it
  // is the longest wait, 3 s.
  Timing_SleepMilliseconds(5e9);
  Timing_SleepHook() = platform::Clock_SleepMicroseconds;
  EXPECT_EQ(waits, (std::vector<int64_t>{2500, 3000000}));
}

TEST_F(GameBuiltins, SchedulerResolutionIsRememberedAndLogged) {
  EXPECT_EQ(Call("scheduler_resolution_get", {}).real, -1);
  Call("scheduler_resolution_set", {RValue(2)});
  EXPECT_EQ(Call("scheduler_resolution_get", {}).real, 2);
  Call("scheduler_resolution_set", {RValue(0)});
  EXPECT_EQ(Call("scheduler_resolution_get", {}).real, -1);
  EXPECT_NE(console_.find("Unsetting previous scheduler resolution of 2\n"), std::string::npos);
}

// Without the shell's bodies, saves, loads and the game change say so once
// each.
TEST_F(GameBuiltins, SavedGamesAndTheGameChangeSayTheyAreNotAvailable) {
  Call("game_save", {RValue("slot")});
  Call("game_load", {RValue("slot")});
  Call("game_save_buffer", {RValue(0)});
  Call("game_load_buffer", {RValue(0)});
  Call("game_change", {RValue(""), RValue("-game next.win")});
  size_t lines = 0;
  for (size_t at = console_.find("Saved games are not available\n"); at != std::string::npos;
       at = console_.find("Saved games are not available\n", at + 1))
    ++lines;
  EXPECT_EQ(lines, 4u) << console_;
  EXPECT_NE(console_.find("Game change is not available\n"), std::string::npos);
}

// The compiled scripts' key check reads the input module's frame state.
TEST_F(GameBuiltins, KeyboardFastPath) {
  IO_ClearKeyboardState();
  EXPECT_TRUE(Fast_keyboard_check(0));
  EXPECT_FALSE(Fast_keyboard_check(1));
  IO_State().keyDown[65] = 1;
  EXPECT_FALSE(Fast_keyboard_check(0));
  EXPECT_TRUE(Fast_keyboard_check(1));
  EXPECT_TRUE(Fast_keyboard_check(65));
  EXPECT_FALSE(Fast_keyboard_check(66));
  EXPECT_FALSE(Fast_keyboard_check(300));
  IO_ClearKeyboardState();
}

}  // namespace

namespace {

int g_endScriptRuns = 0;
RValue& EndScript(CInstance*, CInstance*, RValue& result, int, RValue**) {
  ++g_endScriptRuns;
  // A game_end from a game-end script does nothing more.
  Fast_game_end(0, nullptr);
  return result;
}

class GameEndScripts : public GameBuiltins {
 protected:
  void TearDown() override {
    Code_FreeCompiledDescriptor();
    GameBuiltins::TearDown();
  }
  // The runtime keeps a pointer to it until TearDown frees it.
  CompiledCodeDescriptor descriptor;
};

TEST_F(GameEndScripts, RunOnceWithTheGlobalObjectThenTheGameEnds) {
  Code_RegisterCompiled("tql_GlobalScript_on_end", EndScript, nullptr);
  Code_InitCompiledDescriptor(&descriptor);
  const char* names[] = {"tql_GlobalScript_on_end"};
  Code_LinkCodeEntries(names);
  static const int32_t scripts[] = {0};
  Runner_Globals().endScripts = scripts;
  Runner_Globals().endScriptCount = 1;
  g_endScriptRuns = 0;
  Call("game_end", {});
  EXPECT_EQ(g_endScriptRuns, 1);
  EXPECT_EQ(Runner_Globals().endScriptCount, -1);
  EXPECT_NE(console_.find("###game_end###0\n"), std::string::npos);
  EXPECT_EQ(console_.find("###game_end###0\n"), console_.rfind("###game_end###0\n"));
  Call("game_end", {});
  EXPECT_EQ(g_endScriptRuns, 1);
}

}  // namespace
