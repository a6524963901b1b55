// The profiler on a driven clock: its call tree, the removal of its own
// cost, the frames it counts, the dump's exact text and when it is written,
// and the debugger's section with its reset.
#include "debug/profiler.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <sstream>

#include "core/buffers/value_buffer.h"
#include "core/code/builtin_table.h"
#include "core/code/code.h"
#include "core/code/script_interface.h"
#include "core/errors/debug_counters.h"
#include "core/gc/collector.h"
#include "core/objects/object_base.h"
#include "core/values/conversions.h"
#include "core/vm/frames/vm_debug_hooks.h"
#include "gfx_fixture.h"
#include "io/files/save_area.h"
#include "world/variables/global_variables.h"

namespace {

int64_t g_now = 1000;
int64_t g_step = 0;  // added after every read: the cost of reading the clock

int64_t DrivenClock() {
  const int64_t now = g_now;
  g_now += g_step;
  return now;
}

void Nothing(RValue&, CInstance*, CInstance*, int, RValue*) {}

class ProfilerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    g_now = 1000;
    g_step = 0;
    Timing_ClockHook() = DrivenClock;
    if (!Code_Function_Find("profiled_builtin", &builtin_)) {
      Code_Function_Add("profiled_builtin", Nothing, 0);
      Code_Function_Find("profiled_builtin", &builtin_);
    }
    profiler_.gameFile = "game/data.win";
    Runner_Globals().majorVersion = 2;
    std::string folder = "profiler_test_";
    folder.append(std::to_string(::getpid()));
    dir_ = std::filesystem::temp_directory_path() / folder;
    std::filesystem::create_directories(dir_);
  }
  void TearDown() override {
    for (CCode* code : codes_) delete code;
    profiler_.Free();
    Profiler_Enabled() = false;
    Timing_ClockHook() = nullptr;
    Runner_Globals().majorVersion = 2;
    std::filesystem::remove_all(dir_);
  }

  // Code objects 0 and 1 named as two scripts.
  void TwoScripts() {
    for (const char* name : {"script_a", "script_b"}) {
      auto* code = new CCode(static_cast<int32_t>(codes_.size()), 0);
      code->name = name;
      codes_.push_back(code);
    }
  }

  // One frame: each script calls the builtin once; the step takes 1 ms of
  // a frame of 2 ms.
  void RecordedFrame() {
    profiler_.FrameBegin();
    profiler_.StepBegin();
    profiler_.Push(kProfileCode, 0);
    profiler_.Push(kProfileBuiltin, builtin_);
    g_now += 250;
    profiler_.Pop();
    profiler_.Pop();
    profiler_.Push(kProfileCode, 1);
    profiler_.Push(kProfileBuiltin, builtin_);
    g_now += 250;
    profiler_.Pop();
    g_now += 500;
    profiler_.Pop();
    profiler_.StepEnd();
    g_now += 1000;
    profiler_.FrameEnd();
  }

  std::string Path(const char* name) const { return (dir_ / name).string(); }

  static std::string Read(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }

  Profiler profiler_;
  int32_t builtin_ = -1;
  std::vector<CCode*> codes_;
  std::filesystem::path dir_;
};

std::string Pad(const std::string& text, size_t width) {
  std::string padded = text;
  if (padded.size() < width) padded.append(width - padded.size(), ' ');
  return padded;
}

// One table line: the first column padded, the others after one space each.
void Line(std::string* out, const std::string& first, size_t width, std::initializer_list<std::string> rest) {
  out->append(Pad(first, width));
  for (const std::string& column : rest) {
    out->push_back(' ');
    out->append(column);
  }
  out->append("\r\n");
}

TEST_F(ProfilerTest, WithoutADumpFileOrDebuggerNothingIsRecorded) {
  profiler_.Start(nullptr, 0);
  profiler_.FrameBegin();
  EXPECT_FALSE(Profiler_Enabled());
  profiler_.FrameEnd();
  EXPECT_EQ(profiler_.frameCount, 0);
  EXPECT_EQ(profiler_.nodes.size(), 1u);
}

