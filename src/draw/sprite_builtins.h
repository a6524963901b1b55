#pragma once
// The sprite builtins: three in the graphics table, the rest in the resource
// table (the playback-speed ones and the texture builtins only for data files
// of the newer format).
void Sprite_RegisterGraphicsBuiltins();
void Sprite_RegisterBuiltins(bool newerFormat);
