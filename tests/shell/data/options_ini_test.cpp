// The keys of options.ini, and the order in which the sleep margin's
// sources override each other.
#include "shell/data/options_ini.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "core/vm/exec/vm_exec.h"
#include "io/files/ini_file.h"
#include "shell/data/game_data.h"
#include "shell/data/game_options.h"
#include "shell/loop/command_line.h"
#include "shell/loop/runner.h"
#include "world/run/game_builtins.h"

namespace {

// A file's contents: sections in order, each a map of keys.
using IniText = std::vector<std::pair<std::string, std::map<std::string, std::string>>>;

// The file as the ini reader reads it from its text.
std::string TextOf(const IniText& file) {
  std::string text;
  for (const auto& [name, keys] : file) {
    text += "[" + name + "]\n";
    for (const auto& [key, value] : keys) text += key + "=" + value + "\n";
  }
  return text;
}

class OptionsIni : public ::testing::Test {
 protected:
  void SetUp() override { Reset(); }
  void TearDown() override { Reset(); }
  static void Reset() {
    Runner_Options() = RunnerOptions{};
    OptionsIni_Settings() = OptionsIniSettings{};
    VM_SetTrace(false);
    Timer_SetSchedulerResolution(0);
    Timing_SleepMargin() = 10;
  }
  static void Apply(const IniText& file) {
    const std::string text = TextOf(file);
    IniFile ini;
    ini.InitFromBytes(text.c_str(), static_cast<int32_t>(text.size()));
    OptionsIni_Apply(ini);
  }
};

TEST_F(OptionsIni, OrientationKeys) {
  struct Case {
    const char* text;
    int32_t value;
  };
  const Case cases[] = {{"True", 1}, {"False", 0}, {"true", 0}, {"1", 1},
                        {"7", 1},    {"0", 0},     {"yes", 0},  {"", 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    Apply({{"DEFAULT",
            {{"OrientLandscape", c.text},
             {"OrientLandscapeFlipped", c.text},
             {"OrientPortrait", c.text},
             {"OrientPortraitFlipped", c.text}}}});
    for (int32_t v : OptionsIni_Settings().orient) EXPECT_EQ(v, c.value);
  }
}

TEST_F(OptionsIni, WindowsKeysGiveWayToTheCommandLine) {
  struct Case {
    const char* name;
    void (*commandLine)(RunnerOptions& o);
    int32_t vertexBufferMethod, alternateSyncMethod, sleepMargin;
  };
  const Case cases[] = {
      {"no options", [](RunnerOptions&) {}, 2, 1, 4},
      {"-multivb", [](RunnerOptions& o) { o.multiVb = true; }, 0, 1, 4},
      {"-novb", [](RunnerOptions& o) { o.noVb = true; }, 0, 1, 4},
      {"-manualvsync", [](RunnerOptions& o) { o.manualVsync = true; }, 2, 0, 4},
      {"-sleepmargin", [](RunnerOptions& o) { o.sleepMarginGiven = true; }, 2, 1, 10},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Reset();
    c.commandLine(Runner_Options());
    Apply({{"Windows", {{"VertexBufferMethod", "2"}, {"AlternateSyncMethod", "1"}, {"SleepMargin", "4"}}}});
    EXPECT_EQ(OptionsIni_Settings().vertexBufferMethod, c.vertexBufferMethod);
    EXPECT_EQ(OptionsIni_Settings().alternateSyncMethod, c.alternateSyncMethod);
    EXPECT_EQ(Timing_SleepMargin(), c.sleepMargin);
  }
  // A negative margin reads as 0; a missing one changes nothing.
  Reset();
  Apply({{"Windows", {{"SleepMargin", "-5"}}}});
  EXPECT_EQ(Timing_SleepMargin(), 0);
  Apply({{"Windows", {}}});
  EXPECT_EQ(Timing_SleepMargin(), 0);
}

TEST_F(OptionsIni, DebugTraceAndPreGraphicsLibraries) {
  Apply({{"DEFAULT", {{"Debug", "0"}, {"Trace", "0"}}}});
  EXPECT_EQ(Runner_Options().debugOverlayOpen, 0u);
  EXPECT_FALSE(VM_GetState().trace);
  Apply({{"DEFAULT", {{"Debug", "1"}, {"Trace", "2"}}},
         {"Windows", {{"PreGraphicsInitFile", "libpre.so"}, {"PreGraphicsInitArg", "fast"}}},
         {"Other", {{"PreGraphicsInitFile", "libother.so"}}},
         {"Empty", {{"PreGraphicsInitArg", "unused"}}}});
  EXPECT_EQ(Runner_Options().debugOverlayOpen, 0x40000002u);
  EXPECT_TRUE(Runner_Options().debugPhysicsAsserts);
  EXPECT_TRUE(VM_GetState().trace);
  const std::vector<PreGraphicsInit>& pre = OptionsIni_Settings().preGraphicsInit;
  ASSERT_EQ(pre.size(), 2u);
  EXPECT_EQ(pre[0].section, "Windows");
  EXPECT_EQ(pre[0].file, "libpre.so");
  EXPECT_EQ(pre[0].arg, "fast");
  EXPECT_EQ(pre[1].file, "libother.so");
  EXPECT_EQ(pre[1].arg, "");
}

// Default 10, then the command line, the scheduler's clamp, options.ini and
// "@@SleepMargin", each later one winning.
TEST_F(OptionsIni, SleepMarginSourcesInOrder) {
  EXPECT_EQ(Timing_SleepMargin(), 10);
  ParseCommandLine("runner -sleepmargin 7");
  Runner_ApplyOptions();
  EXPECT_EQ(Timing_SleepMargin(), 7);
  Timer_SetSchedulerResolution(1);
  EXPECT_EQ(Timing_SleepMargin(), 1);
  // -sleepmargin was given: options.ini's key is ignored.
  Apply({{"Windows", {{"SleepMargin", "3"}}}});
  EXPECT_EQ(Timing_SleepMargin(), 1);
  Runner_Options().sleepMarginGiven = false;
  Apply({{"Windows", {{"SleepMargin", "3"}}}});
  EXPECT_EQ(Timing_SleepMargin(), 3);
  GameOptions options;
  options.hasSleepMargin = true;
  options.sleepMargin = 6;
  Options_Apply(options);
  EXPECT_EQ(Timing_SleepMargin(), 6);
  Options_SetDefaults();
  Options_Apply(Game_Options());
}

// Setting a period lowers the margin to it and keeps the old one; ending
// the period (0, or a new period) gives it back.
TEST_F(OptionsIni, SchedulerPeriodLowersAndRestoresTheMargin) {
  struct Case {
    int32_t margin, period, lowered;
  };
  const Case cases[] = {{10, 1, 1}, {10, 16, 10}, {0, 1, 0}, {-1, 3, 3}};
  for (const Case& c : cases) {
    Timing_SleepMargin() = c.margin;
    Timer_SetSchedulerResolution(c.period);
    EXPECT_EQ(Timer_GetSchedulerResolution(), c.period);
    EXPECT_EQ(Timing_SleepMargin(), c.lowered);
    Timer_SetSchedulerResolution(0);
    EXPECT_EQ(Timer_GetSchedulerResolution(), -1);
    EXPECT_EQ(Timing_SleepMargin(), c.margin);
  }
  Timing_SleepMargin() = 10;
  Timer_SetSchedulerResolution(1);
  Timer_SetSchedulerResolution(5);  // ends the first period, restoring 10, then lowers to 5
  EXPECT_EQ(Timing_SleepMargin(), 5);
  Timer_SetSchedulerResolution(0);
  EXPECT_EQ(Timing_SleepMargin(), 10);
}

// The file beside the game is read at load; without one there, the options
// keep their defaults.
TEST_F(OptionsIni, TheFileBesideTheGameTakesEffectAtLoad) {
  namespace fs = std::filesystem;
  fs::path dir = fs::path(::testing::TempDir()) / ("options_ini_" + std::to_string(::getpid()));
  fs::create_directories(dir);
  std::ofstream(dir / "data.win") << "FORM";
  Runner_Options().gameFile = (dir / "data.win").string();
  ASSERT_TRUE(RunnerLoadGame());
  EXPECT_EQ(OptionsIni_Settings().vertexBufferMethod, 0);

  std::ofstream(dir / "options.ini") << "[Windows]\nVertexBufferMethod=2\n";
  Runner_Options().gameFile = (dir / "data.win").string();
  ASSERT_TRUE(RunnerLoadGame());
  EXPECT_EQ(OptionsIni_Settings().vertexBufferMethod, 2);

  GameData_Free();
  fs::remove_all(dir);
}

}  // namespace

namespace {

// The file itself, as the ini reader reads it.
TEST_F(OptionsIni, TheFileIsReadByTheIniReader) {
  char pattern[] = "/tmp/kk_options_XXXXXX";
  ASSERT_NE(mkdtemp(pattern), nullptr);
  const std::string path = std::string(pattern) + "/options.ini";
  std::ofstream(path, std::ios::binary) << "; settings\r\n[Windows]\r\nPreGraphicsInitFile=libpre.so\r\n"
                                           "[Other]\r\nPreGraphicsInitFile = \"libother.so\" ; c\r\n"
                                           "[DEFAULT]\r\nOrientPortrait=True\r\n";
  ASSERT_TRUE(OptionsIni_ApplyFile(path.c_str()));
  const std::vector<PreGraphicsInit>& pre = OptionsIni_Settings().preGraphicsInit;
  ASSERT_EQ(pre.size(), 2u);
  EXPECT_EQ(pre[0].section, "Windows");  // in the file's order
  EXPECT_EQ(pre[1].file, "libother.so");
  EXPECT_EQ(OptionsIni_Settings().orient[2], 1);
  EXPECT_FALSE(OptionsIni_ApplyFile((std::string(pattern) + "/missing.ini").c_str()));
  std::filesystem::remove_all(pattern);
}

}  // namespace
