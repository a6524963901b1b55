// A whole run of a hunting monster in the runner's own frame loop: a doll
// whose path-finding alarm plans as the game's dolls plan (a new path over
// the player's grid with diagonals, from where it stands to the player,
// started at its speed, again 30 steps later) round a wall that leaves one
// gap, and the frame's motion stage walks it along the route to the player.
// The doll's End Step prints where it stands after every frame. The events are
// byte code: a data file runs either its byte code or the compiled events
// linked into the runner, never some of each.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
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
using datafile::CmpKind;
using datafile::VmType;
namespace vmscope = datafile::vmscope;

constexpr uint8_t kVersion = 17;
constexpr int32_t kCreate = 0, kAlarm = 2, kStep = 3;
// The game's object indices.
constexpr int16_t kDoll = 26, kPlayer = 56;
constexpr int32_t kEndStep = 2;
constexpr int16_t kFrames = 90;
constexpr int16_t kSpeed = 6;
// The room is 320 x 240 in 16-pixel cells; the wall stands in column 9 and
// rows 0-9 (x 144-159, y 0-159), its gap below.
constexpr double kWallLeft = 144, kWallRight = 160, kWallBottom = 160;
constexpr double kDollX = 40, kDollY = 40, kPlayerX = 280, kPlayerY = 40;

Asm& Say(Asm& a) {
  return a.Call("show_debug_message", 1).Popz(VmType::V);
}

// The doll let down and free to walk, its path-finding alarm due in the
// first frame.
datafile::CodeBlob DollCreate() {
  Asm a;
  Runner_Int(a, kSpeed).PopVar(vmscope::kSelf, "spd");
  Runner_Int(a, -1).PopVar(vmscope::kSelf, "path");
  Runner_Int(a, 0).PopVar(vmscope::kSelf, "n");
  Runner_Int(a, 1);
  Runner_Int(a, 11).Call("alarm_set", 2).Popz(VmType::V);
  a.Exit();
  return a.Finish();
}

// if (path_exists(path)) path_delete(path); path = path_add();
// mp_grid_path(obj_player.grid, path, x, y, obj_player.px, obj_player.py, true)
// (the player's position as it keeps it);
// path_start(path, spd, 0, true); alarm[11] = 30.
datafile::CodeBlob DollPlans() {
  Asm a;
  const Asm::Label none = a.NewLabel();
  a.PushVar(vmscope::kSelf, "path").Call("path_exists", 1).Conv(VmType::V, VmType::B).Bf(none);
  a.PushVar(vmscope::kSelf, "path").Call("path_delete", 1).Popz(VmType::V);
  a.Bind(none);
  a.Call("path_add", 0).PopVar(vmscope::kSelf, "path");
  a.PushB(true).Conv(VmType::B, VmType::V);
  a.PushVar(kPlayer, "py").PushVar(kPlayer, "px");
  a.PushVar(vmscope::kBuiltin, "y").PushVar(vmscope::kBuiltin, "x");
  a.PushVar(vmscope::kSelf, "path").PushVar(kPlayer, "grid");
  a.Call("mp_grid_path", 7).Popz(VmType::V);
  a.PushB(true).Conv(VmType::B, VmType::V);
  Runner_Int(a, 0);
  a.PushVar(vmscope::kSelf, "spd").PushVar(vmscope::kSelf, "path");
  a.Call("path_start", 4).Popz(VmType::V);
  Runner_Int(a, 30);
  Runner_Int(a, 11).Call("alarm_set", 2).Popz(VmType::V);
  a.Exit();
  return a.Finish();
}

// grid = mp_grid_create(0, 0, 20, 15, 16, 16), with the wall's cells
// blocked; px, py = x, y.
datafile::CodeBlob PlayerCreate() {
  Asm a;
  a.PushVar(vmscope::kBuiltin, "x").PopVar(vmscope::kSelf, "px");
  a.PushVar(vmscope::kBuiltin, "y").PopVar(vmscope::kSelf, "py");
  for (int16_t v : {16, 16, 15, 20, 0, 0}) Runner_Int(a, v);
  a.Call("mp_grid_create", 6).PopVar(vmscope::kSelf, "grid");
  for (int16_t v : {159, 159, 0, 144}) Runner_Int(a, v);
  a.PushVar(vmscope::kSelf, "grid").Call("mp_grid_add_rectangle", 5).Popz(VmType::V);
  a.Exit();
  return a.Finish();
}

// After the frame's motion, "doll x,y" with the doll's position; after the
// first frame also "route" and its point count; the game ends after kFrames.
datafile::CodeBlob DollEndStep() {
  Asm a;
  const Asm::Label notFirst = a.NewLabel(), notYet = a.NewLabel();
  a.PushVar(vmscope::kSelf, "n");
  Runner_Int(a, 1).Add(VmType::V, VmType::V).PopVar(vmscope::kSelf, "n");
  a.PushS("doll ").Conv(VmType::S, VmType::V);
  a.PushVar(vmscope::kBuiltin, "x").Call("string", 1).Add(VmType::V, VmType::V);
  a.PushS(",").Conv(VmType::S, VmType::V).Add(VmType::V, VmType::V);
  a.PushVar(vmscope::kBuiltin, "y").Call("string", 1).Add(VmType::V, VmType::V);
  Say(a);
  a.PushVar(vmscope::kSelf, "n");
  Runner_Int(a, 1).Cmp(CmpKind::Equal, VmType::V, VmType::V).Bf(notFirst);
  a.PushS("route").Conv(VmType::S, VmType::V);
  Say(a);
  a.PushVar(vmscope::kSelf, "path").Call("path_get_number", 1);
  Say(a);
  a.Bind(notFirst);
  a.PushVar(vmscope::kSelf, "n");
  Runner_Int(a, kFrames).Cmp(CmpKind::Equal, VmType::V, VmType::V).Bf(notYet);
  a.Call("game_end", 0).Popz(VmType::V);
  a.Bind(notYet);
  a.Exit();
  return a.Finish();
}

