// The script file Agreements: the fifteen agreement flags and their start
// values, the contract texts written onto the instance that offers them,
// the signature of each contract, ContractSign (which also rebuilds the
// list of agreements in force at every room start) and ContractDeny, and
// the file's global script that binds them all.
#include <vector>

#include "game/common/game_assets.h"
#include "game/common/script_constants.h"
#include "game/common/script_instance.h"
#include "game/startup/startup_scripts.h"
#include "game/world/agreement_scripts.h"
#include "game/world/world_face.h"

TQL_BUILTIN(string);
TQL_BUILTIN(array_length);
TQL_BUILTIN(layer_set_visible);
TQL_BUILTIN(call_later);
TQL_BUILTIN(file_delete);
TQL_BUILTIN(game_end);

// The flags.
TQL_GLOBAL(agr_healthmax);
TQL_GLOBAL(agr_sight);
TQL_GLOBAL(agr_hear);
TQL_GLOBAL(agr_speak);
TQL_GLOBAL(agr_eat);
TQL_GLOBAL(agr_memories);
TQL_GLOBAL(agr_lobby);
TQL_GLOBAL(agr_monsters);
TQL_GLOBAL(agr_bw);
TQL_GLOBAL(agr_bullets);
TQL_GLOBAL(agr_weak_white);
TQL_GLOBAL(agr_lure_red);
TQL_GLOBAL(agr_nogun_red);
TQL_GLOBAL(agr_norun_green);
TQL_GLOBAL(agr_moon);
// The agreement instance.
TQL_GLOBAL(textline);
TQL_GLOBAL(textnum);
TQL_GLOBAL(agr_text);
TQL_GLOBAL(newhealth);
TQL_GLOBAL(newbullets);
// The director.
TQL_GLOBAL(contract_type);
TQL_GLOBAL(text_newagreement_voices);
TQL_GLOBAL(text_agreement_voices);
TQL_GLOBAL(cam_emit);
TQL_GLOBAL(i);
TQL_GLOBAL(StopText);
TQL_GLOBAL(SaveGame);
// The player, the locks, monster 100215.
TQL_GLOBAL(p_health);
TQL_GLOBAL(bullets);
TQL_GLOBAL(agr);
TQL_GLOBAL(enemy_health);
TQL_GLOBAL(stance);
TQL_GLOBAL(isAnimation);
// The bound scripts.
TQL_GLOBAL(Contract_start);
TQL_GLOBAL(Contract_0_text);
TQL_GLOBAL(Contract_1_signold);
TQL_GLOBAL(Contract_1_text);
TQL_GLOBAL(Contract_1_sign);
TQL_GLOBAL(Contract_1bis_text);
TQL_GLOBAL(Contract_1bis_sign);
TQL_GLOBAL(Contract_1bisComma_text);
TQL_GLOBAL(Contract_1bisComma_sign);
TQL_GLOBAL(Contract_1bisComma2_text);
TQL_GLOBAL(Contract_1bisComma2_sign);
TQL_GLOBAL(Contract_2_text);
TQL_GLOBAL(Contract_2_sign);
TQL_GLOBAL(Contract_2bis_text);
TQL_GLOBAL(Contract_2bis_sign);
TQL_GLOBAL(Contract_E_text);
TQL_GLOBAL(Contract_E_sign);
TQL_GLOBAL(Contract_Ebis_text);
TQL_GLOBAL(Contract_Ebis_sign);
TQL_GLOBAL(ContractSign);
TQL_GLOBAL(ContractDeny);

