// Whole runs of the runner on data files with rooms: the room chunk is read
// (its views get cameras), a global script reaches the camera builtins, and
// a damaged room chunk fails the load with a clear message.
#include <gtest/gtest.h>

#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "runner_game_parts.h"
#include "runner_process.h"
#include "shell/writer/code/bytecode_asm.h"
#include "shell/writer/code/code_chunks.h"
#include "shell/writer/code/script_chunk.h"
#include "shell/writer/container/data_writer.h"
#include "shell/writer/container/header_chunk.h"
#include "shell/writer/container/list_chunks.h"
#include "shell/writer/scene/object_chunk.h"
#include "shell/writer/scene/room_chunk.h"

namespace {

using datafile::Asm;
using datafile::VmType;

constexpr uint8_t kVersion = 17;

// A global script that makes a camera with camera_create_view(0, 0, 64, 48).
datafile::CodeEntryDef MakesACamera() {
  Asm a;
  for (int16_t v : {48, 64, 0, 0}) a.PushI(v).Conv(VmType::I, VmType::V);
  a.Call("camera_create_view", 4).Popz(VmType::V).Exit();
  datafile::CodeEntryDef e;
  e.name = "tql_GlobalScript_setup";
  e.code = a.Finish();
  return e;
}

// The instance's Step event ends the game after its first frame.
datafile::CodeEntryDef EndsTheGame() {
  Asm a;
  a.Call("game_end", 0).Popz(VmType::V).Exit();
  return {"tql_Object_obj_a_Step_0", a.Finish()};
}

std::vector<uint8_t> GameWithRooms() {
  datafile::DataWriter w;
  datafile::HeaderDef header;
  header.game_name = "rooms";
  header.version = kVersion;
  header.room_order = {1, 0};
  datafile::WriteGEN8(w, header);
  std::vector<datafile::CodeEntryDef> code = {MakesACamera(), EndsTheGame()};
  Runner_WriteCode(w, code, kVersion);
  std::vector<std::optional<datafile::ScriptDef>> scripts = {datafile::ScriptDef{code[0].name, 0}};
  datafile::WriteSCPT(w, scripts);
  const int32_t global[] = {0};
  datafile::WriteGLOB(w, global);
  datafile::ObjectDef object;
  object.name = "obj_a";
  object.events.resize(4);
  object.events[3] = {{0, 1}};
  std::vector<std::optional<datafile::ObjectDef>> objects = {object};
  datafile::WriteOBJT(w, objects, kVersion);
  datafile::RoomDef first;
  first.name = "rm_first";
  first.flags = 1;
  first.views = {{true}, {}};
  first.instances = {{32, 32, 0, 100001}};
  datafile::RoomDef second;
  second.name = "rm_second";
  second.instances = {{16, 16, 0, 100002}};
  std::vector<std::optional<datafile::RoomDef>> rooms = {first, second};
  datafile::WriteROOM(w, rooms, kVersion);
  return w.Finish();
}

size_t ChunkAt(const std::vector<uint8_t>& image, const char* tag) {
  auto chunk = datafile::FindChunk(image, tag);
  return chunk ? chunk->at : 0;
}

TEST(RunnerRooms, ReadsTheRoomChunkAndRunsTheCameraBuiltins) {
  RunnerRun run = Runner_RunGame(GameWithRooms());
  EXPECT_EQ(run.status, 0) << run.output;
  EXPECT_EQ(run.output.find("ROOM: no reader"), std::string::npos) << run.output;
  EXPECT_NE(run.output.find("Process Chunk: ROOM"), std::string::npos) << run.output;
}

TEST(RunnerRooms, DamagedRoomChunkFailsTheLoad) {
  std::vector<uint8_t> image = GameWithRooms();
  uint32_t outside = 0x7FFFFFF0u;
  std::memcpy(image.data() + ChunkAt(image, "ROOM") + 8 + 4, &outside, 4);
  RunnerRun run = Runner_RunGame(image);
  EXPECT_EQ(run.status, 1) << run.output;
  EXPECT_NE(run.output.find("Damaged chunk ROOM: a room entry lies outside the file"), std::string::npos)
      << run.output;
  EXPECT_NE(run.output.find("Failed to load the game"), std::string::npos) << run.output;
}

}  // namespace
