// Whole runs that play rooms: the game ends itself from an event after its
// frames have run, a room change in a Create event starts the target room
// before the first frame, and the "-exit" chain runs a second game that
// plays its own frames.
#include <gtest/gtest.h>

#include <optional>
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
constexpr int32_t kCreate = 0, kStep = 3;

datafile::CodeEntryDef Calls(const std::string& name, const std::string& function, int16_t argument = -1) {
  Asm a;
  int argc = 0;
  if (argument >= 0) {
    a.PushI(argument).Conv(VmType::I, VmType::V);
    argc = 1;
  }
  a.Call(function, argc).Popz(VmType::V).Exit();
  return {name, a.Finish()};
}

// Room 0 holds one instance of object 0; the object's Step event ends the
// game. With `gotoInCreate`, room 0's instance is of object 1, whose Create
// event goes to room 1 (where object 0 waits).
std::vector<uint8_t> PlayingGame(const std::string& name, bool gotoInCreate) {
  datafile::DataWriter w;
  datafile::HeaderDef header;
  header.game_name = name;
  header.version = kVersion;
  header.room_order = {0, 1};
  datafile::WriteGEN8(w, header);
  std::vector<datafile::CodeEntryDef> code = {Calls("tql_Object_ender_Step_0", "game_end"),
                                              Calls("tql_Object_mover_Create_0", "room_goto", 1)};
  Runner_WriteCode(w, code, kVersion);
  datafile::ObjectDef ender;
  ender.name = "ender";
  ender.events.resize(kStep + 1);
  ender.events[kStep] = {{0, 0}};
  datafile::ObjectDef mover;
  mover.name = "mover";
  mover.events.resize(kCreate + 1);
  mover.events[kCreate] = {{0, 1}};
  std::vector<std::optional<datafile::ObjectDef>> objects = {ender, mover};
  datafile::WriteOBJT(w, objects, kVersion);
  datafile::RoomDef first;
  first.name = "rm_first";
  first.instances = {{32, 32, gotoInCreate ? 1 : 0, 100001}};
  datafile::RoomDef second;
  second.name = "rm_second";
  second.instances = {{32, 32, 0, 100002}};
  std::vector<std::optional<datafile::RoomDef>> rooms = {first, second};
  datafile::WriteROOM(w, rooms, kVersion);
  return w.Finish();
}

void ExpectInOrder(const RunnerRun& run, const std::vector<std::string>& texts) {
  std::string missing;
  EXPECT_TRUE(InOrder(run.output, texts, &missing)) << "not found in order: " << missing << "\n"
                                                    << run.output;
}

size_t Count(const std::string& text, const std::string& what) {
  size_t n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

RunnerRun RunWithDebug(std::vector<std::string> arguments) {
  arguments.push_back("-debugoutput");
  arguments.push_back(Runner_TestFolder() + "/debug.txt");
  return Runner_Run(arguments);
}

TEST(RunnerFrames, GamesEndThemselvesFromTheirRooms) {
  for (bool gotoInCreate : {false, true}) {
    SCOPED_TRACE(gotoInCreate ? "room_goto in Create" : "game_end in Step");
    std::string path = Runner_WriteFile("data.win", PlayingGame("frames", gotoInCreate));
    RunnerRun run = RunWithDebug({"-game", path});
    EXPECT_EQ(run.status, 0) << run.output;
    ExpectInOrder(run, {"About to startroom\n", "**********************************.\n",
                        "Entering main loop.\n", "Script_Free called"});
    EXPECT_EQ(run.output.find("No room to start"), std::string::npos) << run.output;
  }
}

TEST(RunnerFrames, ExitChainPlaysTheSecondGame) {
  std::string first = Runner_WriteFile("first.win", PlayingGame("first", false));
  std::string second = Runner_WriteFile("second.win", PlayingGame("second", true));
  RunnerRun run = RunWithDebug({"-game", first, "-exit", second});
  EXPECT_EQ(run.status, 0) << run.output;
  ExpectInOrder(run, {"RunnerLoadGame: " + first + "\n", "Entering main loop.\n",
                      "RunnerLoadGame: " + second + "\n", "Entering main loop.\n"});
  EXPECT_EQ(Count(run.output, "Entering main loop.\n"), 2u);
}

TEST(RunnerFrames, AMissingOrTooLongExitFileStopsTheChain) {
  std::string first = Runner_WriteFile("first.win", PlayingGame("first", false));
  RunnerRun missing = RunWithDebug({"-game", first, "-exit", Runner_TestFolder() + "/no-such.win"});
  EXPECT_EQ(missing.status, 1) << missing.output;
  EXPECT_EQ(Count(missing.output, "Entering main loop.\n"), 1u) << missing.output;

  RunnerRun tooLong =
      RunWithDebug({"-game", first, "-exit", Runner_TestFolder() + "/" + std::string(4100, 'x')});
  EXPECT_EQ(tooLong.status, 0) << tooLong.output;
  EXPECT_NE(tooLong.output.find("cannot be chained"), std::string::npos) << tooLong.output;
}

}  // namespace
