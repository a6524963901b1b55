// The director's saved progress in "save.ini": the player's inventory, the
// agreement flags, the door panel and the deaths written; the flags read
// back into the globals with their defaults; and the panel hush message,
// given once to a player who has not died yet.
#include "game/common/game_assets.h"
#include "game/common/script_constants.h"
#include "game/director/director_access.h"
#include "game/director/director_scripts.h"
#include "game/startup/startup_scripts.h"

TQL_BUILTIN(ini_open);
TQL_BUILTIN(ini_write_real);
TQL_BUILTIN(ini_read_real);
TQL_BUILTIN(ini_close);
TQL_BUILTIN(array_length);
TQL_BUILTIN(string);

TQL_GLOBAL(i);
TQL_GLOBAL(i_keys);
TQL_GLOBAL(i_item);
TQL_GLOBAL(deaths);
TQL_GLOBAL(panel_hush);
TQL_GLOBAL(panel_hush_num);
TQL_GLOBAL(SetHush);
TQL_GLOBAL(agr_healthmax);
TQL_GLOBAL(agr_lobby);
TQL_GLOBAL(agr_monsters);
TQL_GLOBAL(agr_bw);
TQL_GLOBAL(agr_bullets);
TQL_GLOBAL(agr_weak_white);
TQL_GLOBAL(agr_lure_red);
TQL_GLOBAL(agr_nogun_red);
TQL_GLOBAL(agr_norun_green);
TQL_GLOBAL(door_panel);

TQL_STRING(kSaveFile, "save.ini");
TQL_STRING(kItems, "items");
TQL_STRING(kAgreement, "agreement");
TQL_STRING(kKeyPrefix, "key_");
TQL_STRING(kItemPrefix, "item_");
TQL_STRING(kHushBlood, "hush_blood");

namespace {

using director::GetReal;
using director::Set;

// The agreement section's keys, each named like its global, with the value
// a missing key reads as.
struct AgreementKey {
  const CompiledCodeRef* global;
  double fallback;
};
const AgreementKey kAgreementKeys[] = {
    {&global_agr_healthmax, 1}, {&global_agr_lobby, 0},     {&global_agr_monsters, 0},
    {&global_agr_bw, 0},        {&global_agr_bullets, 1},   {&global_agr_weak_white, 0},
    {&global_agr_lure_red, 0},  {&global_agr_nogun_red, 0}, {&global_agr_norun_green, 0},
    {&global_door_panel, 0},    {&global_deaths, 0},
};

constexpr int32_t kSoundPanelHush = 15;
constexpr double kPanelUses = 7, kPanelHushSeconds = 5;

// Every slot of one of the player's arrays under prefix + slot.
void WriteSlots(CInstance* self, const CompiledCodeRef& array, const RValue& prefix) {
  const RValue player(game_assets::kObjPlayer);
  Set(self, global_i, 0);
  while (tql::Less(GetReal(self, global_i),
                   tql::CallBuiltinReal(builtin_array_length, {director::GetOn(self, player, array)}))) {
    const RValue slot = director::Get(self, global_i);
    const RValue key = tql::Add(prefix, tql::CallBuiltin(builtin_string, {slot}));
    tql::CallBuiltin(builtin_ini_write_real, {kItems, key,
                                              tql::Element(director::GetOn(self, player, array),
                                                           static_cast<int32_t>(tql::Real(slot)))});
    Set(self, global_i, GetReal(self, global_i) + 1);
  }
}

}  // namespace

// SaveGame(): the inventory, then the agreement section.
TQL_SCRIPT(tql_Script_SaveGame_tql_Object_obj_camera_Create_0) {
  ScriptFrame frame("tql_Script_SaveGame_tql_Object_obj_camera_Create_0");
  RValue_AssignUndefined(&result);
  tql::CallBuiltin(builtin_ini_open, {kSaveFile});
  WriteSlots(self, global_i_keys, kKeyPrefix);
  WriteSlots(self, global_i_item, kItemPrefix);
  for (const AgreementKey& k : kAgreementKeys)
    tql::CallBuiltin(builtin_ini_write_real,
                     {kAgreement, RValue(k.global->name), RValue(tql::Real(tql::Global(*k.global)))});
  tql::CallBuiltin(builtin_ini_close, {});
  return result;
}
TQL_REGISTER_CODE(tql_Script_SaveGame_tql_Object_obj_camera_Create_0);

// LoadGame(): the agreement section into the globals; a missing file or
// key gives its default.
TQL_SCRIPT(tql_Script_LoadGame_tql_Object_obj_camera_Create_0) {
  ScriptFrame frame("tql_Script_LoadGame_tql_Object_obj_camera_Create_0");
  RValue_AssignUndefined(&result);
  tql::CallBuiltin(builtin_ini_open, {kSaveFile});
  for (const AgreementKey& k : kAgreementKeys)
    tql::SetGlobal(*k.global, tql::CallBuiltin(builtin_ini_read_real,
                                               {kAgreement, RValue(k.global->name), RValue(k.fallback)}));
  tql::CallBuiltin(builtin_ini_close, {});
  return result;
}
TQL_REGISTER_CODE(tql_Script_LoadGame_tql_Object_obj_camera_Create_0);

// CheckPanelHush(): one use of the door panel; the eighth with no death
// gives the message, once per director.
TQL_SCRIPT(tql_Script_CheckPanelHush_tql_Object_obj_camera_Create_0) {
  ScriptFrame frame("tql_Script_CheckPanelHush_tql_Object_obj_camera_Create_0");
  RValue_AssignUndefined(&result);
  if (!tql::Equal(tql::Real(tql::Global(global_deaths)), 0)) return result;
  if (tql::Truthy(director::Get(self, global_panel_hush))) return result;
  Set(self, global_panel_hush_num, GetReal(self, global_panel_hush_num) + 1);
  if (tql::Greater(GetReal(self, global_panel_hush_num), kPanelUses)) {
    director::SetBool(self, global_panel_hush, true);
    director::CallIfMethod(self, self, global_SetHush,
                           {tql::CallScript(tql_Script_T, {kHushBlood}, self, self),
                            director::Asset(REF_SOUND, kSoundPanelHush), RValue(kPanelHushSeconds)});
  }
  return result;
}
TQL_REGISTER_CODE(tql_Script_CheckPanelHush_tql_Object_obj_camera_Create_0);