TQL_STRING(kEmpty, "");
TQL_STRING(kSpace, " ");
TQL_STRING(kLayerBw, "ef_bw");
TQL_STRING(kNormal, "normal");
TQL_STRING(kSaveFile, "save.ini");
// Contract ids.
TQL_STRING(kId1, "1");
TQL_STRING(kId1bis, "1bis");
TQL_STRING(kId1biscomma, "1biscomma");
TQL_STRING(kId1biscomma2, "1biscomma2");
TQL_STRING(kId2, "2");
TQL_STRING(kId2bis, "2bis");
TQL_STRING(kIdE, "E");
// Announcement lines.
TQL_STRING(kVoice0_0, "agreement_0_voice_0");
TQL_STRING(kVoice0_1, "agreement_0_voice_1");
TQL_STRING(kVoice0_2, "agreement_0_voice_2");
TQL_STRING(kVoice0_3, "agreement_0_voice_3");
TQL_STRING(kVoice0_4, "agreement_0_voice_4");
TQL_STRING(kVoice0_5, "agreement_0_voice_5");
TQL_STRING(kVoice0_6, "agreement_0_voice_6");
TQL_STRING(kVoice0_7, "agreement_0_voice_7");
TQL_STRING(kVoiceMandatory, "agreement_voice_mandatory");
TQL_STRING(kVoiceOptional, "agreement_voice_optional");
TQL_STRING(kVoiceInteract, "agreement_voice_interact");
TQL_STRING(kVoiceNews, "agreement_1_voice_news");
TQL_STRING(kVoice1_0, "agreement_1_voice_0");
TQL_STRING(kVoice1_1, "agreement_1_voice_1");
TQL_STRING(kVoice1_2, "agreement_1_voice_2");
TQL_STRING(kVoice1bis_0, "agreement_1bis_voice_0");
TQL_STRING(kVoice1bis_1, "agreement_1bis_voice_1");
TQL_STRING(kVoice1bis_2, "agreement_1bis_voice_2");
TQL_STRING(kVoice1biscomma_0, "agreement_1biscomma_voice_0");
TQL_STRING(kVoice1biscomma_1, "agreement_1biscomma_voice_1");
TQL_STRING(kVoice1biscomma_2, "agreement_1biscomma_voice_2");
TQL_STRING(kVoice1biscomma2_0, "agreement_1biscomma2_voice_0");
TQL_STRING(kVoice1biscomma2_1, "agreement_1biscomma2_voice_1");
TQL_STRING(kVoice1biscomma2_2, "agreement_1biscomma2_voice_2");
TQL_STRING(kVoice2_0, "agreement_2_voice_0");
TQL_STRING(kVoice2_1, "agreement_2_voice_1");
TQL_STRING(kVoice2_2, "agreement_2_voice_2");
TQL_STRING(kVoice2_3, "agreement_2_voice_3");
TQL_STRING(kVoice2bis_0, "agreement_2bis_voice_0");
TQL_STRING(kVoice2bis_1, "agreement_2bis_voice_1");
TQL_STRING(kVoiceE_0, "agreement_E_voice_0");
TQL_STRING(kVoiceE_1, "agreement_E_voice_1");
TQL_STRING(kVoiceE_2, "agreement_E_voice_2");
TQL_STRING(kVoiceE_3, "agreement_E_voice_3");
// Clause lines.
TQL_STRING(kSignedSight, "agreement_signed_sight");
TQL_STRING(kSignedHear, "agreement_signed_hear");
TQL_STRING(kSignedSpeak, "agreement_signed_speak");
TQL_STRING(kSignedMemories, "agreement_signed_memories");
TQL_STRING(kSignedHealth, "agreement_signed_health");
TQL_STRING(kSignedLobby, "agreement_signed_lobby");
TQL_STRING(kSignedMonsters, "agreement_signed_monsters");
TQL_STRING(kSignedBullets, "agreement_signed_bullets");
TQL_STRING(kSignedBw, "agreement_signed_bw");
TQL_STRING(kSignedGreenslow, "agreement_signed_greenslow");
TQL_STRING(kSignedRedlure, "agreement_signed_redlure");
TQL_STRING(kSignedWhiteweak, "agreement_signed_whiteweak");
TQL_STRING(kSignedRednogun, "agreement_signed_rednogun");
TQL_STRING(kSignedOblige, "agreement_signed_oblige");
TQL_STRING(kOfferHealth, "agreement_offer_health");
TQL_STRING(kOfferRecoverFull, "agreement_offer_recover_full");
TQL_STRING(kOfferRecover, "agreement_offer_recover");
TQL_STRING(kOfferWhiteweak, "agreement_offer_whiteweak");
TQL_STRING(kOfferBw, "agreement_offer_bw");
TQL_STRING(kOfferBullets, "agreement_offer_bullets");
TQL_STRING(kOfferGreenslow, "agreement_offer_greenslow");
TQL_STRING(kOfferRespawn, "agreement_offer_respawn");
TQL_STRING(kOfferReset, "agreement_offer_reset");
// The last offer, which nothing makes: written in one language only.
TQL_STRING(kEbisLine0, "Ai sensi dell'articolo £%£&^, dobbiamo avvisarla\ndella nostra ultima offerta.");
TQL_STRING(kEbisLine1, "L'offerta decade se la luna viene guardata\nprima che l'offerta sia accettata.");
TQL_STRING(kEbisLine2, "Si rechi nella sala Contrattuale per visionare l'offerta.");
TQL_STRING(kEbisClause0, "-Rimozione di tutti i vincoli contrattuali");
TQL_STRING(kEbisClause1, "-Rimozione della luna");
// The first contract as it once read, kept with its fixed lines.
TQL_STRING(kOld0, "-Rinuncia all'uso degli occhi in favore delle telecamere");
TQL_STRING(kOld1, "-Rinuncia all'uso delle orecchie in favore dei microfoni");
TQL_STRING(kOld2, "-Rinuncia all'uso della voce");
TQL_STRING(kOld3, "-Rinuncia a ogni memoria antecedente il risveglio nella struttura");
TQL_STRING(kOld4, "-Totale massimo di ferite ricevibili: 5");
TQL_STRING(kOld5, "-Accesso alla Lobby della struttura");
TQL_STRING(kOld6, "-Permesso di liberare i tentativi nella struttura");
TQL_STRING(kOld7, "-Divieto assoluto di rescissione del contratto");

