// A whole run of a game whose instance runs a timeline of the data file:
// its Create event sets timeline_index and timeline_running, and each
// moment, in time order, says which moment it is with the event type,
// number and object it sees; the last moment ends the game.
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
#include "shell/writer/scene/timeline_chunks.h"

namespace {

using datafile::Asm;
using datafile::VmType;
namespace vmscope = datafile::vmscope;

constexpr uint8_t kVersion = 17;
constexpr int32_t kCreate = 0;

// A builtin variable of the instance or of the event.
void SayVariable(Asm& a, const char* name) {
  a.PushVar(vmscope::kBuiltin, name).Call("show_debug_message", 1).Popz(VmType::V);
}

datafile::CodeBlob Moment(const char* name, bool last) {
  Asm a;
  Runner_Say(a, name);
  for (const char* v : {"event_type", "event_number", "event_object"}) SayVariable(a, v);
  if (last) a.Call("game_end", 0).Popz(VmType::V);
  a.Exit();
  return a.Finish();
}

datafile::CodeBlob StartTimeline() {
  Asm a;
  // The builtin variables, not instance variables of those names.
  a.PushI(1).Conv(VmType::I, VmType::V).PopVar(vmscope::kBuiltin, "timeline_index");
  a.PushI(1).Conv(VmType::I, VmType::V).PopVar(vmscope::kBuiltin, "timeline_running");
  a.Exit();
  return a.Finish();
}

std::vector<uint8_t> TimelineGame() {
  datafile::DataWriter w;
  datafile::HeaderDef header;
  header.game_name = "timelines";
  header.version = kVersion;
  header.room_order = {0};
  datafile::WriteGEN8(w, header);
  const std::vector<datafile::CodeEntryDef> code = {{"tql_Object_walker_Create_0", StartTimeline()},
                                                    {"tql_Timeline_walk_0", Moment("moment at 0", false)},
                                                    {"tql_Timeline_walk_3", Moment("moment at 3", false)},
                                                    {"tql_Timeline_walk_5", Moment("moment at 5", true)}};
  Runner_WriteCode(w, code, kVersion);
  datafile::ObjectDef walker;
  walker.name = "walker";
  walker.events.resize(kCreate + 1);
  walker.events[kCreate] = {{0, 0}};
  datafile::WriteOBJT(w, std::vector<std::optional<datafile::ObjectDef>>{walker}, kVersion);
  // Timeline 1 is the walker's: the moments must see object 1, not 0.
  datafile::WriteTMLN(w, std::vector<std::optional<datafile::TimelineDef>>{
                             datafile::TimelineDef{"tl_idle", {{0, 1}}},
                             datafile::TimelineDef{"tl_walk", {{0, 1}, {3, 2}, {5, 3}}}});
  datafile::RoomDef room;
  room.name = "rm_walk";
  room.instances = {{32, 32, 0, 100001}};
  datafile::WriteROOM(w, std::vector<std::optional<datafile::RoomDef>>{room}, kVersion);
  return w.Finish();
}

TEST(RunnerTimelines, AnInstanceRunsItsTimelinesMomentsInTimeOrder) {
  const std::string path = Runner_WriteFile("data.win", TimelineGame());
  const RunnerRun run = Runner_Run({"-game", path});
  EXPECT_EQ(run.status, 0) << run.output;
  std::string missing;
  EXPECT_TRUE(
      InOrder(run.output,
              {"moment at 0\n100000\n0\n1\n", "moment at 3\n100000\n3\n1\n", "moment at 5\n100000\n5\n1\n"},
              &missing))
      << "not found in order: " << missing << "\n"
      << run.output;
  EXPECT_EQ(run.output.find("rror"), std::string::npos) << run.output;
}

}  // namespace
