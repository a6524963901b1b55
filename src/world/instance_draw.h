#pragma once
// An instance's sprite drawn as the instance shows it. While one draws, the
// instance is the current drawing instance (CurrentDrawInstance), which the
// skeleton sprites draw through.
#include <cstdint>

class CInstance;
class CSprite;

// The sprite at the instance's image index, place, scales, angle, blend and
// alpha; and the same unscaled, white and unrotated.
void Instance_DrawSprite(CSprite* sprite, CInstance* instance);
void Instance_DrawSpriteSimple(CSprite* sprite, CInstance* instance);

// Direct entry for compiled scripts: a negative subimage takes the
// instance's image index truncated; the instance is the current drawing
// instance only when the sprite is its own.
void Draw_SpriteExt(CInstance* instance, int sprite, float subimage, float x, float y, float xscale,
                    float yscale, float angle, uint32_t colour, float alpha);

// draw_self, the sprite draws, sprite_get_uvs and sprite_get_texture (a
// negative frame is the caller's image index), in their places of the
// graphics table.
void InstanceDraw_RegisterBuiltins();