namespace {

using namespace game_assets;

constexpr double kSoundSigned = 38, kSoundRefused = 9, kSoundGain = 5;
constexpr int32_t kListLength = 24;
constexpr double kSecondsUnits = 0;  // time_source_units_seconds

RValue T(CInstance* self, CInstance* other, const RValue& key) {
  return tql::CallScript(tql_Script_T, {key}, self, other);
}
// The text of key followed by the number written with string (3, not 3.0).
RValue TWith(CInstance* self, CInstance* other, const RValue& key, const RValue& number) {
  return tql::Add(T(self, other, key), tql::CallBuiltin(builtin_string, {number}));
}
bool Flag(const CompiledCodeRef& var) {
  return tql::Truthy(tql::Global(var));
}
void SetFlag(const CompiledCodeRef& var, bool value) {
  tql::SetGlobal(var, RValue(value));
}

// self.var[index] = value: into the array the variable holds, so that a
// longer array keeps its tail, or into a new one.
void Put(CInstance* self, const CompiledCodeRef& var, int32_t index, const RValue& value) {
  RValue lines = tql::Get(self, var);
  const bool held = tql::IsArray(lines);
  tql::SetElement(lines, index, value);
  if (!held) tql::Set(self, var, lines);
}
// The lines of a text script, in index order; a null entry leaves its index alone.
void PutLines(CInstance* self, CInstance* other, const CompiledCodeRef& var,
              std::initializer_list<const tql::StringConstant*> keys) {
  int32_t index = 0;
  for (const tql::StringConstant* key : keys) {
    if (key) Put(self, var, index, T(self, other, *key));
    ++index;
  }
}
void PutEmpty(CInstance* self, const CompiledCodeRef& var, int32_t from, int32_t to) {
  for (int32_t index = from; index <= to; ++index) Put(self, var, index, kEmpty);
}

RValue& Done(RValue& result) {
  RValue_AssignUndefined(&result);
  return result;
}

// obj_player.var = value on every player, with the runtime's error when there is none.
void SetPlayer(const CompiledCodeRef& var, const RValue& value) {
  tql::SetOnStrict(RValue(kObjPlayer), var, value);
}
bool Exists(double what) {
  return tql::Truthy(tql::CallBuiltin(builtin_instance_exists, {RValue(what)}));
}

// Counted with the caller's own i, as every loop of these scripts is.
double Counter(CInstance* self) {
  return tql::GetReal(self, global_i);
}
double LengthOf(const RValue& array) {
  return tql::CallBuiltinReal(builtin_array_length, {array});
}
// Every entry of the caller's offer back to " ": nothing on offer.
void ClearOffer(CInstance* self) {
  tql::Set(self, global_i, 0);
  for (;;) {
    RValue offer = tql::Get(self, global_text_newagreement_voices);
    if (!tql::Less(Counter(self), LengthOf(offer))) break;
    tql::SetElement(offer, static_cast<int32_t>(Counter(self)), kSpace);
    tql::Set(self, global_i, Counter(self) + 1);
  }
}
// The list into the caller's agreements in force, all entries but its last.
void CopyInForce(CInstance* self, const RValue& list) {
  tql::Set(self, global_i, 0);
  for (;;) {
    RValue shown = tql::Get(self, global_text_agreement_voices);
    if (!tql::Less(Counter(self), LengthOf(shown) - 1)) break;
    const int32_t at = static_cast<int32_t>(Counter(self));
    tql::SetElement(shown, at, tql::Element(list, at));
    tql::Set(self, global_i, Counter(self) + 1);
  }
}

// The locks forget whatever agreement 2 promised them once it is decided.
void ReleaseLocks(CInstance* self) {
  if (tql::Equals(tql::Get(self, global_contract_type), kId2) && Exists(kObjTriggerLock))
    tql::SetOn(RValue(kObjTriggerLock), global_agr, RValue(false));
}

void PlayOnDirector(CInstance* self, double sound) {
  tql::CallBuiltin(
      builtin_audio_play_sound_on,
      {tql::Get(self, global_cam_emit), RValue(sound), RValue(false), RValue(1), RValue(kSoundGain)}, self);
}

}  // namespace

