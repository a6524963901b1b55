#pragma once
// The hunting monsters in the player's running room: the real player (its
// grid, its GetHit), the game's objects with the monsters' compiled
// events, the generated doll and toy as mod_monster_doll and
// mod_monster_toy, and the monsters' debug lines recorded. Frames run the
// alarms, every instance's Step, motion and the room's pending changes,
// in the frame's order.
#include <optional>
#include <string>
#include <vector>

#include "../player/player_env.h"
#include "support/unhandled_errors.h"
#include "world/motion/mp_builtins.h"
#include "world/motion/path_builtins.h"

inline std::vector<std::string>& DebugLines() {
  static std::vector<std::string> lines;
  return lines;
}
// The sounds played without an emitter and the gain changes, each with
// all its arguments.
struct MonsterMixer {
  std::vector<std::vector<double>> plays, gains;
};
inline MonsterMixer& Mixer() {
  static MonsterMixer mixer;
  return mixer;
}
inline std::vector<double> ArgsOf(int argc, RValue* args) {
  std::vector<double> out;
  for (int i = 0; i < argc; ++i) out.push_back(tql::Real(args[i]));
  return out;
}

class MonsterTest : public PlayerTest {
 protected:
  void SetUp() override {
    DebugLines().clear();
    Mixer() = MonsterMixer{};
    static const bool registered = [] {
      player_env::RegisterWorldBuiltins();
      if (Code_Function_FindBuiltin("path_exists") < 0) PathBuiltins_Register();
      if (Code_Function_FindBuiltin("path_start") < 0) PathBuiltins_RegisterMotion();
      if (Code_Function_FindBuiltin("mp_grid_path") < 0) MPBuiltins_Register();
      if (Code_Function_FindBuiltin("move_and_collide") < 0) MotionCollide_Register();
      return true;
    }();
    (void)registered;
    static const std::map<std::string, TQL_BuiltinFunction> table = {
        {"show_debug_message",
         [](RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
           DebugLines().push_back(argc > 0 && args[0].Kind() == VALUE_STRING ? args[0].Text() : "<not text>");
           RValue_AssignUndefined(&result);
         }},
        {"audio_play_sound",
         [](RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
           Mixer().plays.push_back(ArgsOf(argc, args));
           RValue_AssignReal(&result, 3000);
         }},
        {"audio_sound_gain",
         [](RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
           Mixer().gains.push_back(ArgsOf(argc, args));
           RValue_AssignUndefined(&result);
         }},
        {"audio_stop_sound",
         [](RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
           World().calls.push_back("stop " +
                                   std::to_string(static_cast<int>(player_env::ArgReal(argc, args, 0))));
           RValue_AssignUndefined(&result);
         }},
    };
    monsterStandIns_.Install(table);
    PlayerTest::SetUp();
    // An error that ends an event in the frame is counted, as the runner
    // reports it and goes on.
    unhandled_.emplace();
    SetGlobalValue("mod_monster_doll", LoadBytes(Character(characters::kDoll), "char_monster_doll.pmf"));
    SetGlobalValue("mod_monster_toy", LoadBytes(Character(characters::kToy), "char_monster_toy.pmf"));
    SetOn(director_, "isSilent", RValue(true));
    SetOn(director_, "target_c", RValue(0.0));
    // An empty language: the triggers a monster moves look their texts up
    // (and show the keys).
    SetGlobalValue("language", Builtin("ds_map_create", {}));
  }
  void TearDown() override {
    unhandled_.reset();
    PlayerTest::TearDown();
    monsterStandIns_.Restore();
  }

  static const std::vector<uint8_t>& Character(characters::Character who) {
    static std::map<int, std::vector<uint8_t>> files;
    std::vector<uint8_t>& bytes = files[who];
    if (bytes.empty()) {
      pmf_file::Model m = characters::build_character(who);
      m.textures.clear();
      for (pmf_file::Part& p : m.parts) p.texture.clear();
      bytes = pmf_file::write_model(m);
    }
    return bytes;
  }

