// The timeline table and its builtins: adding, ordering and clearing
// moments, deleting timelines, names borrowed from the data file, and the
// TMLN reader's checks.
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "core/code/code.h"
#include "core/value_makers.h"
#include "core/values/conversions.h"
#include "shell/writer/scene/timeline_chunks.h"
#include "timeline_env.h"

namespace {

using datafile::TimelineDef;
using datafile::TimelineMomentDef;
using Timelines = std::vector<std::optional<TimelineDef>>;

// Code entries the moments' code indices are checked against.
const CodeEntryInfo kCodeEntries[4] = {{"c0"}, {"c1"}, {"c2"}, {"c3"}};

std::vector<uint8_t> TimelineImage(const Timelines& timelines) {
  datafile::DataWriter w;
  datafile::WriteTMLN(w, timelines);
  return w.Finish();
}

class Timeline : public TimelineTest {
 protected:
  void SetUp() override {
    TimelineTest::SetUp();
    Code_SetCodeEntries(kCodeEntries);
  }
  void TearDown() override {
    Code_SetCodeEntries({});
    TimelineTest::TearDown();
  }
  // The image stays with the test: the table borrows its names.
  std::string Load(const Timelines& timelines) {
    image_ = TimelineImage(timelines);
    return LoadChunk(TimeLine_Load, image_, "TMLN");
  }
  static RValue Index(int32_t i) { return Ref(REF_TIMELINE, i); }
  double Number(const char* builtin, std::initializer_list<RValue> args) {
    RValue v = Call(builtin, args);
    return RValue_AsReal(&v);
  }
  std::vector<uint8_t> image_;
};

TEST_F(Timeline, AddedTimelinesFollowTheDataFilesAndAreNamedByTheirIndex) {
  ASSERT_EQ(Load({TimelineDef{"tl_a", {}}, std::nullopt, TimelineDef{"tl_c", {}}}), "");
  EXPECT_EQ(TimeLine_Count(), 3);
  EXPECT_EQ(TimeLine_CountExisting(), 2);
  RValue added = Call("timeline_add", {});
  ASSERT_EQ(added.Kind(), static_cast<uint32_t>(VALUE_REF));
  EXPECT_EQ(added.i64, Index(3).i64);
  EXPECT_STREQ(TimeLine_GetName(3), "__newtimeline3");
  EXPECT_EQ(TimeLine_FindByName("__newtimeline3"), 3);
  EXPECT_EQ(TimeLine_FindByName("tl_c"), 2);
  EXPECT_EQ(TimeLine_FindByName("tl_b"), -1);
}

TEST_F(Timeline, ScriptMomentsKeepTimeOrderAndOneMomentATime) {
  const int32_t t = TimeLine_Add();
  for (int32_t time : {30, 10, 20})
    Call("timeline_moment_add_script", {Index(t), Real(time), Real(time + 1)});
  CTimeLine* tl = TimeLine_Find(t);
  ASSERT_EQ(tl->GetMomentCount(), 3);
  for (int32_t m = 0; m < 3; ++m) {
    EXPECT_EQ(tl->GetMomentTime(m), 10 * (m + 1));
    EXPECT_EQ(tl->GetEvent(m), (10 * (m + 1) + 1) * 2 + 1);
  }
  Call("timeline_moment_add_script", {Index(t), Real(20), Real(99)});
  EXPECT_EQ(tl->GetMomentCount(), 3);
  EXPECT_EQ(tl->GetEvent(1), 99 * 2 + 1);
  EXPECT_EQ(Number("timeline_max_moment", {Index(t)}), 30);
}

TEST_F(Timeline, ClearingTheMiddleMomentKeepsTheCountAndMovesTheLastDown) {
  ASSERT_EQ(Load({TimelineDef{"tl", {{10, 1}, {20, 2}, {30, 3}}}}), "");
  CTimeLine* tl = TimeLine_Find(0);
  const intptr_t first = tl->GetEvent(0), last = tl->GetEvent(2);
  Call("timeline_moment_clear", {Index(0), Real(25)});  // no such moment
  EXPECT_EQ(tl->GetEvent(1) != 0, true);
  Call("timeline_moment_clear", {Index(0), Real(20)});
  EXPECT_EQ(Number("timeline_size", {Index(0)}), 3);
  EXPECT_EQ(tl->GetEvent(0), first);
  EXPECT_EQ(tl->GetEvent(1), last);
  EXPECT_EQ(tl->GetMomentTime(1), 30);
  EXPECT_EQ(tl->GetEvent(2), 0);
  EXPECT_EQ(tl->GetMomentTime(2), 30);
  EXPECT_EQ(tl->GetMomentEvent(1)->code->index, 3);
}

TEST_F(Timeline, DeletingMovesLaterTimelinesDownWithTheirNames) {
  ASSERT_EQ(Load({TimelineDef{"t0", {}}, TimelineDef{"t1", {}}, TimelineDef{"t2", {{5, 0}}},
                  TimelineDef{"t3", {}}}),
            "");
  const std::vector<uint8_t> before = image_;
  CTimeLine* third = TimeLine_Find(2);
  Call("timeline_delete", {Index(1)});
  EXPECT_EQ(TimeLine_Find(1), third);
  EXPECT_STREQ(TimeLine_GetName(1), "t2");
  EXPECT_STREQ(TimeLine_GetName(2), "t3");
  EXPECT_EQ(Number("timeline_exists", {Index(3)}), 0);
  EXPECT_EQ(TimeLine_Count(), 4);
  // The names are the data file's own texts, never released or written.
  EXPECT_GE(reinterpret_cast<const uint8_t*>(TimeLine_GetName(1)), image_.data());
  EXPECT_LT(reinterpret_cast<const uint8_t*>(TimeLine_GetName(1)), image_.data() + image_.size());
  Call("timeline_delete", {Index(0)});
  TimeLine_FreeAll();
  EXPECT_EQ(image_, before);
}

TEST_F(Timeline, MissingTimelinesGiveTheirStatedValues) {
  ASSERT_EQ(Load({TimelineDef{"t0", {}}, std::nullopt}), "");
  EXPECT_EQ(Number("timeline_max_moment", {Index(0)}), 0);
  EXPECT_EQ(Number("timeline_max_moment", {Index(1)}), -1);
  EXPECT_EQ(Number("timeline_size", {Index(1)}), -1);
  EXPECT_EQ(Number("timeline_exists", {Index(7)}), 0);
  RValue name = Call("timeline_get_name", {Index(7)});
  EXPECT_STREQ(name.Text(), "<undefined>");
  EXPECT_EQ(ErrorOf([&] { Call("timeline_delete", {Index(1)}); }), "Trying to delete non-existing timeline.");
  EXPECT_EQ(ErrorOf([&] { Call("timeline_size", {Index(7)}); }),
            "timeline_size argument 1 invalid reference to (timeline)");
  Call("timeline_moment_add", {Index(0), Real(1), Real(2)});
  EXPECT_EQ(TimeLine_Find(0)->GetMomentCount(), 0);
}

TEST_F(Timeline, ClearEmptiesAndPrepareSetsTheMomentContext) {
  ASSERT_EQ(Load({TimelineDef{"t0", {{1, 0}, {4, 1}}}}), "");
  Event_Current() = CurrentEventState{};
  EXPECT_TRUE(TimeLine_Prepare());
  EXPECT_EQ(Event_Current().type, 0);  // restored
  Call("timeline_clear", {Index(0)});
  EXPECT_EQ(TimeLine_Find(0)->GetMomentCount(), 0);
}

// A damaged chunk fails with its reason and leaves the loaded table alone.
TEST_F(Timeline, DamagedChunksFailAndKeepTheTable) {
  ASSERT_EQ(Load({TimelineDef{"kept", {{1, 0}}}}), "");
  const std::vector<uint8_t> good = TimelineImage({TimelineDef{"t", {{5, 0}, {9, 1}}}});
  const size_t body = datafile::FindChunk(good, "TMLN")->data;
  uint32_t record, moments;
  std::memcpy(&record, good.data() + body + 4, 4);
  moments = record + 8;
  uint32_t event;
  std::memcpy(&event, good.data() + moments + 4, 4);
  uint32_t action;
  std::memcpy(&action, good.data() + event + 8, 4);
  const DamageCase cases[] = {
      {"count past the chunk", body, 1000, "the timeline count 1000 runs past the chunk"},
      {"negative count", body, 0xFFFFFFFFu, "the timeline count -1 runs past the chunk"},
      {"record outside the file", body + 4, 0x7FFFFFF0u, "timeline 0 lies outside the file"},
      {"name outside the file", record, 0x7FFFFFF0u,
       "timeline 0 has its name outside the file or without an end"},
      {"moment count", record + 4, 0x10000000u, "timeline 0 has a moment count that runs past the file"},
      {"out of order", moments + 8, 4, "timeline 0 moment 1 (time 4) is not after the one before it"},
      {"repeated", moments + 8, 5, "timeline 0 moment 1 (time 5) is not after the one before it"},
      {"event outside", moments + 4, 0x7FFFFFF0u,
       "timeline 0 moment 0 has its event record outside the file"},
      {"action outside", event + 8, 0x7FFFFFF0u,
       "timeline 0 moment 0 has its action record outside the file"},
      {"code index", action + 32, 4, "timeline 0 moment 0 names code 4, outside the code table"},
  };
  for (const DamageCase& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<uint8_t> bad = WithWord(good, c.at, c.word);
    EXPECT_EQ(LoadChunk(TimeLine_Load, bad, "TMLN"), c.reason);
    EXPECT_EQ(TimeLine_Count(), 1);
    EXPECT_STREQ(TimeLine_GetName(0), "kept");
  }
}

TEST_F(Timeline, MomentsWithoutCodeLoadAsEmptyEvents) {
  ASSERT_EQ(Load({TimelineDef{"", {{0, -1}, {3, 2}}}}), "");
  CTimeLine* tl = TimeLine_Find(0);
  EXPECT_EQ(TimeLine_GetName(0), nullptr);
  ASSERT_EQ(tl->GetMomentCount(), 2);
  EXPECT_EQ(tl->GetMomentEvent(0)->code, nullptr);
  EXPECT_EQ(tl->GetMomentEvent(1)->code->index, 2);
  EXPECT_EQ(tl->GetEvent(1) & 1, 0);
  EXPECT_FALSE(TimeLine_RunMoment(0, 0, nullptr, nullptr));
}

}  // namespace
