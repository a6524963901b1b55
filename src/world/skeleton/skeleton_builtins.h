#pragma once
// The skeleton builtins: tracks, skins, attachments, bones, slots, bounds
// and the skeleton draws, on self's skeleton or a skeleton sprite.

// Puts them in the places the graphics table keeps for them.
void Skeleton_RegisterBuiltins();
