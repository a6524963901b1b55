// The shared runner block: a child runner process maps its parent's block
// through the environment; a name that is not an open block of the right
// size is a failure handed back to the start-up.
#include "shell/window/shared_block.h"

#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "gfx/display/display.h"
#include "gfx/display/window.h"

extern char** environ;

namespace {

constexpr const char* kChildMode = "KK_SHARED_BLOCK_CHILD";

// Runs this test binary again on one test; returns its exit status.
int RunChild(const char* filter) {
  std::string self = "/proc/self/exe", flag = std::string("--gtest_filter=") + filter;
  char* argv[] = {self.data(), flag.data(), nullptr};
  setenv(kChildMode, "1", 1);
  pid_t pid = 0;
  int spawned = posix_spawn(&pid, self.c_str(), nullptr, nullptr, argv, environ);
  unsetenv(kChildMode);
  if (spawned != 0) return -1;
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(SharedBlock, AChildSeesItsParentsBlock) {
  // The block is made once a process: a repeated run finds it as the
  // earlier rounds' tests left it.
  const bool made = std::getenv(kRunnerBlockVariable) == nullptr;
  ASSERT_TRUE(SharedRunnerBlock_Init());
  ASSERT_TRUE(SharedRunnerBlock_OwnsWindow());
  SharedRunnerBlock& block = Runner_Block();
  const SharedRunnerBlock found = block;
  if (made) {
    EXPECT_EQ(block.clientWidth, 640);
    EXPECT_EQ(block.minWidth, -1);
    EXPECT_EQ(block.hasFocus, 1);
  }
  ASSERT_NE(std::getenv(kRunnerBlockVariable), nullptr);
  block.hasFocus = 1;
  block.clientWidth = 1234;
  block.maxHeight = 99;
  block.fullscreenWanted = 1;
  // A runner of its own starts as its header says.
  EXPECT_EQ(SharedRunnerBlock_StartFlags(0x10u), 0x10u);
  EXPECT_EQ(SharedRunnerBlock_StartFlags(0x11u), 0x11u);
  ASSERT_TRUE(SharedRunnerBlock_InheritByNextChild(true));
  EXPECT_EQ(RunChild("SharedBlockChild.MapsTheInheritedBlock"), 0);
  SharedRunnerBlock_InheritByNextChild(false);
  // The child's write is seen here.
  EXPECT_EQ(block.hasFocus, 0);
  // Later tests in this process see the block as it was.
  block = found;
}

TEST(SharedBlockChild, MapsTheInheritedBlock) {
  if (!std::getenv(kChildMode)) GTEST_SKIP() << "runs only as the child of AChildSeesItsParentsBlock";
  ASSERT_TRUE(SharedRunnerBlock_Init());
  EXPECT_FALSE(SharedRunnerBlock_OwnsWindow());
  EXPECT_EQ(Runner_Block().clientWidth, 1234);
  EXPECT_EQ(Runner_Block().maxHeight, 99);
  // The runner before wanted fullscreen: so does this one, whatever its
  // header says, and only bit 0 follows the block.
  EXPECT_EQ(SharedRunnerBlock_StartFlags(0x10u), 0x11u);
  Runner_Block().fullscreenWanted = 0;
  EXPECT_EQ(SharedRunnerBlock_StartFlags(0x11u), 0x10u);
  Runner_Block().hasFocus = 0;
}

// The frame mirrors the window's fullscreen flags and size limits into the
// block for the runners that share it, writing only what changed.
TEST(SharedBlock, TheWindowStateIsMirroredWhenItChanges) {
  ASSERT_TRUE(SharedRunnerBlock_Init());
  SharedRunnerBlock& block = Runner_Block();
  const SharedRunnerBlock found = block;
  const DisplayState display = g_Display;
  SharedRunnerBlock_MirrorWindow();  // whatever an earlier test left
  block.maxHeight = 99;
  block.fullscreenWanted = 0;
  SharedRunnerBlock_MirrorWindow();
  EXPECT_EQ(block.maxHeight, 99) << "nothing changed: nothing is written";
  g_Display.fullscreen_requested = true;
  int minW, minH, maxW, maxH;
  GR_Window_GetSizeLimits(&minW, &minH, &maxW, &maxH);
  GR_Window_SetMinWidth(120);
  SharedRunnerBlock_MirrorWindow();
  EXPECT_EQ(block.fullscreenWanted, 1);
  EXPECT_EQ(block.fullscreenActive, g_Display.fullscreen_active ? 1 : 0);
  EXPECT_EQ(block.minWidth, 120);
  EXPECT_EQ(block.maxHeight, maxH);
  GR_Window_SetSizeLimits(minW, minH, maxW, maxH);
  g_Display = display;
  SharedRunnerBlock_MirrorWindow();
  block = found;
}

// Each case sets the variable to a name that must not map.
struct BadName {
  const char* name;
  std::string (*make)();
};

std::string WrongSizeBlock() {
  int fd = memfd_create("wrong-size", 0);
  if (ftruncate(fd, 8) != 0) return "";
  char text[16];
  std::snprintf(text, sizeof text, "%X", fd);
  return text;
}

std::string APipe() {
  int fds[2];
  if (pipe(fds) != 0) return "";
  char text[16];
  std::snprintf(text, sizeof text, "%X", fds[0]);
  return text;
}

// The failure is said and handed back, so that the start-up ends the
// process itself: the status 7 below shows the call returned.
TEST(SharedBlockDeathTest, ANameThatIsNotAnOpenBlockIsAFailureTheCallerEndsOn) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  const BadName cases[] = {
      {"not hexadecimal", [] { return std::string("block"); }},
      {"empty", [] { return std::string(""); }},
      {"not open", [] { return std::string("7FFF0000"); }},
      {"too long", [] { return std::string(40, '1'); }},
      {"a pipe", APipe},
      {"a block of another size", WrongSizeBlock},
  };
  for (const BadName& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EXIT(
        {
          setenv(kRunnerBlockVariable, c.make().c_str(), 1);
          std::exit(SharedRunnerBlock_Init() ? 0 : 7);
        },
        ::testing::ExitedWithCode(7), "");
  }
}

}  // namespace
