// 600 frames of the content's rm_facility with the player walking: every
// placed instance made as the room's start makes it (its PreCreate, its
// piece of creation code, its Create, then Room Start), the real player,
// monsters, doors, triggers, floors, items, props and cameras, and the
// runner's update pass (begin step to end step, collision events, motion,
// pending changes) a frame. The player's controls are set at the end of
// its Begin Step (which reads the keyboard, held by no one) in a pattern:
// up, right, down and left with the run held, then up without it, 60
// frames each, twice (the player runs, 0.75 units a frame, only forward;
// it walks 0.25).
// Two baselines on the same room, made the same way: the world objects'
// events emptied (every compiled event of the room's objects but the
// player's and the monsters' returns at once: what dispatching them costs),
// and every event emptied (the pass with nothing to run). The director is a
// stand-in whose events are emptied in all three: its frame is measured by
// director_frame. Each figure is the main thread's CPU time a frame; the
// counters give the median and the 99th percentile of the 600 frames, how
// far the player walked, and the errors the frames raised.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <set>
#include <vector>

#include "core/memory/memory_manager.h"
#include "game/postfx/postfx_scripts.h"
#include "game/world/agreement_scripts.h"
#include "monster_env.h"
#include "vs_plain.h"
#include "world/content_room.h"
#include "world/story_env.h"

namespace {

constexpr int kFrames = 600;
constexpr int kLeg = 60;  // frames of one direction of the walk

TQL_SCRIPT(EmptyEvent) {
  return result;
}
const CompiledScriptEntry kEmptyEntry = {"empty event", EmptyEvent, nullptr};

// The player's Begin Step, then the walk's controls over what it read.
TQL_SCRIPT(WalkingBeginStep);
const CompiledScriptEntry kWalkingEntry = {"walking begin step", WalkingBeginStep, nullptr};
struct Walking {
  TQL_CompiledFunction beginStep = nullptr;
  std::function<void()> hold;
};
Walking& TheWalk() {
  static Walking walk;
  return walk;
}
TQL_SCRIPT(WalkingBeginStep) {
  if (TheWalk().beginStep) TheWalk().beginStep(self, other, result, argc, args);
  if (TheWalk().hold) TheWalk().hold();
  return result;
}

enum class Emptied { kNone, kWorld, kAll };

class Facility : public MonsterTest {
 public:
  void TestBody() override {}

  bool Start(Emptied emptied) {
    // No shaders here: the filter's settings take no uniform handles.
    static const std::map<std::string, TQL_BuiltinFunction> table = {
        {"shader_get_uniform",
         [](RValue& result, CInstance*, CInstance*, int, RValue*) { RValue_AssignReal(&result, -1); }}};
    standIns_.Install(table);
    SetUp();
    if (HasFatalFailure()) return false;
    // What the story's triggers call on the director.
    using namespace story_env;
    const std::pair<const char*, TQL_CompiledFunction> methods[] = {{"SetHush", Fixture_SetHush},
                                                                    {"ChangeOst", Fixture_ChangeOst},
                                                                    {"StopOst", Fixture_StopOst},
                                                                    {"StopText", Fixture_StopText}};
    for (const auto& [name, fn] : methods) {
      RValue m;
      Method_Create(&m, fn, director_);
      SetOn(director_, name, m);
    }
    SetOn(director_, "ost", RValue(77.0));
    SetOn(director_, "t_hush", RValue(""));
    SetGlobalValue("deaths", RValue(0.0));
    // What the game's start gives before its first room: the agreements'
    // flags, the studio door's global, the filter's settings with the
    // director's starting look.
    SetGlobalValue("door_panel", RValue(false));
    const std::string error = ErrorOf([&] {
      Run(tql_Script_Contract_start, {});
      Run(tql_GlobalScript_lib_rodivad, {});
      Run(tql_Script_rodivad_noise_set, {RValue(true), RValue(0.17)});
    });
    if (!error.empty()) return false;
    Empty({kDirector});
    // The model slots the start-up fills, none of them loaded here but the
    // keeper's character.
    for (const char* slots : {"mod_item", "tex_item"})
      SetGlobalValue(slots, Builtin("array_create", {RValue(20), RValue(-4)}));
    SetGlobalValue("tex_panel", Builtin("array_create", {RValue(20), RValue(-1)}));
    SetGlobalValue("mod_keeper", LoadBytes(Character(characters::kKeeper), "char_keeper.pmf"));
    const gamedata::GameRoom& room = content_room::Room("rm_facility");
    if (room.name != "rm_facility" || content_room::Objects().empty()) return false;
    SetRoomSize(room.width, room.height);
    std::pair<double, double> start{0, 0};
    for (const gamedata::PlacedInstance& p : room.instances) {
      if (p.object == "obj_player_start") start = {p.x, p.y};
      if (!content_room::Make(*room_, room, p)) return false;
    }
    Run_ProcessPendingChanges();
    MakePlayer(start.first, start.second);
    StandUp();
    Set("isActing", RValue(false));
    Set("isHurt", RValue(false));
    // Room Start as the runner sends it: to every instance, those made
    // during it included.
    Perform_Event_All(EV_OTHER, EV_OTHER_ROOM_START);
    Run_ProcessPendingChanges();
    instances_ = static_cast<int>(room_->Active().size());
    lastX_ = player_->x;
    lastY_ = player_->y;
    if (Unhandled() != 0) return false;  // the room's making raised an error
    Empty(Chosen(emptied));
    CEvent* beginStep = Object_Get(kPlayer)->GetEvent(EV_STEP, EV_STEP_BEGIN);
    if (!beginStep || !beginStep->code) return false;
    saved_.push_back({beginStep->code, beginStep->code->entry});
    TheWalk().beginStep = beginStep->code->entry == &kEmptyEntry ? nullptr : beginStep->code->Function();
    TheWalk().hold = [this] { Walk(frame_); };
    beginStep->code->entry = &kWalkingEntry;
    // The walk's errors are counted afresh, the first one's message kept.
    unhandled_.emplace([](const RValue& thrown) {
      if (!FirstError().empty()) return;
      KKObjectBase* error = RValue_GetObject(&thrown);
      const RValue* message = error ? KKObjectBase_FindVarRefByName(error, "message") : nullptr;
      FirstError() = message && message->Kind() == VALUE_STRING ? message->Text() : "?";
    });
    return true;
  }
  void Stop() {
    TheWalk() = Walking{};
    Restore();
    TearDown();
    standIns_.Restore();
  }

