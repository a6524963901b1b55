// Whole runs under -stepplayback: frames come as fast as they can, and every
// clock the game reads advances exactly one frame at the game's speed, so a
// key of the recording lands on the same step in every replay.
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <optional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "route/route_builder.h"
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

namespace vmscope = datafile::vmscope;
using datafile::Asm;
using datafile::CmpKind;
using datafile::VmType;

constexpr uint8_t kVersion = 17;
constexpr int32_t kCreate = 0, kStep = 3, kKeyPress = 9;
constexpr int16_t kSteps = 20;
constexpr int32_t kKey = 'K';

// A game of one object in one room at the speed: the code entries are its
// events', numbered in the order given by `events` (event number, sub-event).
std::vector<uint8_t> OneObjectGame(const char* name, int32_t speed,
                                   const std::vector<datafile::CodeEntryDef>& code,
                                   const std::vector<std::pair<int32_t, int32_t>>& events) {
  datafile::DataWriter w;
  datafile::HeaderDef header;
  header.game_name = name;
  header.version = kVersion;
  header.game_speed = speed;
  header.room_order = {0};
  datafile::WriteGEN8(w, header);
  Runner_WriteCode(w, code, kVersion);
  datafile::ObjectDef object;
  object.name = name;
  for (size_t i = 0; i < events.size(); ++i) {
    const auto [number, sub] = events[i];
    if (object.events.size() <= static_cast<size_t>(number)) object.events.resize(number + 1);
    object.events[number] = {{sub, static_cast<int32_t>(i)}};
  }
  datafile::WriteOBJT(w, std::vector<std::optional<datafile::ObjectDef>>{object}, kVersion);
  datafile::RoomDef room;
  room.name = std::string("rm_") + name;
  room.speed = speed;
  room.instances = {{0, 0, 0, 100001}};
  datafile::WriteROOM(w, std::vector<std::optional<datafile::RoomDef>>{room}, kVersion);
  w.StringTable();
  return w.Finish();
}

// Counts the steps in n and ends the game at the last; `each` is the rest of
// the Step event.
Asm CountedStep(int16_t last, const std::function<void(Asm&)>& each) {
  Asm step;
  const Asm::Label notYet = step.NewLabel();
  step.PushVar(vmscope::kSelf, "n");
  Runner_Int(step, 1).Add(VmType::V, VmType::V).PopVar(vmscope::kSelf, "n");
  each(step);
  step.PushVar(vmscope::kSelf, "n");
  Runner_Int(step, last).Cmp(CmpKind::Equal, VmType::V, VmType::V).Bf(notYet);
  step.Call("game_end", 0).Popz(VmType::V);
  step.Bind(notYet);
  step.Exit();
  return step;
}

// Each step: "clock", get_timer(), delta_time; a press of K says "key" and
// the step it came in; the game ends after kSteps steps.
std::vector<uint8_t> ClockGame(int32_t speed) {
  Asm create;
  Runner_Int(create, 0).PopVar(vmscope::kSelf, "n").Exit();
  Asm step = CountedStep(kSteps, [](Asm& a) {
    Runner_Say(a, "clock");
    a.Call("get_timer", 0).Call("show_debug_message", 1).Popz(VmType::V);
    a.PushVar(vmscope::kBuiltin, "delta_time").Call("show_debug_message", 1).Popz(VmType::V);
  });
  Asm key;
  Runner_Say(key, "key");
  key.PushVar(vmscope::kSelf, "n").Call("show_debug_message", 1).Popz(VmType::V).Exit();
  return OneObjectGame("clock", speed,
                       {{"bc_Object_clock_Create_0", create.Finish()},
                        {"bc_Object_clock_Step_0", step.Finish()},
                        {"bc_Object_clock_KeyPress_75", key.Finish()}},
                       {{kCreate, 0}, {kStep, 0}, {kKeyPress, kKey}});
}

// The two numbers after each "clock" line, and the step of the key.
struct Clocks {
  std::vector<double> timer, delta;
  double keyStep = -1;
};
Clocks Read(const std::string& output) {
  Clocks c;
  std::istringstream in(output);
  for (std::string line; std::getline(in, line);) {
    if (line == "clock") {
      std::string t, d;
      std::getline(in, t);
      std::getline(in, d);
      c.timer.push_back(std::atof(t.c_str()));
      c.delta.push_back(std::atof(d.c_str()));
    } else if (line == "key") {
      std::string n;
      std::getline(in, n);
      c.keyStep = std::atof(n.c_str());
    }
  }
  return c;
}