TEST_F(ProfilerTest, OneBuiltinFromTwoScriptsIsTwoNodesAndOneDumpLine) {
  TwoScripts();
  profiler_.Start(Path("profile.txt").c_str(), 0);
  RecordedFrame();
  int underScripts = 0;
  for (size_t i = 1; i < profiler_.nodes.size(); ++i)  // node 0 is the root
    if (profiler_.nodes[i].key == Profile_Key(kProfileBuiltin, builtin_)) ++underScripts;
  EXPECT_EQ(underScripts, 2);
  profiler_.DumpToFile();
  const std::string dump = Read(Path("profile.txt"));
  size_t lines = 0;
  for (size_t at = dump.find("profiled_builtin"); at != std::string::npos;
       at = dump.find("profiled_builtin", at + 1))
    ++lines;
  EXPECT_EQ(lines, 1u);
}

TEST_F(ProfilerTest, ADumpIsTheseBytes) {
  TwoScripts();
  profiler_.Start(Path("profile.txt").c_str(), 0);
  RecordedFrame();
  profiler_.DumpToFile();
  std::string expected = "game/data.win (Win32)\r\n\r\n";
  Line(&expected, "Frame Count:", 30, {"1"});
  Line(&expected, "Frame total ms:", 30, {"2"});
  Line(&expected, "Average frame time(ms):", 30, {"2.00"});
  Line(&expected, "Average step time(ms):", 30, {"1.00"});
  expected.append("\r\n");
  Line(&expected, "CALL", 50, {Pad("MS/FRAME", 12), Pad("MS/CALL", 12), "CALLS/FRAME"});
  // Largest total first; the builtin's two nodes are merged.
  Line(&expected, "[DoAStep]", 50, {Pad("1.000", 12), Pad("1.000", 12), "1.000"});
  Line(&expected, "script_b", 50, {Pad("0.750", 12), Pad("0.750", 12), "1.000"});
  Line(&expected, "profiled_builtin", 50, {Pad("0.500", 12), Pad("0.250", 12), "2.000"});
  Line(&expected, "script_a", 50, {Pad("0.250", 12), Pad("0.250", 12), "1.000"});
  EXPECT_EQ(Read(Path("profile.txt")), expected);
}

TEST_F(ProfilerTest, NamesThatCannotBeResolvedPrintAQuestionMark) {
  profiler_.Start(Path("profile.txt").c_str(), 0);
  profiler_.FrameBegin();
  profiler_.Push(kProfileCode, 77);
  profiler_.Pop();
  profiler_.Push(kProfileBuiltin, 0x0FFFFFF);
  profiler_.Pop();
  profiler_.FrameEnd();
  profiler_.DumpToFile();
  const std::string dump = Read(Path("profile.txt"));
  EXPECT_NE(dump.find(Pad("<?>", 50)), std::string::npos);
}

TEST_F(ProfilerTest, ItsOwnCostIsLeftOutOfEveryTime) {
  profiler_.Start(Path("profile.txt").c_str(), 0);
  profiler_.FrameBegin();
  g_step = 1;  // every clock read costs a microsecond
  profiler_.Push(kProfileRunner, 4);
  profiler_.Push(kProfileRunner, 12);
  profiler_.Pop();
  profiler_.Pop();
  g_step = 0;
  // Outer: 5 microseconds from its start, less the inner Push's 1; inner: 1.
  ASSERT_EQ(profiler_.nodes.size(), 3u);
  EXPECT_EQ(profiler_.nodes[1].totalTime, 3u);
  EXPECT_EQ(profiler_.nodes[2].totalTime, 1u);
  EXPECT_EQ(profiler_.overhead, 2u);
  profiler_.FrameEnd();
  profiler_.FrameBegin();
  EXPECT_EQ(Profiler_PreviousOverhead(), 2u);
  EXPECT_EQ(profiler_.overhead, 0u);
}

TEST_F(ProfilerTest, RepeatedSectionsReuseTheirNodeAndAnEmptyStackPopsNothing) {
  profiler_.Start(Path("profile.txt").c_str(), 0);
  profiler_.FrameBegin();
  for (int i = 0; i < 3; ++i) {
    profiler_.Push(kProfileRunner, 8);
    g_now += 10;
    profiler_.Pop();
  }
  profiler_.Pop();
  ASSERT_EQ(profiler_.nodes.size(), 2u);
  EXPECT_EQ(profiler_.nodes[1].calls, 3u);
  EXPECT_EQ(profiler_.nodes[1].totalTime, 30u);
  EXPECT_EQ(profiler_.currentNode, 0);
}

