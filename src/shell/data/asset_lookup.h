#pragma once
// Finding assets by name across the asset tables, and the name of an asset
// by type and index. Types: 0 object, 1 sprite, 2 sound, 3 room,
// 4 background, 5 path, 6 script, 7 font, 8 timeline, 9 tileset, 10 shader,
// 11 sequence, 12 animation curve, 13 particle system.
#include <cstdint>

#include "core/values/value.h"

enum AssetType : int32_t {
  ASSET_OBJECT = 0,
  ASSET_SPRITE,
  ASSET_SOUND,
  ASSET_ROOM,
  ASSET_BACKGROUND,
  ASSET_PATH,
  ASSET_SCRIPT,
  ASSET_FONT,
  ASSET_TIMELINE,
  ASSET_TILESET,
  ASSET_SHADER,
  ASSET_SEQUENCE,
  ASSET_ANIMCURVE,
  ASSET_PARTICLE_SYSTEM,
  ASSET_TYPE_COUNT
};

// The index of the first table (in the fixed search order) that knows the
// name, with its type; -1 and type untouched when none does.
int32_t Asset_FindByName(const char* name, int32_t* type);
// Null for an absent asset or an unknown type (4 and 9 both read the
// background table).
const char* Asset_GetName(int32_t index, int32_t type);
// The reference value of the asset of that name into *out; false (out
// untouched) when no asset has it.
bool Asset_GetRefByName(const char* name, RValue* out);
// Real -1, or the asset's reference value.
void Asset_GetRef(const char* name, RValue* result);

// The asset and tag builtins, at their places in the resource group.
void Asset_RegisterBuiltins();
void AssetTags_RegisterBuiltins();
