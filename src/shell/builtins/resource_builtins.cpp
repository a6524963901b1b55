// The resource group, family by family in its fixed order. The sequence
// family is not built yet: it keeps its place here and joins when it lands;
// start-up says on the debug console that it is missing.
#include "shell/builtins/resource_builtins.h"

#include "core/code/script.h"
#include "draw/font.h"
#include "draw/sprite_builtins.h"
#include "effects/effects_manager.h"
#include "instance/object_builtins.h"
#include "instance/motion/path_builtins.h"
#include "room/room_table.h"
#include "sequence/sequence_builtins.h"
#include "shell/data/asset_lookup.h"
#include "shell/data/game_header.h"

void ResourceBuiltins_Register() {
  const bool newFormat = Game_Header().NewFormatGame();
  Sprite_RegisterBuiltins(newFormat);  // with the texture and texture group builtins
  Font_RegisterResourceBuiltins();
  Script_RegisterBuiltins();
  PathBuiltins_Register();
  TimeLine_RegisterBuiltins();
  Object_RegisterBuiltins();
  Room_InitFunctions(newFormat);
  Asset_RegisterBuiltins();
  // Sequences here.
  Sequence_RegisterOverrideBuiltin();
  AnimCurve_RegisterBuiltins();
  Effects_RegisterBuiltins();
  AssetTags_RegisterBuiltins();
}
