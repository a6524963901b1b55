#pragma once
// The agreements in a running room: the player's fixture (real instances,
// the game's objects with their compiled events, a folder of its own as
// the save area) with a director that holds the offer state as its Create
// event leaves it, a language of a few texts, the time sources, the
// director's own SaveGame writing save.ini into the test's folder, and
// stand-ins that record the director's other methods and game_end.
#include <cstring>
#include <string>
#include <vector>

#include "game/common/game_assets.h"
#include "game/director/director_scripts.h"
#include "game/world/agreement_scripts.h"
#include "player/player_env.h"
#include "world/events/event_stages.h"
#include "world/instance_ids.h"
#include "world/run/time_source.h"

namespace agreements_env {

inline bool& GameEnded() {
  static bool ended = false;
  return ended;
}

inline TQL_SCRIPT(Fixture_StopText) {
  return player_env::Recording("StopText", self, result, argc, args);
}
// The call recorded, then the director's own save.
inline TQL_SCRIPT(Fixture_SaveGame) {
  player_env::Recording("SaveGame", self, result, argc, args);
  return tql_Script_SaveGame_tql_Object_obj_camera_Create_0(self, other, result, argc, args);
}
// "AnnounceContract <trigger id> <first line>".
inline TQL_SCRIPT(Fixture_AnnounceContract) {
  std::string line = "AnnounceContract";
  if (argc > 0) line += " " + std::to_string(static_cast<int64_t>(tql::Real(*args[0])));
  if (argc > 1 && args[1]->Kind() == VALUE_STRING) line += std::string(" ") + args[1]->Text();
  World().calls.push_back(line);
  RValue_AssignUndefined(&result);
  return result;
}

}  // namespace agreements_env

class AgreementsTest : public PlayerTest {
 protected:
  void SetUp() override {
    player_env::RegisterWorldBuiltins();
    // Before the code's names are resolved, so that they find these.
    // Kept for the process: the builtin table holds the names it adds.
    static const std::map<std::string, TQL_BuiltinFunction> table = {
        {"game_end",
         [](RValue& result, CInstance*, CInstance*, int, RValue*) {
           agreements_env::GameEnded() = true;
           RValue_AssignUndefined(&result);
         }},
        {"audio_play_sound", [](RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
           using player_env::ArgReal;
           World().played.push_back({ArgReal(argc, args, 0), ArgReal(argc, args, 1), 1, false});
           RValue_AssignReal(&result, 2000);
         }}};
    endStandIn_.Install(table);
    static const bool timeSources = [] {
      if (Code_Function_FindBuiltin("call_later") < 0) TimeSource_RegisterBuiltins();
      return true;
    }();
    (void)timeSources;
    PlayerTest::SetUp();
    if (HasFatalFailure()) return;
    agreements_env::GameEnded() = false;
    // A language that holds some of the keys: the others show as themselves.
    const RValue map = Builtin("ds_map_create", {});
    for (const auto& [key, text] : std::vector<std::pair<const char*, const char*>>{
             {"agreement_signed_health", "Wounds borne: "},
             {"agreement_signed_bullets", "Bullets: "},
             {"agreement_offer_health", "New limit: "},
             {"agreement_voice_mandatory", "A mandatory agreement."}})
      Builtin("ds_map_add", {map, Text(key), Text(text)});
    SetGlobalValue("language", map);
    Global("Contract_start", {});
    SetGlobalValue("door_panel", RValue(false));  // as the game's start-up leaves it
    MakeDirector();
    MakePlayer();
    World().layers.clear();  // the player's own look at the layer
  }
  void TearDown() override {
    TimeSource_Clear();
    endStandIn_.Restore();
    PlayerTest::TearDown();
  }

