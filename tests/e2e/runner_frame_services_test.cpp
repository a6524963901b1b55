// Whole runs with the frame services: fps_real reads above 0 once a frame
// has ended, with the overlay hidden, and -profiledump with an interval of
// 0 writes its table once, at exit.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "runner_game_parts.h"
#include "runner_process.h"
#include "shell/writer/code/bytecode_asm.h"
#include "shell/writer/code/code_chunks.h"
#include "shell/writer/container/data_writer.h"
#include "shell/writer/container/header_chunk.h"
#include "shell/writer/container/list_chunks.h"
#include "shell/writer/scene/object_chunk.h"
#include "shell/writer/scene/room_chunk.h"

namespace {

using datafile::Asm;
using datafile::VmType;

constexpr uint8_t kVersion = 17;
constexpr int32_t kStep = 3;

// Room 0's instance leaves for room 1 in its first step; room 1's says
// fps_real in the second frame and ends the game.
std::vector<uint8_t> FpsGame(uint8_t debuggerDisabled) {
  datafile::DataWriter w;
  datafile::HeaderDef header;
  header.game_name = "fps";
  header.version = kVersion;
  header.room_order = {0, 1};
  header.debugger_disabled = debuggerDisabled;
  datafile::WriteGEN8(w, header);
  Asm leave;
  leave.PushI(1).Conv(VmType::I, VmType::V).Call("room_goto", 1).Popz(VmType::V).Exit();
  Asm report;
  report.PushS("fps_real:").Conv(VmType::S, VmType::V).Call("show_debug_message", 1).Popz(VmType::V);
  report.PushVar(datafile::vmscope::kBuiltin, "fps_real").Call("show_debug_message", 1).Popz(VmType::V);
  report.Call("game_end", 0).Popz(VmType::V).Exit();
  const std::vector<datafile::CodeEntryDef> code = {{"tql_Object_leaver_Step_0", leave.Finish()},
                                                    {"tql_Object_reporter_Step_0", report.Finish()}};
  Runner_WriteCode(w, code, kVersion);
  std::vector<std::optional<datafile::ObjectDef>> objects;
  for (const char* name : {"leaver", "reporter"}) {
    datafile::ObjectDef o;
    o.name = name;
    o.events.resize(kStep + 1);
    o.events[kStep] = {{0, static_cast<int32_t>(objects.size())}};
    objects.push_back(o);
  }
  datafile::WriteOBJT(w, objects, kVersion);
  datafile::RoomDef first;
  first.name = "rm_first";
  first.instances = {{32, 32, 0, 100001}};
  datafile::RoomDef second;
  second.name = "rm_second";
  second.instances = {{32, 32, 1, 100002}};
  datafile::WriteROOM(w, std::vector<std::optional<datafile::RoomDef>>{first, second}, kVersion);
  return w.Finish();
}

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

TEST(RunnerFrameServices, FpsRealIsAboveZeroWithTheOverlayHidden) {
  const std::string path = Runner_WriteFile("data.win", FpsGame(1));
  const RunnerRun run = Runner_Run({"-game", path});
  EXPECT_EQ(run.status, 0) << run.output;
  const size_t at = run.output.find("fps_real:\n");
  ASSERT_NE(at, std::string::npos) << run.output;
  const double fps = std::strtod(run.output.c_str() + at + 10, nullptr);
  EXPECT_GT(fps, 0.0) << run.output;
}

TEST(RunnerFrameServices, TheDebugOptionShowsTheOverlayAndTheGamePlaysOn) {
  const std::string path = Runner_WriteFile("data.win", FpsGame(1));
  const RunnerRun run = Runner_Run({"-debug", "-game", path});
  EXPECT_EQ(run.status, 0) << run.output;
  EXPECT_NE(run.output.find("fps_real:\n"), std::string::npos) << run.output;
  EXPECT_EQ(run.output.find("rror"), std::string::npos) << run.output;
}

TEST(RunnerFrameServices, AProfileDumpWithIntervalZeroIsWrittenAtExit) {
  const std::string path = Runner_WriteFile("data.win", FpsGame(0));
  const std::string dump = Runner_TestFolder() + "/profile.txt";
  const RunnerRun run = Runner_Run({"-game", path, "-profiledump", dump, "0"});
  EXPECT_EQ(run.status, 0) << run.output;
  const std::string table = ReadFile(dump);
  EXPECT_EQ(table.rfind(path + " (Win32)\r\n\r\n", 0), 0u) << table;
  EXPECT_NE(table.find("Frame Count:"), std::string::npos) << table;
  EXPECT_NE(table.find("[DoAStep]"), std::string::npos) << table;
  EXPECT_NE(table.find("show_debug_message"), std::string::npos) << table;
  std::string said = "Dumping profile data to ";
  said.append(dump).append("\n");
  EXPECT_NE(run.output.find(said), std::string::npos) << run.output;
}

TEST(RunnerFrameServices, AHeaderThatForbidsTheDebuggerStartsNoProfiler) {
  const std::string path = Runner_WriteFile("data.win", FpsGame(1));
  const std::string dump = Runner_TestFolder() + "/profile.txt";
  const RunnerRun run = Runner_Run({"-game", path, "-profiledump", dump, "0"});
  EXPECT_EQ(run.status, 0) << run.output;
  EXPECT_EQ(ReadFile(dump), "");
}

}  // namespace
