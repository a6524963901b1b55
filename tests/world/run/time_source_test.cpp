// Time sources: the tick's timing, the tree's state changes and
// destruction, and the builtins' argument rules.
#include "world/run/time_source.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <vector>

#include "builtin_set.h"
#include "core/code/builtin_table.h"
#include "core/errors/error.h"
#include "core/gc/keep_alive.h"
#include "core/objects/array.h"
#include "core/objects/method_value.h"
#include "instance_env.h"
#include "support/unhandled_errors.h"
#include "tests/support/console_capture.h"
#include "world/events/event_dispatch.h"
#include "world/events/event_stages.h"
#include "world/variables/global_variables.h"

namespace {

std::function<void(int, RValue**)>& OnFire() {
  static std::function<void(int, RValue**)> fn;
  return fn;
}
int g_fired = 0;

RValue& TestFire(CInstance*, CInstance*, RValue& result, int argc, RValue** args) {
  ++g_fired;
  if (OnFire()) OnFire()(argc, args);
  return result;
}

class TimeSourceTest : public InstanceTest {
 protected:
  void SetUp() override {
    InstanceTest::SetUp();
    static BuiltinSet builtins{[] { TimeSource_RegisterBuiltins(); }};
    builtins.Ensure();
    g_fired = 0;
    OnFire() = nullptr;
    Method_CreateValue(&callback_, TestFire, nullptr);
  }
  void TearDown() override {
    OnFire() = nullptr;
    TimeSource_Clear();
    InstanceTest::TearDown();
  }

  // A started source under parent; returns its id.
  int32_t Started(int32_t parent, double period, int32_t units, int64_t reps = 1, int32_t expiry = 1) {
    RValue args;
    RValue_NewArray(&args, 0);
    int32_t id = static_cast<int32_t>(
        CallBuiltin("time_source_create", {RValue(parent), RValue(period), RValue(units), callback_, args,
                                           RValue(static_cast<double>(reps)), RValue(expiry)})
            .real);
    CallBuiltin("time_source_start", {RValue(id)});
    return id;
  }
  // One frame: real time to the real-time roots, then the stage with the
  // same delta_time.
  static void Frame(int64_t microseconds) {
    TimeSource_FrameStart(microseconds);
    TimeSource_Tick(microseconds);
  }
  static CConfigurableTimeSource* Source(int32_t id) {
    return static_cast<CConfigurableTimeSource*>(TimeSource_Find(id));
  }
  static double Get(const char* name, int32_t id) {
    RValue r = CallBuiltin(name, {RValue(id)});
    return r.IsUndefined() ? -1 : r.real;
  }

