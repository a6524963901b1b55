#pragma once
// The world's working objects (padlocks, windows, jump points, shutters,
// the locker, the weapons, panels, button and terminals) in the world
// fixture's running room: the time sources driven by the test's own clock,
// the layer "triggers", the models as distinct stand-in values, the
// director's subtitle state, and stand-ins for the director's countdown
// and panel methods that record their calls.
#include <string>
#include <vector>

#include "world/run/time_source.h"
#include "world_env.h"

namespace world_objects_env {

inline std::vector<std::string>& DirectorCalls() {
  static std::vector<std::string> calls;
  return calls;
}
inline std::string Describe(const RValue& v) {
  if (v.Kind() == VALUE_STRING) return v.Text();
  if (v.Kind() == VALUE_REAL) return std::to_string(static_cast<int64_t>(v.real));
  return "?";
}
// "name arg arg ...".
inline RValue& Record(const char* name, RValue& result, int argc, RValue** args) {
  std::string line = name;
  for (int i = 0; i < argc; ++i) {
    line += ' ';
    line += Describe(*args[i]);
  }
  DirectorCalls().push_back(line);
  RValue_AssignUndefined(&result);
  return result;
}
inline TQL_SCRIPT(Fixture_SetText) {
  return Record("SetText", result, argc, args);
}
inline TQL_SCRIPT(Fixture_StartCountdownText) {
  return Record("StartCountdownText", result, argc, args);
}
inline TQL_SCRIPT(Fixture_CountdownText) {
  return Record("CountdownText", result, argc, args);
}
inline TQL_SCRIPT(Fixture_CheckPanelHush) {
  return Record("CheckPanelHush", result, argc, args);
}

}  // namespace world_objects_env

class WorldObjectsTest : public WorldTest {
 protected:
  static constexpr int64_t kFrameMicros = 16667;

  void SetUp() override {
    // Before the code's names are resolved, so that call_later is found.
    static const bool timeSources = [] {
      if (Code_Function_FindBuiltin("call_later") < 0) TimeSource_RegisterBuiltins();
      return true;
    }();
    (void)timeSources;
    realAudio_ = false;  // these objects' sounds are checked on their calls
    WorldTest::SetUp();
    if (HasFatalFailure()) return;
    world_objects_env::DirectorCalls().clear();
    room_->room->CreateLayer(1, "triggers");
    for (const char* model :
         {"mod_lock", "tex_lock", "mod_window", "mod_window_broken", "tex_house", "mod_window_shutter_closed",
          "mod_window_shutter_open", "mod_door_shutter_closed", "tex_window_shutter", "mod_locker_fenced",
          "mod_locker_fenced_door", "tex_furnitures", "mod_crowbar", "tex_crowbar", "mod_item_gun",
          "tex_item_gun", "mod_panel", "mod_button"})
      SetGlobalValue(model, RValue(model));
    RValue faces = tql::NewZeros(20);
    for (int k = 0; k < 20; ++k) tql::SetElement(faces, k, RValue(100.0 + k));
    SetGlobalValue("tex_panel", faces);
    SetGlobalValue("door_panel", RValue(false));
    SetOn(director_, "t_", RValue(""));
    SetOn(director_, "isSilent", RValue(false));
    SetOn(director_, "isCode", RValue(false));
    SetOn(director_, "canCode", RValue(false));
    SetOn(director_, "_pan", tql::NewArray({RValue(false), RValue(false), RValue(false), RValue(false)}));
    using namespace world_objects_env;
    for (const auto& [name, fn] : std::vector<std::pair<const char*, TQL_CompiledFunction>>{
             {"SetText", Fixture_SetText},
             {"StartCountdownText", Fixture_StartCountdownText},
             {"CountdownText", Fixture_CountdownText},
             {"CheckPanelHush", Fixture_CheckPanelHush}}) {
      RValue m;
      Method_Create(&m, fn, director_);
      SetOn(director_, name, m);
    }
    MakePlayer(100, 100);
  }
  void TearDown() override {
    TimeSource_Clear();
    WorldTest::TearDown();
  }

  static std::vector<std::string>& Calls() { return world_objects_env::DirectorCalls(); }

  // A method of the instance called with no arguments, or with the player.
  std::string Call(CInstance* i, const char* method, bool withPlayer = false) {
    return ErrorOf([&] {
      RValue r;
      RValue me(IdOf(player_));
      RValue* args[] = {&me};
      Method_Call(i, player_, r, withPlayer ? 1 : 0, GetOn(i, method), args);
    });
  }
  std::string Interact(CInstance* item) { return Call(item, "CheckItem", true); }

  // One frame: the alarms, the Step of the instances given, the room's
  // pending changes, then a frame's time for the time sources.
  void Frame(std::initializer_list<CInstance*> stepping = {}) {
    Run_AlarmEvents();
    for (CInstance* i : stepping) StepOf(i);
    Run_ProcessPendingChanges();
    TimeSource_FrameStart(kFrameMicros);
    TimeSource_Tick(kFrameMicros);
  }
  // The time sources alone, by that many seconds in one frame.
  static void Later(double seconds) {
    const auto micros = static_cast<int64_t>(seconds * 1e6);
    TimeSource_FrameStart(micros);
    TimeSource_Tick(micros);
  }
  static bool Alive(CInstance* i) { return tql::Truthy(Builtin("instance_exists", {RValue(IdOf(i))})); }
  std::vector<CInstance*> All(int32_t object) const {
    std::vector<CInstance*> out;
    for (CInstance* i : room_->Active())
      if (i->object_index == object && !i->OutOfPlay()) out.push_back(i);
    return out;
  }
  static bool Flag(CInstance* i, const char* name) { return tql::Truthy(GetOn(i, name)); }
  void Hold(int32_t weapon) { Set("i_weapon_equip", RValue(static_cast<double>(weapon))); }
};