TEST(RunnerPlayback, EveryClockAdvancesOneFrameAtTheGameSpeed) {
  struct Case {
    int32_t speed;
    double frame;  // microseconds
  };
  for (const Case& c : {Case{60, 16667}, Case{30, 33333}, Case{25, 40000}}) {
    SCOPED_TRACE(c.speed);
    route::Route r(64, 64);
    ASSERT_TRUE(r.Hold(7, 2, kKey)) << r.Error();
    const std::string game = Runner_WriteFile("clock.win", ClockGame(c.speed));
    const std::string input = Runner_TestFolder() + "/clock.rec";
    ASSERT_TRUE(r.Write(input));
    const RunnerRun run = Runner_Run({"-game", game, "-stepplayback", input});
    ASSERT_EQ(run.status, 0) << run.output;
    const Clocks clocks = Read(run.output);
    ASSERT_EQ(clocks.timer.size(), static_cast<size_t>(kSteps)) << run.output;
    for (size_t i = 1; i < clocks.timer.size(); ++i) {
      EXPECT_EQ(clocks.timer[i] - clocks.timer[i - 1], c.frame) << "step " << i + 1;
      EXPECT_EQ(clocks.delta[i], c.frame) << "step " << i + 1;
    }
    // The recording's eighth frame is the eighth step's input: its key-press
    // event comes before that step's Step, after seven of them.
    EXPECT_EQ(clocks.keyStep, 7) << run.output;
  }
}

// The clocks a game may read besides the frame's: the calendar (the hour
// and second of date_current_datetime) and the count randomize seeds from.
// Create says "date" with both and seeds; each step says "roll" and an
// irandom draw; the last step says "date" again.
constexpr int16_t kCalendarSteps = 130;

std::vector<uint8_t> CalendarGame() {
  auto date = [](Asm& a) {
    Runner_Say(a, "date");
    for (const char* part : {"date_get_hour", "date_get_second"})
      a.Call("date_current_datetime", 0).Call(part, 1).Call("show_debug_message", 1).Popz(VmType::V);
  };
  Asm create;
  Runner_Int(create, 0).PopVar(vmscope::kSelf, "n");
  create.Call("randomize", 0).Popz(VmType::V);
  date(create);
  create.Exit();
  Asm step = CountedStep(kCalendarSteps, [&date](Asm& a) {
    Runner_Say(a, "roll");
    Runner_Int(a, 30000).Call("irandom", 1).Call("show_debug_message", 1).Popz(VmType::V);
    const Asm::Label notLast = a.NewLabel();
    a.PushVar(vmscope::kSelf, "n");
    Runner_Int(a, kCalendarSteps).Cmp(CmpKind::Equal, VmType::V, VmType::V).Bf(notLast);
    date(a);
    a.Bind(notLast);
  });
  return OneObjectGame(
      "calendar", 60,
      {{"bc_Object_calendar_Create_0", create.Finish()}, {"bc_Object_calendar_Step_0", step.Finish()}},
      {{kCreate, 0}, {kStep, 0}});
}

// The lines after each marker line: "date" two, "roll" one.
struct CalendarSaid {
  std::vector<std::string> dates, rolls;
};
CalendarSaid ReadCalendar(const std::string& output) {
  CalendarSaid c;
  std::istringstream in(output);
  for (std::string line; std::getline(in, line);) {
    if (line == "date") {
      std::string hour, second;
      std::getline(in, hour);
      std::getline(in, second);
      c.dates.push_back(hour + ":" + second);
    } else if (line == "roll") {
      std::getline(in, line);
      c.rolls.push_back(line);
    }
  }
  return c;
}

// A replay starts at noon of a fixed day whatever the hour, its date moves
// one frame per frame (130 frames at 60 a second: two whole seconds), and
// randomize seeds from the replay's clock: two replays draw the same.
TEST(RunnerPlayback, TheCalendarAndRandomizeFollowTheReplaysClock) {
  const std::string game = Runner_WriteFile("calendar.win", CalendarGame());
  const std::string input = Runner_TestFolder() + "/calendar.rec";
  ASSERT_TRUE(route::Route(64, 64).Write(input, kCalendarSteps));
  std::vector<CalendarSaid> runs;
  for (int i = 0; i < 2; ++i) {
    const RunnerRun run = Runner_Run({"-game", game, "-stepplayback", input});
    ASSERT_EQ(run.status, 0) << run.output;
    runs.push_back(ReadCalendar(run.output));
    ASSERT_EQ(runs.back().rolls.size(), static_cast<size_t>(kCalendarSteps)) << run.output;
    EXPECT_EQ(runs.back().dates, (std::vector<std::string>{"12:0", "12:2"})) << run.output;
  }
  EXPECT_EQ(runs[0].rolls, runs[1].rolls);
}

}  // namespace
