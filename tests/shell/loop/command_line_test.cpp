// The command-line tokenizer and option parser.
#include "shell/loop/command_line.h"

#include <gtest/gtest.h>

#include <string>

#include "io/files/file_system.h"

namespace {

class CommandLine : public ::testing::Test {
 protected:
  void SetUp() override { Runner_Options() = RunnerOptions{}; }
  void TearDown() override { Runner_Options() = RunnerOptions{}; }
};

TEST_F(CommandLine, QuotedValuesKeepSpacesAndLoseTheirQuotes) {
  ParseCommandLine("runner -game \"/games/my game/data.win\" -output \"\"");
  EXPECT_EQ(Runner_Options().gameFile, "/games/my game/data.win");
  EXPECT_EQ(Runner_Options().outputFile, "");
  ASSERT_EQ(Parameter_GetCount(), 5);
  EXPECT_STREQ(Parameter_GetString(0), "runner");
  EXPECT_STREQ(Parameter_GetString(2), "/games/my game/data.win");
  EXPECT_STREQ(Parameter_GetString(4), "");
  EXPECT_EQ(Parameter_GetString(5), nullptr);
}

// A game-change child's line: after the mark every token is the game's own.
TEST_F(CommandLine, TokensAfterTheMarkAreTheGamesOwnNeverOptions) {
  ParseCommandLine(
      "\"runner\" \"-game\" \"next.win\" \"--\" \"-output\" \"/tmp/o\" \"-record\" \"/tmp/r\" \"--\"");
  const RunnerOptions& o = Runner_Options();
  EXPECT_EQ(o.gameFile, "next.win");
  EXPECT_EQ(o.outputFile, "");
  EXPECT_FALSE(o.record);
  EXPECT_EQ(o.recordFile, "");
  const char* expected[] = {"runner", "-game", "next.win", "-output", "/tmp/o", "-record", "/tmp/r", "--"};
  ASSERT_EQ(Parameter_GetCount(), 8);
  for (int32_t i = 0; i < 8; ++i) EXPECT_STREQ(Parameter_GetString(i), expected[i]) << i;
}

TEST_F(CommandLine, LaterOptionsWinAndRecordAndPlaybackShareTheirFile) {
  ParseCommandLine("r -game a.win -game b.win -record in.rec -playback out.rec");
  EXPECT_EQ(Runner_Options().gameFile, "b.win");
  EXPECT_TRUE(Runner_Options().record);
  EXPECT_TRUE(Runner_Options().playback);
  EXPECT_EQ(Runner_Options().recordFile, "out.rec");
  // -playback replays in real time; only -stepplayback steps the clocks.
  EXPECT_FALSE(Runner_Options().steppedPlayback);
  ParseCommandLine("r -stepplayback out.rec");
  EXPECT_TRUE(Runner_Options().playback);
  EXPECT_TRUE(Runner_Options().steppedPlayback);
  ParseCommandLine("r -stepplayback a.rec -playback b.rec");
  EXPECT_FALSE(Runner_Options().steppedPlayback);
}

TEST_F(CommandLine, ValuesAtTheEndOfTheLineAreEmpty) {
  ParseCommandLine("r -profiledump");
  EXPECT_TRUE(Runner_Options().profileDump);
  EXPECT_EQ(Runner_Options().profileDumpFile, "");
  EXPECT_EQ(Runner_Options().profileDumpInterval, 0);
}

TEST_F(CommandLine, DebugOnlyWithoutAGameFile) {
  ParseCommandLine("r -debug");
  EXPECT_EQ(Runner_Options().debugOverlayOpen, 0x40000002u);
  ParseCommandLine("r -game x.win -debug");
  EXPECT_EQ(Runner_Options().debugOverlayOpen, 0u);
}

TEST_F(CommandLine, FlagsAndNumbers) {
  ParseCommandLine("r -headless -noerrors -oldexec -trace -inawindow -sleepmargin \" -12x\" -monitor 2");
  const RunnerOptions& o = Runner_Options();
  EXPECT_TRUE(o.headless);
  EXPECT_TRUE(o.minidump);
  EXPECT_FALSE(o.showErrors);
  EXPECT_TRUE(o.oldExec);
  EXPECT_TRUE(o.trace);
  EXPECT_TRUE(o.inAWindow);
  EXPECT_EQ(o.sleepMargin, -12);
  EXPECT_EQ(o.monitorMode, 1);
  EXPECT_EQ(o.monitorIndex, 2);
  ParseCommandLine("r -monitor span");
  EXPECT_EQ(Runner_Options().monitorMode, 2);
  EXPECT_FALSE(Runner_Options().oldExec);  // reset by every parse
}

TEST_F(CommandLine, OptionsAreCaseSensitiveAndUnknownTokensIgnored) {
  ParseCommandLine("r -GAME x.win -Trace whatever");
  EXPECT_EQ(Runner_Options().gameFile, "");
  EXPECT_FALSE(Runner_Options().trace);
  EXPECT_EQ(Parameter_GetCount(), 5);
}

TEST_F(CommandLine, LongTokensAreCutAndTheTableHoldsAHundred) {
  std::string line = "r -game " + std::string(5000, 'a');
  for (int i = 0; i < 150; ++i) line += " t";
  ParseCommandLine(line.c_str());
  EXPECT_EQ(Runner_Options().gameFile.size(), 4095u);
  EXPECT_EQ(Parameter_GetCount(), 100);
}

TEST_F(CommandLine, ProcessArgumentsSurviveTheTokenizer) {
  char a0[] = "runner", a1[] = "-game", a2[] = "my game.win", a3[] = "";
  char* argv[] = {a0, a1, a2, a3};
  std::string line = CommandLine_FromArgs(4, argv);
  ParseCommandLine(line.c_str());
  EXPECT_EQ(Runner_Options().gameFile, "my game.win");
  EXPECT_EQ(Parameter_GetCount(), 4);
}

}  // namespace
