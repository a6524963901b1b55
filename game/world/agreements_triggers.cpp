// The contract triggers: seven objects with the same four events. Touched
// by the player while their condition holds, they put their contract on
// offer at once, play the contract cue after a delay and have the director
// announce the contract 100 frames later. Each fires once per instance.
#include "game/common/game_assets.h"
#include "game/common/script_constants.h"
#include "game/common/script_instance.h"
#include "game/world/agreement_scripts.h"
#include "game/world/world_face.h"
#include "world/instance.h"

TQL_BUILTIN(array_length);
TQL_BUILTIN(audio_play_sound);

TQL_GLOBAL(active);
TQL_GLOBAL(textnum);
TQL_GLOBAL(textline);
TQL_GLOBAL(agr_text);
TQL_GLOBAL(deaths);
TQL_GLOBAL(agr_lobby);
TQL_GLOBAL(agr_weak_white);
TQL_GLOBAL(agr_bw);
TQL_GLOBAL(agr_lure_red);
TQL_GLOBAL(agr_norun_green);
TQL_GLOBAL(agr_nogun_red);
TQL_GLOBAL(code_solved);
TQL_GLOBAL(text_newagreement_voices);
TQL_GLOBAL(contract_type);
TQL_GLOBAL(isOptional);
TQL_GLOBAL(AnnounceContract);

TQL_STRING(kId1, "1");
TQL_STRING(kId1bis, "1bis");
TQL_STRING(kId1biscomma, "1biscomma");
TQL_STRING(kId1biscomma2, "1biscomma2");
TQL_STRING(kId2, "2");
TQL_STRING(kId2bis, "2bis");
TQL_STRING(kIdE, "E");

namespace {

using namespace game_assets;

constexpr double kSoundCue = 74, kAnnounceDelay = 100;
constexpr int32_t kCameraSlot = 3;

bool FlagOff(const CompiledCodeRef& flag) {
  return !tql::Truthy(tql::Global(flag));
}

// What sets one member apart from the others.
struct Member {
  TQL_CompiledFunction text;
  bool (*condition)();
  const tql::StringConstant* id;
  bool optional;
  double delay;
};

const Member kContract1{
    tql_Script_Contract_1_text,
    [] { return tql::Equal(tql::Real(tql::Global(global_deaths)), 0) && FlagOff(global_agr_lobby); }, &kId1,
    false, 60};
const Member kContract1bis{tql_Script_Contract_1bis_text, [] { return FlagOff(global_agr_weak_white); },
                           &kId1bis, true, 180};
const Member kContract1bisComma{tql_Script_Contract_1bisComma_text, [] { return FlagOff(global_agr_bw); },
                                &kId1biscomma, true, 180};
const Member kContract1bisComma2{tql_Script_Contract_1bisComma2_text,
                                 [] { return FlagOff(global_agr_lure_red); }, &kId1biscomma2, true, 180};
const Member kContract2{tql_Script_Contract_2_text, [] { return FlagOff(global_agr_norun_green); }, &kId2,
                        true, 180};
const Member kContract2bis{tql_Script_Contract_2bis_text, [] { return FlagOff(global_agr_nogun_red); },
                           &kId2bis, false, 180};
// The last contract waits for the keypad's code and the camera item.
const Member kContractE{tql_Script_Contract_E_text,
                        [] {
                          return tql::Truthy(tql::GetOn(RValue(kObjCamera), global_code_solved)) &&
                                 tql::Truthy(tql::GetOn(RValue(kObjPlayer), global_i_weapon, kCameraSlot));
                        },
                        &kIdE, false, 180};

void Create(CInstance* self, CInstance* other, const Member& m) {
  tql::Set(self, global_active, RValue(false));
  tql::Set(self, global_textnum, 0);
  tql::CallScript(m.text, {}, self, other);
}

// The offer goes up at once; entries of the director's list past the
// clause lines keep what they held.
void Touched(CInstance* self, const Member& m) {
  if (tql::GetBool(self, global_active) || !m.condition()) return;
  tql::Set(self, global_active, RValue(true));
  const RValue clauses = tql::Get(self, global_agr_text);
  RValue offer = tql::GetOn(RValue(kObjCamera), global_text_newagreement_voices);
  const double n = tql::CallBuiltinReal(builtin_array_length, {clauses});
  for (int32_t at = 0; tql::Less(at, n); ++at) tql::SetElement(offer, at, tql::Element(clauses, at));
  tql::SetOnStrict(RValue(kObjCamera), global_contract_type, *m.id);
  tql::SetOnStrict(RValue(kObjCamera), global_isOptional, RValue(m.optional));
  tql::SetBuiltin(self, "alarm", RValue(m.delay), 0);
}

void Cue(CInstance* self) {
  tql::CallBuiltin(builtin_audio_play_sound, {RValue(kSoundCue), RValue(1), RValue(false)}, self);
  tql::SetBuiltin(self, "alarm", RValue(kAnnounceDelay), 1);
}

void Announce(CInstance* self) {
  world::CallDirector(
      self, global_AnnounceContract,
      {RValue(static_cast<double>(self->id)), tql::Element(tql::Get(self, global_textline), 0)});
}

}  // namespace

#define CONTRACT_TRIGGER(object, member)                              \
  TQL_SCRIPT(tql_Object_##object##_Create_0) {                        \
    ScriptFrame frame("tql_Object_" #object "_Create_0");             \
    Create(self, other, member);                                      \
    RValue_AssignUndefined(&result);                                  \
    return result;                                                    \
  }                                                                   \
  TQL_REGISTER_CODE(tql_Object_##object##_Create_0);                  \
  TQL_SCRIPT(tql_Object_##object##_Collision_obj_player) {            \
    ScriptFrame frame("tql_Object_" #object "_Collision_obj_player"); \
    Touched(self, member);                                            \
    RValue_AssignUndefined(&result);                                  \
    return result;                                                    \
  }                                                                   \
  TQL_REGISTER_CODE(tql_Object_##object##_Collision_obj_player);      \
  TQL_SCRIPT(tql_Object_##object##_Alarm_0) {                         \
    ScriptFrame frame("tql_Object_" #object "_Alarm_0");              \
    Cue(self);                                                        \
    RValue_AssignUndefined(&result);                                  \
    return result;                                                    \
  }                                                                   \
  TQL_REGISTER_CODE(tql_Object_##object##_Alarm_0);                   \
  TQL_SCRIPT(tql_Object_##object##_Alarm_1) {                         \
    ScriptFrame frame("tql_Object_" #object "_Alarm_1");              \
    Announce(self);                                                   \
    RValue_AssignUndefined(&result);                                  \
    return result;                                                    \
  }                                                                   \
  TQL_REGISTER_CODE(tql_Object_##object##_Alarm_1)

CONTRACT_TRIGGER(obj_tr_contract_1, kContract1);
CONTRACT_TRIGGER(obj_tr_contract_1bis, kContract1bis);
CONTRACT_TRIGGER(obj_tr_contract_1bisComma, kContract1bisComma);
CONTRACT_TRIGGER(obj_tr_contract_1bisComma2, kContract1bisComma2);
CONTRACT_TRIGGER(obj_tr_contract_2, kContract2);
CONTRACT_TRIGGER(obj_tr_contract_2bis, kContract2bis);
CONTRACT_TRIGGER(obj_tr_contract_E, kContractE);

// Compiled in a batch with other files: the macros end here.
#undef CONTRACT_TRIGGER