  // The offer state as the director's Create event makes it.
  void MakeDirector() {
    SetOn(director_, "contract_type", Text("1"));
    SetOn(director_, "isOptional", RValue(true));
    SetOn(director_, "cam_emit", RValue(7.0));
    SetOn(director_, "text_newagreement", Text("MANDATORY"));
    SetOn(director_, "text_newagreement_opt", Text("OPTIONAL"));
    SetOn(director_, "text_newagreement_empty", Text("NONE"));
    SetOn(director_, "text_newagreement_voices", Spaces(8));
    SetOn(director_, "text_agreement_voices", Spaces(24));
    using namespace agreements_env;
    const std::vector<std::pair<const char*, TQL_CompiledFunction>> methods = {
        {"StopText", Fixture_StopText},
        {"SaveGame", Fixture_SaveGame},
        {"AnnounceContract", Fixture_AnnounceContract}};
    for (const auto& [name, fn] : methods) {
      RValue m;
      Method_Create(&m, fn, director_);
      SetOn(director_, name, m);
    }
  }
  // n entries, all " " but the last, the number 0.
  static RValue Spaces(int32_t n) {
    RValue a = tql::NewZeros(n);
    for (int32_t k = 0; k + 1 < n; ++k) tql::SetElement(a, k, RValue(" "));
    return a;
  }
  // A plain instance of the object with the given id.
  CInstance* PlaceWithId(int32_t object, int32_t id) {
    const int32_t saved = Instance_IdCounter();
    Instance_IdCounter() = id - 1;
    CInstance* i = room_->Add(object);
    Instance_IdCounter() = std::max(saved, id);
    EXPECT_EQ(i->id, id);
    return i;
  }

  // A global method value called with the director as self, as the game calls its scripts.
  RValue Global(const char* name, std::initializer_list<RValue> values, CInstance* self = nullptr) {
    const RValue* method = GlobalValue(name);
    EXPECT_NE(method, nullptr) << name;
    if (!method) return RValue();
    CScriptRef* ref = Value_GetMethod(method);
    EXPECT_NE(ref, nullptr) << name;
    if (!ref) return RValue();
    std::vector<RValue> copies(values);
    std::vector<RValue*> pointers;
    for (RValue& v : copies) pointers.push_back(&v);
    RValue result;
    RValue_ConstructUndefined(&result);
    CInstance* caller = self ? self : AsInstance(Object_GlobalObject());
    ref->compiledEntry(caller, caller, result, static_cast<int>(pointers.size()), pointers.data());
    return result;
  }
  void Sign(const char* id) {
    SetOn(director_, "contract_type", Text(id));
    Global("ContractSign", {RValue()}, director_);
  }

  // A number save.ini holds, read back through the game's ini reader (-1: missing).
  static double Saved(const char* section, const char* key) {
    Builtin("ini_open", {Text("save.ini")});
    const double v = tql::Real(Builtin("ini_read_real", {Text(section), Text(key), RValue(-1.0)}));
    Builtin("ini_close", {});
    return v;
  }

  // Entries of an array as text ("0" for the number 0, "?" for other kinds).
  static std::vector<std::string> Texts(const RValue& array) {
    std::vector<std::string> out;
    const int32_t n = array.Kind() == VALUE_ARRAY && array.array
                          ? static_cast<int32_t>(tql::Real(Builtin("array_length", {array})))
                          : 0;
    for (int32_t k = 0; k < n; ++k) {
      const RValue& e = tql::Element(array, k);
      if (e.Kind() == VALUE_STRING)
        out.push_back(e.Text());
      else if (e.Kind() == VALUE_REAL && e.real == 0)
        out.push_back("0");
      else
        out.push_back("?");
    }
    return out;
  }
  std::vector<std::string> DirectorTexts(const char* name) { return Texts(GetOn(director_, name)); }
  static const RValue& GlobalOf(const char* name) {
    const RValue* v = GlobalValue(name);
    static const RValue none;
    return v ? *v : none;
  }
  std::vector<std::string> Calls() const { return World().calls; }
  // One stage of the frame's update pass, by its name.
  static void Stage(const char* name) {
    int32_t count = 0;
    const UpdateStage* stages = Run_UpdateStages(&count);
    for (int32_t k = 0; k < count; ++k)
      if (std::strcmp(stages[k].name, name) == 0) return stages[k].run();
    ADD_FAILURE() << "no stage " << name;
  }

  BuiltinStandIns endStandIn_;
};
