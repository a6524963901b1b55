// Whole runs of a rollback game: a starter object creates the game from its
// Create event, the runner's step is replaced by the rollback step, a
// managed player object appears on the "Instances" layer and its Step reads
// its input every frame until it ends the game.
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
using datafile::CmpKind;
using datafile::VmType;
namespace vmscope = datafile::vmscope;

constexpr uint8_t kVersion = 17;
constexpr int32_t kCreate = 0, kStep = 3, kOther = 7;
constexpr int16_t kFrames = 5;

// rollback_define_player(0); rollback_create_game(1[, false]).
datafile::CodeBlob StarterCreate(bool singlePlayer) {
  Asm a;
  Runner_Int(a, 0).Call("rollback_define_player", 1).Popz(VmType::V);
  if (singlePlayer) {
    a.PushB(false).Conv(VmType::B, VmType::V);
    Runner_Int(a, 1).Call("rollback_create_game", 2).Popz(VmType::V);
  } else {
    Runner_Int(a, 1).Call("rollback_create_game", 1).Popz(VmType::V);
  }
  a.Exit();
  return a.Finish();
}

datafile::CodeBlob StarterStart() {
  Asm a;
  Runner_Say(a, "rollback start event");
  a.Exit();
  return a.Finish();
}

datafile::CodeBlob PlayerCreate() {
  Asm a;
  Runner_Int(a, 0).PopVar(vmscope::kSelf, "n").Exit();
  return a.Finish();
}

// input = rollback_get_input(); after kFrames steps the game ends.
datafile::CodeBlob PlayerStep() {
  Asm a;
  const Asm::Label notYet = a.NewLabel();
  a.Call("rollback_get_input", 0).PopVar(vmscope::kSelf, "input");
  a.PushVar(vmscope::kSelf, "n");
  Runner_Int(a, 1).Add(VmType::V, VmType::V).PopVar(vmscope::kSelf, "n");
  a.PushVar(vmscope::kSelf, "n");
  Runner_Int(a, kFrames).Cmp(CmpKind::Equal, VmType::V, VmType::V).Bf(notYet);
  Runner_Say(a, "rollback frames done");
  a.Call("game_end", 0).Popz(VmType::V);
  a.Bind(notYet);
  a.Exit();
  return a.Finish();
}

std::vector<uint8_t> RollbackGame(bool singlePlayer) {
  datafile::DataWriter w;
  datafile::HeaderDef header;
  header.game_name = "rollback_run";
  header.version = kVersion;
  header.room_order = {0};
  datafile::WriteGEN8(w, header);
  const std::vector<datafile::CodeEntryDef> code = {
      {"bc_Object_starter_Create_0", StarterCreate(singlePlayer)},
      {"bc_Object_starter_Other_77", StarterStart()},
      {"bc_Object_player_Create_0", PlayerCreate()},
      {"bc_Object_player_Step_0", PlayerStep()}};
  Runner_WriteCode(w, code, kVersion);
  datafile::ObjectDef player;
  player.name = "player";
  player.managed = true;
  player.events.resize(kStep + 1);
  player.events[kCreate] = {{0, 2}};
  player.events[kStep] = {{0, 3}};
  datafile::ObjectDef starter;
  starter.name = "starter";
  starter.events.resize(kOther + 1);
  starter.events[kCreate] = {{0, 0}};
  starter.events[kOther] = {{77, 1}};
  datafile::WriteOBJT(w, std::vector<std::optional<datafile::ObjectDef>>{player, starter}, kVersion);
  datafile::RoomDef room;
  room.name = "rm_rollback";
  room.width = 64;
  room.height = 64;
  room.speed = 60;
  room.entry_format = 2;
  room.instances = {{0, 0, 1, 100001}};
  datafile::LayerDef layer;
  layer.name = "Instances";
  layer.id = 1;
  layer.type = 2;
  layer.instances = {100001};
  room.layers = {layer};
  datafile::WriteROOM(w, std::vector<std::optional<datafile::RoomDef>>{room}, kVersion);
  w.StringTable();
  return w.Finish();
}

RunnerRun Play(bool singlePlayer, std::string* text) {
  RunnerRun run = Runner_RunGame(RollbackGame(singlePlayer));
  *text = Runner_ReadFile(Runner_DebugFile()) + run.output;
  return run;
}

TEST(RunnerRollback, SinglePlayerGameRunsItsPlayerObject) {
  std::string text;
  RunnerRun run = Play(true, &text);
  EXPECT_EQ(run.status, 0) << text;
  EXPECT_EQ(text.find("ERROR in"), std::string::npos) << text;
  EXPECT_NE(text.find("Starting in single player mode."), std::string::npos) << text;
  EXPECT_NE(text.find("Game is running! You are player 0."), std::string::npos) << text;
  EXPECT_NE(text.find("rollback start event"), std::string::npos) << text;
  EXPECT_NE(text.find("Creating player object for player 0."), std::string::npos) << text;
  EXPECT_NE(text.find("rollback frames done"), std::string::npos) << text;
}

TEST(RunnerRollback, SyncTestGameReSimulatesWithoutADesync) {
  std::string text;
  RunnerRun run = Play(false, &text);
  EXPECT_EQ(run.status, 0) << text;
  EXPECT_EQ(text.find("ERROR in"), std::string::npos) << text;
  EXPECT_NE(text.find("Starting in local synctest mode, all events will fire twice."), std::string::npos)
      << text;
  EXPECT_NE(text.find("rollback frames done"), std::string::npos) << text;
  EXPECT_EQ(text.find("does not match"), std::string::npos) << text;
}

}  // namespace
