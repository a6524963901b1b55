// A whole run that draws an animated skeleton sprite: the data file holds
// a skeleton sprite whose atlas page is a texture-page entry, a room places
// one instance of an object drawn by the default sprite drawing, and a
// watcher drawn after it saves the screen twice while the first motion
// ("walk", the hip moving right) plays.
#include <gtest/gtest.h>

#include <optional>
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
#include "skelkit/rig_fixture.h"

namespace {

using datafile::Asm;
using datafile::CmpKind;
using datafile::VmType;
namespace vmscope = datafile::vmscope;

constexpr uint8_t kVersion = 17;
constexpr int32_t kCreate = 0, kDraw = 8;
constexpr int kWidth = 320, kHeight = 240, kSkeletonX = 160, kSkeletonY = 180;
// Steps at 60 a second; the sprite plays 30 frames a second, so that "walk"
// (one second) is 30 frames long and a step moves it on by half a frame.
constexpr int kFirstShot = 10, kSecondShot = 40;

// The atlas page: opaque green (page pixels hold red in the low byte).
datafile::PackImage GreenPage() {
  datafile::PackImage page{64, 64, std::vector<uint32_t>(64 * 64, 0xFF00FF00u)};
  page.trim = false;
  return page;
}

// n += 1; at kFirstShot saves "first.png", at kSecondShot "second.png" and
// ends the game.
datafile::CodeBlob WatcherDraw() {
  Asm a;
  const Asm::Label notFirst = a.NewLabel(), notSecond = a.NewLabel();
  a.PushVar(vmscope::kSelf, "n").PushI(1).Conv(VmType::I, VmType::V).Add(VmType::V, VmType::V);
  a.PopVar(vmscope::kSelf, "n");
  a.PushVar(vmscope::kSelf, "n").PushI(kFirstShot).Conv(VmType::I, VmType::V);
  a.Cmp(CmpKind::Equal, VmType::V, VmType::V).Bf(notFirst);
  a.PushS("first.png").Conv(VmType::S, VmType::V).Call("screen_save", 1).Popz(VmType::V);
  a.Bind(notFirst);
  a.PushVar(vmscope::kSelf, "n").PushI(kSecondShot).Conv(VmType::I, VmType::V);
  a.Cmp(CmpKind::Equal, VmType::V, VmType::V).Bf(notSecond);
  a.PushS("second.png").Conv(VmType::S, VmType::V).Call("screen_save", 1).Popz(VmType::V);
  a.Call("game_end", 0).Popz(VmType::V);
  a.Bind(notSecond);
  a.Exit();
  return a.Finish();
}

datafile::CodeBlob WatcherCreate() {
  Asm a;
  a.PushI(0).Conv(VmType::I, VmType::V).PopVar(vmscope::kSelf, "n").Exit();
  return a.Finish();
}

std::vector<uint8_t> SkeletonGame(const std::string& rig = rig_fixture::RigJson()) {
  datafile::DataWriter w;
  datafile::HeaderDef header;
  header.game_name = "skeleton_run";
  header.version = kVersion;
  header.window_width = kWidth;
  header.window_height = kHeight;
  header.game_speed = 60;
  header.room_order = {0};
  datafile::WriteGEN8(w, header);

  const std::vector<datafile::PackImage> images = {GreenPage()};
  datafile::PackedPages packed;
  std::string error;
  EXPECT_TRUE(datafile::PackPages(images, {}, &packed, &error)) << error;
  const std::vector<datafile::DataWriter::Label> entries = datafile::WriteTPAG(w, packed.entries);

  datafile::SpriteDef skeleton;
  skeleton.name = "spr_rig";
  skeleton.version = 3;
  skeleton.type = 2;
  skeleton.speed = 30;
  skeleton.width = skeleton.height = 64;
  skeleton.frames = {entries[0]};
  datafile::SpriteDef::SkeletonBlock block;
  block.rig = rig;
  block.atlas = rig_fixture::AtlasText();
  block.pages = {{64, 64}};
  skeleton.skeleton = block;
  datafile::WriteSPRT(w, std::vector<std::optional<datafile::SpriteDef>>{skeleton}, true);

  const std::vector<datafile::CodeEntryDef> code = {{"bc_Object_watcher_Create_0", WatcherCreate()},
                                                    {"bc_Object_watcher_Draw_0", WatcherDraw()}};
  Runner_WriteCode(w, code, kVersion);

  datafile::ObjectDef figure;
  figure.name = "figure";
  figure.sprite = 0;
  datafile::ObjectDef watcher;
  watcher.name = "watcher";
  watcher.depth = -100;
  watcher.events.resize(kDraw + 1);
  watcher.events[kCreate] = {{0, 0}};
  watcher.events[kDraw] = {{0, 1}};
  datafile::WriteOBJT(w, std::vector<std::optional<datafile::ObjectDef>>{figure, watcher}, kVersion);

  datafile::RoomDef room;
  room.name = "rm_skeleton";
  room.width = kWidth;
  room.height = kHeight;
  room.speed = 60;
  room.colour = 0;
  room.entry_format = 2;
  room.instances = {{kSkeletonX, kSkeletonY, 0, 100001}, {0, 0, 1, 100002}};
  room.layers = {Runner_InstanceLayer("Instances", 1, 0, {100001}),
                 Runner_InstanceLayer("Watch", 2, -100, {100002})};
  datafile::WriteROOM(w, std::vector<std::optional<datafile::RoomDef>>{room}, kVersion);

  Runner_WriteTextures(w, packed);
  w.StringTable();
  return w.Finish();
}

// Where the green of the figure lies on a saved screen.
struct Green {
  int count = 0;
  double meanX = 0;
};

Green FindGreen(const std::string& path) {
  SavedScreen s;
  SavedScreen_Read(path, &s);
  Green g;
  long sumX = 0;
  for (int y = 0; y < s.height; ++y)
    for (int x = 0; x < s.width; ++x) {
      const uint32_t c = s.At(x, y);
      if ((c >> 8 & 0xFF) > 200 && (c >> 16) < 60 && (c & 0xFF) < 60) {
        ++g.count;
        sumX += x;
      }
    }
  if (g.count > 0) g.meanX = static_cast<double>(sumX) / g.count;
  return g;
}

TEST(RunnerSkeleton, AnAnimatedSkeletonSpriteIsDrawnAndMovesWithItsMotion) {
  std::string home;
  const RunnerRun run = Runner_RunWithHome(SkeletonGame(), &home);
  ASSERT_EQ(run.status, 0) << run.output;
  EXPECT_EQ(run.output.find("rror"), std::string::npos) << run.output;

  const std::string first = Runner_FindFile(home, "first.png"), second = Runner_FindFile(home, "second.png");
  ASSERT_FALSE(first.empty()) << run.output;
  ASSERT_FALSE(second.empty()) << run.output;
  const Green a = FindGreen(first), b = FindGreen(second);
  // The body region, clipped by the mask, at least.
  EXPECT_GT(a.count, 16 * 12);
  EXPECT_GT(b.count, 16 * 12);
  // "walk" moves the hip 10 to the right over its second: between the two
  // shots (half a second of it) the figure has moved right by about 5.
  EXPECT_GT(b.meanX - a.meanX, 2.0) << a.meanX << " -> " << b.meanX;
  EXPECT_LT(b.meanX - a.meanX, 8.0) << a.meanX << " -> " << b.meanX;
  // Drawn about the instance's position.
  EXPECT_NEAR(a.meanX, kSkeletonX, 20.0);
}

// A rig that cannot be read leaves the sprite without skeleton data; once
// the run has started the failures are reported together, and the run
// still starts and ends normally.
TEST(RunnerSkeleton, SkeletonsThatCannotBeReadAreReportedOnceTheRunHasStarted) {
  const std::string path = Runner_WriteFile("data.win", SkeletonGame("{\"bones\": [ not json"));
  const std::string home = Runner_TestFolder();
  const RunnerRun run = Runner_Run({"-game", path, "-headless"}, {"XDG_DATA_HOME=" + home});
  EXPECT_EQ(run.status, 0) << run.output;
  std::string missing;
  EXPECT_TRUE(
      InOrder(run.output,
              {"Spine Error Detected: spr_rig - ", "Run_Start\n",
               "Spine Errors Detected: 1 errors found - last error:\nSpine Error Detected: spr_rig - ",
               "\n see console output for further errors"},
              &missing))
      << missing << "\n"
      << run.output;
}

}  // namespace
