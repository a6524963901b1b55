// A whole run of a generated physics room: three boxes bind box fixtures
// to themselves in their Create events and fall onto a floor under the
// room's gravity; their collision events with the floor count hits, and a
// watcher prints the count.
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
constexpr int32_t kCreate = 0, kStep = 3, kCollision = 4;
constexpr int32_t kBox = 0, kFloor = 1, kWatcher = 2;
constexpr int16_t kFrames = 90;

// f = physics_fixture_create(); a box of those half extents and density,
// bound to self.
datafile::CodeBlob BindsABox(int16_t halfWidth, int16_t halfHeight, int16_t density) {
  Asm a;
  a.Call("physics_fixture_create", 0).PopVar(vmscope::kSelf, "f");
  Runner_Int(a, halfHeight);
  Runner_Int(a, halfWidth)
      .PushVar(vmscope::kSelf, "f")
      .Call("physics_fixture_set_box_shape", 3)
      .Popz(VmType::V);
  Runner_Int(a, density).PushVar(vmscope::kSelf, "f").Call("physics_fixture_set_density", 2).Popz(VmType::V);
  Runner_Int(a, -1).PushVar(vmscope::kSelf, "f").Call("physics_fixture_bind", 2).Popz(VmType::V);
  a.Exit();
  return a.Finish();
}

datafile::CodeBlob CountsAHit() {
  Asm a;
  a.PushVar(vmscope::kGlobal, "hits");
  Runner_Int(a, 1).Add(VmType::V, VmType::V).PopVar(vmscope::kGlobal, "hits");
  a.Exit();
  return a.Finish();
}

datafile::CodeBlob WatcherCreate() {
  Asm a;
  Runner_Int(a, 0).PopVar(vmscope::kGlobal, "hits");
  Runner_Int(a, 0).PopVar(vmscope::kSelf, "n").Exit();
  return a.Finish();
}

// After kFrames steps: the hits, then the game ends.
datafile::CodeBlob WatcherStep() {
  Asm a;
  const Asm::Label notYet = a.NewLabel();
  a.PushVar(vmscope::kSelf, "n");
  Runner_Int(a, 1).Add(VmType::V, VmType::V).PopVar(vmscope::kSelf, "n");
  a.PushVar(vmscope::kSelf, "n");
  Runner_Int(a, kFrames).Cmp(CmpKind::Equal, VmType::V, VmType::V).Bf(notYet);
  a.PushS("physics hits").Conv(VmType::S, VmType::V).Call("show_debug_message", 1).Popz(VmType::V);
  a.PushVar(vmscope::kGlobal, "hits").Call("show_debug_message", 1).Popz(VmType::V);
  a.Call("game_end", 0).Popz(VmType::V);
  a.Bind(notYet);
  a.Exit();
  return a.Finish();
}

std::vector<uint8_t> PhysicsGame() {
  datafile::DataWriter w;
  datafile::HeaderDef header;
  header.game_name = "physics_run";
  header.version = kVersion;
  header.game_speed = 60;
  header.room_order = {0};
  datafile::WriteGEN8(w, header);

  const std::vector<datafile::CodeEntryDef> code = {{"bc_Object_box_Create_0", BindsABox(8, 8, 1)},
                                                    {"bc_Object_box_Collision_1", CountsAHit()},
                                                    {"bc_Object_floor_Create_0", BindsABox(160, 8, 0)},
                                                    {"bc_Object_watcher_Create_0", WatcherCreate()},
                                                    {"bc_Object_watcher_Step_0", WatcherStep()}};
  Runner_WriteCode(w, code, kVersion);

  // Physics on (no shape of their own: no sprite) so that the collision
  // pairs are made.
  datafile::ObjectDef box;
  box.name = "box";
  box.physics.enabled = true;
  box.events.resize(kCollision + 1);
  box.events[kCreate] = {{0, 0}};
  box.events[kCollision] = {{kFloor, 1}};
  datafile::ObjectDef floor;
  floor.name = "floor";
  floor.physics.enabled = true;
  floor.events.resize(kCreate + 1);
  floor.events[kCreate] = {{0, 2}};
  datafile::ObjectDef watcher;
  watcher.name = "watcher";
  watcher.events.resize(kStep + 1);
  watcher.events[kCreate] = {{0, 3}};
  watcher.events[kStep] = {{0, 4}};
  datafile::WriteOBJT(w, std::vector<std::optional<datafile::ObjectDef>>{box, floor, watcher}, kVersion);

  datafile::RoomDef room;
  room.name = "rm_physics";
  room.width = 320;
  room.height = 240;
  room.speed = 60;
  room.physics = true;
  room.gravity_y = 10;
  room.pixels_to_metres = 0.1f;
  room.instances = {{0, 0, kWatcher, 100001},
                    {100, 50, kBox, 100002},
                    {160, 80, kBox, 100003},
                    {220, 110, kBox, 100004},
                    {160, 200, kFloor, 100005}};
  datafile::WriteROOM(w, std::vector<std::optional<datafile::RoomDef>>{room}, kVersion);
  w.StringTable();
  return w.Finish();
}

// The number printed on the line after a label, or -1.
double After(const std::string& output, const std::string& label) {
  const size_t at = output.find(label + "\n");
  if (at == std::string::npos) return -1;
  return std::atof(output.c_str() + at + label.size() + 1);
}

TEST(RunnerPhysics, BoxesFallOnAFloorAndTheirCollisionsAreCounted) {
  const std::string path = Runner_WriteFile("data.win", PhysicsGame());
  RunnerRun run = Runner_Run({"-game", path});
  ASSERT_EQ(run.status, 0) << run.output;
  EXPECT_EQ(run.output.find("ERROR in"), std::string::npos) << run.output;
  // Each box lands and touches the floor for a while before it sleeps.
  EXPECT_GE(After(run.output, "physics hits"), 3) << run.output;
  // Resting boxes fall asleep and stop reporting: far fewer than a hit per
  // box and frame.
  EXPECT_LT(After(run.output, "physics hits"), 3 * kFrames) << run.output;
}

}  // namespace
