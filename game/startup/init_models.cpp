// InitModels of the script file Init: every model and model texture the
// game draws, loaded into globals in one fixed order. OBJ files go through
// the game's own reader (model_load), the four characters through the model
// library's loader (a missing one leaves -1), textures are sprite
// sub-images. The file names are the models folder (dir) and the names
// below; the model files and sprites themselves are the game's content.
//
// The three loops count with the caller's own variable i, as written, so
// the caller's i ends at the number of sub-images of sprite 52. Each run
// loads everything again and replaces the globals without freeing the old
// buffers and models.
#include <cstdint>

#include "game/common/script_constants.h"
#include "game/common/script_struct.h"
#include "game/model/model_scripts.h"
#include "game/startup/startup_scripts.h"

TQL_BUILTIN(array_create);
TQL_BUILTIN(array_length);
TQL_BUILTIN(sprite_get_number);
TQL_BUILTIN(sprite_get_texture);
TQL_GLOBAL(dir);
TQL_GLOBAL(lang_index);
TQL_GLOBAL(i);
TQL_GLOBAL(mod_item);
TQL_GLOBAL(tex_item);
TQL_GLOBAL(mod_crowbar);
TQL_GLOBAL(tex_crowbar);
TQL_GLOBAL(mod_item_gun);
TQL_GLOBAL(tex_item_gun);
TQL_GLOBAL(mod_key);
TQL_GLOBAL(tex_key);
TQL_GLOBAL(mod_character);
TQL_GLOBAL(mod_monster_toy);
TQL_GLOBAL(tex_monster_toy);
TQL_GLOBAL(mod_monster_doll);
TQL_GLOBAL(tex_monster_doll);
TQL_GLOBAL(mod_keeper);
TQL_GLOBAL(tex_keeper);
TQL_GLOBAL(mod_skybox);
TQL_GLOBAL(tex_skybox);
TQL_GLOBAL(mod_house);
TQL_GLOBAL(tex_house);
TQL_GLOBAL(mod_shapes);
TQL_GLOBAL(mod_map_manor);
TQL_GLOBAL(tex_manor);
TQL_GLOBAL(mod_door_frame);
TQL_GLOBAL(tex_door_frame);
TQL_GLOBAL(mod_door);
TQL_GLOBAL(tex_door);
TQL_GLOBAL(mod_camera_head);
TQL_GLOBAL(mod_camera_head_b);
TQL_GLOBAL(mod_camera_holder);
TQL_GLOBAL(tex_camera);
TQL_GLOBAL(mod_button);
TQL_GLOBAL(mod_moon);
TQL_GLOBAL(tex_moon);
TQL_GLOBAL(tex_furnitures);
TQL_GLOBAL(mod_map_window);
TQL_GLOBAL(mod_map_window_broken);
TQL_GLOBAL(mod_window);
TQL_GLOBAL(mod_window_broken);
TQL_GLOBAL(mod_erogator);
TQL_GLOBAL(mod_lock);
TQL_GLOBAL(mod_lock_broken);
TQL_GLOBAL(tex_lock);
TQL_GLOBAL(mod_window_shutter_closed);
TQL_GLOBAL(mod_window_shutter_open);
TQL_GLOBAL(mod_door_shutter_closed);
TQL_GLOBAL(tex_window_shutter);
TQL_GLOBAL(mod_print_40x);
TQL_GLOBAL(tex_print_40x);
TQL_GLOBAL(mod_storage_shelf_1);
TQL_GLOBAL(mod_storage_shelf_2);
TQL_GLOBAL(mod_storage_shelf_3);
TQL_GLOBAL(tex_storage_shelf);
TQL_GLOBAL(mod_computer);
TQL_GLOBAL(tex_computer);
TQL_GLOBAL(mod_poster);
TQL_GLOBAL(tex_poster);
TQL_GLOBAL(mod_fridge);
TQL_GLOBAL(tex_fridge);
TQL_GLOBAL(mod_panel);
TQL_GLOBAL(tex_panel);
TQL_GLOBAL(mod_lamp);
TQL_GLOBAL(mod_safe);
TQL_GLOBAL(tex_safe);
TQL_GLOBAL(mod_kitchen);
TQL_GLOBAL(mod_chair);
TQL_GLOBAL(mod_locker);
TQL_GLOBAL(mod_locker_fenced);
TQL_GLOBAL(mod_locker_fenced_door);
TQL_GLOBAL(mod_drawer_metal);
TQL_GLOBAL(mod_sofa);
TQL_GLOBAL(mod_sofa_double);
TQL_GLOBAL(mod_stool);
TQL_GLOBAL(mod_stool_round);
TQL_GLOBAL(mod_table_big);
TQL_GLOBAL(mod_table_small);

