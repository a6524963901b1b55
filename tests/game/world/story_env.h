#pragma once
// The story triggers and the moon in the player's running room: the real
// player and the game's objects with their compiled events, a director
// whose hush, music and subtitle methods record their calls, the sounds
// and debug lines recorded, and save.ini in the fixture's save area.
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "game/common/game_assets.h"
#include "player/player_env.h"
#include "world/events/event_stages.h"
#include "world/instance_ids.h"

struct StoryLog {
  std::vector<std::string> hushes;    // "text|sound|seconds|colour", the absent ones left out
  std::vector<std::string> director;  // "ChangeOst 66", "StopOst", "StopText", drawing calls
  std::vector<std::vector<double>> plays, placed, gains, paused;
  std::vector<std::string> debug;
};
inline StoryLog& Story() {
  static StoryLog log;
  return log;
}

namespace story_env {

inline std::vector<double> ArgsOf(int argc, RValue* args) {
  std::vector<double> out;
  for (int i = 0; i < argc; ++i) out.push_back(tql::Real(args[i]));
  return out;
}
inline TQL_SCRIPT(Fixture_SetHush) {
  std::string line = argc > 0 && args[0]->Kind() == VALUE_STRING ? args[0]->Text() : "<not text>";
  for (int i = 1; i < argc; ++i) {
    line += "|";
    line += std::to_string(static_cast<int64_t>(tql::Real(*args[i])));
  }
  Story().hushes.push_back(line);
  RValue_AssignUndefined(&result);
  return result;
}
inline TQL_SCRIPT(Fixture_ChangeOst) {
  std::string line = "ChangeOst";
  for (int i = 0; i < argc; ++i) {
    line += " ";
    line += std::to_string(static_cast<int64_t>(tql::Real(*args[i])));
  }
  Story().director.push_back(line);
  RValue_AssignUndefined(&result);
  return result;
}
inline TQL_SCRIPT(Fixture_StopOst) {
  Story().director.push_back("StopOst");
  RValue_AssignUndefined(&result);
  return result;
}
inline TQL_SCRIPT(Fixture_StopText) {
  Story().director.push_back("StopText");
  RValue_AssignUndefined(&result);
  return result;
}

}  // namespace story_env

class StoryTest : public PlayerTest {
 protected:
  void SetUp() override {
    Story() = StoryLog{};
    // Before the code's names are resolved, so that they find these.
    // Kept for the process: the builtin table holds the names it adds.
    static const std::map<std::string, TQL_BuiltinFunction> table = {
        {"show_debug_message",
         [](RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
           Story().debug.push_back(argc > 0 && args[0].Kind() == VALUE_STRING ? args[0].Text()
                                                                              : "<not text>");
           RValue_AssignUndefined(&result);
         }},
        {"audio_play_sound",
         [](RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
           Story().plays.push_back(story_env::ArgsOf(argc, args));
           RValue_AssignReal(&result, 3000 + static_cast<double>(Story().plays.size()));
         }},
        {"audio_play_sound_at",
         [](RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
           Story().placed.push_back(story_env::ArgsOf(argc, args));
           RValue_AssignReal(&result, 2000);
         }},
        {"audio_sound_gain",
         [](RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
           Story().gains.push_back(story_env::ArgsOf(argc, args));
           RValue_AssignUndefined(&result);
         }},
        {"gpu_set_cullmode",
         [](RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
           Story().director.push_back("cull " +
                                      std::to_string(static_cast<int>(player_env::ArgReal(argc, args, 0))));
           RValue_AssignUndefined(&result);
         }},
        {"draw_self",
         [](RValue& result, CInstance* self, CInstance*, int, RValue*) {
           std::string line = "draw_self ";
           line += std::to_string(static_cast<int>(self->x));
           line += " ";
           line += std::to_string(static_cast<int>(self->y));
           line += " ";
           line += std::to_string(static_cast<int>(self->image_angle));
           Story().director.push_back(line);
           RValue_AssignUndefined(&result);
         }},
        {"audio_pause_sound",
         [](RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
           Story().paused.push_back(story_env::ArgsOf(argc, args));
           RValue_AssignUndefined(&result);
         }},
    };
    player_env::RegisterWorldBuiltins();
    storyStandIns_.Install(table);
    PlayerTest::SetUp();
    if (HasFatalFailure()) return;
    saveFile_ = (folder_->path() / "save.ini").string();
    SetGlobalValue("language", Builtin("ds_map_create", {}));
    SetGlobalValue("deaths", RValue(0.0));
    SetOn(director_, "ost", RValue(77.0));
    SetOn(director_, "t_hush", RValue(""));
    using namespace story_env;
    const std::vector<std::pair<const char*, TQL_CompiledFunction>> methods = {
        {"SetHush", Fixture_SetHush},
        {"ChangeOst", Fixture_ChangeOst},
        {"StopOst", Fixture_StopOst},
        {"StopText", Fixture_StopText}};
    for (const auto& [name, fn] : methods) {
      RValue m;
      Method_Create(&m, fn, director_);
      SetOn(director_, name, m);
    }
  }
  void TearDown() override {
    PlayerTest::TearDown();
    storyStandIns_.Restore();
  }

