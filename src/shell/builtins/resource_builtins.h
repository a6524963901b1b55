#pragma once
// The resource step of the builtin registration: the builtins of the game's
// assets, family by family (sprites, textures, fonts, scripts, paths,
// objects, rooms, asset lookup, tags). Texture, viewport, camera and sprite
// speed builtins exist only for games of the newer format.
void ResourceBuiltins_Register();
