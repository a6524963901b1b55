// Whole runs under -stepplayback: frames come as fast as they can, and every
// clock the game reads advances exactly one frame at the game's speed, so a
// key of the recording lands on the same step in every replay.
#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "runner_game_parts.h"
#include "route/route_builder.h"
#include "runner_process.h"
#include "shell/writer/bytecode_asm.h"
#include "shell/writer/code_chunks.h"
#include "shell/writer/data_writer.h"
#include "shell/writer/header_chunk.h"
#include "shell/writer/list_chunks.h"
#include "shell/writer/object_chunk.h"
#include "shell/writer/room_chunk.h"

namespace {

namespace vmscope = datafile::vmscope;
using datafile::Asm;
using datafile::CmpKind;
using datafile::VmType;

constexpr uint8_t kVersion = 17;
constexpr int32_t kCreate = 0, kStep = 3, kKeyPress = 9;
constexpr int16_t kSteps = 20;
constexpr int32_t kKey = 'K';

// Each step: "clock", get_timer(), delta_time; a press of K says "key" and
// the step it came in; the game ends after kSteps steps.
std::vector<uint8_t> ClockGame(int32_t speed) {
  datafile::DataWriter w;
  datafile::HeaderDef header;
  header.game_name = "clock";
  header.version = kVersion;
  header.game_speed = speed;
  header.room_order = {0};
  datafile::WriteGEN8(w, header);
  Asm create;
  Runner_Int(create, 0).PopVar(vmscope::kSelf, "n").Exit();
  Asm step;
  const Asm::Label notYet = step.NewLabel();
  step.PushVar(vmscope::kSelf, "n");
  Runner_Int(step, 1).Add(VmType::V, VmType::V).PopVar(vmscope::kSelf, "n");
  Runner_Say(step, "clock");
  step.Call("get_timer", 0).Call("show_debug_message", 1).Popz(VmType::V);
  step.PushVar(vmscope::kBuiltin, "delta_time").Call("show_debug_message", 1).Popz(VmType::V);
  step.PushVar(vmscope::kSelf, "n");
  Runner_Int(step, kSteps).Cmp(CmpKind::Equal, VmType::V, VmType::V).Bf(notYet);
  step.Call("game_end", 0).Popz(VmType::V);
  step.Bind(notYet);
  step.Exit();
  Asm key;
  Runner_Say(key, "key");
  key.PushVar(vmscope::kSelf, "n").Call("show_debug_message", 1).Popz(VmType::V).Exit();
  const std::vector<datafile::CodeEntryDef> code = {{"bc_Object_clock_Create_0", create.Finish()},
                                                    {"bc_Object_clock_Step_0", step.Finish()},
                                                    {"bc_Object_clock_KeyPress_75", key.Finish()}};
  Runner_WriteCode(w, code, kVersion);
  datafile::ObjectDef clock;
  clock.name = "clock";
  clock.events.resize(kKeyPress + 1);
  clock.events[kCreate] = {{0, 0}};
  clock.events[kStep] = {{0, 1}};
  clock.events[kKeyPress] = {{kKey, 2}};
  datafile::WriteOBJT(w, std::vector<std::optional<datafile::ObjectDef>>{clock}, kVersion);
  datafile::RoomDef room;
  room.name = "rm_clock";
  room.speed = speed;
  room.instances = {{0, 0, 0, 100001}};
  datafile::WriteROOM(w, std::vector<std::optional<datafile::RoomDef>>{room}, kVersion);
  w.StringTable();
  return w.Finish();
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

}  // namespace