TEST_F(ProfilerTest, AnIntervalOfZeroDumpsOnlyAtExit) {
  profiler_.Start(Path("profile.txt").c_str(), 0);
  for (int i = 0; i < 5; ++i) {
    RecordedFrame();
    g_now += 5'000'000;
  }
  EXPECT_FALSE(std::filesystem::exists(Path("profile.txt")));
  profiler_.DumpAtExit();
  EXPECT_TRUE(std::filesystem::exists(Path("profile.txt")));
}

TEST_F(ProfilerTest, AnIntervalDumpsOnceItHasPassed) {
  profiler_.Start(Path("profile.txt").c_str(), 1);
  RecordedFrame();  // the first frame only notes the time
  EXPECT_FALSE(std::filesystem::exists(Path("profile.txt")));
  g_now += 1'000'000;
  RecordedFrame();
  EXPECT_TRUE(std::filesystem::exists(Path("profile.txt")));
}

TEST_F(ProfilerTest, AFileThatCannotOpenIsReportedAndTriedAgain) {
  gfxtest::LogCapture log;
  profiler_.Start((dir_ / "missing" / "profile.txt").string().c_str(), 0);
  RecordedFrame();
  profiler_.DumpToFile();
  EXPECT_TRUE(log.Has("Dumping profile data to "));
  EXPECT_TRUE(log.Has("...FAILED to open file\n"));
  std::filesystem::create_directories(dir_ / "missing");
  profiler_.DumpToFile();
  EXPECT_TRUE(std::filesystem::exists(dir_ / "missing" / "profile.txt"));
}

TEST_F(ProfilerTest, ADumpWithoutFramesKeepsItsNotANumberAverages) {
  profiler_.Start(Path("profile.txt").c_str(), 0);
  profiler_.DumpToFile();
  const std::string dump = Read(Path("profile.txt"));
  const size_t line = dump.find(Pad("Average frame time(ms):", 30));
  ASSERT_NE(line, std::string::npos);
  EXPECT_NE(dump.substr(line, dump.find("\r\n", line) - line).find("nan"), std::string::npos);
}

TEST_F(ProfilerTest, AFrameEndingInARoomChangeIsNotCountedButItsIntervalIs) {
  profiler_.Start(Path("profile.txt").c_str(), 0);
  profiler_.FrameBegin();
  g_now += 100;  // no FrameEnd: the frame changed rooms
  profiler_.FrameBegin();
  g_now += 100;
  profiler_.FrameEnd();
  EXPECT_EQ(profiler_.frameCount, 1);
  EXPECT_EQ(profiler_.frameIntervalTotal, 100u);
  EXPECT_EQ(profiler_.frameBusyTotal, 100u);
}

TEST_F(ProfilerTest, PausingStopsRecordingAtOnce) {
  profiler_.Start(Path("profile.txt").c_str(), 0);
  profiler_.FrameBegin();
  EXPECT_TRUE(Profiler_Enabled());
  profiler_.SetPaused(true);
  EXPECT_FALSE(Profiler_Enabled());
  profiler_.FrameEnd();
  profiler_.FrameBegin();
  EXPECT_FALSE(Profiler_Enabled());
  EXPECT_EQ(profiler_.frameStart, 0u);
  profiler_.SetPaused(false);
  profiler_.FrameBegin();
  EXPECT_TRUE(Profiler_Enabled());
}

TEST_F(ProfilerTest, TheDebuggerSectionCarriesTheTreeAndResetsIt) {
  profiler_.Start(nullptr, 0);
  profiler_.SetEnabled(true);
  ASSERT_TRUE(profiler_.captureForDebugger == false);  // a version 2 game
  IBuffer buffer(16, buffer_grow, 1);
  profiler_.FrameBegin();
  profiler_.WriteDebugData(&buffer);  // inside a frame: nothing but a zero
  RValue v;
  auto at = [&v](IBuffer& b, int32_t offset, int32_t type) {
    b.Peek(offset, type, &v);
    return RValue_AsReal(&v);
  };
  EXPECT_EQ(at(buffer, 0, BUFFER_S32), 0);
  profiler_.Push(kProfileRunner, 12);
  g_now += 40;
  profiler_.Pop();
  profiler_.FrameEnd();
  IBuffer packet(16, buffer_grow, 1);
  profiler_.WriteDebugData(&packet);
  EXPECT_EQ(at(packet, 0, BUFFER_S32), 1);   // frames
  EXPECT_EQ(at(packet, 16, BUFFER_S32), 2);  // nodes: the root and the section
  EXPECT_EQ(at(packet, 40, BUFFER_U32), 6 * 100000 + 12);
  EXPECT_EQ(at(packet, 48, BUFFER_U32), 40);
  EXPECT_EQ(profiler_.frameCount, 0);
  EXPECT_EQ(profiler_.nodes.size(), 1u);
}

