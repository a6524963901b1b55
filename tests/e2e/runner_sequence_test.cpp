// A whole run of a room holding a sequence element: its graphic track shows
// a red sprite, its message keyframe is broadcast to a listener object, and
// its instance track makes a mover whose position track carries it right.
// A watcher drawn last saves the screen and ends the game.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "runner_game_parts.h"
#include "runner_process.h"
#include "saved_screen.h"
#include "shell/writer/assets/page_packer.h"
#include "shell/writer/assets/sprite_chunk.h"
#include "shell/writer/code/bytecode_asm.h"
#include "shell/writer/code/code_chunks.h"
#include "shell/writer/container/data_writer.h"
#include "shell/writer/container/header_chunk.h"
#include "shell/writer/container/list_chunks.h"
#include "shell/writer/scene/object_chunk.h"
#include "shell/writer/scene/room_chunk.h"
#include "shell/writer/scene/sequence_chunk.h"

namespace {

using datafile::Asm;
using datafile::CmpKind;
using datafile::VmType;
namespace vmscope = datafile::vmscope;

constexpr uint8_t kVersion = 17;
constexpr int32_t kCreate = 0, kStep = 3, kOther = 7, kDraw = 8, kBroadcast = 76;
constexpr int kWidth = 160, kHeight = 120, kShot = 30;
constexpr int kSpriteX = 100, kSpriteY = 50;
constexpr float kMoverFrom = 40, kMoverTo = 120;  // over keys 0 to 59

uint32_t Bits(float f) {
  uint32_t u;
  std::memcpy(&u, &f, 4);
  return u;
}

// "broadcast", then the message the event's map carries.
datafile::CodeBlob ListenerBroadcast() {
  Asm a;
  Runner_Say(a, "broadcast");
  a.PushS("message").Conv(VmType::S, VmType::V).PushVar(vmscope::kBuiltin, "event_data");
  a.Call("ds_map_find_value", 2).Call("show_debug_message", 1).Popz(VmType::V);
  a.Exit();
  return a.Finish();
}

// "mover", then x.
datafile::CodeBlob MoverStep() {
  Asm a;
  Runner_Say(a, "mover");
  a.PushVar(vmscope::kBuiltin, "x").Call("show_debug_message", 1).Popz(VmType::V);
  a.Exit();
  return a.Finish();
}

datafile::CodeBlob WatcherCreate() {
  Asm a;
  a.PushI(0).Conv(VmType::I, VmType::V).PopVar(vmscope::kSelf, "n").Exit();
  return a.Finish();
}

// n += 1; at kShot saves "sequence.png" and ends the game.
datafile::CodeBlob WatcherDraw() {
  Asm a;
  const Asm::Label notYet = a.NewLabel();
  a.PushVar(vmscope::kSelf, "n").PushI(1).Conv(VmType::I, VmType::V).Add(VmType::V, VmType::V);
  a.PopVar(vmscope::kSelf, "n");
  a.PushVar(vmscope::kSelf, "n").PushI(kShot).Conv(VmType::I, VmType::V);
  a.Cmp(CmpKind::Equal, VmType::V, VmType::V).Bf(notYet);
  a.PushS("sequence.png").Conv(VmType::S, VmType::V).Call("screen_save", 1).Popz(VmType::V);
  a.Call("game_end", 0).Popz(VmType::V);
  a.Bind(notYet);
  a.Exit();
  return a.Finish();
}

// A real track of two channels (x, y) holding the values from each key.
datafile::SequenceTrackDef Position(std::vector<std::pair<float, std::pair<float, float>>> keys) {
  datafile::SequenceTrackDef p;
  p.model = "RealTrack";
  p.name = "position";
  p.sub_type = 14;
  p.interpolation = 1;
  for (auto [key, xy] : keys)
    p.keyframes.push_back({key,
                           1,
                           false,
                           false,
                           {{0, {Bits(xy.first), 0, 0xFFFFFFFFu}}, {1, {Bits(xy.second), 0, 0xFFFFFFFFu}}}});
  return p;
}

datafile::SequenceDef Show() {
  datafile::SequenceDef s;
  s.name = "seq_show";
  s.loop_mode = 0;
  s.speed = 1;
  s.speed_type = 1;
  s.length = 60;
  s.messages = {{10, 1, false, false, {{0, {"hello"}}}}};
  datafile::SequenceTrackDef graphic;
  graphic.model = "GraphicTrack";
  graphic.name = "spr_red";
  graphic.keyframes = {{0, 60, false, false, {{0, {0}}}}};
  graphic.children = {Position({{0, {kSpriteX, kSpriteY}}})};
  datafile::SequenceTrackDef mover;
  mover.model = "InstanceTrack";
  mover.name = "mover";
  mover.keyframes = {{0, 60, false, false, {{0, {2}}}}};
  mover.children = {Position({{0, {kMoverFrom, 100}}, {59, {kMoverTo, 100}}})};
  s.tracks = {graphic, mover};
  return s;
}

std::vector<uint8_t> SequenceGame() {
  datafile::DataWriter w;
  datafile::HeaderDef header;
  header.game_name = "sequence_run";
  header.version = kVersion;
  header.window_width = kWidth;
  header.window_height = kHeight;
  header.game_speed = 60;
  header.room_order = {0};
  header.last_instance_id = 100002;  // the room's two; the sequence's mover comes after them
  datafile::WriteGEN8(w, header);

  // 16 x 16 opaque red (page pixels hold red in the low byte).
  datafile::PackImage red{16, 16, std::vector<uint32_t>(16 * 16, 0xFF0000FFu)};
  red.trim = false;
  datafile::PackedPages packed;
  std::string error;
  const std::vector<datafile::PackImage> images = {red};
  EXPECT_TRUE(datafile::PackPages(images, {}, &packed, &error)) << error;
  const std::vector<datafile::DataWriter::Label> entries = datafile::WriteTPAG(w, packed.entries);
  datafile::SpriteDef sprite;
  sprite.name = "spr_red";
  sprite.width = sprite.height = 16;
  sprite.bboxRight = sprite.bboxBottom = 15;
  sprite.frames = {entries[0]};
  datafile::WriteSPRT(w, std::vector<std::optional<datafile::SpriteDef>>{sprite}, true);

  const std::vector<datafile::CodeEntryDef> code = {{"bc_Object_listener_Other_76", ListenerBroadcast()},
                                                    {"bc_Object_watcher_Create_0", WatcherCreate()},
                                                    {"bc_Object_watcher_Draw_0", WatcherDraw()},
                                                    {"bc_Object_mover_Step_0", MoverStep()}};
  Runner_WriteCode(w, code, kVersion);

  datafile::ObjectDef listener;
  listener.name = "listener";
  listener.events.resize(kOther + 1);
  listener.events[kOther] = {{kBroadcast, 0}};
  datafile::ObjectDef watcher;
  watcher.name = "watcher";
  watcher.depth = -100;
  watcher.events.resize(kDraw + 1);
  watcher.events[kCreate] = {{0, 1}};
  watcher.events[kDraw] = {{0, 2}};
  datafile::ObjectDef mover;
  mover.name = "mover";
  mover.events.resize(kStep + 1);
  mover.events[kStep] = {{0, 3}};
  datafile::WriteOBJT(w, std::vector<std::optional<datafile::ObjectDef>>{listener, watcher, mover}, kVersion);

  datafile::WriteSEQN(w, std::vector<std::optional<datafile::SequenceDef>>{Show()});

  datafile::RoomDef room;
  room.name = "rm_sequence";
  room.width = kWidth;
  room.height = kHeight;
  room.speed = 60;
  room.colour = 0;
  room.entry_format = 2;
  room.instances = {{0, 0, 0, 100001}, {0, 0, 1, 100002}};
  datafile::LayerDef assets;
  assets.name = "Assets";
  assets.id = 3;
  assets.type = 3;
  assets.depth = 100;
  datafile::LayerAssetDef element;
  element.name = "seq_element";
  element.index = 0;
  assets.sequences = {element};
  room.layers = {Runner_InstanceLayer("Instances", 1, 0, {100001}),
                 Runner_InstanceLayer("Watch", 2, -100, {100002}), assets};
  datafile::WriteROOM(w, std::vector<std::optional<datafile::RoomDef>>{room}, kVersion);

  Runner_WriteTextures(w, packed);
  w.StringTable();
  return w.Finish();
}

struct Red {
  int count = 0;
  int left = 1 << 30, top = 1 << 30;
};

Red FindRed(const std::string& path) {
  SavedScreen s;
  SavedScreen_Read(path, &s);
  Red r;
  for (int y = 0; y < s.height; ++y)
    for (int x = 0; x < s.width; ++x) {
      const uint32_t c = s.At(x, y);
      if ((c >> 16) > 200 && (c >> 8 & 0xFF) < 60 && (c & 0xFF) < 60) {
        ++r.count;
        r.left = std::min(r.left, x);
        r.top = std::min(r.top, y);
      }
    }
  return r;
}

// The x values the mover said, in order.
std::vector<double> MoverXs(const std::string& output) {
  std::vector<double> xs;
  std::istringstream in(output);
  std::string line;
  bool next = false;
  while (std::getline(in, line)) {
    if (next) xs.push_back(std::atof(line.c_str()));
    next = line == "mover";
  }
  return xs;
}

TEST(RunnerSequences, ARoomsSequenceDrawsBroadcastsAndMovesItsInstance) {
  std::string home;
  const RunnerRun run = Runner_RunWithHome(SequenceGame(), &home);
  ASSERT_EQ(run.status, 0) << run.output;
  EXPECT_EQ(run.output.find("rror"), std::string::npos) << run.output;
  EXPECT_EQ(run.output.find("sequences skipped"), std::string::npos) << run.output;
  std::string missing;
  EXPECT_TRUE(InOrder(run.output, {"broadcast\nhello\n"}, &missing)) << run.output;

  const std::vector<double> xs = MoverXs(run.output);
  ASSERT_GE(xs.size(), 20u) << run.output;
  EXPECT_NEAR(xs.front(), kMoverFrom, 3.0);
  for (size_t i = 1; i < xs.size(); ++i) EXPECT_GE(xs[i], xs[i - 1]) << i;
  // About one sixtieth of the way a step.
  const double perStep = (kMoverTo - kMoverFrom) / 59.0;
  EXPECT_NEAR(xs[20] - xs[10], 10 * perStep, 1.0);

  const std::string shot = Runner_FindFile(home, "sequence.png");
  ASSERT_FALSE(shot.empty()) << run.output;
  const Red red = FindRed(shot);
  EXPECT_EQ(red.count, 16 * 16);
  EXPECT_EQ(red.left, kSpriteX);
  EXPECT_EQ(red.top, kSpriteY);
}

}  // namespace
