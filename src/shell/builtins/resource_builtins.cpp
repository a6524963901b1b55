// The resource group, family by family in its fixed order.
#include "shell/builtins/resource_builtins.h"

#include "core/code/script.h"
#include "draw/sprites/sprite_builtins.h"
#include "draw/text/font.h"
#include "sequence/sequence_builtins.h"
#include "shell/data/asset_lookup.h"
#include "shell/data/game_header.h"
#include "world/effects/layer_effects.h"
#include "world/motion/path_builtins.h"
#include "world/object_builtins.h"
#include "world/rooms/room_table.h"
#include "world/sprite_changes.h"
#include "world/timelines/timeline.h"

void ResourceBuiltins_Register() {
  const bool newFormat = Game_Header().NewFormatGame();
  Sprite_RegisterBuiltins(newFormat);  // with the texture and texture group builtins
  SpriteChanges_RegisterBuiltins();
  Font_RegisterResourceBuiltins();
  Script_RegisterBuiltins();
  PathBuiltins_Register();
  TimeLine_RegisterBuiltins();
  Object_RegisterBuiltins();
  Room_InitFunctions(newFormat);
  Asset_RegisterBuiltins();
  Sequence_RegisterBuiltins();
  AnimCurve_RegisterBuiltins();
  Effects_RegisterBuiltins();
  AssetTags_RegisterBuiltins();
}