  // The runner's update pass, the walk's controls held from the player's
  // Begin Step on.
  void Frame(int k) {
    frame_ = k;
    Run_UpdatePass();
  }
  static std::string& FirstError() {
    static std::string text;
    return text;
  }
  double Walked() const { return walked_; }
  int Errors() const { return Unhandled(); }
  int Instances() const { return instances_; }

 private:
  void Walk(int k) {
    static const std::vector<std::vector<const char*>> pattern = {
        {"k_up", "k_run"}, {"k_rt", "k_run"}, {"k_dn", "k_run"}, {"k_lt", "k_run"}, {"k_up"}};
    const std::vector<const char*>& held = pattern[static_cast<size_t>(k / kLeg) % pattern.size()];
    for (const char* c : {"k_up", "k_dn", "k_lt", "k_rt", "k_run"}) Set(c, RValue(false));
    for (const char* c : held) Set(c, RValue(true));
    walked_ += std::hypot(player_->x - lastX_, player_->y - lastY_);
    lastX_ = player_->x;
    lastY_ = player_->y;
  }

  // The objects whose events are emptied: the world's are all but the
  // player and the monsters.
  static std::set<int32_t> Chosen(Emptied emptied) {
    std::set<int32_t> kept = {kPlayer};
    for (const char* monster : {"obj_monster", "obj_monster_doll", "obj_monster_doll2", "obj_monster_1",
                                "obj_keeper", "obj_monster_toy_hanged"})
      if (content_room::Objects().count(monster)) kept.insert(content_room::Objects().at(monster));
    std::set<int32_t> objects;
    for (const auto& [name, index] : content_room::Objects())
      if (emptied == Emptied::kAll || (emptied == Emptied::kWorld && !kept.count(index)))
        objects.insert(index);
    return objects;
  }
  // Every compiled event of the objects answers at once.
  void Empty(const std::set<int32_t>& objects) {
    for (int32_t index : objects) {
      CObjectTQ* object = Object_Get(index);
      if (!object || !object->events) continue;
      object->events->ForEach([&](auto& element) {
        CEvent* event = element.value;
        if (!event || !event->code || event->code->entry == &kEmptyEntry) return;
        saved_.push_back({event->code, event->code->entry});
        event->code->entry = &kEmptyEntry;
      });
    }
  }
  // Newest first: an entry emptied and then wrapped comes back whole.
  void Restore() {
    for (auto k = saved_.rbegin(); k != saved_.rend(); ++k) k->first->entry = k->second;
    saved_.clear();
  }

  std::vector<std::pair<CCode*, const CompiledScriptEntry*>> saved_;
  BuiltinStandIns standIns_;
  double walked_ = 0;
  float lastX_ = 0, lastY_ = 0;
  int instances_ = 0;
  int frame_ = 0;
};

template <Emptied kEmptied>
void Frames(benchmark::State& state) {
  static const bool pools = [] {
    MemoryManager_Init();  // the pools, as the runner starts them
    return true;
  }();
  (void)pools;
  Facility room;
  if (!room.Start(kEmptied)) {
    state.SkipWithError("the room could not be made");
    return;
  }
  std::vector<double> ms;
  ms.reserve(kFrames);
  int k = 0;
  for (auto _ : state) {
    const double start = bench::ThreadSeconds();
    room.Frame(k++);
    ms.push_back((bench::ThreadSeconds() - start) * 1e3);
  }
  std::sort(ms.begin(), ms.end());
  state.counters["median_ms"] = ms[ms.size() / 2];
  state.counters["p99_ms"] = ms[ms.size() * 99 / 100];
  state.counters["walked"] = room.Walked();
  state.counters["errors"] = room.Errors();
  state.counters["instances"] = room.Instances();
  if (room.Errors() > 0) state.SetLabel("first error: " + Facility::FirstError());
  Facility::FirstError().clear();
  room.Stop();
}

void BM_FacilityFrames(benchmark::State& state) {
  Frames<Emptied::kNone>(state);
}
void BM_FacilityWorldEventsEmptied(benchmark::State& state) {
  Frames<Emptied::kWorld>(state);
}
void BM_FacilityAllEventsEmptied(benchmark::State& state) {
  Frames<Emptied::kAll>(state);
}
BENCHMARK(BM_FacilityFrames)->Iterations(kFrames)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FacilityWorldEventsEmptied)->Iterations(kFrames)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FacilityAllEventsEmptied)->Iterations(kFrames)->Unit(benchmark::kMicrosecond);

}  // namespace
