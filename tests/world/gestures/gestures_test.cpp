// Gestures recognised from scripted touches, each frame at a time the test
// gives, on a display of 100 dots per inch.
#include "world/gestures/gestures.h"

#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "collision_env.h"
#include "core/code/builtin_table.h"
#include "core/values/conversions.h"
#include "ds/collections/ds_map.h"
#include "ds/collections/ds_registry.h"
#include "event_env.h"
#include "input/io_state.h"
#include "input_env.h"
#include "world/events/event_data.h"
#include "world/variables/global_variables.h"

namespace {

using datafile::ObjectDef;

int64_t g_now = 0;

// One gesture event as its instance saw it, with the map values read.
struct Seen {
  int32_t number;
  std::map<std::string, double> values;
  double operator[](const char* key) const {
    auto it = values.find(key);
    return it == values.end() ? NAN : it->second;
  }
};

constexpr int32_t kTap = 0, kDoubleTap = 1, kDragStart = 2, kDragging = 3, kDragEnd = 4, kFlick = 5;
[[maybe_unused]] constexpr int32_t kPinchStart = 6, kPinchIn = 7, kPinchOut = 8, kPinchEnd = 9;
constexpr int32_t kRotateStart = 10, kRotating = 11, kRotateEnd = 12;
constexpr int32_t kPadMask = 1, kSquareMask = 2;

class Gestures : public EventTest {
 protected:
  void SetUp() override {
    EventTest::SetUp();
    StartInput();
    savedMajor_ = Runner_Globals().majorVersion;
    Runner_Globals().majorVersion = 2;
    Gesture_FreeAll();
    Gesture_Settings() = GestureSettings{};
    g_now = 0;
    // Masks: a pad covering the whole display, and a 100 x 100 square about
    // the origin.
    CollisionTest_UsePointMasks();
    MakeSquare(kPadMask, 8192);
    MakeSquare(kSquareMask, 100);
  }
  void TearDown() override {
    Gesture_FreeAll();
    IO_Quit();
    Runner_Globals().majorVersion = savedMajor_;
    DS_FreeAll();
    EventTest::TearDown();
    CollisionTest_ReleasePointMasks();
  }
  static void MakeSquare(int32_t index, int32_t side) {
    CollisionSprite square;
    square.frameCount = 1;
    square.width = square.height = side;
    square.originX = square.originY = side / 2;
    square.bboxRight = square.bboxBottom = static_cast<float>(side - 1);
    CollisionTest_MakeSprite(index, square);
  }
  // One instance of an object defining every gesture event, or none.
  void LoadPad(bool withGestureEvents = true) {
    ObjectDef o = Obj("pad");
    if (withGestureEvents)
      for (int32_t n = 0; n <= kRotateEnd; ++n) AddEvent(o, EV_GESTURE, n, n + 1);
    else
      AddEvent(o, EV_MOUSE, 4, 1);
    o.mask = kPadMask;
    Load({o});
    room_->Add(0);
    for (int32_t n = 0; n <= kRotateEnd; ++n) {
      On(0, EV_GESTURE, n, [this, n](CInstance*) {
        Seen seen{n, {}};
        CDS_Map* map = DsMap_Get(Event_DataMap());
        for (const char* key : {"tapcount", "isflick", "relativescale", "absolutescale", "relativeangle",
                                "absoluteangle", "rawposX", "rawstartposX", "touch"}) {
          RValue k(key);
          if (DsMapEntry* e = map ? map->Find(&k) : nullptr) seen.values[key] = RValue_AsReal(&e->value);
        }
        fired_.push_back(seen);
      });
    }
  }
  static void Touch(int32_t device, int32_t x, int32_t y) {
    IOState& s = IO_State();
    s.buttonDown[IO_ButtonIndex(device, 1)] = 1;
    s.deviceX[device] = x;
    s.deviceY[device] = y;
  }
  static void Lift(int32_t device) { IO_State().buttonDown[IO_ButtonIndex(device, 1)] = 0; }
  // One frame ms milliseconds after the last; the events it raised.
  std::vector<Seen> Frame(int32_t ms) {
    g_now += ms * 1000;
    fired_.clear();
    Gesture_Update(g_now, 100, 100);
    return fired_;
  }
  static std::vector<int32_t> Numbers(const std::vector<Seen>& seen, int32_t from = 0, int32_t to = 12) {
    std::vector<int32_t> numbers;
    for (const Seen& s : seen)
      if (s.number >= from && s.number <= to) numbers.push_back(s.number);
    return numbers;
  }

