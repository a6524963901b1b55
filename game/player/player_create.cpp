// obj_player's Create event (its state, the inventory from the save file,
// the pick-ups already taken removed, its model instance and emitter), its
// Begin Step (the controls of the frame), Room Start (the monsters' grid),
// Room End and Alarm 2 (the offer of more health after repeated deaths).
#include <cmath>

#include "game/common/script_constants.h"
#include "game/player/player_face.h"
#include "game/startup/startup_scripts.h"

TQL_BUILTIN(array_create);
TQL_BUILTIN(audio_emitter_create);
TQL_BUILTIN(audio_emitter_falloff);
TQL_BUILTIN(audio_emitter_free);
TQL_BUILTIN(audio_falloff_set_model);
TQL_BUILTIN(gamepad_set_axis_deadzone);
TQL_BUILTIN(ini_close);
TQL_BUILTIN(ini_open);
TQL_BUILTIN(ini_read_real);
TQL_BUILTIN(instance_activate_object);
TQL_BUILTIN(instance_deactivate_object);
TQL_BUILTIN(instance_destroy);
TQL_BUILTIN(layer_set_visible);
TQL_BUILTIN(mp_grid_add_instances);
TQL_BUILTIN(mp_grid_create);
TQL_BUILTIN(mp_grid_destroy);
TQL_BUILTIN(string);
TQL_BUILTIN(window_set_cursor);

TQL_GLOBAL(gp);
TQL_GLOBAL(deaths);
TQL_GLOBAL(mod_character);
TQL_GLOBAL(agr_bw);
TQL_GLOBAL(agr_healthmax);
TQL_GLOBAL(agr_bullets);
TQL_GLOBAL(acc_spd);
TQL_GLOBAL(walk_spd);
TQL_GLOBAL(run_spd);
TQL_GLOBAL(max_spd);
TQL_GLOBAL(p_cull);
TQL_GLOBAL(hasEquip);
TQL_GLOBAL(isGamepad);
TQL_GLOBAL(focusmoon);
TQL_GLOBAL(focusend);
TQL_GLOBAL(look_pitch);
TQL_GLOBAL(pointerOnScreen);
TQL_GLOBAL(malus_norun);
TQL_GLOBAL(malus_lure);
TQL_GLOBAL(malus_weak);
TQL_GLOBAL(model);
TQL_GLOBAL(stance_sit);
TQL_GLOBAL(anim_idle);
TQL_GLOBAL(anim_walk);
TQL_GLOBAL(anim_walk_bkwd);
TQL_GLOBAL(anim_run);
TQL_GLOBAL(anim_aim);
TQL_GLOBAL(anim_fire);
TQL_GLOBAL(anim_sit);
TQL_GLOBAL(anim_getup);
TQL_GLOBAL(aimcamera_timer);
TQL_GLOBAL(aimcamera_timer_max);
TQL_GLOBAL(p_health);
TQL_GLOBAL(lowHealth);
TQL_GLOBAL(i_item);
TQL_GLOBAL(i_keys);
TQL_GLOBAL(canSwitch);
TQL_GLOBAL(switchDir);
TQL_GLOBAL(i_weapon);
TQL_GLOBAL(snd_step);
TQL_GLOBAL(search_and_interact);
TQL_GLOBAL(search_and_hit);
TQL_GLOBAL(GetHit);
TQL_GLOBAL(grid);
TQL_GLOBAL(key_id);
TQL_GLOBAL(cut_begin);

TQL_STRING(kLayerBw, "ef_bw");
TQL_STRING(kSit, "sit");
TQL_STRING(kIdle, "idle");
TQL_STRING(kWalk, "walk");
TQL_STRING(kWalkBkwd, "walk_bkwd");
TQL_STRING(kRun2, "run_2");
TQL_STRING(kPickup, "pickup");
TQL_STRING(kAimGun, "aim_gun");
TQL_STRING(kFireGun, "fire_gun");
TQL_STRING(kStandup, "standup");
TQL_STRING(kSaveFile, "save.ini");
TQL_STRING(kItems, "items");
TQL_STRING(kItemPrefix, "item_");
TQL_STRING(kKeyPrefix, "key_");

