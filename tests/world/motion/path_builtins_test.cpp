// Paths from the PATH chunk and the path builtins, and instances following
// paths to their end actions.
#include <cstring>
#include <optional>

#include "motion_env.h"
#include "shell/writer/container/data_writer.h"
#include "shell/writer/scene/path_chunk.h"
#include "world/motion/path_table.h"

namespace {

using datafile::PathDef;

std::vector<uint8_t> PathImage(const std::vector<std::optional<PathDef>>& paths, size_t* offset,
                               size_t* size) {
  datafile::DataWriter w;
  datafile::WritePATH(w, paths);
  std::vector<uint8_t> image = w.Finish();
  if (const std::optional<datafile::ImageChunk> chunk = datafile::FindChunk(image, "PATH")) {
    *offset = chunk->data;
    *size = chunk->size;
  }
  return image;
}

PathDef Def(const std::string& name, int32_t kind, bool closed, std::vector<datafile::PathPoint> points) {
  PathDef p;
  p.name = name;
  p.kind = kind;
  p.closed = closed;
  p.points = std::move(points);
  return p;
}

class Paths : public MotionTest {
 protected:
  void SetUp() override {
    MotionTest::SetUp();
    datafile::ObjectDef a = Obj("a");
    AddEvent(a, EV_OTHER, EV_OTHER_END_OF_PATH, 1);
    Load({a});
  }
  int32_t Line() {  // open straight (0, 0) -> (100, 0)
    int32_t p = static_cast<int32_t>(Call("path_add", {}).real);
    Call("path_set_closed", {RValue(p), RValue(false)});
    Call("path_add_point", {RValue(p), RValue(0.0), RValue(0.0), RValue(100.0)});
    Call("path_add_point", {RValue(p), RValue(100.0), RValue(0.0), RValue(100.0)});
    return p;
  }
  size_t EndsOfPath() const { return IdsOf(EV_OTHER, EV_OTHER_END_OF_PATH).size(); }
};

TEST_F(Paths, ChunkLoadsKindsClosureNamesAndEmptySlots) {
  size_t offset = 0, size = 0;
  std::vector<uint8_t> image =
      PathImage({Def("pth_line", 0, false, {{0, 0, 100}, {100, 0, 50}}), std::nullopt,
                 Def("pth_loop", 1, true, {{0, 0, 100}, {100, 0, 100}, {100, 100, 100}})},
                &offset, &size);
  ASSERT_TRUE(Path_Load(image, offset, size));
  EXPECT_EQ(Path_Number(), 3);
  EXPECT_EQ(Path_CountLive(), 2);
  EXPECT_EQ(Path_Find("pth_loop"), 2);
  EXPECT_STREQ(Path_GetName(1), "<undefined>");
  EXPECT_FLOAT_EQ(Path_Get(0)->GetLength(), 100);
  EXPECT_FLOAT_EQ(Path_Get(0)->GetSpeed(1), 50);
  EXPECT_FALSE(Path_Get(0)->GetClosed());
  EXPECT_EQ(Path_Get(2)->GetKind(), CPath::kSmooth);
  EXPECT_TRUE(Path_Get(2)->GetClosed());
}

TEST_F(Paths, DamagedChunkKeepsWhatLiesInsideTheImage) {
  size_t offset = 0, size = 0;
  std::vector<uint8_t> image = PathImage({Def("a", 0, false, {{0, 0, 100}, {10, 0, 100}})}, &offset, &size);
  uint32_t huge = 0x7FFFFFFF;
  std::vector<uint8_t> badCount = image;
  std::memcpy(badCount.data() + offset, &huge, 4);
  EXPECT_FALSE(Path_Load(badCount, offset, size));
  EXPECT_EQ(Path_Number(), 0);
  std::vector<uint8_t> badPoints = image;
  uint32_t entry;
  std::memcpy(&entry, image.data() + offset + 4, 4);
  std::memcpy(badPoints.data() + entry + 16, &huge, 4);  // point count
  EXPECT_FALSE(Path_Load(badPoints, offset, size));
  EXPECT_EQ(Path_Number(), 1);
  EXPECT_FALSE(Path_Exists(0));
}

TEST_F(Paths, BuiltinsAnswerForPathsAndMissingOnes) {
  int32_t p = Line();
  EXPECT_FLOAT_EQ(Call("path_get_length", {RValue(p)}).real, 100);
  EXPECT_FLOAT_EQ(Call("path_get_x", {RValue(p), RValue(0.25)}).real, 25);
  EXPECT_FLOAT_EQ(Call("path_get_x", {RValue(p), RValue(1.5)}).real, 100);
  Call("path_set_closed", {RValue(p), RValue(true)});
  EXPECT_FLOAT_EQ(Call("path_get_length", {RValue(p)}).real, 200);
  EXPECT_FLOAT_EQ(Call("path_get_x", {RValue(p), RValue(0.75)}).real, 50);
  Call("path_set_kind", {RValue(p), RValue(5)});
  Call("path_set_precision", {RValue(p), RValue(12)});
  EXPECT_EQ(Call("path_get_kind", {RValue(p)}).real, 0);
  EXPECT_EQ(Call("path_get_precision", {RValue(p)}).real, 8);
  Call("path_add_point", {RValue(p), RValue(100.0), RValue(100.0), RValue(100.0)});
  EXPECT_EQ(Call("path_get_point_x", {RValue(p), RValue(99)}).real, 0);
  EXPECT_EQ(Call("path_get_point_speed", {RValue(p), RValue(99)}).real, 1);
  EXPECT_STREQ(Call("path_get_name", {RValue(p)}).Text(), "__newpath0");

  EXPECT_EQ(Call("path_delete", {RValue(p)}).Kind(), VALUE_BOOL);
  EXPECT_FALSE(Call("path_exists", {RValue(p)}).real != 0);
  EXPECT_EQ(Call("path_get_length", {RValue(p)}).real, -1);
  EXPECT_EQ(Call("path_get_closed", {RValue(p)}).real, 0);
  EXPECT_STREQ(Call("path_get_name", {RValue(42)}).Text(), "<undefined>");
  EXPECT_EQ(ErrorOf([&] { Call("path_get_length", {RValue(42)}); }),
            "path_get_length argument 1 invalid reference to (path)");
}

TEST_F(Paths, BuiltinMessages) {
  int32_t p = Line();
  int32_t gone = Line();
  Call("path_delete", {RValue(gone)});
  struct Case {
    const char* name;
    std::vector<RValue> args;
    const char* message;
  };
  const Case cases[] = {
      {"path_assign", {RValue(p), RValue(p)}, "ERROR: Can not assign a path to itself!"},
      {"path_assign", {RValue(p), RValue(gone)}, "Error assigning a path."},
      {"path_append", {RValue(gone), RValue(p)}, "Appending to non-existing path."},
      {"path_append", {RValue(p), RValue(gone)}, "Appending a non-existing path."},
      {"path_duplicate", {RValue(gone), RValue(0)}, "Trying to duplicate non-existing path."},
      {"path_delete", {RValue(gone), RValue(0)}, "Trying to delete non-existing path."},
  };
  for (const Case& c : cases) {
    std::vector<RValue> args = c.args;
    EXPECT_EQ(ErrorOf([&] { Call(c.name, {args[0], args[1]}); }), c.message) << c.name;
  }
}

TEST_F(Paths, FollowerReachesTheEndAndFiresEndOfPathOnce) {
  int32_t p = Line();
  CInstance* i = room_->Add(0, 10, 10);
  Call("path_start", {RValue(p), RValue(4.0), RValue(0), RValue(false)}, i);
  for (int frame = 0; frame < 24; ++frame) Run_MotionStage();
  EXPECT_EQ(EndsOfPath(), 0u);
  EXPECT_FLOAT_EQ(i->x, 10 + 96);
  EXPECT_FLOAT_EQ(i->direction, 0);  // the heading of the last step
  EXPECT_EQ(i->speed, 0.0f);
  Run_MotionStage();
  EXPECT_EQ(EndsOfPath(), 1u);
  EXPECT_FLOAT_EQ(i->x, 110);
  EXPECT_EQ(i->pathTimeline->path_index, -1);
  for (int frame = 0; frame < 30; ++frame) Run_MotionStage();
  EXPECT_EQ(EndsOfPath(), 1u);
  EXPECT_FLOAT_EQ(i->x, 110);
}

TEST_F(Paths, RestartFiresEveryLapAndReverseTurnsAtTheStart) {
  int32_t p = Line();
  CInstance* lap = room_->Add(0, 0, 0);
  Call("path_start", {RValue(p), RValue(4.0), RValue(1), RValue(true)}, lap);
  for (int frame = 0; frame < 50; ++frame) Run_MotionStage();
  EXPECT_EQ(EndsOfPath(), 2u);
  EXPECT_FLOAT_EQ(lap->x, 0);

  CInstance* back = room_->Add(0, 0, 0);
  Call("path_start", {RValue(p), RValue(-2.0), RValue(3), RValue(true)}, back);
  EXPECT_FLOAT_EQ(back->x, 100);  // absolute with a negative speed: the end
  for (int frame = 0; frame < 55; ++frame) Run_MotionStage();
  EXPECT_FLOAT_EQ(back->pathTimeline->path_speed, 2);
  EXPECT_LT(back->x, 20);
}

TEST_F(Paths, PathEndStopsWhereTheInstanceIsAndZeroScaleMakesNoProgress) {
  int32_t p = Line();
  CInstance* i = room_->Add(0, 0, 0);
  Call("path_start", {RValue(p), RValue(4.0), RValue(0), RValue(true)}, i);
  for (int frame = 0; frame < 5; ++frame) Run_MotionStage();
  Call("path_end", {}, i);
  Run_MotionStage();
  EXPECT_FLOAT_EQ(i->x, 20);
  EXPECT_EQ(i->speed, 0.0f);

  Call("path_start", {RValue(p), RValue(4.0), RValue(0), RValue(true)}, i);
  i->SetPathScale(0);
  for (int frame = 0; frame < 5; ++frame) Run_MotionStage();
  EXPECT_FLOAT_EQ(i->pathTimeline->path_position, 0);
  EXPECT_EQ(EndsOfPath(), 0u);
}

}  // namespace
