// The game change: the child runner's arguments, its start without a shell,
// the shared block let through to it alone, and the game_change builtin in
// its place.
#include "shell/loop/game_change.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "core/errors/process_end.h"
#include "event_env.h"
#include "io/buffers/buffer_table.h"
#include "shell/window/shared_block.h"
#include "tests/support/console_capture.h"

namespace {

class GameChange : public EventTest {};

// The shared block's descriptor as the child is told it; -1 when the block
// could not be made.
int BlockDescriptor() {
  const char* text = std::getenv(kRunnerBlockVariable);
  return text ? static_cast<int>(std::strtol(text, nullptr, 16)) : -1;
}

// The script's text reaches the child as the data path and the game's own
// words after the mark: never as runner options of the child's.
TEST(GameChangeArguments, OnlyTheDataPathIsARunnerOption) {
  using Words = std::vector<std::string>;
  struct Case {
    const char* parameters;
    Words arguments;
  };
  const Case cases[] = {
      {"", {}},
      {"-game next.win", {"-game", "next.win"}},
      {"-game \"my game/next.win\" level 3", {"-game", "my game/next.win", "--", "level", "3"}},
      {"-output /home/p/.bashrc -game a.win -record /etc/x -profiledump f 1",
       {"-game", "a.win", "--", "-output", "/home/p/.bashrc", "-record", "/etc/x", "-profiledump", "f", "1"}},
      {"-debugoutput log -minidumpdir /tmp/d", {"--", "-debugoutput", "log", "-minidumpdir", "/tmp/d"}},
      {"-game a.win -game b.win", {"-game", "a.win", "--", "-game", "b.win"}},
      {"-game", {"--", "-game"}},
      {"-- -output x", {"--", "--", "-output", "x"}},
  };
  for (const Case& c : cases) EXPECT_EQ(GameChange_ChildArguments(c.parameters), c.arguments) << c.parameters;
}

TEST_F(GameChange, StartsTheChildWithArgumentsWithoutAShell) {
  namespace fs = std::filesystem;
  fs::path dir = fs::temp_directory_path() / ("kk_game_change_" + std::to_string(getpid()));
  fs::create_directories(dir);
  // A stand-in for the runner: writes each argument on a line and ends with 7.
  const fs::path child = dir / "child.sh";
  std::ofstream(child)
      << "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > args.txt\npwd > where.txt\n"
         "fd=$((0x${TESSERA_RUNNER_BLOCK_HANDLE:-0}))\n"
         "if [ -e /proc/self/fd/$fd ]; then echo yes; else echo no; fi > block.txt\nexit 7\n";
  fs::permissions(child, fs::perms::owner_all);
  // The shared block goes to this child only; what the child does not need
  // is released before it starts.
  ASSERT_TRUE(SharedRunnerBlock_Init());
  const int block = BlockDescriptor();
  const int32_t buffer = Buffer_Create(16, 1, 1);
  ASSERT_NE(Buffer_Get(buffer), nullptr);
  Runner_ClearEndRequest();
  // A shell would run the second command and create the file.
  std::string marker = (dir / "injected").string();
  std::string params = "-game \"a b.win\" ; touch " + marker;
  ASSERT_TRUE(Runner_StartGameChange(child.c_str(), params.c_str(), dir.string().c_str()));
  // The child's code is asked of the frame loop, not exited with here.
  EXPECT_TRUE(Runner_EndRequested());
  EXPECT_EQ(Runner_RequestedExitCode(), 7);
  Runner_ClearEndRequest();
  EXPECT_FALSE(fs::exists(marker));
  std::ifstream args(dir / "args.txt");
  std::vector<std::string> lines;
  for (std::string line; std::getline(args, line);) lines.push_back(line);
  EXPECT_EQ(lines, (std::vector<std::string>{"-game", "a b.win", "--", ";", "touch", marker}));
  // The block went through for that one start only.
  std::ifstream inherited(dir / "block.txt");
  std::string answer;
  std::getline(inherited, answer);
  EXPECT_EQ(answer, block >= 0 ? "yes" : "no");
  if (block >= 0) {
    EXPECT_TRUE(fcntl(block, F_GETFD) & FD_CLOEXEC);
  }
  EXPECT_EQ(Buffer_Get(buffer), nullptr);
  // The child runs in the given directory.
  std::ifstream where(dir / "where.txt");
  std::string line;
  std::getline(where, line);
  EXPECT_EQ(fs::canonical(line), fs::canonical(dir));
  EXPECT_FALSE(Runner_StartGameChange("/no/such/runner", "", nullptr));
  if (block >= 0) {
    EXPECT_TRUE(fcntl(block, F_GETFD) & FD_CLOEXEC);
  }
  fs::remove_all(dir);
}

// The shell's body takes the place of the world's: a script's game_change
// starts the runner again (here in a folder that does not exist, so the
// start fails and the game goes on).
TEST_F(GameChange, TheBuiltinStartsTheChange) {
  GameChange_RegisterBuiltin();
  Runner_ClearEndRequest();
  ConsoleCapture debug(DebugConsole);
  Call("game_change", {RValue("/no/such/folder"), RValue("-game next.win")});
  EXPECT_FALSE(Runner_EndRequested());
  EXPECT_NE(debug.Text().find("CreateProcess() failed"), std::string::npos) << debug.Text();
  EXPECT_EQ(debug.Text().find("Game change is not available"), std::string::npos);
}

}  // namespace