  void SetLanguage(const std::vector<std::pair<std::string, std::string>>& texts) {
    const RValue map = Builtin("ds_map_create", {});
    for (const auto& [k, v] : texts) Builtin("ds_map_add", {map, RValue(k.c_str()), RValue(v.c_str())});
    SetGlobalValue("language", map);
  }
  void WriteSave(const std::string& text) { std::ofstream(saveFile_) << text; }
  std::string ReadSave() const {
    std::ifstream in(saveFile_);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }

  // A plain instance of the object with the given id.
  CInstance* PlaceWithId(int32_t object, int32_t id, double x = 0, double y = 0) {
    const int32_t saved = Instance_IdCounter();
    Instance_IdCounter() = id - 1;
    CInstance* i = Place(object, x, y);
    Instance_IdCounter() = std::max(saved, id);
    EXPECT_EQ(i->id, id);
    return i;
  }
  // One stage of the frame's update pass, by its name.
  static void Stage(const char* name) {
    int32_t count = 0;
    const UpdateStage* stages = Run_UpdateStages(&count);
    for (int32_t k = 0; k < count; ++k)
      if (std::strcmp(stages[k].name, name) == 0) return stages[k].run();
    ADD_FAILURE() << "no stage " << name;
  }
  // One step as far as these objects take part: begin step, alarms,
  // collisions, then the room's pending changes.
  void StepOnce() {
    // The player's own Begin Step (its controls, its look) is left out:
    // the tests set its look themselves.
    for (CInstance* i : room_->Active())
      if (i != player_ && i != director_ && !i->OutOfPlay()) Perform_Event(i, i, EV_STEP, EV_STEP_BEGIN);
    Stage("alarms");
    Stage("collision");
    Run_ProcessPendingChanges();
  }
  static bool Alive(int32_t id) { return Instance_Find(id) != nullptr && !Instance_Find(id)->OutOfPlay(); }
  static double N(CInstance* i, const char* name) { return tql::Real(GetOn(i, name)); }
  static bool B(CInstance* i, const char* name) { return tql::Truthy(GetOn(i, name)); }
  static std::string S(CInstance* i, const char* name) {
    const RValue v = GetOn(i, name);
    return v.Kind() == VALUE_STRING ? v.Text() : "<not text>";
  }
  // The player carrying the gun (slot 2) and the camera (slot 3) or not.
  void Carry(bool gun, bool camera) {
    Set("i_weapon", tql::NewArray({RValue(true), RValue(false), RValue(gun), RValue(camera)}));
  }

  std::string saveFile_;
  BuiltinStandIns storyStandIns_;
};
