// A timeline written into a data file, run by an instance through the
// update pass: each moment's code, a compiled test script found through the
// code table, sees the moment's event context, in time order; a script
// moment added by timeline_moment_add_script runs its script.
#include <optional>
#include <string>
#include <vector>

#include "core/code/code.h"
#include "core/code/code_descriptor.h"
#include "core/game_data_env.h"
#include "core/value_makers.h"
#include "shell/writer/scene/timeline_chunks.h"
#include "timeline_env.h"
#include "world/events/event_stages.h"
#include "world/instance_flags.h"

namespace {

struct MomentRun {
  std::string code;
  int32_t type, number, object;
  bool operator==(const MomentRun&) const = default;
};

void PrintTo(const MomentRun& r, std::ostream* os) {
  *os << r.code << " " << r.type << "/" << r.number << "/" << r.object;
}

std::vector<MomentRun>& Runs() {
  static std::vector<MomentRun> runs;
  return runs;
}

void Record(const char* code) {
  const CurrentEventState& now = Event_Current();
  Runs().push_back({code, now.type, now.number, now.object});
}

RValue& tql_Object_tl_walk_moment_a(CInstance*, CInstance*, RValue& result, int, RValue**) {
  Record("a");
  return result;
}
RValue& tql_Object_tl_walk_moment_b(CInstance*, CInstance*, RValue& result, int, RValue**) {
  Record("b");
  return result;
}
RValue& tql_Script_tl_walk_script(CInstance*, CInstance*, RValue& result, int, RValue**) {
  Record("script");
  return result;
}
TQL_REGISTER_CODE(tql_Object_tl_walk_moment_a);
TQL_REGISTER_CODE(tql_Object_tl_walk_moment_b);
TQL_REGISTER_CODE(tql_Script_tl_walk_script);

class TimelineRun : public TimelineTest {
 protected:
  void SetUp() override {
    TimelineTest::SetUp();
    Runs().clear();
    datafile::DataWriter w;
    const std::vector<datafile::CodeEntryDef> code = CodeEntries(
        {"tql_Object_tl_walk_moment_a", "tql_Object_tl_walk_moment_b", "tql_Script_tl_walk_script"});
    datafile::WriteCODE(w, code, 15);
    datafile::WriteSCPT(
        w, std::vector<std::optional<datafile::ScriptDef>>{datafile::ScriptDef{"tl_walk_script", 2}});
    // Timeline 1 is the walker's; timeline 0 is there so that the index
    // the moments see is not 0.
    datafile::WriteTMLN(w, std::vector<std::optional<datafile::TimelineDef>>{
                               datafile::TimelineDef{"tl_other", {{0, 1}}},
                               datafile::TimelineDef{"tl_walk", {{0, 0}, {2, 1}, {3, 0}, {6, 1}}}});
    image_ = w.Finish();
    LoadCompiledScripts(image_, &entries_, &descriptor_);
    Code_SetCodeEntries(entries_);
    ASSERT_TRUE(Script_Prepare());
    ASSERT_EQ(LoadChunk(TimeLine_Load, image_, "TMLN"), "");
    Load({Obj("walker")});
  }
  void TearDown() override {
    Code_SetCodeEntries({});
    Code_FreeCompiledDescriptor();
    Script_Init();
    TimelineTest::TearDown();
  }

  CInstance* Walker(float speed) {
    CInstance* i = room_->Add(0);
    i->instanceFlags |= INSTANCE_TIMELINE_RUNNING;
    i->SetTimelineIndex(1);
    i->PathTimeline()->timeline_speed = speed;
    return i;
  }

  std::vector<uint8_t> image_;
  std::vector<CodeEntryInfo> entries_;
  CompiledCodeDescriptor descriptor_;
};

TEST_F(TimelineRun, AnInstanceRunsItsTimelinesMomentsInOrderWithTheirContext) {
  Walker(1);
  Event_Current() = CurrentEventState{};
  for (int frame = 0; frame < 8; ++frame) Run_UpdatePass();
  const std::vector<MomentRun> want = {
      {"a", 100000, 0, 1}, {"b", 100000, 2, 1}, {"a", 100000, 3, 1}, {"b", 100000, 6, 1}};
  EXPECT_EQ(Runs(), want);
  // The context is given back after each moment.
  EXPECT_NE(Event_Current().type, 100000);
}

TEST_F(TimelineRun, AScriptMomentRunsItsScriptByIdOrIndex) {
  Call("timeline_moment_add_script", {Ref(REF_TIMELINE, 1), Real(4), Real(100000)});
  Call("timeline_moment_add_script", {Ref(REF_TIMELINE, 1), Real(5), Real(0)});
  Walker(2);
  for (int frame = 0; frame < 3; ++frame) Run_UpdatePass();
  const std::vector<MomentRun> want = {{"a", 100000, 0, 1},
                                       {"b", 100000, 2, 1},
                                       {"a", 100000, 3, 1},
                                       {"script", 100000, 4, 1},
                                       {"script", 100000, 5, 1}};
  EXPECT_EQ(Runs(), want);
}

}  // namespace