// ---- The flags ---------------------------------------------------------------

TQL_SCRIPT(tql_Script_Contract_start) {
  ScriptFrame frame("tql_Script_Contract_start");
  tql::SetGlobal(global_agr_healthmax, 1);
  for (const CompiledCodeRef* f :
       {&global_agr_sight, &global_agr_hear, &global_agr_speak, &global_agr_eat, &global_agr_memories})
    SetFlag(*f, true);
  for (const CompiledCodeRef* f : {&global_agr_lobby, &global_agr_monsters, &global_agr_bw})
    SetFlag(*f, false);
  tql::SetGlobal(global_agr_bullets, 1);
  for (const CompiledCodeRef* f : {&global_agr_weak_white, &global_agr_lure_red, &global_agr_nogun_red,
                                   &global_agr_norun_green, &global_agr_moon})
    SetFlag(*f, false);
  return Done(result);
}
TQL_REGISTER_CODE(tql_Script_Contract_start);

// ---- The contract texts --------------------------------------------------------

TQL_SCRIPT(tql_Script_Contract_0_text) {
  ScriptFrame frame("tql_Script_Contract_0_text");
  tql::Set(self, global_textnum, 0);
  PutLines(self, other, global_textline,
           {&kVoice0_0, &kVoice0_1, &kVoice0_2, &kVoice0_3, &kVoice0_4, &kVoice0_5, &kVoice0_6, &kVoice0_7});
  PutLines(self, other, global_agr_text, {&kSignedSight, &kSignedHear, &kSignedSpeak, &kSignedMemories});
  Put(self, global_agr_text, 4, TWith(self, other, kSignedHealth, tql::Global(global_agr_healthmax)));
  Put(self, global_agr_text, 5, T(self, other, kSignedOblige));
  return Done(result);
}
TQL_REGISTER_CODE(tql_Script_Contract_0_text);

TQL_SCRIPT(tql_Script_Contract_1_text) {
  ScriptFrame frame("tql_Script_Contract_1_text");
  tql::Set(self, global_newhealth, 3);
  PutLines(self, other, global_textline,
           {&kVoiceMandatory, &kVoiceNews, &kVoice1_0, &kVoice1_1, &kVoice1_2, &kVoiceInteract});
  PutLines(self, other, global_agr_text, {&kSignedLobby, &kSignedMonsters});
  Put(self, global_agr_text, 2, TWith(self, other, kOfferHealth, tql::Get(self, global_newhealth)));
  PutEmpty(self, global_agr_text, 3, 5);
  return Done(result);
}
TQL_REGISTER_CODE(tql_Script_Contract_1_text);

TQL_SCRIPT(tql_Script_Contract_1bis_text) {
  ScriptFrame frame("tql_Script_Contract_1bis_text");
  PutLines(self, other, global_textline,
           {&kVoiceOptional, &kVoiceNews, &kVoice1bis_0, &kVoice1bis_1, &kVoice1bis_2, &kVoiceInteract});
  PutLines(self, other, global_agr_text, {&kOfferRecoverFull, &kOfferWhiteweak});
  PutEmpty(self, global_agr_text, 2, 5);
  return Done(result);
}
TQL_REGISTER_CODE(tql_Script_Contract_1bis_text);

