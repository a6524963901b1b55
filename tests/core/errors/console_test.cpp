#include "core/errors/console.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/paths.h"

namespace {

std::string ReadFile(const std::string& path) {
  std::ifstream in(path);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

std::vector<std::string> g_seen;

class Consoles : public ::testing::Test {
 protected:
  void SetUp() override {
    // ctest runs each test in its own process, in parallel: the files are per test.
    std::string dir = ::testing::TempDir();
    std::string name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
    output = dir + "kk_console_output_" + name + ".txt";
    debug = dir + "kk_console_debug_" + name + ".txt";
    std::remove(output.c_str());
    std::remove(debug.c_str());
    Console_SetOutputFile(output.c_str());
    Console_SetDebugOutputFile(debug.c_str());
    g_seen.clear();
    Console_SetOutputCallback([](const char* text) { g_seen.emplace_back(text); });
  }
  void TearDown() override {
    Console_SetOutputFile(nullptr);
    Console_SetDebugOutputFile(nullptr);
    Console_SetOutputCallback(nullptr);
    Console_EnableStartupOutput(false);
    Console_SetLineEndMode(false);
    std::remove(output.c_str());
    std::remove(debug.c_str());
  }
  std::string output, debug;
};

}  // namespace

TEST_F(Consoles, EachConsoleAppendsToItsOwnFilePerMessage) {
  ::testing::internal::CaptureStdout();
  OutputConsole->Output("one %d\n", 1);
  DebugConsole->Output("dbg\n");
  OutputConsole->Output("two\n");
  StartupConsole->Output("not written\n");
  Console_EnableStartupOutput(true);
  StartupConsole->Output("startup\n");
  std::string out = ::testing::internal::GetCapturedStdout();
  EXPECT_EQ(ReadFile(output), "one 1\ntwo\n");
  EXPECT_EQ(ReadFile(debug), "dbg\nstartup\n");
  EXPECT_EQ(out, "one 1\ndbg\ntwo\nstartup\n");
}

TEST_F(Consoles, NullFormatWritesNothingAnywhere) {
  ::testing::internal::CaptureStdout();
  OutputConsole->Output(nullptr);
  EXPECT_EQ(::testing::internal::GetCapturedStdout(), "");
  EXPECT_TRUE(g_seen.empty());
  EXPECT_EQ(ReadFile(output), "");
}

TEST_F(Consoles, SinksGetTheMessageCutAt4096Bytes) {
  std::string big(5000, 'y');
  ::testing::internal::CaptureStdout();
  DebugConsole->Output("%s", big.c_str());
  EXPECT_EQ(::testing::internal::GetCapturedStdout().size(), 5000u);  // standard output gets it whole
  ASSERT_EQ(g_seen.size(), 1u);
  EXPECT_EQ(g_seen[0].size(), 4095u);
}

TEST_F(Consoles, LineEndModeJoinsPairs) {
  Console_SetLineEndMode(true);
  ::testing::internal::CaptureStdout();
  OutputConsole->Output("a\r\nb\n\rc\n");
  EXPECT_EQ(::testing::internal::GetCapturedStdout(), "a\nb\nc\n");
  EXPECT_EQ(ReadFile(output), "a\r\nb\n\rc\n");
}

TEST_F(Consoles, PrintfGoesToTheDebugConsole) {
  ::testing::internal::CaptureStdout();
  Console_Printf("ext %s", "call");
  ::testing::internal::GetCapturedStdout();
  EXPECT_EQ(ReadFile(debug), "ext call");
}

TEST(ErrStreamConsole, GrowsAndKeepsEarlierText) {
  TErrStreamConsole console;
  EXPECT_EQ(console.Capacity(), 102400);
  std::string chunk(60000, 'a');
  console.Output("%s", chunk.c_str());  // cut at the 16384-byte scratch
  EXPECT_EQ(std::string(console.Text()).size(), 16383u);
  for (int i = 0; i < 7; ++i) console.Output("%s", chunk.c_str());
  EXPECT_GT(console.Capacity(), 102400);
  std::string text = console.Text();
  EXPECT_EQ(text.size(), 8u * 16383u);
  const char* tail = console.Append("%s|%d", "end", 7);
  EXPECT_STREQ(tail, "end|7");
  EXPECT_EQ(std::string(console.Text()).substr(0, 3), "aaa");
}