namespace {

using namespace player;

constexpr int32_t kInventorySize = 20;
constexpr double kPadDeadZone = 0.6;
constexpr double kFalloffModel = 3, kFalloffReference = 64, kFalloffMaximum = 280, kFalloffFactor = 1;
constexpr double kFootsteps[] = {85, 54, 40, 16};
// The grid's cells, square, in pixels.
constexpr double kGridCell = 4;

void Put(CInstance* self, const CompiledCodeRef& var, const RValue& value) {
  tql::Set(self, var, value);
}

// Twenty counts of the section "items" under prefix + index, 0 when absent.
RValue ReadCounts(const tql::StringConstant& prefix) {
  RValue counts = tql::CallBuiltin(builtin_array_create, {RValue(kInventorySize), RValue(kNoone)});
  for (int32_t i = 0; i < kInventorySize; ++i) {
    const RValue key = tql::Add(prefix, tql::CallBuiltin(builtin_string, {RValue(i)}));
    tql::SetElement(counts, i, tql::CallBuiltin(builtin_ini_read_real, {kItems, key, RValue(0)}));
  }
  return counts;
}

// Every instance of the object goes when the weapon it stands for is carried.
void RemoveTaken(double object, const RValue& carried) {
  if (Exists(object) && tql::Truthy(carried)) tql::CallBuiltin(builtin_instance_destroy, {RValue(object)});
}

// Keys 1 to 19 already taken leave the room; key 0 is never looked at.
void RemoveTakenKeys(CInstance* self) {
  if (!Exists(kObjItem)) return;
  const RValue keys = tql::Get(self, global_i_keys);
  for (int32_t i = 1; i < kInventorySize; ++i) {
    if (!tql::Equal(tql::ElementReal(keys, i), 1)) continue;
    CInstance* item = self;
    CInstance* other = self;
    for (WithScope with(item, other, RValue(kObjItem)); with.Next();) {
      if (tql::Equals(tql::Get(item, global_key_id), RValue(i)))
        tql::CallBuiltin(builtin_instance_destroy, {}, item, other);
    }
  }
}

}  // namespace