TQL_SCRIPT(tql_Script_Contract_1bisComma_text) {
  ScriptFrame frame("tql_Script_Contract_1bisComma_text");
  tql::Set(self, global_newhealth, 10);
  PutLines(self, other, global_textline,
           {&kVoiceOptional, &kVoiceNews, &kVoice1biscomma_0, &kVoice1biscomma_1, &kVoice1biscomma_2,
            &kVoiceInteract});
  Put(self, global_agr_text, 0, TWith(self, other, kOfferHealth, tql::Get(self, global_newhealth)));
  Put(self, global_agr_text, 1, T(self, other, kOfferBw));
  PutEmpty(self, global_agr_text, 2, 5);
  return Done(result);
}
TQL_REGISTER_CODE(tql_Script_Contract_1bisComma_text);

TQL_SCRIPT(tql_Script_Contract_1bisComma2_text) {
  ScriptFrame frame("tql_Script_Contract_1bisComma2_text");
  tql::Set(self, global_newhealth, 15);
  tql::Set(self, global_newbullets, 15);
  PutLines(self, other, global_textline,
           {&kVoiceOptional, &kVoiceNews, &kVoice1biscomma2_0, &kVoice1biscomma2_1, &kVoice1biscomma2_2,
            &kVoiceInteract});
  Put(self, global_agr_text, 0, TWith(self, other, kOfferHealth, tql::Get(self, global_newhealth)));
  Put(self, global_agr_text, 1, TWith(self, other, kOfferBullets, tql::Get(self, global_newbullets)));
  Put(self, global_agr_text, 2, T(self, other, kSignedRedlure));
  PutEmpty(self, global_agr_text, 3, 5);
  return Done(result);
}
TQL_REGISTER_CODE(tql_Script_Contract_1bisComma2_text);

TQL_SCRIPT(tql_Script_Contract_2_text) {
  ScriptFrame frame("tql_Script_Contract_2_text");
  tql::Set(self, global_newhealth, 1);
  tql::Set(self, global_newbullets, 6);
  PutLines(self, other, global_textline,
           {&kVoiceOptional, &kVoiceNews, &kVoice2_0, &kVoice2_1, &kVoice2_2, &kVoice2_3, &kVoiceInteract});
  Put(self, global_agr_text, 0, TWith(self, other, kOfferBullets, tql::Get(self, global_newbullets)));
  Put(self, global_agr_text, 1, TWith(self, other, kOfferRecover, tql::Get(self, global_newhealth)));
  Put(self, global_agr_text, 2, T(self, other, kOfferGreenslow));
  Put(self, global_agr_text, 3, T(self, other, kOfferRespawn));
  PutEmpty(self, global_agr_text, 4, 5);
  return Done(result);
}
TQL_REGISTER_CODE(tql_Script_Contract_2_text);

TQL_SCRIPT(tql_Script_Contract_2bis_text) {
  ScriptFrame frame("tql_Script_Contract_2bis_text");
  tql::Set(self, global_newbullets, 12);
  PutLines(self, other, global_textline,
           {&kVoiceMandatory, &kVoiceNews, &kVoice2bis_0, &kVoice2bis_1, &kVoiceInteract});
  Put(self, global_agr_text, 0, TWith(self, other, kOfferBullets, tql::Get(self, global_newbullets)));
  Put(self, global_agr_text, 1, T(self, other, kSignedRednogun));
  PutEmpty(self, global_agr_text, 2, 5);
  return Done(result);
}
TQL_REGISTER_CODE(tql_Script_Contract_2bis_text);

TQL_SCRIPT(tql_Script_Contract_E_text) {
  ScriptFrame frame("tql_Script_Contract_E_text");
  PutLines(self, other, global_textline, {&kVoiceE_0, &kVoiceE_1, &kVoiceE_2, &kVoiceE_3});
  Put(self, global_agr_text, 0, T(self, other, kOfferReset));
  PutEmpty(self, global_agr_text, 1, 5);
  return Done(result);
}
TQL_REGISTER_CODE(tql_Script_Contract_E_text);

TQL_SCRIPT(tql_Script_Contract_Ebis_text) {
  ScriptFrame frame("tql_Script_Contract_Ebis_text");
  Put(self, global_textline, 0, kEbisLine0);
  Put(self, global_textline, 1, kEbisLine1);
  Put(self, global_textline, 2, kEbisLine2);
  Put(self, global_agr_text, 0, kEbisClause0);
  Put(self, global_agr_text, 1, kEbisClause1);
  return Done(result);
}
TQL_REGISTER_CODE(tql_Script_Contract_Ebis_text);

// ---- The signatures ------------------------------------------------------------

