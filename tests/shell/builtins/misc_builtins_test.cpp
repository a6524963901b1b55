// The assorted group: debug output and overlay, debug_event, the collector
// controls, game speed, alarms, the user events and the calendar helper.
#include "shell/builtins/misc_builtins.h"

#include <gtest/gtest.h>

#include <string>

#include "builtin_set.h"
#include "core/code/variable_names.h"
#include "core/gc/collector.h"
#include "core/gc/collector_state.h"
#include "core/objects/array.h"
#include "core/vm/exec/vm_exec.h"
#include "event_env.h"
#include "tests/support/console_capture.h"
#include "world/run/time_source.h"
#include "world/timelines/timeline.h"
#include "world/variables/global_variables.h"

namespace {

class MiscBuiltinsTest : public EventTest {
 protected:
  void SetUp() override {
    EventTest::SetUp();
    static BuiltinSet builtins{[] { Misc_RegisterBuiltins(); }};
    builtins.Ensure();
    DebugOverlayFlags = DebugOverlayShownFlags = 0;
    DebugOverlayScale = 1;
    DebugOverlayAlpha = 0.8f;
  }
  void TearDown() override {
    VM_SetTrace(false);
    GC_SetMultithreaded(true);
    GC_SetBudget(100);
    TimeSource_Clear();
    EventTest::TearDown();
  }
  static const RValue* Find(const RValue& s, const char* name) {
    int32_t id = Code_Variable_FindSlot(name);
    return id < 0 ? nullptr : KKObjectBase_FindVarRef(s.obj, id);
  }
  static bool Has(const RValue& s, const char* name) { return Find(s, name) != nullptr; }
  static double Real(const RValue& s, const char* name) {
    const RValue* v = Find(s, name);
    if (!v) return -12345;
    return v->Kind() == VALUE_INT64 ? static_cast<double>(v->i64) : v->real;
  }
  static int32_t MemberCount(const RValue& s) {
    return s.obj->variables ? MemberMap_Count(s.obj->variables) : 0;
  }
};

TEST_F(MiscBuiltinsTest, DebugMessagesSplitLongTextsAndFormatPlaceholders) {
  ConsoleCapture out(OutputConsole);
  std::string text(2500, 'a');
  text[1023] = 'b';
  Call("show_debug_message", {RValue(text.c_str())});
  ASSERT_EQ(out.pieces.size(), 3u);
  EXPECT_EQ(out.pieces[0], text.substr(0, 1023));
  EXPECT_EQ(out.pieces[1], text.substr(1023, 1023));
  EXPECT_EQ(out.pieces[2], text.substr(2046) + "\n");
  out.pieces.clear();
  Call("show_debug_message", {RValue(std::string(1024, 'c').c_str())});
  EXPECT_EQ(out.Text(), std::string(1024, 'c').append("\n"));
  out.pieces.clear();
  Call("show_debug_message", {RValue("{0} and {1}"), RValue(3), RValue(4)});
  Call("show_debug_message", {RValue(5)});
  EXPECT_EQ(out.Text(), "3 and 4\n5\n");
  EXPECT_EQ(ErrorOf([] {
              CallBuiltin("show_debug_message_ext", {RValue(1), RValue(2)});
            }),
            "string_build_ext :: argument 0 is not a string");
  EXPECT_EQ(ErrorOf([] {
              CallBuiltin("show_debug_message_ext", {RValue("{0}"), RValue(2)});
            }),
            "string_build_ext :: argument 1 is not an array");
}

TEST_F(MiscBuiltinsTest, OverlaySwitches) {
  constexpr uint32_t kOpen = 1u << 30, kView = 1u << 1, kLog = 1u << 2;
  Call("show_debug_overlay", {RValue(true)});
  EXPECT_EQ(DebugOverlayFlags, kOpen | kView);
  EXPECT_EQ(DebugOverlayShownFlags, kOpen | kView);
  EXPECT_TRUE(Call("is_debug_overlay_open", {}).real);
  Call("show_debug_overlay", {RValue(false)});
  EXPECT_EQ(DebugOverlayFlags, 0u);
  EXPECT_EQ(DebugOverlayShownFlags, kOpen | kView);
  Call("show_debug_overlay", {RValue(true), RValue(false), RValue(10), RValue(-1)});
  EXPECT_EQ(DebugOverlayShownFlags, kOpen);
  EXPECT_EQ(DebugOverlayScale, 4);
  EXPECT_EQ(DebugOverlayAlpha, 0);
  Call("show_debug_overlay", {RValue(true), RValue_Undefined, RValue(0.1)});
  EXPECT_EQ(DebugOverlayScale, 0.5);
  EXPECT_EQ(DebugOverlayShownFlags, kOpen | kView);
  Call("show_debug_log", {RValue(true)});
  EXPECT_EQ(DebugOverlayFlags, kOpen | kView | kLog);
  Call("show_debug_log", {RValue(false)});
  EXPECT_EQ(DebugOverlayFlags, kView);
  EXPECT_FALSE(Call("is_debug_overlay_open", {}).real);
}

TEST_F(MiscBuiltinsTest, DebugEventMatchesCommandPrefixes) {
  Call("debug_event", {RValue("MultithreadGCOf and more")});
  EXPECT_FALSE(GC_State().threadSetting);
  Call("debug_event", {RValue("MultithreadGCOn")});
  EXPECT_TRUE(GC_State().threadSetting);
  Call("debug_event", {RValue("VMTraceOnPlease")});
  EXPECT_TRUE(VM_GetState().trace);
  Call("debug_event", {RValue("VMTraceOff")});
  EXPECT_FALSE(VM_GetState().trace);
  RValue nothing = Call("debug_event", {RValue("NoSuchCommand")});
  ASSERT_EQ(nothing.Kind(), VALUE_OBJECT);
  EXPECT_EQ(MemberCount(nothing), 0);
  ConsoleCapture debug(DebugConsole);
  RValue memory = Call("debug_event", {RValue("DumpMe"), RValue(true)});
  EXPECT_GT(MemberCount(memory), 0);
  for (const char* name : {"totalUsed", "free", "peakUsage"})
    if (Has(memory, name)) {
      EXPECT_GT(Real(memory, name), 0) << name;
    }
  RValue used = Call("debug_event", {RValue("GetUsedMem")});
  EXPECT_GT(Real(used, "usedMem"), 0);
  EXPECT_EQ(debug.Text(), "");
}

TEST_F(MiscBuiltinsTest, ResourceCountsFillTheStructAndPrintUnlessQuiet) {
  // The first command of a run says once that no debugger takes messages.
  Call("debug_event", {RValue("ResourceCounts"), RValue(true)});
  ConsoleCapture debug(DebugConsole);
  RValue quiet = Call("debug_event", {RValue("ResourceCounts"), RValue(true)});
  EXPECT_EQ(debug.Text(), "");
  EXPECT_EQ(Real(quiet, "listCount"), 0);
  EXPECT_EQ(Real(quiet, "listMaxIndex"), -1);
  EXPECT_TRUE(Has(quiet, "timeSourceCount"));
  EXPECT_FALSE(Has(quiet, "timeSourceMaxIndex"));
  EXPECT_TRUE(Has(quiet, "instanceCount"));
  room_->Add(0);
  Call("debug_event", {RValue("ResourceCounts")});
  EXPECT_EQ(debug.Text().rfind("Resource Counts\n", 0), 0u);
  EXPECT_NE(debug.Text().find("Time Sources: 0\n"), std::string::npos);
  EXPECT_NE(debug.Text().find("Instances: 1\n"), std::string::npos);
  room_->SetRunning(false);
  RValue noRoom = Call("debug_event", {RValue("ResourceCounts"), RValue(true)});
  EXPECT_FALSE(Has(noRoom, "instanceCount"));
  // The tables of the modules below count themselves: the timelines, the
  // particle systems.
  EXPECT_EQ(Real(noRoom, "timelineCount"), 0);
  TimeLine_Init();
  for (int k = 0; k < 4; ++k) TimeLine_Add();
  EXPECT_EQ(Real(Call("debug_event", {RValue("ResourceCounts"), RValue(true)}), "timelineCount"), 4);
  TimeLine_FreeAll();
  EXPECT_TRUE(Has(noRoom, "partSystemMaxIndex"));
  EXPECT_TRUE(Has(noRoom, "partEmitterCount"));
  EXPECT_FALSE(Has(noRoom, "partEmitterMaxIndex"));
}

TEST_F(MiscBuiltinsTest, CollectorControls) {
  Call("gc_target_frame_time", {RValue(-5)});
  RValue budget = Call("gc_get_target_frame_time", {});
  EXPECT_EQ(budget.Kind(), VALUE_INT64);
  EXPECT_EQ(budget.i64, 0);
  Call("gc_enable", {RValue(false)});
  EXPECT_EQ(Call("gc_is_enabled", {}).real, 0);
  Call("gc_enable", {RValue(true)});
  EXPECT_EQ(Call("gc_is_enabled", {}).real, 1);
  RValue stats = Call("gc_get_stats", {});
  EXPECT_EQ(Real(stats, "num_generations"), 5);
  const RValue* counts = Find(stats, "num_objects_in_generation");
  ASSERT_NE(counts, nullptr);
  ASSERT_EQ(counts->Kind(), VALUE_ARRAY);
  ASSERT_EQ(counts->array->length, 5);
  double total = 0;
  for (int i = 0; i < 5; ++i) total += counts->array->items[i].real;
  EXPECT_GT(total, 0);  // the stats struct itself at least
}

TEST_F(MiscBuiltinsTest, GameSpeed) {
  GameClock& clock = Runner_Globals().clock;
  Call("game_set_speed", {RValue(16666), RValue(1)});
  EXPECT_NEAR(GameClock_GetFPS(&clock), 60.0024, 1e-4);
  Call("game_set_speed", {RValue(30), RValue(7)});
  EXPECT_NEAR(GameClock_GetFPS(&clock), 60.0024, 1e-4);
  Call("game_set_speed", {RValue(60), RValue(0)});
  EXPECT_NEAR(Call("game_get_speed", {RValue(1)}).real, 16666.6667, 1e-3);
  EXPECT_EQ(Call("game_get_speed", {RValue(0)}).real, 60);
  Call("game_set_speed", {RValue(0), RValue(7)});
  EXPECT_EQ(Call("game_get_speed", {RValue(0)}).real, 0);
  EXPECT_EQ(ErrorOf([] {
              CallBuiltin("game_set_speed", {RValue(-1), RValue(0)});
            }),
            "game_set_speed() - game time can't run backwards");
}

TEST_F(MiscBuiltinsTest, AlarmsAndUserEvents) {
  datafile::ObjectDef o = ::Obj("obj");
  AddEvent(o, EV_OTHER, EV_OTHER_USER0 + 2, 0);
  Load({o});
  CInstance* self = room_->Add(0);
  Call("alarm_set", {RValue(3), RValue(25)}, self);
  Call("alarm_set", {RValue(-1), RValue(5)}, self);
  EXPECT_EQ(Call("alarm_get", {RValue(3)}, self).real, 25);
  EXPECT_EQ(Call("alarm_get", {RValue(12)}, self).real, -1);
  EXPECT_EQ(Call("alarm_get", {RValue(0)}).real, -1);  // no instance
  Call("event_user", {RValue(2)}, self);
  EXPECT_EQ(IdsOf(EV_OTHER, EV_OTHER_USER0 + 2), std::vector<int32_t>{self->id});
}

TEST_F(MiscBuiltinsTest, SecondsOfYear) {
  EXPECT_EQ(Date_SecondsOfYear(2024, 3, 1, 0, 0, 0), (31 + 29) * 86400);
  EXPECT_EQ(Date_SecondsOfYear(1900, 3, 1, 0, 0, 0), (31 + 28) * 86400);
  EXPECT_EQ(Date_SecondsOfYear(2000, 3, 1, 1, 2, 3), (31 + 29) * 86400 + 3723);
  EXPECT_EQ(Date_SecondsOfYear(-1, 3, 1, 0, 0, 0), 0);
}

}  // namespace

namespace {
TEST_F(MiscBuiltinsTest, WindowHandlesArePointersAndFollowTheDllGroup) {
  for (const char* name : {"window_handle", "window_device"}) {
    const RValue v = Call(name, {});
    EXPECT_EQ(v.Kind(), VALUE_PTR) << name;
    EXPECT_EQ(v.i64, 0) << name << ": no window or device in this test";
  }
  EXPECT_EQ(Code_Function_FindBuiltin("window_device"), Code_Function_FindBuiltin("window_handle") + 1);
  EXPECT_LT(Code_Function_FindBuiltin("window_handle"), Code_Function_FindBuiltin("alarm_set"));
}
}  // namespace

namespace {
// Under the offscreen driver the clipboard holds nothing; the calls still
// answer their kinds and never fail.
TEST_F(MiscBuiltinsTest, ClipboardBuiltins) {
  EXPECT_EQ(Code_Function_FindBuiltin("clipboard_set_text"),
            Code_Function_FindBuiltin("clipboard_has_text") + 1);
  Call("clipboard_set_text", {RValue("")});
  EXPECT_EQ(Call("clipboard_has_text", {}).real, 0);
  EXPECT_STREQ(Call("clipboard_get_text", {}).Text(), "");
}
}  // namespace