TQL_SCRIPT(tql_Object_obj_player_Create_0) {
  ScriptFrame frame("tql_Object_obj_player_Create_0");
  // 1. Motion, view and looks.
  tql::Set(self, global_spd, 0);
  tql::Set(self, global_acc_spd, 0.05);
  tql::Set(self, global_walk_spd, 0.25);
  tql::Set(self, global_run_spd, 0.5);
  Put(self, global_max_spd, tql::Get(self, global_walk_spd));
  tql::Set(self, global_p_cull, 0);
  Put(self, global_hasEquip, RValue(false));
  Put(self, global_isGamepad, RValue(false));
  tql::Set(self, global_z, 0);
  tql::Set(self, global_zheight, 44);
  tql::Set(self, global_look_dir, 0);
  Put(self, global_focusmoon, RValue(false));
  Put(self, global_focusend, RValue(false));
  self->SetImageAngle(0);
  tql::Set(self, global_look_pitch, -40);
  Put(self, global_pointerOnScreen, RValue(false));
  // 2, 3. The pad's dead zone; the agreement's black-and-white layer.
  tql::CallBuiltin(builtin_gamepad_set_axis_deadzone, {tql::Global(global_gp), RValue(kPadDeadZone)});
  tql::CallBuiltin(builtin_layer_set_visible, {kLayerBw, RValue(tql::Truthy(tql::Global(global_agr_bw)))});
  // 4. No penalties until the first step finds a zone.
  for (const CompiledCodeRef* malus :
       {&global_malus_norun, &global_malus_lure, &global_malus_weak, &global_malus_nogun})
    Put(self, *malus, RValue(false));
  // 5. The character, its three hand-held parts hidden.
  Put(self, global_model, tql::Global(global_mod_character));
  Put(self, global_mainInst,
      tql::CallScript(tql_Script_pmf_instance_create, {tql::Get(self, global_model)}, self, other));
  RValue hidden = tql::MemberOf(Model(self), global_hidejak);
  for (int32_t part = 1; part <= 3; ++part) tql::SetElement(hidden, part, RValue(true));
  // 6. Stance and animation names.
  Put(self, global_stance, kSit);
  tql::Set(self, global_stance_sit, 0);
  Put(self, global_anim_idle, kIdle);
  Put(self, global_anim_walk, kWalk);
  Put(self, global_anim_walk_bkwd, kWalkBkwd);
  Put(self, global_anim_run, kRun2);
  Put(self, global_anim_act, kPickup);
  Put(self, global_anim_aim, kAimGun);
  Put(self, global_anim_fire, kFireGun);
  Put(self, global_anim_sit, kSit);
  Put(self, global_anim_getup, kStandup);
  tql::Set(self, global_aimcamera_timer, 0);
  tql::Set(self, global_aimcamera_timer_max, 15);
  // 7. Health and bullets by the agreements.
  Put(self, global_p_health, tql::Global(global_agr_healthmax));
  Put(self, global_lowHealth, RValue(tql::Less(tql::GetReal(self, global_p_health), 2)));
  Put(self, global_isActing, RValue(false));
  Put(self, global_isAnimation, RValue(false));
  Put(self, global_isHurt, RValue(false));
  Put(self, global_bullets, tql::Global(global_agr_bullets));
  // 8. The inventory from the save file.
  tql::CallBuiltin(builtin_ini_open, {kSaveFile});
  Put(self, global_i_item, ReadCounts(kItemPrefix));
  Put(self, global_i_keys, ReadCounts(kKeyPrefix));
  tql::CallBuiltin(builtin_ini_close, {});
  // 9, 10. The weapons carried: bare hands always, the others by count.
  Put(self, global_canSwitch, RValue(true));
  tql::Set(self, global_switchDir, 1);
  tql::Set(self, global_i_weapon_equip, 0);
  const RValue items = tql::Get(self, global_i_item);
  Put(self, global_i_weapon,
      tql::NewArray({RValue(true), tql::Element(items, 1), tql::Element(items, 2), tql::Element(items, 3)}));
  // 11. What the save says was taken is gone from the room.
  const RValue weapons = tql::Get(self, global_i_weapon);
  RemoveTaken(kObjCrowbar, tql::Element(weapons, kCrowbar));
  RemoveTaken(kObjItemGun, tql::Element(weapons, kGun));
  RemoveTaken(kObjItemCamera, tql::Element(weapons, kCamera));
  RemoveTakenKeys(self);
  // 12, 13. Every sound of the character comes from its emitter.
  Put(self, global_s_emit, tql::CallBuiltin(builtin_audio_emitter_create, {}));
  tql::CallBuiltin(builtin_audio_falloff_set_model, {RValue(kFalloffModel)});
  tql::CallBuiltin(builtin_audio_emitter_falloff, {tql::Get(self, global_s_emit), RValue(kFalloffReference),
                                                   RValue(kFalloffMaximum), RValue(kFalloffFactor)});
  // The footsteps are references to the sound assets, as a zone's are.
  RValue steps = tql::NewZeros(4);
  for (int32_t k = 0; k < 4; ++k) {
    RValue sound;
    RValue_ConstructRefTyped(&sound, REF_SOUND, static_cast<int32_t>(kFootsteps[k]));
    tql::SetElement(steps, k, sound);
  }
  Put(self, global_snd_step, steps);
  // 14, 15. No cursor; the control flags exist before the first step.
  tql::CallBuiltin(builtin_window_set_cursor, {RValue(-1)});
  tql::CallScript(tql_Script_SetControls, {}, self, other);
  // 16. The methods other objects call.
  tql::BindMethod(self, global_search_and_interact, PLAYER_METHOD(search_and_interact));
  tql::BindMethod(self, global_search_and_hit, PLAYER_METHOD(search_and_hit));
  tql::BindMethod(self, global_GetHit, PLAYER_METHOD(GetHit));
  return result;
}
TQL_REGISTER_CODE(tql_Object_obj_player_Create_0);

