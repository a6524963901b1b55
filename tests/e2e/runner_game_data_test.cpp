// The game's own data file, written from its tables as the content build
// writes it, run by the runner: it loads without a load error, the first
// room starts with its one director, and the director, persistent, is made
// once and taken along into the facility, whose placed instances load with
// it. The game runs as byte code, the director's events standing in for its
// compiled code and every other event empty.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "byte_code_game.h"
#include "runner_game_parts.h"
#include "runner_process.h"
#include "shell/writer/code/bytecode_asm.h"
#include "shell/writer/container/data_writer.h"

namespace {

using datafile::Asm;
using datafile::VmType;

// Create: says so, and marks that the game has not moved on yet.
datafile::CodeBlob DirectorCreate() {
  Asm a;
  Runner_Say(a, "director created");
  a.PushI(0).Conv(VmType::I, VmType::V).PopVar(datafile::vmscope::kGlobal, "kk_moved_on");
  a.Exit();
  return a.Finish();
}

// Room Start: counts the directors, then goes on from the first room and
// ends the game in the next.
datafile::CodeBlob DirectorRoomStart() {
  Asm a;
  Asm::Label end = a.NewLabel();
  Runner_Say(a, "room start");
  a.PushI(51)
      .Conv(VmType::I, VmType::V)
      .Call("instance_number", 1)
      .Call("show_debug_message", 1)
      .Popz(VmType::V);
  a.PushGlobal("kk_moved_on").Conv(VmType::V, VmType::B).Bt(end);
  a.PushI(1).Conv(VmType::I, VmType::V).PopVar(datafile::vmscope::kGlobal, "kk_moved_on");
  a.Call("room_goto_next", 0).Popz(VmType::V);
  a.Exit();
  a.Bind(end);
  a.Call("game_end", 0).Popz(VmType::V);
  a.Exit();
  return a.Finish();
}

TEST(RunnerGameData, TheFirstRoomStartsWithItsDirectorWhichLivesOnIntoTheNext) {
  std::vector<uint8_t> image;
  std::string error;
  ASSERT_TRUE(Runner_BuildByteCodeGame({{"tql_Object_obj_camera_Create_0", DirectorCreate()},
                                        {"tql_Object_obj_camera_Other_4", DirectorRoomStart()}},
                                       &image, &error))
      << error;
  // The curve chunk comes before any sequence chunk.
  const std::optional<datafile::ImageChunk> curves = datafile::FindChunk(image, "ACRV");
  ASSERT_TRUE(curves.has_value());
  const std::optional<datafile::ImageChunk> sequences = datafile::FindChunk(image, "SEQN");
  if (sequences) {
    EXPECT_LT(curves->at, sequences->at);
  }

  const std::string path = Runner_WriteFile("game.win", image);
  const RunnerRun run = Runner_Run({"-game", path});
  EXPECT_EQ(run.status, 0) << run.output;
  std::string missing;
  EXPECT_TRUE(InOrder(run.output, {"director created", "room start", "1", "room start", "1"}, &missing))
      << missing << "\n"
      << run.output;
  // Made once: the second room took the first room's director along.
  EXPECT_EQ(run.output.find("director created"), run.output.rfind("director created")) << run.output;
  EXPECT_EQ(run.output.find("rror"), std::string::npos) << run.output;
}

}  // namespace