TQL_SCRIPT(tql_Script_Contract_1_sign) {
  ScriptFrame frame("tql_Script_Contract_1_sign");
  tql::SetGlobal(global_agr_healthmax, 3);
  SetFlag(global_agr_lobby, true);
  SetFlag(global_agr_monsters, true);
  SetFlag(global_agr_bw, false);
  SetPlayer(global_p_health, tql::Global(global_agr_healthmax));
  if (Exists(kColliderLobby))
    tql::CallBuiltin(builtin_instance_destroy, {RValue(kColliderLobby)}, self, other);
  return Done(result);
}
TQL_REGISTER_CODE(tql_Script_Contract_1_sign);

TQL_SCRIPT(tql_Script_Contract_1bis_sign) {
  ScriptFrame frame("tql_Script_Contract_1bis_sign");
  SetPlayer(global_p_health, tql::Global(global_agr_healthmax));
  SetFlag(global_agr_weak_white, true);
  return Done(result);
}
TQL_REGISTER_CODE(tql_Script_Contract_1bis_sign);

TQL_SCRIPT(tql_Script_Contract_1bisComma_sign) {
  ScriptFrame frame("tql_Script_Contract_1bisComma_sign");
  tql::SetGlobal(global_agr_healthmax, 10);
  SetPlayer(global_p_health, tql::Global(global_agr_healthmax));
  SetFlag(global_agr_bw, true);
  return Done(result);
}
TQL_REGISTER_CODE(tql_Script_Contract_1bisComma_sign);

TQL_SCRIPT(tql_Script_Contract_1bisComma2_sign) {
  ScriptFrame frame("tql_Script_Contract_1bisComma2_sign");
  tql::SetGlobal(global_agr_healthmax, 15);
  tql::SetGlobal(global_agr_bullets, 15);
  SetPlayer(global_p_health, tql::Global(global_agr_healthmax));
  SetPlayer(global_bullets, tql::Global(global_agr_bullets));
  SetFlag(global_agr_lure_red, true);
  return Done(result);
}
TQL_REGISTER_CODE(tql_Script_Contract_1bisComma2_sign);

TQL_SCRIPT(tql_Script_Contract_2_sign) {
  ScriptFrame frame("tql_Script_Contract_2_sign");
  SetFlag(global_agr_norun_green, true);
  tql::SetGlobal(global_agr_bullets, 6);
  SetPlayer(global_bullets, tql::Global(global_agr_bullets));
  const double health = tql::Real(tql::GetOn(RValue(kObjPlayer), global_p_health));
  if (tql::Less(health, tql::Real(tql::Global(global_agr_healthmax))))
    SetPlayer(global_p_health, RValue(health + 1));
  if (Exists(kMonsterReleased)) {
    const RValue monster(kMonsterReleased);
    tql::SetOnStrict(monster, global_enemy_health, RValue(5));
    tql::SetOnStrict(monster, global_stance, kNormal);
    tql::SetBuiltinOnStrict(monster, "alarm", RValue(60), 11);
    tql::SetOnStrict(monster, global_isAnimation, RValue(false));
  }
  return Done(result);
}
TQL_REGISTER_CODE(tql_Script_Contract_2_sign);

TQL_SCRIPT(tql_Script_Contract_2bis_sign) {
  ScriptFrame frame("tql_Script_Contract_2bis_sign");
  SetFlag(global_agr_nogun_red, true);
  tql::SetGlobal(global_agr_bullets, 12);
  SetPlayer(global_bullets, tql::Global(global_agr_bullets));
  return Done(result);
}
TQL_REGISTER_CODE(tql_Script_Contract_2bis_sign);

TQL_SCRIPT(
    tql_Script_anon_Contract_E_sign_tql_GlobalScript_Agreements_980728_Contract_E_sign_tql_GlobalScript_Agreements) {
  ScriptFrame frame(
      "tql_Script_anon_Contract_E_sign_tql_GlobalScript_Agreements_980728_Contract_E_sign_tql_GlobalScript_"
      "Agreements");
  tql::CallBuiltin(builtin_file_delete, {kSaveFile});
  tql::CallBuiltin(builtin_game_end, {});
  return Done(result);
}
TQL_REGISTER_CODE(
    tql_Script_anon_Contract_E_sign_tql_GlobalScript_Agreements_980728_Contract_E_sign_tql_GlobalScript_Agreements);