  RValue callback_;
};

TEST_F(TimeSourceTest, SecondsSourceFiresAtItsPeriodAndCarriesTheOvershoot) {
  int32_t half = Started(kTimeSourceGlobalRoot, 0.5, 0, 3);
  Frame(400000);
  EXPECT_EQ(g_fired, 0);
  Frame(100000);  // exactly 500,000 µs
  EXPECT_EQ(g_fired, 1);
  EXPECT_EQ(Source(half)->elapsed, 0);
  CallBuiltin("time_source_destroy", {RValue(half)});

  int32_t id = Started(kTimeSourceGameRoot, 0.5, 0, 2);
  Frame(600000);
  EXPECT_EQ(g_fired, 2);
  EXPECT_EQ(Source(id)->elapsed, 100000);
  EXPECT_DOUBLE_EQ(Get("time_source_get_time_remaining", id), 0.4);
  EXPECT_DOUBLE_EQ(Get("time_source_get_reps_completed", id), 1);
  Frame(400000);  // the last repetition: stopped, nothing remaining
  EXPECT_EQ(g_fired, 3);
  EXPECT_EQ(Get("time_source_get_reps_remaining", id), 0);
  EXPECT_EQ(Get("time_source_get_state", id), TS_STATE_STOPPED);
  EXPECT_EQ(Get("time_source_get_time_remaining", id), 0);
  Frame(600000);
  EXPECT_EQ(g_fired, 3);
}

TEST_F(TimeSourceTest, NearestExpiryFiresATickEarlyAndStartsTheNextPeriodNegative) {
  int32_t nearest = Started(kTimeSourceGameRoot, 0.5, 0, 3, 0);
  int32_t after = Started(kTimeSourceGameRoot, 0.5, 0, 3, 1);
  Frame(450000);  // 50,000 µs left: nearer now than after the next 450,000
  EXPECT_EQ(g_fired, 1);
  EXPECT_EQ(Source(nearest)->elapsed, -50000);
  EXPECT_EQ(Source(after)->elapsed, 450000);
  // Half the delta or more left waits for the next tick.
  int32_t later = Started(kTimeSourceGameRoot, 0.5, 0, 1, 0);
  Frame(250000);
  EXPECT_EQ(Source(later)->repetitionsCompleted, 0);
}

TEST_F(TimeSourceTest, FrameSourcesCountUpdatePassesWithClippedPeriods) {
  ConsoleCapture debug(DebugConsole);
  int32_t fraction = Started(kTimeSourceGameRoot, 2.7, 1, -1);
  int32_t zero = Started(kTimeSourceGameRoot, 0, 1, -1);
  EXPECT_EQ(Get("time_source_get_period", fraction), 2);
  EXPECT_EQ(Get("time_source_get_period", zero), 1);
  EXPECT_NE(debug.Text().find("Non-integral period for a frame-based time source will be converted"),
            std::string::npos);
  EXPECT_NE(debug.Text().find("Frame-based time source period was too low and will be clipped (min: 1)"),
            std::string::npos);
  for (int i = 0; i < 4; ++i) Frame(1);
  EXPECT_EQ(Source(fraction)->repetitionsCompleted, 2);
  EXPECT_EQ(Source(zero)->repetitionsCompleted, 4);
  // A source that repeats for ever has no count of repetitions left.
  EXPECT_TRUE(CallBuiltin("time_source_get_reps_remaining", {RValue(zero)}).IsUndefined());
}

TEST_F(TimeSourceTest, CallbackDestroyingItsOwnSourceKeepsItToTheEndOfTheTick) {
  int32_t id = Started(kTimeSourceGameRoot, 1, 1, -1);
  bool existedInside = true;
  int32_t countInside = -1;
  OnFire() = [&](int, RValue**) {
    CallBuiltin("time_source_destroy", {RValue(id)});
    existedInside = CallBuiltin("time_source_exists", {RValue(id)}).real != 0;
    countInside = TimeSource_Count();
  };
  Frame(1);
  EXPECT_EQ(g_fired, 1);
  EXPECT_FALSE(existedInside);
  EXPECT_EQ(countInside, 1);
  EXPECT_EQ(TimeSource_Count(), 0);
}

TEST_F(TimeSourceTest, DestroyRefusesParentsAndDestroysTrees) {
  ConsoleCapture debug(DebugConsole);
  int32_t parent = Started(kTimeSourceGameRoot, 1, 1);
  int32_t child = Started(parent, 1, 1);
  Started(child, 1, 1);
  CallBuiltin("time_source_destroy", {RValue(parent)});
  EXPECT_NE(debug.Text().find("Cannot destroy the time source (index " + std::to_string(parent) +
                              ") until its children have been destroyed"),
            std::string::npos);
  EXPECT_EQ(TimeSource_Count(), 3);
  CallBuiltin("time_source_destroy", {RValue(kTimeSourceGameRoot)});
  EXPECT_NE(debug.Text().find("Error: Cannot destroy a built-in time source\n"), std::string::npos);
  CallBuiltin("time_source_destroy", {RValue(child), RValue(true)});
  EXPECT_EQ(TimeSource_Count(), 1);
  Started(parent, 1, 1);
  CallBuiltin("time_source_destroy", {RValue(kTimeSourceGameRoot), RValue(true)});
  EXPECT_EQ(TimeSource_Count(), 0);
  EXPECT_TRUE(CallBuiltin("time_source_exists", {RValue(kTimeSourceGameRoot)}).real);
  // A missing id only prints its line.
  CallBuiltin("time_source_destroy", {RValue(parent)});
  EXPECT_NE(debug.Text().find("Error: Index " + std::to_string(parent) +
                              " does not correspond to an existing time source\n"),
            std::string::npos);
}

TEST_F(TimeSourceTest, PausingTheGameRootPausesWhatIsBelow) {
  int32_t a = Started(kTimeSourceGameRoot, 1, 1);
  int32_t b = Started(a, 1, 1);
  CallBuiltin("time_source_pause", {RValue(kTimeSourceGameRoot)});
  EXPECT_EQ(Get("time_source_get_state", kTimeSourceGameRoot), TS_STATE_PAUSED);
  EXPECT_EQ(Get("time_source_get_state", a), TS_STATE_PAUSED);
  EXPECT_EQ(Get("time_source_get_state", b), TS_STATE_PAUSED);
  Frame(1);
  EXPECT_EQ(g_fired, 0);
  RValue none;
  RValue_NewArray(&none, 0);
  int32_t fresh =
      static_cast<int32_t>(CallBuiltin("time_source_create",
                                       {RValue(kTimeSourceGameRoot), RValue(1.0), RValue(1), callback_, none})
                               .real);
  EXPECT_EQ(Get("time_source_get_state", fresh), TS_STATE_INITIAL);
  CallBuiltin("time_source_resume", {RValue(kTimeSourceGameRoot)});
  EXPECT_EQ(Get("time_source_get_state", b), TS_STATE_ACTIVE);
  EXPECT_EQ(Get("time_source_get_state", fresh), TS_STATE_INITIAL);
  CallBuiltin("time_source_start", {RValue(fresh)});
  EXPECT_EQ(Get("time_source_get_state", fresh), TS_STATE_ACTIVE);
  // The stateless global root refuses state changes.
  ConsoleCapture debug(DebugConsole);
  CallBuiltin("time_source_pause", {RValue(kTimeSourceGlobalRoot)});
  EXPECT_EQ(debug.Text(), "Error: Cannot change the state of a stateless built-in time source\n");
}

TEST_F(TimeSourceTest, StopResetAndGettersOfRoots) {
  int32_t id = Started(kTimeSourceGameRoot, 3, 1, 2);
  Frame(1);
  CallBuiltin("time_source_stop", {RValue(id)});
  EXPECT_EQ(Get("time_source_get_state", id), TS_STATE_STOPPED);
  EXPECT_EQ(Source(id)->elapsed, 0);
  CallBuiltin("time_source_reset", {RValue(id)});
  EXPECT_EQ(Get("time_source_get_state", id), TS_STATE_INITIAL);
  EXPECT_EQ(Get("time_source_get_parent", id), kTimeSourceGameRoot);
  EXPECT_EQ(Get("time_source_get_units", id), 1);
  // Roots answer undefined, except the game root's state.
  EXPECT_TRUE(CallBuiltin("time_source_get_parent", {RValue(kTimeSourceGameRoot)}).IsUndefined());
  EXPECT_TRUE(CallBuiltin("time_source_get_period", {RValue(kTimeSourceGlobalRoot)}).IsUndefined());
  EXPECT_EQ(Get("time_source_get_state", kTimeSourceGameRoot), TS_STATE_ACTIVE);
  RValue children = CallBuiltin("time_source_get_children", {RValue(kTimeSourceGameRoot)});
  ASSERT_EQ(children.Kind(), VALUE_ARRAY);
  ASSERT_EQ(children.array->length, 1);
  EXPECT_EQ(children.array->items[0].real, id);
  EXPECT_TRUE(CallBuiltin("time_source_get_children", {RValue(999999)}).IsUndefined());
}

TEST_F(TimeSourceTest, CallLaterSourcesAreInvisibleAndDeleteThemselves) {
  int32_t once = static_cast<int32_t>(CallBuiltin("call_later", {RValue(2.0), RValue(1), callback_}).real);
  int32_t loop =
      static_cast<int32_t>(CallBuiltin("call_later", {RValue(1.0), RValue(1), callback_, RValue(true)}).real);
  EXPECT_GE(once, 3);
  EXPECT_FALSE(CallBuiltin("time_source_exists", {RValue(once)}).real);
  EXPECT_FALSE(CallBuiltin("time_source_exists", {RValue(kTimeSourceCallRoot)}).real);
  EXPECT_TRUE(CallBuiltin("time_source_exists", {RValue(kTimeSourceGlobalRoot)}).real);
  Frame(1);
  Frame(1);
  EXPECT_EQ(g_fired, 3);
  EXPECT_EQ(TimeSource_Count(), 1);
  CallBuiltin("call_cancel", {RValue(loop)});
  EXPECT_EQ(TimeSource_Count(), 0);
  ConsoleCapture debug(DebugConsole);
  CallBuiltin("call_cancel", {RValue(kTimeSourceCallRoot)});
  EXPECT_EQ(debug.Text(), "Error: Cannot destroy a built-in time source\n");
}

TEST_F(TimeSourceTest, CallbackArgumentsAreACopyAndMethodsAreKeptAlive) {
  RValue args;
  RValueArray* a = RValue_NewArray(&args, 2);
  RValue_ConstructFromReal(&a->items[0], 7);
  RValue_ConstructFromReal(&a->items[1], 8);
  int32_t id = static_cast<int32_t>(
      CallBuiltin("time_source_create", {RValue(0), RValue(1.0), RValue(1), callback_, args}).real);
  CallBuiltin("time_source_start", {RValue(id)});
  a->items[0].real = 99;
  std::vector<double> seen;
  OnFire() = [&](int argc, RValue** values) {
    for (int i = 0; i < argc; ++i) seen.push_back(values[i]->real);
  };
  Frame(1);
  EXPECT_EQ(seen, (std::vector<double>{7, 8}));

  OnFire() = nullptr;
  const RValue& method = callback_;
  int32_t byMethod = static_cast<int32_t>(CallBuiltin("call_later", {RValue(1.0), RValue(1), method}).real);
  CConfigurableTimeSource* source =
      static_cast<CConfigurableTimeSource*>(TimeSource_CallRoot()->FindById(byMethod, false));
  ASSERT_NE(source->callbackKeeper, nullptr);
  EXPECT_EQ(source->callbackKeeper->method, method.obj);
  EXPECT_TRUE(ObjectContainer_Contains(source->callbackKeeper));
  TSCallback_GCProxy* keeper = source->callbackKeeper;
  g_fired = 0;
  Frame(1);
  EXPECT_EQ(g_fired, 1);
  EXPECT_FALSE(ObjectContainer_Contains(keeper));
}

TEST_F(TimeSourceTest, ArgumentErrors) {
  RValue text("x");
  RValue none;
  RValue_NewArray(&none, 0);
  struct Case {
    std::vector<RValue> args;
    const char* message;
  };
  const Case cases[] = {
      {{RValue(0), RValue(1.0), RValue(0)}, "time_source_create: 4-7 arguments are required"},
      {{RValue(0), RValue(1.0), RValue(5), callback_}, "Illegal time source unit type: 5"},
      {{RValue(0), RValue(1.0), RValue(0), text}, "Time source callback must be a method or function"},
      {{RValue(0), RValue(1.0), RValue(0), callback_, text},
       "Time source callback arguments must be an array"},
      {{RValue(0), RValue(1.0), RValue(0), callback_, none, RValue(0)},
       "Illegal time source repetition value: 0"},
      {{RValue(0), RValue(1.0), RValue(0), callback_, none, RValue(-2)},
       "Illegal time source repetition value: -2"},
      {{RValue(0), RValue(1.0), RValue(0), callback_, none, RValue(1), RValue(2)},
       "Illegal time source expiry type: 2"},
  };
  for (const Case& c : cases) {
    std::string message = ErrorOf([&] {
      RValue result;
      int32_t index = Code_Function_FindBuiltin("time_source_create");
      std::vector<RValue> values = c.args;
      Code_Function_Call(index, result, nullptr, nullptr, static_cast<int>(values.size()), values.data());
    });
    EXPECT_EQ(message, c.message);
  }
  EXPECT_EQ(TimeSource_Count(), 0);
  ConsoleCapture debug(DebugConsole);
  EXPECT_EQ(CallBuiltin("time_source_create", {RValue(12345), RValue(1.0), RValue(0), callback_}).real, -1);
  EXPECT_EQ(debug.Text(), "Error: Index 12345 does not correspond to an existing time source\n");
}

TEST_F(TimeSourceTest, ACallbackErrorGoesToTheLastChanceHandlerAndTheTickGoesOn) {
  UnhandledErrors handled;
  int32_t failing = Started(kTimeSourceGameRoot, 1, 1);
  Started(kTimeSourceGameRoot, 1, 1);
  OnFire() = [&](int, RValue**) {
    if (Source(failing)->executing) Error_Report("callback failed");
  };
  Frame(1);
  EXPECT_EQ(handled.Count(), 1);
  EXPECT_EQ(g_fired, 2);
  EXPECT_FALSE(Source(failing)->executing);
}

TEST_F(TimeSourceTest, TheUpdatePassStageAdvancesTheGameRootByDeltaTime) {
  int32_t game = Started(kTimeSourceGameRoot, 0.5, 0);
  int32_t real = Started(kTimeSourceGlobalRoot, 0.5, 0);
  Runner_Globals().deltaTime = 500000;
  Run_TimeSourceTick();
  EXPECT_EQ(Source(game)->repetitionsCompleted, 1);
  EXPECT_EQ(Source(real)->repetitionsCompleted, 0);  // real time comes at frame start
  TimeSource_FrameStart(500000);
  Run_TimeSourceTick();
  EXPECT_EQ(Source(real)->repetitionsCompleted, 1);
}

TEST_F(TimeSourceTest, BeatsPerMinute) {
  EXPECT_TRUE(std::isinf(CallBuiltin("time_seconds_to_bpm", {RValue(0)}).real));
  EXPECT_DOUBLE_EQ(CallBuiltin("time_bpm_to_seconds", {RValue(120)}).real, 0.5);
}

}  // namespace
