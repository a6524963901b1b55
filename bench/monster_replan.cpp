// Six hunting monsters (three dolls let down from their ropes, three toys)
// re-planning in one frame: each one's path-finding alarm fires and runs
// mp_grid_path with diagonals over the player's grid of a 1600 x 1200 room
// (4-pixel cells, 400 x 300) from the room's left to the player at its
// right, round three walls that each leave one gap. The baseline is the same
// frame (alarms, every Step, motion, pending changes) with the monsters
// idle: their alarm not due. The monsters go back to their places between
// frames, untimed. "extra_ms" is the median over 11 pairs of five frames of
// the main thread's CPU time a frame the re-planning adds. The room is set
// up as the monsters' tests set it up.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <vector>

#include "core/memory/memory_manager.h"
#include "monster_env.h"
#include "vs_plain.h"

namespace {

constexpr int32_t kToy = 44;
constexpr int32_t kIdle = 100000;  // an alarm that does not come due while timed

class Room : public MonsterTest {
 public:
  void TestBody() override {}

  bool Start() {
    SetUp();
    SetRoomSize(1600, 1200);
    // Three walls, each with one gap, at the other end from the last's.
    Wall(400, 0, 16, 1000);
    Wall(800, 200, 16, 1000);
    Wall(1200, 0, 16, 1000);
    ReadyPlayer(1500.3, 600.2);
    for (int k = 0; k < 6; ++k) {
      const bool doll = k < 3;
      CInstance* m = Make(doll ? game_assets::kObjMonsterDoll : kToy, 60.4 + 40 * k, 150.6 + 170 * k, false);
      if (!m) return false;
      SetOn(m, "move", RValue(true));
      SetOn(m, "stance", RValue("normal"));
      SetOn(m, "ambush", RValue(0.0));
      SetOn(m, "isAnimation", RValue(!doll));
      SetOn(m, "spd", RValue(0.8));
      monsters_.push_back(m);
      places_.push_back({m->x, m->y});
    }
    // Every monster finds a path of more than its start.
    Frame(true);
    for (CInstance* m : monsters_) {
      const double path = N(m, "path");
      if (tql::Real(Builtin("path_get_number", {RValue(path)})) < 2) return false;
    }
    return Unhandled() == 0;
  }

  // The monsters back at their places, their path-finding alarm due in
  // this frame's alarm phase when replanning, else not due.
  void Reset(bool replan) {
    for (size_t k = 0; k < monsters_.size(); ++k) {
      monsters_[k]->SetPosition(places_[k].first, places_[k].second);
      monsters_[k]->SetAlarm(11, replan ? 1 : kIdle);
    }
    DebugLines().clear();
  }
  void Frame(bool replan) {
    Reset(replan);
    RunFrame();
  }
  void Timed() { RunFrame(); }
  int Errors() { return Unhandled(); }

 private:
  std::vector<CInstance*> monsters_;
  std::vector<std::pair<float, float>> places_;
};

Room* TheRoom(benchmark::State& state) {
  static Room* room = [] {
    MemoryManager_Init();  // the pools, as the runner starts them
    auto* r = new Room;
    return r->Start() ? r : nullptr;
  }();
  if (!room) state.SkipWithError("the room's monsters found no paths");
  return room;
}

double FiveFrames(Room& r, bool replan) {
  double seconds = 0;
  for (int i = 0; i < 5; ++i) {
    r.Reset(replan);
    const double start = bench::ThreadSeconds();
    r.Timed();
    seconds += bench::ThreadSeconds() - start;
  }
  return seconds;
}

template <bool kReplan>
void Frames(benchmark::State& state) {
  Room* r = TheRoom(state);
  if (!r) return;
  for (auto _ : state) {
    state.PauseTiming();
    r->Reset(kReplan);
    state.ResumeTiming();
    r->Timed();
  }
  if (r->Errors() != 0) state.SkipWithError("an event of the frame raised an error");
  if (!kReplan) return;
  std::array<double, 11> extra;
  for (double& e : extra) {
    const double replan = FiveFrames(*r, true);
    e = (replan - FiveFrames(*r, false)) / 5 * 1e3;
  }
  std::nth_element(extra.begin(), extra.begin() + 5, extra.end());
  state.counters["extra_ms"] = extra[5];
}

void BM_SixMonstersReplan(benchmark::State& state) {
  Frames<true>(state);
}
void BM_SixMonstersIdle(benchmark::State& state) {
  Frames<false>(state);
}
BENCHMARK(BM_SixMonstersReplan)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SixMonstersIdle)->Unit(benchmark::kMicrosecond);

}  // namespace