// The save is deleted a second after it was written, and the game ends:
// the next start is a new game. The function is bound to the global
// object, which outlives the room the director may leave meanwhile.
TQL_SCRIPT(tql_Script_Contract_E_sign) {
  ScriptFrame frame("tql_Script_Contract_E_sign");
  RValue end;
  Method_Create(
      &end,
      tql_Script_anon_Contract_E_sign_tql_GlobalScript_Agreements_980728_Contract_E_sign_tql_GlobalScript_Agreements,
      Object_GlobalObject());
  tql::CallBuiltin(builtin_call_later, {RValue(1), RValue(kSecondsUnits), end, RValue(false)}, self, other);
  return Done(result);
}
TQL_REGISTER_CODE(tql_Script_Contract_E_sign);

TQL_SCRIPT(tql_Script_Contract_Ebis_sign) {
  ScriptFrame frame("tql_Script_Contract_Ebis_sign");
  for (const CompiledCodeRef* f :
       {&global_agr_sight, &global_agr_hear, &global_agr_speak, &global_agr_eat, &global_agr_memories,
        &global_agr_lobby, &global_agr_monsters, &global_agr_bw, &global_agr_weak_white, &global_agr_lure_red,
        &global_agr_nogun_red, &global_agr_norun_green, &global_agr_moon})
    SetFlag(*f, false);
  return Done(result);
}
TQL_REGISTER_CODE(tql_Script_Contract_Ebis_sign);

// Nothing calls it any more: the first contract before its clauses were
// split into those of contract 0 and contract 1.
TQL_SCRIPT(tql_Script_Contract_1_signold) {
  ScriptFrame frame("tql_Script_Contract_1_signold");
  tql::SetGlobal(global_agr_healthmax, 3);
  for (const CompiledCodeRef* f :
       {&global_agr_sight, &global_agr_hear, &global_agr_speak, &global_agr_eat, &global_agr_memories})
    SetFlag(*f, false);
  SetFlag(global_agr_lobby, true);
  SetFlag(global_agr_monsters, true);
  SetFlag(global_agr_bw, false);
  SetPlayer(global_p_health, tql::Global(global_agr_healthmax));
  RValue list = tql::NewZeros(kListLength);
  for (int32_t at = 0; at < kListLength; ++at) tql::SetElement(list, at, kSpace);
  int32_t at = 0;
  for (const tql::StringConstant* line : {&kOld0, &kOld1, &kOld2, &kOld3, &kOld4, &kOld5, &kOld6, &kOld7})
    tql::SetElement(list, at++, *line);
  ClearOffer(self);
  CopyInForce(self, list);
  return Done(result);
}
TQL_REGISTER_CODE(tql_Script_Contract_1_signold);

// ---- Signing and refusing --------------------------------------------------------

namespace {

struct Signature {
  const tql::StringConstant* id;
  TQL_CompiledFunction sign;
};
const Signature kSignatures[] = {
    {&kId1, tql_Script_Contract_1_sign},
    {&kId1bis, tql_Script_Contract_1bis_sign},
    {&kId1biscomma, tql_Script_Contract_1bisComma_sign},
    {&kId1biscomma2, tql_Script_Contract_1bisComma2_sign},
    {&kId2, tql_Script_Contract_2_sign},
    {&kId2bis, tql_Script_Contract_2bis_sign},
    {&kIdE, tql_Script_Contract_E_sign},
};

// The agreements in force, one place per clause, the clauses out of force
// closed up and the list filled to its length with the number 0. The
// black-and-white layer follows its flag on the way.
RValue InForce(CInstance* self, CInstance* other) {
  std::vector<RValue> lines;
  auto clause = [&](bool present, const RValue& text) {
    if (present && !tql::Equals(text, kSpace)) lines.push_back(text);
  };
  auto keyed = [&](const CompiledCodeRef& flag, const tql::StringConstant& key) {
    if (Flag(flag)) clause(true, T(self, other, key));
  };
  keyed(global_agr_sight, kSignedSight);
  keyed(global_agr_hear, kSignedHear);
  keyed(global_agr_speak, kSignedSpeak);
  keyed(global_agr_memories, kSignedMemories);
  clause(true, TWith(self, other, kSignedHealth, tql::Global(global_agr_healthmax)));
  keyed(global_agr_lobby, kSignedLobby);
  keyed(global_agr_monsters, kSignedMonsters);
  clause(true, TWith(self, other, kSignedBullets, tql::Global(global_agr_bullets)));
  keyed(global_agr_bw, kSignedBw);
  tql::CallBuiltin(builtin_layer_set_visible, {kLayerBw, RValue(Flag(global_agr_bw))}, self, other);
  keyed(global_agr_norun_green, kSignedGreenslow);
  keyed(global_agr_lure_red, kSignedRedlure);
  keyed(global_agr_weak_white, kSignedWhiteweak);
  keyed(global_agr_nogun_red, kSignedRednogun);
  clause(true, T(self, other, kSignedOblige));

  RValue list = tql::NewZeros(kListLength);
  for (size_t at = 0; at < lines.size() && at < static_cast<size_t>(kListLength); ++at)
    tql::SetElement(list, static_cast<int32_t>(at), lines[at]);
  return list;
}

}  // namespace

