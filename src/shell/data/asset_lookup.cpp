// Name lookup over every asset table in one fixed order: objects, sprites,
// sounds, backgrounds, paths, fonts, timelines, scripts, rooms, shaders,
// sequences, animation curves, particle systems. The first table that knows
// a name wins, so a sprite and a sound of one name are found as the sprite.
#include "shell/data/asset_lookup.h"

#include "audio/sound_table.h"
#include "core/code/script.h"
#include "draw/graphics/background.h"
#include "draw/sprites/sprite_table.h"
#include "draw/text/font.h"
#include "gfx/pipeline/shader.h"
#include "particles/particle_assets.h"
#include "sequence/anim_curve.h"
#include "sequence/sequence.h"
#include "shell/data/game_header.h"
#include "world/motion/path_table.h"
#include "world/object.h"
#include "world/rooms/room_table.h"
#include "world/timelines/timeline.h"

namespace {

int32_t FindPath(const char* name) {
  return Path_Find(name);
}
int32_t FindScript(const char* name) {
  int32_t id = Script_FindByShortName(name);
  return id < 0 ? -1 : id - FUNCTION_ID_SCRIPT_BASE;
}

const char* ObjectName(int32_t i) {
  return Object_Exists(i) ? Object_GetName(i) : nullptr;
}
const char* SpriteName(int32_t i) {
  return Sprite_Exists(i) ? Sprite_GetName(i) : nullptr;
}
const char* SoundName(int32_t i) {
  return Sound_Exists(i) ? Sound_GetName(i) : nullptr;
}
const char* RoomName(int32_t i) {
  return Room_Exists(i) ? Room_GetName(i) : nullptr;
}
const char* BackgroundName(int32_t i) {
  return Background_Exists(i) ? Background_GetName(i) : nullptr;
}
const char* PathName(int32_t i) {
  return Path_Exists(i) ? Path_GetName(i) : nullptr;
}
const char* ScriptName(int32_t i) {
  return i >= 0 && Script_Get(i) ? Script_GetName(i) : nullptr;
}
const char* FontName(int32_t i) {
  return Font_Exists(i) ? Font_GetName(i) : nullptr;
}
const char* ShaderName(int32_t i) {
  return Shader_Exists(i) ? Shader_GetName(i) : nullptr;
}
const char* TimelineName(int32_t i) {
  return TimeLine_Exists(i) ? TimeLine_GetName(i) : nullptr;
}

// Each table's lookups by type; both read null for an absent asset.
struct AssetLookup {
  int32_t (*find)(const char* name);
  const char* (*name)(int32_t index);
};
constexpr AssetLookup kTables[ASSET_TYPE_COUNT] = {
    {Object_FindByName, ObjectName},
    {Sprite_Find, SpriteName},
    {Sound_Find, SoundName},
    {Room_Find, RoomName},
    {Background_Find, BackgroundName},
    {FindPath, PathName},
    {FindScript, ScriptName},
    {Font_Find, FontName},
    {TimeLine_FindByName, TimelineName},
    {Background_Find, BackgroundName},
    {Shader_FindByName, ShaderName},
    {Sequence_FindIndexByName, Sequence_GetName},
    {AnimCurve_FindByName, AnimCurve_GetName},
    {ParticleSystemAsset_Find, ParticleSystemAsset_Name},
};

const int32_t kSearchOrder[] = {ASSET_OBJECT,         ASSET_SPRITE, ASSET_SOUND,    ASSET_BACKGROUND,
                                ASSET_PATH,           ASSET_FONT,   ASSET_TIMELINE, ASSET_SCRIPT,
                                ASSET_ROOM,           ASSET_SHADER, ASSET_SEQUENCE, ASSET_ANIMCURVE,
                                ASSET_PARTICLE_SYSTEM};

}  // namespace

int32_t Asset_FindByName(const char* name, int32_t* type) {
  if (!name) return -1;
  for (int32_t t : kSearchOrder) {
    int32_t index = kTables[t].find(name);
    if (index < 0) continue;
    // Backgrounds are tilesets in new-format games.
    *type = t == ASSET_BACKGROUND && Game_Header().majorVersion >= 2 ? ASSET_TILESET : t;
    return index;
  }
  return -1;
}

const char* Asset_GetName(int32_t index, int32_t type) {
  if (type < 0 || type >= ASSET_TYPE_COUNT) return nullptr;
  return kTables[type].name(index);
}

bool Asset_GetRefByName(const char* name, RValue* out) {
  int32_t type = -1;
  const int32_t index = Asset_FindByName(name, &type);
  if (index < 0) {
    RValue_AssignReal(out, -1);
    return false;
  }
  RValue_ConstructRefTyped(out, REF_OBJECT + static_cast<uint32_t>(type), index);
  return true;
}

void Asset_GetRef(const char* name, RValue* result) {
  Asset_GetRefByName(name, result);
}