  // A monster made as the room makes it; a doll let down from its rope
  // when asked.
  CInstance* Make(int32_t object, double x, double y, bool hanging = true) {
    CInstance* m = nullptr;
    EXPECT_EQ(ErrorOf([&] { m = Place(object, x, y); }), "");
    if (m && !hanging) SetOn(m, "isHanged", RValue(false));
    return m;
  }
  // The player standing ready to be hurt, its grid made as at room start.
  CInstance* ReadyPlayer(double x, double y) {
    MakePlayer(x, y);
    StandUp();
    Set("isActing", RValue(false));
    Set("isHurt", RValue(false));
    Event(EV_OTHER, 4);
    return player_;
  }

  // One frame: alarms, every Step, motion, pending changes.
  void RunFrame() {
    for (CInstance* i : room_->Active()) {
      i->xprevious = i->x;
      i->yprevious = i->y;
    }
    Run_AlarmEvents();
    // The room lists a destroyed instance until the frame's end; it no
    // longer steps.
    for (CInstance* i : room_->Active())
      if (i != player_ && i->object_index != kDirector && !i->OutOfPlay())
        Perform_Event(i, i, EV_STEP, EV_STEP_NORMAL);
    Run_MotionStage();
    Run_ProcessPendingChanges();
  }
  std::string RunFrameError() {
    return ErrorOf([&] { RunFrame(); });
  }

  // The player put `gap` units from the monster's body, as distance_to_object
  // measures it.
  void PlayerAtGap(CInstance* m, double gap) {
    player_->SetPosition(static_cast<float>(m->x + gap + 8), m->y);
    const double measured = Distance(m);
    player_->SetPosition(static_cast<float>(player_->x + gap - measured), m->y);
    ASSERT_DOUBLE_EQ(Distance(m), gap);
  }
  double Distance(CInstance* m) {
    return tql::Real(CallAs(m, "distance_to_object", {RValue(static_cast<double>(game_assets::kObjPlayer))}));
  }
  static RValue CallAs(CInstance* self, const char* name, std::vector<RValue> args) {
    const int32_t index = Code_Function_FindBuiltin(name);
    const char* n = nullptr;
    TQL_BuiltinFunction fn = nullptr;
    int32_t count = 0;
    Code_Function_GetInfo(index, &n, &fn, &count);
    RValue result;
    RValue_ConstructUndefined(&result);
    fn(result, self, self, static_cast<int>(args.size()), args.data());
    return result;
  }
  void StepOf(CInstance* m) {
    ASSERT_EQ(ErrorOf([&] { Perform_Event(m, m, EV_STEP, EV_STEP_NORMAL); }), "");
    ASSERT_EQ(Unhandled(), 0);
  }

  static double N(CInstance* i, const char* name) { return tql::Real(GetOn(i, name)); }
  static bool B(CInstance* i, const char* name) { return tql::Truthy(GetOn(i, name)); }
  static std::string S(CInstance* i, const char* name) {
    const RValue v = GetOn(i, name);
    return v.Kind() == VALUE_STRING ? v.Text() : "<not text>";
  }
  static RValue ModelOf(CInstance* i) { return GetOn(i, "mainInst"); }
  static double TimerOf(CInstance* i) { return tql::Real(Member(ModelOf(i), "timer")); }
  static void SetTimerOf(CInstance* i, double t) { SetMember(ModelOf(i), "timer", RValue(t)); }
  static std::string ClipOf(CInstance* i) {
    const RValue v = Member(ModelOf(i), "currAnimName");
    return v.Kind() == VALUE_STRING ? v.Text() : "";
  }
  static double Speed(CInstance* i, const char* member) { return tql::Real(Member(ModelOf(i), member)); }
  static void Call(CInstance* i, const char* name) {
    const RValue method = GetOn(i, name);
    RValue result;
    Method_Call(i, i, result, 0, method, nullptr);
  }
  static int Count(const std::vector<std::string>& lines, const std::string& line) {
    int n = 0;
    for (const std::string& l : lines) n += l == line;
    return n;
  }
  static int CountSound(double sound) {
    int n = 0;
    for (const PlayerWorld::Sound& s : World().played) n += s.sound == sound;
    return n;
  }

  static int& Unhandled() { return UnhandledErrors::Count(); }

  std::optional<UnhandledErrors> unhandled_;
  BuiltinStandIns monsterStandIns_;
};