// Begin Step: the controls of this frame, before any step reads them.
TQL_SCRIPT(tql_Object_obj_player_Step_1) {
  ScriptFrame frame("tql_Object_obj_player_Step_1");
  tql::CallScript(tql_Script_SetControls, {}, self, other);
  return result;
}
TQL_REGISTER_CODE(tql_Object_obj_player_Step_1);

// Room Start: the grid the monsters plan their paths on, every collider's
// box blocked and the doors left out; then alarm 2 for the next frame.
TQL_SCRIPT(tql_Object_obj_player_Other_4) {
  ScriptFrame frame("tql_Object_obj_player_Other_4");
  tql::CallBuiltin(builtin_instance_deactivate_object, {RValue(kObjDoor)}, self, other);
  const double columns = std::trunc(tql::Real(tql::GetBuiltin(self, "room_width")) / kGridCell);
  const double rows = std::trunc(tql::Real(tql::GetBuiltin(self, "room_height")) / kGridCell);
  Put(self, global_grid,
      tql::CallBuiltin(builtin_mp_grid_create, {RValue(0), RValue(0), RValue(columns), RValue(rows),
                                                RValue(kGridCell), RValue(kGridCell)}));
  tql::CallBuiltin(builtin_mp_grid_add_instances,
                   {tql::Get(self, global_grid), RValue(kObjWalls), RValue(false)}, self, other);
  tql::CallBuiltin(builtin_instance_activate_object, {RValue(kObjDoor)}, self, other);
  self->SetAlarm(2, 1);
  return result;
}
TQL_REGISTER_CODE(tql_Object_obj_player_Other_4);

// Room End: the emitter, and the grid, which the next room's player (after
// a restart, the same room's) makes anew.
TQL_SCRIPT(tql_Object_obj_player_Other_5) {
  ScriptFrame frame("tql_Object_obj_player_Other_5");
  tql::CallBuiltin(builtin_audio_emitter_free, {tql::Get(self, global_s_emit)});
  const RValue grid = tql::Get(self, global_grid);
  if (!tql::IsAbsent(grid)) {
    tql::CallBuiltin(builtin_mp_grid_destroy, {grid});
    Put(self, global_grid, RValue());
  }
  return result;
}
TQL_REGISTER_CODE(tql_Object_obj_player_Other_5);

// Alarm 2: once the director's opening scene is over, repeated deaths bring
// an optional contract's trigger onto the character.
TQL_SCRIPT(tql_Object_obj_player_Alarm_2) {
  ScriptFrame frame("tql_Object_obj_player_Alarm_2");
  if (!tql::Equal(tql::Real(Director(global_cut_begin)), 0)) {
    self->SetAlarm(2, 10);
    return result;
  }
  const double deaths = tql::Real(tql::Global(global_deaths));
  double bring = -1;
  if (!tql::Less(deaths, 5)) {
    if (Exists(kObjTrContract1bisComma2)) bring = kObjTrContract1bisComma2;
  } else if (!tql::Less(deaths, 3)) {
    if (Exists(kObjTrContract1bisComma)) bring = kObjTrContract1bisComma;
  }
  if (bring < 0) return result;
  CInstance* trigger = self;
  CInstance* player = self;
  for (WithScope with(trigger, player, RValue(bring)); with.Next();)
    trigger->SetPosition(player->x, player->y);
  return result;
}
TQL_REGISTER_CODE(tql_Object_obj_player_Alarm_2);
