#pragma once
// The world's objects in a real running room beside the real player: the
// player fixture's room and objects, a director stand-in with a recording
// SetText, the positioned sounds and the ambience's pause state recorded.
#include <string>
#include <utility>
#include <vector>

#include "core/objects/object_protocol.h"
#include "game/postfx/postfx_scripts.h"
#include "player/player_env.h"

struct WorldSounds {
  std::vector<double> placed;  // audio_play_sound_at, in order
  std::vector<std::vector<double>> placedArgs;
  bool ambiencePaused = false;
  std::vector<std::string> texts;  // the director's SetText
};
inline WorldSounds& Heard() {
  static WorldSounds heard;
  return heard;
}

namespace world_env {
// The post-processing settings as plain structs: the filter shader they
// would upload to needs a screen. The camera spots set them.
inline void SetPostFxSettings() {
  auto var = [](const char* name) { return Code_Variable_FindAllocByKind(name, 0); };
  RValue settings;
  JS_NewObject(&settings);
  for (const char* effect : {"noise", "vhs", "chromatic_abberation"}) {
    RValue e;
    JS_NewObject(&e);
    RValue_Assign(KKObjectBase_GetOwnVarRef(settings.obj, var(effect)), &e);
  }
  RValue_Assign(KKObjectBase_GetOwnVarRef(Object_GlobalObject(), var("__rodivAd")), &settings);
}

inline TQL_SCRIPT(Fixture_SetText) {
  Heard().texts.push_back(argc > 0 && args[0]->Kind() == VALUE_STRING ? args[0]->Text() : "<not text>");
  RValue_AssignUndefined(&result);
  return result;
}
}  // namespace world_env

class WorldTest : public PlayerTest {
 protected:
  void SetUp() override {
    Heard() = WorldSounds{};
    // Before the code's names are resolved, so that they find these.
    InstallSounds();
    PlayerTest::SetUp();
    SetSettings();
    // The model slots start-up fills: 20 of each, none loaded here.
    for (const char* slots : {"mod_item", "tex_item"})
      SetGlobalValue(slots, Builtin("array_create", {RValue(20), RValue(-4)}));
    SetLanguage({{"door_lock", "A padlock holds it shut."}, {"key_storage", "The storage key."}});
    room_->room->CreateLayer(0, "Instances");
    SetOn(director_, "target_c", RValue(static_cast<double>(director_->id)));
    SetOn(director_, "fov", RValue(50.0));
    SetOn(director_, "z", RValue(0.0));
    RValue m;
    Method_Create(&m, world_env::Fixture_SetText, director_);
    SetOn(director_, "SetText", m);
  }
  void TearDown() override {
    sounds_.Restore();
    PlayerTest::TearDown();
  }

  // An instance on the layer "Instances", made with the variables a room
  // piece gives it before its Create event.
  CInstance* PlaceWith(int32_t object, double x, double y, std::vector<std::pair<const char*, RValue>> vars) {
    RValue s;
    JS_NewObject(&s);
    for (auto& [name, value] : vars) {
      const int32_t builtin = Variable_BuiltIn_Find(name);
      RValue_Assign(KKObjectBase_GetOwnVarRef(s.obj, builtin >= 0 ? builtin : VarId(name)), &value);
    }
    const RValue id = Builtin("instance_create_layer", {RValue(x), RValue(y), RValue("Instances"), RValue(object), s});
    return Instance_Find(static_cast<int32_t>(tql::Real(id)));
  }
  static void SetSettings() { world_env::SetPostFxSettings(); }
  void SetLanguage(const std::vector<std::pair<std::string, std::string>>& texts) {
    const RValue map = Builtin("ds_map_create", {});
    for (const auto& [k, v] : texts) Builtin("ds_map_add", {map, RValue(k.c_str()), RValue(v.c_str())});
    SetGlobalValue("language", map);
  }
  static double NumOn(CInstance* i, const char* name) { return tql::Real(GetOn(i, name)); }
  static std::string StrOn(CInstance* i, const char* name) {
    const RValue v = GetOn(i, name);
    return v.Kind() == VALUE_STRING ? v.Text() : "<not text>";
  }
  static bool Visible(CInstance* i) { return tql::Truthy(tql::GetBuiltin(i, "visible")); }
  static double IdOf(CInstance* i) { return static_cast<double>(i->id); }
  double TargetC() const { return tql::Real(GetOn(director_, "target_c")); }
  static void BeginStep(CInstance* i) { Perform_Event(i, i, EV_STEP, EV_STEP_BEGIN); }
  static void StepOf(CInstance* i) { Perform_Event(i, i, EV_STEP, EV_STEP_NORMAL); }
  static double Count(int32_t object) {
    return tql::Real(CallBuiltinByName("instance_number", {RValue(object)}));
  }
  static double Level(TQL_CompiledFunction getter) { return tql::Real(tql::CallScript(getter, {})); }

 private:
  void InstallSounds() {
    static const std::map<std::string, TQL_BuiltinFunction> table = {
        {"audio_play_sound_at",
         [](RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
           std::vector<double> a;
           for (int i = 0; i < argc; ++i) a.push_back(tql::Real(args[i]));
           Heard().placed.push_back(a.empty() ? -1 : a[0]);
           Heard().placedArgs.push_back(a);
           RValue_AssignReal(&result, 2000);
         }},
        {"audio_is_paused",
         [](RValue& result, CInstance*, CInstance*, int, RValue*) {
           RValue_AssignReal(&result, Heard().ambiencePaused ? 1 : 0);
         }},
        {"audio_pause_sound",
         [](RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
           if (argc > 0 && tql::Real(args[0]) == 78) {
             Heard().ambiencePaused = true;
             World().playing.erase(78);
           }
           RValue_AssignUndefined(&result);
         }},
        {"audio_resume_sound",
         [](RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
           if (argc > 0 && tql::Real(args[0]) == 78) {
             Heard().ambiencePaused = false;
             World().playing.insert(78);
           }
           RValue_AssignUndefined(&result);
         }},
    };
    sounds_.Install(table);
  }
  BuiltinStandIns sounds_;
};
