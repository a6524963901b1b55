#pragma once
// What the game's code fixes about its data file and its included files:
// the objects it names by index, the sprite, sound, font and shader slots it
// uses, the model and language files it opens, the layers and placed
// instances it names. The game's code reads these constants instead of bare
// numbers, and the content build checks the data file it writes against the
// same table, so the two cannot drift apart.
//
// Plain constants only: the content tools include this without the runtime.
#include <cstdint>

namespace game_assets {

// ---- Objects ---------------------------------------------------------------

struct FixedObject {
  int32_t index;
  const char* name;
};

// Objects the code names by index, with the names the code knows them by.
inline constexpr FixedObject kNamedObjects[] = {
    {4, "obj_trigger_lock"},
    {11, "obj_locker_fenced_door"},
    {12, "obj_door"},
    {13, "obj_floor_green"},
    {15, "obj_keeper"},
    {17, "obj_moon"},
    {26, "obj_monster_doll"},
    {28, "obj_tr_contract_2bis"},
    {30, "obj_window"},
    {31, "obj_trigger"},
    {34, "obj_panel"},
    {35, "obj_floor_white"},
    {36, "obj_window_shutter"},
    {40, "obj_item_camera"},
    {42, "obj_tr_ambush"},
    {45, "obj_tr_contract_1bis"},
    {46, "obj_tr_contract_1bisComma"},
    {47, "obj_floor_m"},
    {51, "obj_camera"},
    {56, "obj_player"},
    {59, "obj_jump"},
    {61, "obj_floor_k"},
    {68, "obj_camera_trigger"},
    {70, "obj_camera_spot"},
    {72, "obj_item_gun"},
    {73, "obj_monster_doll2"},
    {76, "obj_crowbar"},
    {78, "obj_floor_red"},
    {80, "obj_tr_contract_1bisComma2"},
    {84, "obj_skybox"},
    {86, "obj_button"},
    {89, "obj_item"},
    {90, "obj_tr_contract_2"},
};

// Objects the code knows only by their role; the names are the data's own.
inline constexpr int32_t kObjLureSpot = 5;       // where the red-floor lure brings object 73
inline constexpr int32_t kObjWalls = 21;         // what blocks movement, probes and the monsters' grid
inline constexpr int32_t kObjPlayerStart = 22;   // where the director creates the player
inline constexpr int32_t kObjReleaseSpot = 25;   // where the story triggers send monster 100215
inline constexpr int32_t kObjPropsShown = 54;    // props drawn rotated, visible instances only
inline constexpr int32_t kObjPropsUpright = 55;  // props drawn upright
inline constexpr int32_t kObjKeeperOmen = 57;    // removed when the keeper is called off
inline constexpr int32_t kObjMonsters = 65;      // drawn, hit and aimed at as monsters
inline constexpr int32_t kObjPropsRotated = 67;  // props drawn rotated
inline constexpr FixedObject kRoleObjects[] = {
    {kObjLureSpot, "obj_lure_spot"},        {kObjWalls, "obj_solid"},
    {kObjPlayerStart, "obj_player_start"},  {kObjReleaseSpot, "obj_release_spot"},
    {kObjPropsShown, "obj_prop_shown"},     {kObjPropsUpright, "obj_prop_upright"},
    {kObjKeeperOmen, "obj_keeper_omen"},    {kObjMonsters, "obj_monster"},
    {kObjPropsRotated, "obj_prop_rotated"},
};

// By name, for the code that writes them as constants.
inline constexpr int32_t kObjTriggerLock = 4, kObjLockerFencedDoor = 11, kObjDoor = 12, kObjFloorGreen = 13,
                         kObjKeeper = 15, kObjMoon = 17, kObjMonsterDoll = 26, kObjTrContract2bis = 28,
                         kObjWindow = 30, kObjTrigger = 31, kObjPanel = 34, kObjFloorWhite = 35,
                         kObjWindowShutter = 36, kObjItemCamera = 40, kObjTrAmbush = 42,
                         kObjTrContract1bis = 45, kObjTrContract1bisComma = 46, kObjFloorM = 47,
                         kObjCamera = 51, kObjPlayer = 56, kObjJump = 59, kObjFloorK = 61,
                         kObjCameraTrigger = 68, kObjCameraSpot = 70, kObjItemGun = 72, kObjMonsterDoll2 = 73,
                         kObjCrowbar = 76, kObjFloorRed = 78, kObjTrContract1bisComma2 = 80, kObjSkybox = 84,
                         kObjButton = 86, kObjItem = 89, kObjTrContract2 = 90;

// Families the code relies on: it finds, draws or blocks with the ancestor
// and so reaches every descendant.
struct Family {
  const char* member;
  const char* ancestor;
};
inline constexpr Family kFamilies[] = {
    {"obj_monster_doll", "obj_monster"},
    {"obj_monster_doll2", "obj_monster"},
    {"obj_monster_1", "obj_monster"},
    {"obj_keeper", "obj_monster"},
    {"obj_monster_toy_hanged", "obj_monster"},
    {"obj_key_storage", "obj_item"},
    {"obj_key_locker", "obj_item"},
    {"obj_key_clinic", "obj_item"},
    {"obj_crowbar", "obj_item"},
    {"obj_item_gun", "obj_item"},
    {"obj_item_camera", "obj_item"},
    {"obj_panel", "obj_item"},
    {"obj_button", "obj_item"},
    {"obj_item_code", "obj_item"},
    {"obj_item_computer", "obj_item"},
    {"obj_item", "obj_prop_shown"},
    {"obj_trigger_lock", "obj_trigger"},
    {"obj_trigger_window", "obj_trigger"},
    {"obj_trigger_toofar", "obj_trigger"},
    {"obj_trigger_bigdoor", "obj_trigger"},
    {"obj_collider", "obj_solid"},
    {"obj_collider_destroy", "obj_solid"},
    {"obj_door", "obj_solid"},
};

// The director draws each of these objects' instances, children included,
// each group in its own form; `visibleOnly` groups skip invisible instances
// (for the player and the camera spots that is a run-time state, for the
// shown props the object's own visibility).
struct DrawGroup {
  int32_t root;
  bool visibleOnly;
};
inline constexpr DrawGroup kDrawGroups[] = {
    {kObjSkybox, false},       {kObjPlayer, true},       {kObjMonsters, false},
    {kObjPropsRotated, false}, {kObjCrowbar, false},     {kObjPropsUpright, false},
    {kObjPropsShown, true},    {kObjTriggerLock, false}, {kObjCameraSpot, true},
};

// ---- Header and start-up -----------------------------------------------------

// The window and the view the code sizes everything by (VW, VH), and the
// game's speed, which its step counts are timed against.
inline constexpr int32_t kWindowWidth = 960, kWindowHeight = 720, kGameSpeed = 60;

// The game's own script files, whose global scripts run after the model
// library's, Init first.
inline constexpr const char* kGameScriptFiles[] = {"Init",       "lib_rodivad", "Translations",
                                                   "Controls",   "TextStuff",   "Camera",
                                                   "Collisions", "Agreements",  "Computer"};

// ---- Rooms, layers and placed instances ------------------------------------

inline constexpr int32_t kRoomFirst = 0;  // prepares the game, then goes on
inline constexpr const char* kRoomNames[] = {"rm_start", "rm_facility", "rm_manor"};
inline constexpr const char* kLayerInstances = "Instances";
inline constexpr const char* kLayerTriggers = "triggers";  // where shutters put their jump points
inline constexpr const char* kLayerGreyscale = "ef_bw";    // the black-and-white agreement effect

inline constexpr int32_t kSpotDollWatch = 100108;    // the doll climbs down once this spot is left
inline constexpr int32_t kMonsterReleased = 100215;  // sent after the player by the story triggers
inline constexpr int32_t kColliderLobby = 100219;    // destroyed by the first agreement
inline constexpr int32_t kMonsterAmbush = 100243;    // sprung by the ambush trigger

// ---- Sprites, sounds, fonts, shaders ---------------------------------------

struct FixedSprite {
  int32_t index;
  int32_t frames;
};
// Sprites whose textures the code takes or draws, with the frames it reads.
inline constexpr FixedSprite kFixedSprites[] = {
    {0, 1},  {2, 1},  {11, 1},  {13, 1}, {14, 1}, {15, 1}, {18, 1}, {19, 1},
    {24, 1}, {25, 1}, {28, 2},  {33, 1}, {34, 1}, {35, 1}, {40, 1}, {46, 1},
    {47, 1}, {49, 1}, {52, 20}, {53, 6}, {59, 1}, {62, 1}, {63, 1},
};
// The sprites whose textures the models are drawn with. The models sample
// them from 0 to 1 with repeat, so each frame must fill a texture page of
// its own, with power-of-two sides.
inline constexpr int32_t kModelTextureSprites[] = {0,  2,  11, 13, 14, 15, 18, 19, 24, 25, 28,
                                                   33, 34, 35, 46, 47, 49, 52, 59, 62, 63};
inline constexpr int32_t kSpriteSlots = 64;  // slots 0-63; the free ones hold the data's own masks
inline constexpr int32_t kSoundCount = 87;   // sounds 0-86
inline constexpr int32_t kFontCount = 7;     // fonts 0-6

inline constexpr int32_t kShaderCharacter = 0;  // animated models
inline constexpr int32_t kShaderStatic = 2;     // models drawn from vertex buffers
inline constexpr int32_t kShaderFilter = 3;     // the post-processing filter
// The filter without bloom, scanlines and CRT, for while those are off: the
// same pixels for less work a pixel.
inline constexpr int32_t kShaderFilterLook = 8;
inline constexpr int32_t kFixedShaders[] = {kShaderCharacter, kShaderStatic, kShaderFilter,
                                            kShaderFilterLook};

// ---- Included files ---------------------------------------------------------

// Under "models/" beside the data file, read by the game's OBJ reader.
inline constexpr const char* kObjModelFiles[] = {
    "mod_key_generic.obj",
    "mod_crowbar.obj",
    "mod_gun.obj",
    "skybox.obj",
    "house.obj",
    "mod_shapes_eng.obj",
    "mod_shapes.obj",
    "mod_shapes_none.obj",
    "mod_map_manor2.obj",
    "mod_door_frame.obj",
    "mod_door.obj",
    "mod_camera_head.obj",
    "mod_camera_head_b.obj",
    "mod_camera_holder.obj",
    "mod_button.obj",
    "mod_moon.obj",
    "mod_map_window.obj",
    "mod_map_window_broken.obj",
    "mod_window.obj",
    "mod_window_broken.obj",
    "mod_erogator.obj",
    "mod_lock.obj",
    "mod_lock_broken.obj",
    "mod_window_shutter_closed.obj",
    "mod_window_shutter_open.obj",
    "mod_door_shutter_closed.obj",
    "mod_print_40x.obj",
    "mod_storage_shelf.obj",
    "mod_storage_shelf_2.obj",
    "mod_storage_shelf_3.obj",
    "mod_computer.obj",
    "mod_poster.obj",
    "mod_fridge.obj",
    "mod_panel.obj",
    "mod_lamp.obj",
    "mod_safe.obj",
    "mod_kitchen.obj",
    "mod_chair.obj",
    "mod_locker.obj",
    "mod_fenced_locker.obj",
    "mod_fenced_locker_door.obj",
    "mod_metal_drawer.obj",
    "mod_sofa.obj",
    "mod_sofa_double.obj",
    "mod_stool.obj",
    "mod_stool_round.obj",
    "mod_table_big.obj",
    "mod_table_small.obj",
};
// Under "models/", read by the model library's loader.
inline constexpr const char* kPmfModelFiles[] = {"vessa_textured.pmf", "char_monster_toy.pmf",
                                                 "char_monster_doll.pmf", "char_keeper.pmf"};
inline constexpr const char* kModelsFolder = "models/";
// Beside the data file: the generic model objects' mesh and the two languages.
inline constexpr const char* kGenericModelFile = "babybed2.obj";
inline constexpr const char* kLanguageFiles[] = {"english.lang", "italiano.lang"};

}  // namespace game_assets