std::vector<uint8_t> HuntingGame() {
  datafile::DataWriter w;
  datafile::HeaderDef header;
  header.game_name = "monster_run";
  header.version = kVersion;
  header.game_speed = 60;
  header.room_order = {0};
  datafile::WriteGEN8(w, header);

  const std::vector<datafile::CodeEntryDef> code = {{"bc_Object_obj_monster_doll_Alarm_11", DollPlans()},
                                                    {"bc_Object_obj_monster_doll_Create_0", DollCreate()},
                                                    {"bc_Object_obj_player_Create_0", PlayerCreate()},
                                                    {"bc_Object_obj_monster_doll_Step_2", DollEndStep()}};
  Runner_WriteCode(w, code, kVersion);

  std::vector<std::optional<datafile::ObjectDef>> objects(kPlayer + 1);
  for (size_t i = 0; i < objects.size(); ++i) {
    objects[i] = datafile::ObjectDef{};
    objects[i]->name = "obj_" + std::to_string(i);
  }
  datafile::ObjectDef& doll = *objects[kDoll];
  doll.name = "obj_monster_doll";
  doll.events.resize(kStep + 1);
  doll.events[kCreate] = {{0, 1}};
  doll.events[kAlarm] = {{11, 0}};
  doll.events[kStep] = {{kEndStep, 3}};
  datafile::ObjectDef& player = *objects[kPlayer];
  player.name = "obj_player";
  player.events.resize(kCreate + 1);
  player.events[kCreate] = {{0, 2}};
  datafile::WriteOBJT(w, objects, kVersion);

  datafile::RoomDef room;
  room.name = "rm_hunt";
  room.width = 320;
  room.height = 240;
  room.speed = 60;
  room.instances = {{static_cast<int32_t>(kPlayerX), static_cast<int32_t>(kPlayerY), kPlayer, 100001},
                    {static_cast<int32_t>(kDollX), static_cast<int32_t>(kDollY), kDoll, 100002}};
  datafile::WriteROOM(w, std::vector<std::optional<datafile::RoomDef>>{room}, kVersion);
  w.StringTable();
  return w.Finish();
}

struct Position {
  double x, y;
};

std::vector<Position> DollPositions(const std::string& output) {
  std::vector<Position> out;
  std::istringstream lines(output);
  for (std::string line; std::getline(lines, line);) {
    if (line.rfind("doll ", 0) != 0) continue;
    const size_t comma = line.find(',');
    if (comma == std::string::npos) continue;
    out.push_back({std::atof(line.c_str() + 5), std::atof(line.c_str() + comma + 1)});
  }
  return out;
}

TEST(RunnerMonsters, ADollWalksItsGridRouteRoundTheWallToThePlayer) {
  const std::string path = Runner_WriteFile("data.win", HuntingGame());
  const RunnerRun run = Runner_Run({"-game", path});
  ASSERT_EQ(run.status, 0) << run.output;
  EXPECT_EQ(run.output.find("ERROR"), std::string::npos) << run.output;
  // The route: the doll's position, the cells between, the player's.
  const size_t route = run.output.find("route\n");
  ASSERT_NE(route, std::string::npos) << run.output;
  EXPECT_GT(std::atof(run.output.c_str() + route + 6), 10) << run.output;

  const std::vector<Position> at = DollPositions(run.output);
  ASSERT_EQ(at.size(), static_cast<size_t>(kFrames)) << run.output;
  // The first frame's plan starts the path, and the same frame's motion
  // stage takes the first step.
  EXPECT_GT(std::hypot(at[0].x - kDollX, at[0].y - kDollY), 0) << run.output;
  bool throughTheGap = false;
  Position last{kDollX, kDollY};
  for (size_t i = 0; i < at.size(); ++i) {
    // Never more than its speed a frame (and the less than a unit that a
    // new plan's start moves it onto its truncated position), never through
    // the wall.
    EXPECT_LE(std::hypot(at[i].x - last.x, at[i].y - last.y), kSpeed + 1.5) << "frame " << i + 1;
    const bool inWallColumns = at[i].x > kWallLeft - 1 && at[i].x < kWallRight + 1;
    EXPECT_FALSE(inWallColumns && at[i].y < kWallBottom)
        << "frame " << i + 1 << ": " << at[i].x << "," << at[i].y;
    throughTheGap |= inWallColumns;
    last = at[i];
  }
  EXPECT_TRUE(throughTheGap) << run.output;
  // At the route's end: where the player stands.
  EXPECT_NEAR(at.back().x, kPlayerX, 1e-3) << run.output;
  EXPECT_NEAR(at.back().y, kPlayerY, 1e-3) << run.output;
}

}  // namespace
