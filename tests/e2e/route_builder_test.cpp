// The route builder: its records are the runner's own frame records (read
// back through the recorder), and it refuses segments that overlap or fall
// outside the route or the window.
#include "route/route_builder.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "input/input_recorder.h"
#include "input/io_state.h"
#include "route/game_route.h"

namespace {

using route::Route;

// Frame f of the records, unpacked into the frame state.
const IOState& FrameOf(const std::vector<uint8_t>& records, int64_t f) {
  Recorder_UnpackFileRecord(records.data() + f * kFileRecordSize);
  return IO_State();
}

TEST(RouteBuilder, RecordsHoldPulseLookClickAndWheel) {
  Route r(960, 720);
  ASSERT_TRUE(r.Hold(2, 3, 'W'));
  ASSERT_TRUE(r.Pulse(10, 5, 'K'));
  ASSERT_TRUE(r.Look(4, 2, -40, 20));
  ASSERT_TRUE(r.Click(20, 100, 50));
  ASSERT_TRUE(r.Wheel(30, -1));
  EXPECT_EQ(r.Length(), 31);
  const std::vector<uint8_t> records = r.Records();
  ASSERT_EQ(records.size(), 31u * kFileRecordSize);

  struct Key {
    int64_t frame;
    int key;
    bool down, pressed, released;
  };
  for (const Key& k :
       {Key{1, 'W', false, false, false}, Key{2, 'W', true, true, false}, Key{4, 'W', true, false, false},
        Key{5, 'W', false, false, true}, Key{10, 'K', true, true, false}, Key{11, 'K', false, false, true},
        Key{12, 'K', true, true, false}, Key{14, 'K', true, true, false}, Key{15, 'K', false, false, true}}) {
    const IOState& s = FrameOf(records, k.frame);
    EXPECT_EQ(s.keyDown[k.key], k.down) << "frame " << k.frame;
    EXPECT_EQ(s.keyPressed[k.key], k.pressed) << "frame " << k.frame;
    EXPECT_EQ(s.keyReleased[k.key], k.released) << "frame " << k.frame;
  }
  EXPECT_EQ(FrameOf(records, 3).lastKey, 'W');
  EXPECT_EQ(FrameOf(records, 12).lastKey, 'K');

  struct Mouse {
    int64_t frame;
    int x, y;
  };
  for (const Mouse& m : {Mouse{3, 480, 360}, Mouse{4, 440, 380}, Mouse{5, 440, 380}, Mouse{6, 480, 360},
                         Mouse{20, 100, 50}, Mouse{22, 100, 50}, Mouse{23, 480, 360}}) {
    const IOState& s = FrameOf(records, m.frame);
    EXPECT_EQ(s.mouseX, m.x) << "frame " << m.frame;
    EXPECT_EQ(s.mouseY, m.y) << "frame " << m.frame;
  }
  const int32_t left = IO_ButtonIndex(0, route::kLeftButton);
  EXPECT_FALSE(FrameOf(records, 20).buttonDown[left]);
  EXPECT_TRUE(FrameOf(records, 21).buttonPressed[left]);
  EXPECT_EQ(FrameOf(records, 21).currentButton[0], route::kLeftButton);
  EXPECT_TRUE(FrameOf(records, 22).buttonReleased[left]);
  EXPECT_TRUE(FrameOf(records, 30).wheelDown[0]);
  EXPECT_FALSE(FrameOf(records, 29).wheelDown[0]);
  // A longer file holds idle frames after the route.
  EXPECT_EQ(r.Records(40).size(), 40u * kFileRecordSize);
}

// Two routes built at once on two threads (as the route offscreen and the
// route in an X window are) each keep their own frames: the records are
// those each makes alone, however the threads interleave.
TEST(RouteBuilder, RoutesBuiltAtOnceOnTwoThreadsKeepTheirOwnFrames) {
  constexpr int64_t kFrames = 2000;
  Route a(960, 720), b(960, 720);
  ASSERT_TRUE(a.Pulse(0, kFrames, 'K'));
  ASSERT_TRUE(b.Hold(0, kFrames, 'W'));
  ASSERT_TRUE(b.Look(0, kFrames, 30, -20));
  const std::vector<uint8_t> aloneA = a.Records(), aloneB = b.Records();
  for (int round = 0; round < 6; ++round) {
    std::vector<uint8_t> atOnceA;
    std::thread other([&] { atOnceA = a.Records(); });
    const std::vector<uint8_t> atOnceB = b.Records();
    other.join();
    ASSERT_TRUE(atOnceA == aloneA) << "the pulsed route's frames were mixed, round " << round;
    ASSERT_TRUE(atOnceB == aloneB) << "the held route's frames were mixed, round " << round;
  }
}

TEST(RouteBuilder, RefusesOverlapsAndOutOfRangeSegmentsAndAddsNothing) {
  Route r(960, 720);
  ASSERT_TRUE(r.Hold(10, 10, 'W'));
  ASSERT_TRUE(r.Look(10, 10, 5, 0));
  ASSERT_TRUE(r.Hold(20, 5, 'W'));  // right after the first: no overlap
  struct Case {
    const char* what;
    bool (*add)(Route&);
    const char* error;
  };
  const Case cases[] = {
      {"a hold inside a hold", [](Route& x) { return x.Hold(15, 2, 'W'); }, "overlaps frames 10..19"},
      {"a pulse over the hold's end", [](Route& x) { return x.Pulse(24, 4, 'W'); }, "overlaps"},
      {"a look over a look", [](Route& x) { return x.Look(5, 6, 0, 0); }, "overlaps"},
      {"a click while the mouse looks", [](Route& x) { return x.Click(18, 10, 10); }, "overlaps"},
      {"before frame 0", [](Route& x) { return x.Hold(-1, 3, 'A'); }, "before frame 0"},
      {"no frames", [](Route& x) { return x.Hold(3, 0, 'A'); }, "no frames"},
      {"past the longest route", [](Route& x) { return x.Hold(route::kMostFrames, 1, 'A'); }, "longest"},
      {"no key", [](Route& x) { return x.Hold(3, 1, 1); }, "not a key code"},
      {"a key past 255", [](Route& x) { return x.Hold(3, 1, 256); }, "not a key code"},
      {"a look off the window", [](Route& x) { return x.Look(40, 1, 481, 0); }, "outside the window"},
      {"a click off the window", [](Route& x) { return x.Click(40, 10, 720); }, "outside the window"},
      {"button 6", [](Route& x) { return x.Click(40, 10, 10, 6); }, "not 1..5"},
      {"a wheel of 2", [](Route& x) { return x.Wheel(40, 2); }, "+1 or -1"},
  };
  for (const Case& c : cases) {
    Route copy = r;
    EXPECT_FALSE(c.add(copy)) << c.what;
    EXPECT_NE(copy.Error().find(c.error), std::string::npos) << c.what << ": " << copy.Error();
    EXPECT_EQ(copy.Length(), r.Length()) << c.what;
    EXPECT_EQ(copy.Records(), r.Records()) << c.what;
  }
  // A refused click takes no frame of the mouse.
  ASSERT_TRUE(r.Click(50, 10, 10));
  EXPECT_FALSE(r.Click(48, 20, 20));
  EXPECT_TRUE(r.Look(47, 1, 0, 0));
}

// A walk's steps follow each other: a turn at 18 degrees a frame and the
// rest on one more, the mouse held off the centre, a wheel notch; the marks
// say where the steps stood, and a wait for a frame already passed is an
// error.
TEST(RouteWalk, StepsFollowEachOtherAndMarksSayWhere) {
  Route r(960, 720);
  route::Walk w(&r, 0);
  w.Turn(-20).Mark("turned").Mouse(0, 100, 2).Wheel(1, 3).Mark("after the wheel");
  const std::vector<uint8_t> records = r.Records();
  struct Mouse {
    int64_t frame;
    int x, y;
  };
  for (const Mouse& m :
       {Mouse{0, 840, 360}, Mouse{1, 520, 360}, Mouse{2, 480, 460}, Mouse{3, 480, 460}, Mouse{4, 480, 360}}) {
    const IOState& s = FrameOf(records, m.frame);
    EXPECT_EQ(s.mouseX, m.x) << "frame " << m.frame;
    EXPECT_EQ(s.mouseY, m.y) << "frame " << m.frame;
  }
  EXPECT_TRUE(FrameOf(records, 4).wheelUp[0]);
  ASSERT_EQ(w.Marks().size(), 2u);
  EXPECT_EQ(w.Marks()[0], std::make_pair(std::string("turned"), int64_t{2}));
  EXPECT_EQ(w.Marks()[1], std::make_pair(std::string("after the wheel"), int64_t{8}));
  EXPECT_TRUE(w.Error().empty());
  w.WaitUntil(5);
  EXPECT_NE(w.Error().find("past 5"), std::string::npos) << w.Error();
  EXPECT_EQ(w.At(), 8);
}

}  // namespace
