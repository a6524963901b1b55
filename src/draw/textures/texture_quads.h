#pragma once
// Textured quads drawn into the vertex batch, by texture id or through a
// texture page entry. Each writes six 24-byte vertices of a triangle list
// (top-left, top-right, bottom-right, bottom-right, bottom-left, top-left) at
// the current draw depth. Angles are in radians, colours 24-bit, alpha 0..1.
//
// Readiness: a draw by id draws nothing (false) while its texture is not
// ready; a draw through a page entry uses the substituted texture while its
// own loads, and is false only when there is none.
#include <cstdint>

#include "gfx/images/texture_page.h"

struct D3DTexture;

bool GR_Texture_Draw(int id, float xorigin, float yorigin, float x, float y, float xscale, float yscale,
                     float angle, uint32_t colour, float alpha);
bool GR_Texture_Draw_TPE(TPageEntry* entry, float xorigin, float yorigin, float x, float y, float xscale,
                         float yscale, float angle, uint32_t colour, float alpha);
bool GR_Texture_Draw_Part(int id, float left, float top, float width, float height, float x, float y,
                          float xscale, float yscale, float angle, uint32_t colour, float alpha);
bool GR_Texture_Draw_Part_TPE(const TPageEntry* entry, float left, float top, float width, float height,
                              float x, float y, float xscale, float yscale, float angle, uint32_t colour,
                              float alpha);
bool GR_Texture_Draw_General(int id, float left, float top, float width, float height, float x, float y,
                             float xscale, float yscale, float angle, uint32_t c1, uint32_t c2, uint32_t c3,
                             uint32_t c4, float alpha);
bool GR_Texture_Draw_General_TPE(const TPageEntry* entry, float left, float top, float width, float height,
                                 float x, float y, float xscale, float yscale, float angle, uint32_t c1,
                                 uint32_t c2, uint32_t c3, uint32_t c4, float alpha);
bool GR_Texture_Draw_Pos_TPE(const TPageEntry* entry, float x1, float y1, float x2, float y2, float x3,
                             float y3, float x4, float y4, uint32_t colour, float alpha);
bool GR_Texture_Draw_Simple(int id, float x, float y);
bool GR_Texture_Draw_Simple_TPE(TPageEntry* entry, float x, float y);
// Tiles the texture over the area; one triangle fan per tile, its colour
// with red and blue exchanged.
bool GR_Texture_Draw_Tiled(int id, float xorigin, float yorigin, float x, float y, float xscale, float yscale,
                           bool htiled, bool vtiled, float areaLeft, float areaTop, float areaWidth,
                           float areaHeight, uint32_t colour, float alpha);
// Tiles over the current view area (the area arguments are not used).
bool GR_Texture_Draw_Tiled_TPE(TPageEntry* entry, float xorigin, float yorigin, float x, float y,
                               float xscale, float yscale, bool htiled, bool vtiled, float areaLeft,
                               float areaTop, float areaWidth, float areaHeight, uint32_t colour,
                               float alpha);

// Whether the active camera is not two-dimensional, as the cameras say
// whenever it changes: with newer-format data a tiled page-entry draw then
// draws one image.
void GR_Texture_SetPerspectiveCamera(bool on);

// More tiles than this in one tiled draw draw nothing.
constexpr double kMaxTiles = 1000000.0;