TQL_STRING(kModKeyGenericObj, "mod_key_generic.obj");
TQL_STRING(kModCrowbarObj, "mod_crowbar.obj");
TQL_STRING(kModGunObj, "mod_gun.obj");
TQL_STRING(kVessaTexturedPmf, "vessa_textured.pmf");
TQL_STRING(kCharMonsterToyPmf, "char_monster_toy.pmf");
TQL_STRING(kCharMonsterDollPmf, "char_monster_doll.pmf");
TQL_STRING(kCharKeeperPmf, "char_keeper.pmf");
TQL_STRING(kSkyboxObj, "skybox.obj");
TQL_STRING(kHouseObj, "house.obj");
TQL_STRING(kModShapesEngObj, "mod_shapes_eng.obj");
TQL_STRING(kModShapesObj, "mod_shapes.obj");
TQL_STRING(kModShapesNoneObj, "mod_shapes_none.obj");
TQL_STRING(kModMapManor2Obj, "mod_map_manor2.obj");
TQL_STRING(kModDoorFrameObj, "mod_door_frame.obj");
TQL_STRING(kModDoorObj, "mod_door.obj");
TQL_STRING(kModCameraHeadObj, "mod_camera_head.obj");
TQL_STRING(kModCameraHeadBObj, "mod_camera_head_b.obj");
TQL_STRING(kModCameraHolderObj, "mod_camera_holder.obj");
TQL_STRING(kModButtonObj, "mod_button.obj");
TQL_STRING(kModMoonObj, "mod_moon.obj");
TQL_STRING(kModMapWindowObj, "mod_map_window.obj");
TQL_STRING(kModMapWindowBrokenObj, "mod_map_window_broken.obj");
TQL_STRING(kModWindowObj, "mod_window.obj");
TQL_STRING(kModWindowBrokenObj, "mod_window_broken.obj");
TQL_STRING(kModErogatorObj, "mod_erogator.obj");
TQL_STRING(kModLockObj, "mod_lock.obj");
TQL_STRING(kModLockBrokenObj, "mod_lock_broken.obj");
TQL_STRING(kModWindowShutterClosedObj, "mod_window_shutter_closed.obj");
TQL_STRING(kModWindowShutterOpenObj, "mod_window_shutter_open.obj");
TQL_STRING(kModDoorShutterClosedObj, "mod_door_shutter_closed.obj");
TQL_STRING(kModPrint40xObj, "mod_print_40x.obj");
TQL_STRING(kModStorageShelfObj, "mod_storage_shelf.obj");
TQL_STRING(kModStorageShelf2Obj, "mod_storage_shelf_2.obj");
TQL_STRING(kModStorageShelf3Obj, "mod_storage_shelf_3.obj");
TQL_STRING(kModComputerObj, "mod_computer.obj");
TQL_STRING(kModPosterObj, "mod_poster.obj");
TQL_STRING(kModFridgeObj, "mod_fridge.obj");
TQL_STRING(kModPanelObj, "mod_panel.obj");
TQL_STRING(kModLampObj, "mod_lamp.obj");
TQL_STRING(kModSafeObj, "mod_safe.obj");
TQL_STRING(kModKitchenObj, "mod_kitchen.obj");
TQL_STRING(kModChairObj, "mod_chair.obj");
TQL_STRING(kModLockerObj, "mod_locker.obj");
TQL_STRING(kModFencedLockerObj, "mod_fenced_locker.obj");
TQL_STRING(kModFencedLockerDoorObj, "mod_fenced_locker_door.obj");
TQL_STRING(kModMetalDrawerObj, "mod_metal_drawer.obj");
TQL_STRING(kModSofaObj, "mod_sofa.obj");
TQL_STRING(kModSofaDoubleObj, "mod_sofa_double.obj");
TQL_STRING(kModStoolObj, "mod_stool.obj");
TQL_STRING(kModStoolRoundObj, "mod_stool_round.obj");
TQL_STRING(kModTableBigObj, "mod_table_big.obj");
TQL_STRING(kModTableSmallObj, "mod_table_small.obj");

