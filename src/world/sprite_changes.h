#pragma once
// Sprites whose box or origin changed: the instances of the current room
// showing one get a new box (and their place in the collision tree).

// Takes the sprites noted as changed (Sprite_NoteGeometryChange) and marks
// their instances. The sprite builtins that change boxes do it at once; the
// frame does it after the texture loads (image requests finish there) and
// after each finished request's completion, before its event (downloads).
void Instance_ApplySpriteChanges();

// sprite_set_offset, sprite_set_bbox_mode, sprite_set_bbox and
// sprite_replace, in their places of the resource table.
void SpriteChanges_RegisterBuiltins();