// A freed profiler keeps no frame for the debugger's next status packet.
TEST_F(ProfilerTest, AFreedProfilerSendsNoFramesToTheDebugger) {
  profiler_.Start(nullptr, 0);
  profiler_.SetEnabled(true);
  RecordedFrame();
  ASSERT_EQ(profiler_.frameCount, 1);
  profiler_.Free();
  IBuffer packet(16, buffer_grow, 1);
  profiler_.WriteDebugData(&packet);
  RValue v;
  packet.Peek(0, BUFFER_S32, &v);
  EXPECT_EQ(RValue_AsReal(&v), 0);
  EXPECT_EQ(packet.position, 4);  // the zero alone
  EXPECT_EQ(profiler_.frameBusyTotal, 0u);
  EXPECT_EQ(profiler_.stepTotal, 0u);
  EXPECT_FALSE(profiler_.inFrame);
}

TEST_F(ProfilerTest, ABareDumpNameLandsInTheSaveArea) {
  LoadSave_Roots().saveArea = dir_.string() + "/";
  profiler_.Start("bare.txt", 0);
  RecordedFrame();
  profiler_.DumpAtExit();
  LoadSave_Roots().saveArea.clear();
  EXPECT_TRUE(std::filesystem::exists(dir_ / "bare.txt"));
  profiler_.Free();
  // A name with a folder is taken as given.
  profiler_.Start(Path("given.txt").c_str(), 0);
  EXPECT_EQ(profiler_.dumpFileName, Path("given.txt"));
}

TEST_F(ProfilerTest, FramesAreSampledForAnOldGameWithoutADumpFile) {
  Runner_Globals().majorVersion = 1;
  profiler_.Start(nullptr, 0);
  ASSERT_TRUE(profiler_.captureForDebugger);
  profiler_.SetEnabled(true);
  profiler_.FrameBegin();
  profiler_.Push(kProfileRunner, 12);
  g_now += 40;
  profiler_.Pop();
  g_now += 10;
  profiler_.FrameEnd();
  ASSERT_EQ(profiler_.sampleCount, 3 + 2 * 3);
  EXPECT_EQ(profiler_.samples[0], 50);  // frame time
  EXPECT_EQ(profiler_.samples[2], 2);   // nodes
  EXPECT_EQ(profiler_.samples[6], 600012);
  EXPECT_EQ(profiler_.samples[7], 40);
  EXPECT_EQ(profiler_.nodes[1].frameTime, 0);  // taken by the sample
}

RValue& TakesTime(CInstance*, CInstance*, RValue& result, int, RValue**) {
  g_now += 30;
  return result;
}

// A script function called as a method times as its code object.
TEST_F(ProfilerTest, AScriptCalledAsAMethodIsItsCodeObjectsSection) {
  GC_Init();
  static const CompiledScriptEntry entry = {"script_timed", TakesTime, nullptr};
  auto* code = new CCode(7, 0);
  code->entry = &entry;
  codes_.push_back(code);
  // The profiler's slots of the script runtime's debugger table, as the
  // debugger's install fills them.
  VM_DebugHooks().profilerPush = Profiler_PushSection;
  VM_DebugHooks().profilerPop = Profiler_PopSection;
  Profiler& profiler = Profiler_Get();
  profiler.Start(Path("profile.txt").c_str(), 0);
  RValue method;
  Method_Create(&method, TakesTime, nullptr);
  profiler.FrameBegin();
  ASSERT_TRUE(Profiler_Enabled());
  RValue result;
  Method_Call(nullptr, nullptr, result, 0, method, nullptr);
  profiler.FrameEnd();
  bool found = false;
  for (const auto& node : profiler.nodes)
    if (node.key == Profile_Key(kProfileCode, 7)) found = node.totalTime == 30;
  EXPECT_TRUE(found);
  profiler.Free();
  VM_DebugHooks().profilerPush = nullptr;
  VM_DebugHooks().profilerPop = nullptr;
  RValue_Release(&method);
}

}  // namespace