TQL_SCRIPT(tql_Script_ContractSign) {
  ScriptFrame frame("tql_Script_ContractSign");
  const RValue& given = tql::Arg(argc, args, 0);
  const bool refresh = !tql::IsAbsent(given) && tql::Truthy(given);
  if (!refresh) {
    const RValue id = tql::Get(self, global_contract_type);
    for (const Signature& s : kSignatures) {
      if (id.Kind() == VALUE_STRING && tql::Equals(id, *s.id)) {
        tql::CallScript(s.sign, {}, self, other);
        break;
      }
    }
  }
  const RValue list = InForce(self, other);
  ClearOffer(self);
  CopyInForce(self, list);
  if (!refresh) {
    PlayOnDirector(self, kSoundSigned);
    world::CallDirector(self, global_StopText, {});
    world::CallDirector(self, global_SaveGame, {});
  }
  ReleaseLocks(self);
  return Done(result);
}
TQL_REGISTER_CODE(tql_Script_ContractSign);

TQL_SCRIPT(tql_Script_ContractDeny) {
  ScriptFrame frame("tql_Script_ContractDeny");
  ReleaseLocks(self);
  ClearOffer(self);
  PlayOnDirector(self, kSoundRefused);
  world::CallDirector(self, global_StopText, {});
  return Done(result);
}
TQL_REGISTER_CODE(tql_Script_ContractDeny);

// ---- The global script -------------------------------------------------------------

TQL_SCRIPT(tql_GlobalScript_Agreements) {
  ScriptFrame frame("tql_GlobalScript_Agreements");
  KKObjectBase* global = Object_GlobalObject();
  tql::BindGlobalMethod(global_Contract_start, tql_Script_Contract_start, global);
  tql::BindGlobalMethod(global_Contract_0_text, tql_Script_Contract_0_text, global);
  tql::CallScript(tql_Script_Contract_start, {}, self, other);
  struct Binding {
    const CompiledCodeRef* var;
    TQL_CompiledFunction function;
  };
  const Binding bindings[] = {
      {&global_Contract_1_signold, tql_Script_Contract_1_signold},
      {&global_Contract_1_text, tql_Script_Contract_1_text},
      {&global_Contract_1_sign, tql_Script_Contract_1_sign},
      {&global_Contract_1bis_text, tql_Script_Contract_1bis_text},
      {&global_Contract_1bis_sign, tql_Script_Contract_1bis_sign},
      {&global_Contract_1bisComma_text, tql_Script_Contract_1bisComma_text},
      {&global_Contract_1bisComma_sign, tql_Script_Contract_1bisComma_sign},
      {&global_Contract_1bisComma2_text, tql_Script_Contract_1bisComma2_text},
      {&global_Contract_1bisComma2_sign, tql_Script_Contract_1bisComma2_sign},
      {&global_Contract_2_text, tql_Script_Contract_2_text},
      {&global_Contract_2_sign, tql_Script_Contract_2_sign},
      {&global_Contract_2bis_text, tql_Script_Contract_2bis_text},
      {&global_Contract_2bis_sign, tql_Script_Contract_2bis_sign},
      {&global_Contract_E_text, tql_Script_Contract_E_text},
      {&global_Contract_E_sign, tql_Script_Contract_E_sign},
      {&global_Contract_Ebis_text, tql_Script_Contract_Ebis_text},
      {&global_Contract_Ebis_sign, tql_Script_Contract_Ebis_sign},
      {&global_ContractSign, tql_Script_ContractSign},
      {&global_ContractDeny, tql_Script_ContractDeny},
  };
  for (const Binding& b : bindings) tql::BindGlobalMethod(*b.var, b.function, global);
  return Done(result);
}
TQL_REGISTER_CODE(tql_GlobalScript_Agreements);
