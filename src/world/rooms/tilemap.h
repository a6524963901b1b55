#pragma once
// Tilemaps: the tile data word of a cell, the element and global masks, the
// cell grid's resize and the drawing of tilemaps and single tiles.
#include <cstdint>

#include "world/rooms/layer.h"

class CBackground;

constexpr uint32_t kTileIndexMask = 0x7FFFF;
constexpr uint32_t kTileMirror = 0x10000000;
constexpr uint32_t kTileFlip = 0x20000000;
constexpr uint32_t kTileRotate = 0x40000000;
constexpr uint32_t kTileDefaultMask = 0x7FFFFFFF;

// The mask every cell is read through, beside its element's own.
uint32_t Tilemap_GetGlobalMask();
void Tilemap_SetGlobalMask(uint32_t mask);

// Gives the element a zeroed block of width x height cells (negative sizes
// count as 0, which leaves it without cells). False, with a debug-console
// line and nothing changed, when the block cannot be had.
bool Tilemap_AllocCells(CLayerTilemapElement* element, int32_t width, int32_t height);
// New sizes (below 1 become 1), keeping the cells both grids share. False,
// with a debug-console line and nothing changed, when the block cannot be had.
bool Tilemap_Resize(CLayerTilemapElement* element, int32_t width, int32_t height);

// The current view rectangle (left, top, right, bottom) in room pixels.
struct ViewRect {
  float left = 0, top = 0, right = 0, bottom = 0;
};

// The tile a cell word shows at an animation step (any step, negative ones
// wrap), 0 for none.
uint32_t Tilemap_ShownTile(const CBackground* tileset, uint32_t word, int64_t step);

// With a layer the element's position is offset by the layer's.
void Tilemap_Draw(const ViewRect& view, const CLayer* layer, const CLayerTilemapElement* element, float x,
                  float y, float depth);
void Tilemap_DrawTile(const CBackground* tileset, uint32_t word, int32_t frame, float x, float y,
                      float depth);

// The layer group of builtins: the layer builtins and the background,
// sprite, tilemap and tile element families (the sequence element family
// joins it when sequences land).
void InitLayerFunctions();