namespace {

// The entries of the item arrays before they are filled: no instance.
constexpr double kNoone = -4;

RValue Obj(const RValue& file) {
  return tql::CallScript(tql_Script_model_load, {tql::Add(tql::Global(global_dir), file)});
}
RValue Pmf(const RValue& file) {
  return tql::CallScript(tql_Script_pmf_model_load, {tql::Add(tql::Global(global_dir), file)});
}
RValue Texture(int32_t sprite, const RValue& subimage) {
  return tql::CallBuiltin(builtin_sprite_get_texture, {RValue(sprite), subimage});
}

// for (i = 0; i < array_length(array); i += 1) body(i), with the caller's
// i and the length read again on every pass.
template <typename Body>
void ForEachEntry(CInstance* self, const CompiledCodeRef& array, Body body) {
  tql::SetSelfMember(self, global_i, RValue(0));
  for (;;) {
    const RValue i = tql::SelfMember(self, global_i);
    if (!tql::Less(tql::Real(i), tql::CallBuiltinReal(builtin_array_length, {tql::Global(array)}))) break;
    body(RValue_AsInt32(&i));
    tql::SetSelfMember(self, global_i, tql::Add(tql::SelfMember(self, global_i), RValue(1)));
  }
}

}  // namespace

TQL_SCRIPT(tql_Script_InitModels) {
  ScriptFrame frame("tql_Script_InitModels");
  tql::SetGlobal(global_mod_item, tql::CallBuiltin(builtin_array_create, {RValue(20), RValue(kNoone)}));
  tql::SetGlobal(global_tex_item, tql::CallBuiltin(builtin_array_create, {RValue(20), RValue(kNoone)}));
  ForEachEntry(self, global_mod_item, [&](int32_t i) {
    tql::SetElement(tql::Global(global_mod_item), i, Obj(kModKeyGenericObj));
    tql::SetElement(tql::Global(global_tex_item), i, Texture(19, RValue(0)));
  });
  tql::SetGlobal(global_mod_crowbar, Obj(kModCrowbarObj));
  tql::SetGlobal(global_tex_crowbar, Texture(14, RValue(0)));
  tql::SetGlobal(global_mod_item_gun, Obj(kModGunObj));
  tql::SetGlobal(global_tex_item_gun, Texture(13, RValue(0)));
  tql::SetGlobal(global_mod_key, tql::CallBuiltin(builtin_array_create, {RValue(20)}));
  tql::SetGlobal(global_tex_key, tql::CallBuiltin(builtin_array_create, {RValue(20)}));
  ForEachEntry(self, global_mod_key, [&](int32_t i) {
    tql::SetElement(tql::Global(global_mod_key), i, Obj(kModKeyGenericObj));
    tql::SetElement(tql::Global(global_tex_key), i, Texture(19, RValue(0)));
  });
  tql::SetGlobal(global_mod_character, Pmf(kVessaTexturedPmf));
  tql::SetGlobal(global_mod_monster_toy, Pmf(kCharMonsterToyPmf));
  tql::SetGlobal(global_tex_monster_toy, Texture(2, RValue(0)));
  tql::SetGlobal(global_mod_monster_doll, Pmf(kCharMonsterDollPmf));
  tql::SetGlobal(global_tex_monster_doll, Texture(11, RValue(0)));
  tql::SetGlobal(global_mod_keeper, Pmf(kCharKeeperPmf));
  tql::SetGlobal(global_tex_keeper, Texture(25, RValue(0)));
  tql::SetGlobal(global_mod_skybox, Obj(kSkyboxObj));
  tql::SetGlobal(global_tex_skybox, Texture(46, RValue(0)));
  tql::SetGlobal(global_mod_house, Obj(kHouseObj));
  tql::SetGlobal(global_tex_house, Texture(49, RValue(0)));
  tql::SetElement(tql::Global(global_mod_shapes), 0, Obj(kModShapesEngObj));
  tql::SetElement(tql::Global(global_mod_shapes), 1, Obj(kModShapesObj));
  tql::SetElement(tql::Global(global_mod_shapes), 2, Obj(kModShapesNoneObj));
  tql::SetGlobal(global_mod_map_manor, Obj(kModMapManor2Obj));
  tql::SetGlobal(global_tex_manor, Texture(24, RValue(0)));
  tql::SetGlobal(global_mod_door_frame, Obj(kModDoorFrameObj));
  tql::SetGlobal(global_tex_door_frame, Texture(49, RValue(0)));
  tql::SetGlobal(global_mod_door, Obj(kModDoorObj));
  tql::SetGlobal(global_tex_door, Texture(49, RValue(0)));
  tql::SetGlobal(global_mod_camera_head, Obj(kModCameraHeadObj));
  tql::SetGlobal(global_mod_camera_head_b, Obj(kModCameraHeadBObj));
  tql::SetGlobal(global_mod_camera_holder, Obj(kModCameraHolderObj));
  tql::SetGlobal(global_tex_camera, Texture(47, RValue(0)));
  tql::SetGlobal(global_mod_button, Obj(kModButtonObj));
  tql::SetGlobal(global_mod_moon, Obj(kModMoonObj));
  tql::SetGlobal(global_tex_moon, Texture(33, RValue(0)));
  tql::SetGlobal(global_tex_furnitures, Texture(62, RValue(0)));
  tql::SetGlobal(global_mod_map_window, Obj(kModMapWindowObj));
  tql::SetGlobal(global_mod_map_window_broken, Obj(kModMapWindowBrokenObj));
  tql::SetGlobal(global_mod_window, Obj(kModWindowObj));
  tql::SetGlobal(global_mod_window_broken, Obj(kModWindowBrokenObj));
  tql::SetGlobal(global_mod_erogator, Obj(kModErogatorObj));
  tql::SetGlobal(global_mod_lock, Obj(kModLockObj));
  tql::SetGlobal(global_mod_lock_broken, Obj(kModLockBrokenObj));
  tql::SetGlobal(global_tex_lock, Texture(0, RValue(0)));
  tql::SetGlobal(global_mod_window_shutter_closed, Obj(kModWindowShutterClosedObj));
  tql::SetGlobal(global_mod_window_shutter_open, Obj(kModWindowShutterOpenObj));
  tql::SetGlobal(global_mod_door_shutter_closed, Obj(kModDoorShutterClosedObj));
  tql::SetGlobal(global_tex_window_shutter, Texture(63, RValue(0)));
  tql::SetGlobal(global_mod_print_40x, Obj(kModPrint40xObj));
  tql::SetGlobal(global_tex_print_40x, Texture(18, RValue(0)));
  tql::SetGlobal(global_mod_storage_shelf_1, Obj(kModStorageShelfObj));
  tql::SetGlobal(global_mod_storage_shelf_2, Obj(kModStorageShelf2Obj));
  tql::SetGlobal(global_mod_storage_shelf_3, Obj(kModStorageShelf3Obj));
  tql::SetGlobal(global_tex_storage_shelf, Texture(35, RValue(0)));
  tql::SetGlobal(global_mod_computer, Obj(kModComputerObj));
  tql::SetGlobal(global_tex_computer, Texture(59, RValue(0)));
  tql::SetGlobal(global_mod_poster, Obj(kModPosterObj));
  tql::SetGlobal(global_tex_poster, Texture(28, tql::Global(global_lang_index)));
  tql::SetGlobal(global_mod_fridge, Obj(kModFridgeObj));
  tql::SetGlobal(global_tex_fridge, Texture(34, RValue(0)));
  tql::SetGlobal(global_mod_panel, Obj(kModPanelObj));
  tql::SetGlobal(
      global_tex_panel,
      tql::CallBuiltin(builtin_array_create, {tql::CallBuiltin(builtin_sprite_get_number, {RValue(52)})}));
  ForEachEntry(self, global_tex_panel,
               [&](int32_t i) { tql::SetElement(tql::Global(global_tex_panel), i, Texture(52, RValue(i))); });
  tql::SetGlobal(global_mod_lamp, Obj(kModLampObj));
  tql::SetGlobal(global_mod_safe, Obj(kModSafeObj));
  tql::SetGlobal(global_tex_safe, Texture(15, RValue(0)));
  tql::SetGlobal(global_mod_kitchen, Obj(kModKitchenObj));
  tql::SetGlobal(global_mod_chair, Obj(kModChairObj));
  tql::SetGlobal(global_mod_locker, Obj(kModLockerObj));
  tql::SetGlobal(global_mod_locker_fenced, Obj(kModFencedLockerObj));
  tql::SetGlobal(global_mod_locker_fenced_door, Obj(kModFencedLockerDoorObj));
  tql::SetGlobal(global_mod_drawer_metal, Obj(kModMetalDrawerObj));
  tql::SetGlobal(global_mod_sofa, Obj(kModSofaObj));
  tql::SetGlobal(global_mod_sofa_double, Obj(kModSofaDoubleObj));
  tql::SetGlobal(global_mod_stool, Obj(kModStoolObj));
  tql::SetGlobal(global_mod_stool_round, Obj(kModStoolRoundObj));
  tql::SetGlobal(global_mod_table_big, Obj(kModTableBigObj));
  tql::SetGlobal(global_mod_table_small, Obj(kModTableSmallObj));
  RValue_AssignUndefined(&result);
  return result;
}
TQL_REGISTER_CODE(tql_Script_InitModels);
