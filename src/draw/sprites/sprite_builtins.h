#pragma once
// The sprite builtins: sprite_get_info in the graphics table, the rest in the
// resource table (the playback-speed ones and the texture builtins only for
// data files of the newer format).
#include <cstdint>

struct RValue;

void Sprite_RegisterGraphicsBuiltins();
void Sprite_RegisterBuiltins(bool newerFormat);

// sprite_get_texture and sprite_get_uvs of the sprite argument 0 at a frame
// already resolved (the world's builtins, in their places of the graphics
// table, take a negative one as the caller's image index).
void Sprite_AnswerTexture(RValue& result, RValue* args, int32_t frame);
void Sprite_AnswerUVs(RValue& result, RValue* args, int32_t frame);

// The sprite builtins that move a sprite's box or origin (sprite_set_offset,
// sprite_set_bbox_mode, sprite_set_bbox, sprite_replace), by their
// arguments; each notes the sprite it changed (Sprite_NoteGeometryChange).
// The world's builtins in their places of the resource table call them and
// at once give the instances showing the sprite new boxes.
void SpriteBuiltin_SetOffset(RValue& result, RValue* args);
void SpriteBuiltin_SetBBoxMode(RValue& result, RValue* args);
void SpriteBuiltin_SetBBox(RValue& result, RValue* args);
void SpriteBuiltin_Replace(RValue& result, RValue* args);
