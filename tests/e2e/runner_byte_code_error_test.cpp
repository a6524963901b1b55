// A runtime error in byte code, through the runner a person starts: the
// error's text names the frame it was raised in, "at" the code's name, and
// with the debug-information file beside the game the line and its text.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "runner_game_parts.h"
#include "runner_process.h"
#include "shell/writer/code/bytecode_asm.h"
#include "shell/writer/code/debug_chunks.h"
#include "shell/writer/container/data_writer.h"
#include "shell/writer/container/header_chunk.h"
#include "shell/writer/scene/object_chunk.h"
#include "shell/writer/scene/room_chunk.h"

namespace {

using datafile::Asm;
using datafile::VmType;

constexpr uint8_t kVersion = 17;

// Line 1 sets a global; line 2 is "a" + 3, the interpreter's operator
// error, at the offset *line2.
datafile::CodeBlob FailsOnLineTwo(int32_t* line2) {
  Asm a;
  a.PushI(1).Conv(VmType::I, VmType::V).PopVar(datafile::vmscope::kGlobal, "x");
  *line2 = static_cast<int32_t>(a.Offset());
  a.PushS("a").Conv(VmType::S, VmType::V).PushD(3).Conv(VmType::D, VmType::V).Add(VmType::V, VmType::V);
  a.Popz(VmType::V).Exit();
  return a.Finish();
}

// One room with an instance of obj_beacon, whose Create event fails (no
// compiled function of the runner has its code's name: the game runs as
// byte code).
std::vector<uint8_t> BeaconGame(int32_t* line2) {
  datafile::DataWriter w;
  datafile::HeaderDef header;
  header.game_name = "beacon";
  header.version = kVersion;
  header.room_order = {0};
  datafile::WriteGEN8(w, header);
  Runner_WriteCode(w, {{"tql_Object_obj_beacon_Create_0", FailsOnLineTwo(line2)}}, kVersion);
  datafile::ObjectDef object;
  object.name = "obj_beacon";
  object.events.resize(1);
  object.events[0] = {{0, 0}};  // Create: code entry 0
  std::vector<std::optional<datafile::ObjectDef>> objects = {object};
  datafile::WriteOBJT(w, objects, kVersion);
  datafile::RoomDef room;
  room.name = "rm_beacon";
  room.instances = {{32, 32, 0, 100001}};
  std::vector<std::optional<datafile::RoomDef>> rooms = {room};
  datafile::WriteROOM(w, rooms, kVersion);
  return w.Finish();
}

std::string Everything(const RunnerRun& run) {
  return run.output + Runner_ReadFile(Runner_DebugFile());
}

// The action number, 1 without debug data; with it, the number the code's
// name ends in ("Create_0": 0).
std::string Context(int action) {
  return "ERROR in\naction number " + std::to_string(action) +
         "\nof Create Event\nfor object obj_beacon:\n\n\nDoAdd :: Execution Error\n";
}

TEST(RunnerByteCodeError, TheErrorNamesTheCodeItWasRaisedIn) {
  int32_t line2 = 0;
  const RunnerRun run = Runner_RunGame(BeaconGame(&line2), {"-noerrors"});
  const std::string text = Everything(run);
  EXPECT_NE(text.find(Context(1) + "at tql_Object_obj_beacon_Create_0\n"), std::string::npos) << text;
}

TEST(RunnerByteCodeError, WithTheDebugFileTheErrorNamesTheLineAndItsText) {
  int32_t line2 = 0;
  const std::vector<uint8_t> game = BeaconGame(&line2);
  datafile::DataWriter debug;
  std::vector<std::optional<datafile::CodeDebugDef>> records = {
      datafile::CodeDebugDef{{{0, 0}, {line2, 7}}, "x = 1;\nbroken = \"a\" + 3;"}};
  datafile::WriteDBGI(debug, records);
  Runner_WriteFile("data.kkdebug", debug.Finish());
  const RunnerRun run = Runner_RunGame(game, {"-noerrors"});
  const std::string text = Everything(run);
  EXPECT_NE(text.find(Context(0) + " at tql_Object_obj_beacon_Create_0 (line 2) - broken = \"a\" + 3;\n"),
            std::string::npos)
      << text;
}

}  // namespace