  std::vector<Seen> fired_;
  int32_t savedMajor_ = 0;
};

using N = std::vector<int32_t>;

TEST_F(Gestures, TapThenSecondTapGivesDoubleTapAndCountTwo) {
  LoadPad();
  Touch(0, 100, 100);
  EXPECT_EQ(Numbers(Frame(16)), N{});
  Lift(0);
  std::vector<Seen> first = Frame(16);
  ASSERT_EQ(Numbers(first), N{kTap});
  EXPECT_EQ(first[0]["tapcount"], 1);
  EXPECT_EQ(first[0]["rawposX"], 100);
  Touch(0, 104, 100);
  EXPECT_EQ(Numbers(Frame(30)), N{});
  Lift(0);
  std::vector<Seen> second = Frame(30);
  ASSERT_EQ(Numbers(second), (N{kTap, kDoubleTap}));
  EXPECT_EQ(second[0]["tapcount"], 2);
  EXPECT_TRUE(std::isnan(second[1]["tapcount"]));
  EXPECT_EQ(Numbers(Frame(200)), N{});
  EXPECT_EQ(Gesture_ActiveCount(), 0);
}

TEST_F(Gestures, WithoutTapCountingATapWaitsOutTheDoubleTapTime) {
  LoadPad();
  Gesture_Settings().tapCount = false;
  Touch(0, 100, 100);
  Frame(16);
  Lift(0);
  EXPECT_EQ(Numbers(Frame(16)), N{});
  EXPECT_EQ(Numbers(Frame(50)), N{});
  std::vector<Seen> late = Frame(60);
  ASSERT_EQ(Numbers(late), N{kTap});
  EXPECT_EQ(late[0]["tapcount"], 1);
}

// A still touch becomes a drag after the drag time; dragging comes only in
// frames with movement; the release speed decides the flick.
TEST_F(Gestures, HeldTouchDragsAndFastReleaseFlicks) {
  LoadPad();
  for (bool fast : {true, false}) {
    SCOPED_TRACE(fast);
    Touch(0, 100, 100);
    Frame(100);
    EXPECT_EQ(Numbers(Frame(100)), N{});  // 0.1 s held: not yet
    std::vector<Seen> start = Frame(100);
    ASSERT_EQ(Numbers(start), N{kDragStart});
    EXPECT_EQ(start[0]["rawposX"], 100);
    EXPECT_EQ(Numbers(Frame(16)), N{});  // still
    Touch(0, 110, 100);
    EXPECT_EQ(Numbers(Frame(16)), N{kDragging});
    Touch(0, fast ? 200 : 111, 100);
    EXPECT_EQ(Numbers(Frame(100)), N{kDragging});
    Lift(0);
    std::vector<Seen> end = Frame(100);  // 0.9 or 0.01 inch in the last 0.1 s
    ASSERT_EQ(Numbers(end), fast ? (N{kDragEnd, kFlick}) : N{kDragEnd});
    EXPECT_EQ(end[0]["isflick"], fast ? 1 : 0);
    EXPECT_EQ(end[0]["rawstartposX"], 100);
    Frame(16);
    EXPECT_EQ(Gesture_ActiveCount(), 0);
  }
}

TEST_F(Gestures, FingersMovingApartPinchOutAndEnd) {
  LoadPad();
  Touch(0, 100, 100);
  Touch(1, 200, 100);
  Frame(16);
  Touch(0, 80, 100);  // 0.2 inch each, along the line, apart
  Touch(1, 220, 100);
  EXPECT_EQ(Numbers(Frame(16), kPinchStart, kPinchEnd), N{});
  std::vector<Seen> start = Frame(16);
  ASSERT_EQ(Numbers(start, kPinchStart, kPinchEnd), N{kPinchStart});
  Touch(1, 260, 100);
  std::vector<Seen> out;
  for (const Seen& s : Frame(16))
    if (s.number == kPinchOut) out.push_back(s);
  ASSERT_EQ(out.size(), 1u);
  EXPECT_NEAR(out[0]["relativescale"], 180.0 / 140.0, 1e-4);
  EXPECT_NEAR(out[0]["absolutescale"], 180.0 / 140.0, 1e-4);
  EXPECT_EQ(Numbers(Frame(16), kPinchStart, kPinchEnd), N{});  // held still
  Lift(1);
  std::vector<Seen> end;
  for (const Seen& s : Frame(16))
    if (s.number == kPinchEnd) end.push_back(s);
  ASSERT_EQ(end.size(), 1u);
  EXPECT_EQ(end[0]["relativescale"], 1);
  EXPECT_EQ(end[0]["absolutescale"], 1);
  Lift(0);
  Frame(16);
  Frame(16);
  EXPECT_EQ(Gesture_ActiveCount(), 0);
  EXPECT_EQ(Gesture_HistoryCount(), 0);
}

TEST_F(Gestures, PinchNeedsMovementAlongTheLine) {
  LoadPad();
  struct Case {
    const char* what;
    int32_t x0, y0, x1, y1;  // where the two fingers move to from (100,100) and (200,100)
    bool pinch;
  } cases[] = {
      {"one finger towards the still other", 100, 100, 170, 100, true},
      {"both the same way", 130, 100, 230, 100, false},
      {"both across the line", 100, 130, 200, 70, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Touch(0, 100, 100);
    Touch(1, 200, 100);
    Frame(16);
    Touch(0, c.x0, c.y0);
    Touch(1, c.x1, c.y1);
    Frame(16);
    EXPECT_EQ(Numbers(Frame(16), kPinchStart, kPinchStart), c.pinch ? N{kPinchStart} : N{});
    Lift(0);
    Lift(1);
    Frame(16);
    Frame(300);
  }
}

// Two fingers turning about (200, 200) through the +y direction: small
// steps on both sides of angle 0 and a smooth total.
TEST_F(Gestures, RotationThroughAngleZeroStepsSmoothly) {
  LoadPad();
  auto place = [](double degrees) {
    double r = degrees * 3.14159265358979 / 180.0;
    int32_t dx = static_cast<int32_t>(std::lround(100 * std::sin(r)));
    int32_t dy = static_cast<int32_t>(std::lround(100 * std::cos(r)));
    Touch(0, 200 - dx, 200 - dy);
    Touch(1, 200 + dx, 200 + dy);
  };
  std::vector<Seen> rotate;
  for (int32_t degrees = -30; degrees <= 30; degrees += 3) {
    place(degrees);
    for (const Seen& s : Frame(20))
      if (s.number >= kRotateStart) rotate.push_back(s);
  }
  Lift(1);
  for (const Seen& s : Frame(20))
    if (s.number >= kRotateStart) rotate.push_back(s);
  ASSERT_GE(rotate.size(), 4u);
  EXPECT_EQ(rotate.front().number, kRotateStart);
  EXPECT_EQ(rotate.back().number, kRotateEnd);
  double previous = 0;
  int32_t rotating = 0;
  for (const Seen& s : rotate) {
    if (s.number != kRotating) continue;
    ++rotating;
    EXPECT_GT(s["relativeangle"], 1.5);
    EXPECT_LT(s["relativeangle"], 4.5);
    EXPECT_NEAR(s["absoluteangle"], previous + s["relativeangle"], 1e-3);
    previous = s["absoluteangle"];
  }
  EXPECT_GE(rotating, 8);  // rotating frames on both sides of 0
  EXPECT_NEAR(rotate.back()["absoluteangle"], previous, 1e-3);
  EXPECT_EQ(rotate.back()["relativeangle"], 0);
  EXPECT_EQ(Numbers(rotate, kPinchStart, kPinchEnd), N{});
}

TEST_F(Gestures, GameWithoutGestureEventsKeepsNoState) {
  LoadPad(false);
  Touch(0, 100, 100);
  Touch(1, 200, 100);
  Frame(16);
  Touch(1, 300, 100);
  Frame(16);
  EXPECT_EQ(Gesture_ActiveCount(), 0);
  EXPECT_EQ(Gesture_HistoryCount(), 0);
}

TEST_F(Gestures, SettingsBuiltinsKeepMicrosecondsAndValues) {
  if (Code_Function_FindBuiltin("gesture_drag_time") < 0) Gesture_RegisterBuiltins();
  auto get = [this](const char* name) {
    RValue result = Call(name, {});
    return RValue_AsReal(&result);
  };
  struct Case {
    const char* getter;
    double initial;
    const char* setter;
    double set, read;
  } cases[] = {
      {"gesture_get_drag_time", 0.16, "gesture_drag_time", 0.0000019, 0.000001},
      {"gesture_get_double_tap_time", 0.1, "gesture_double_tap_time", 0.25, 0.25},
      {"gesture_get_rotate_time", 0.16, "gesture_rotate_time", 1.5, 1.5},
      {"gesture_get_drag_distance", 0.1f, "gesture_drag_distance", 0.5, 0.5},
      {"gesture_get_flick_speed", 2, "gesture_flick_speed", -3, -3},
      {"gesture_get_double_tap_distance", 0.1f, "gesture_double_tap_distance", 1, 1},
      {"gesture_get_pinch_distance", 0.1f, "gesture_pinch_distance", 2, 2},
      {"gesture_get_pinch_angle_towards", 45, "gesture_pinch_angle_towards", 30, 30},
      {"gesture_get_pinch_angle_away", 45, "gesture_pinch_angle_away", 60, 60},
      {"gesture_get_rotate_angle", 5, "gesture_rotate_angle", 10, 10},
      {"gesture_get_tap_count", 1, "gesture_tap_count", 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.setter);
    EXPECT_DOUBLE_EQ(get(c.getter), c.initial);
    Call(c.setter, {RValue(c.set)});
    EXPECT_DOUBLE_EQ(get(c.getter), c.read);
  }
}

// Event n goes to the instances under the gesture, 64 + n to every instance
// of the objects that define it, wherever they are.
TEST_F(Gestures, GlobalEventsReachInstancesAwayFromTheTouch) {
  ObjectDef under = Obj("under");
  AddEvent(under, EV_GESTURE, kTap, 1);
  ObjectDef away = Obj("away");
  AddEvent(away, EV_GESTURE, kTap, 2);
  AddEvent(away, EV_GESTURE, 64 + kTap, 3);
  under.mask = away.mask = kSquareMask;
  Load({under, away});
  int32_t underId = room_->Add(0, 0, 0)->id;
  room_->Add(1, 500, 500);
  Touch(0, 10, 10);
  Frame(16);
  Lift(0);
  Log().clear();
  Frame(16);
  std::vector<std::pair<int32_t, int32_t>> fired;  // instance id, number
  for (const EventRun& r : Log()) fired.push_back({r.instanceId, r.number});
  ASSERT_EQ(fired.size(), 2u);
  EXPECT_EQ(fired[0], std::make_pair(underId, kTap));
  EXPECT_EQ(fired[1].second, 64 + kTap);
  EXPECT_NE(fired[1].first, underId);
}

}  // namespace
