// Drawing tilemaps and single tiles. Tilesets on a whole texture or an
// uncropped page entry write their tiles straight into the vertex batch,
// culled to the view; a cropped entry goes through the tileset's part
// drawer, tile by tile.
#include <algorithm>
#include <cmath>

#include "draw/graphics/background.h"
#include "draw/textures/texture_table.h"
#include "gfx/images/texture_page.h"
#include "gfx/pipeline/batch.h"
#include "world/rooms/tilemap.h"

namespace {

constexpr uint32_t kWhite = 0xFFFFFFFF;

// Where a tileset's pixels lie in texture units.
struct TileSource {
  const CBackground* set = nullptr;
  D3DTexture* texture = nullptr;
  float originU = 0, originV = 0;  // the image's top-left
  float texelU = 0, texelV = 0;    // one pixel
};

bool Uncropped(const TPageEntry* p) {
  return p->x_offset == 0 && p->y_offset == 0 && p->w == p->original_width && p->h == p->original_height;
}

// False for a cropped page entry (the slow path) or a texture that is not
// there (set->texture stays -1 then too).
bool FastSource(const CBackground* set, TileSource* out) {
  TextureEntry* e = nullptr;
  float x = 0, y = 0;
  if (set->tpe) {
    if (!Uncropped(set->tpe)) return false;
    e = GR_Texture_Get(set->tpe->texture, false, false, false, true);
    x = set->tpe->x;
    y = set->tpe->y;
  } else if (set->texture >= 0 && GR_Texture_Prepare(set->texture, false, false, false, true)) {
    e = GR_Texture_Get(set->texture, false, false, false, true);
  }
  if (!e || !e->texture) return false;
  out->set = set;
  out->texture = e->texture;
  out->texelU = e->texelWidth;
  out->texelV = e->texelHeight;
  out->originU = x * e->texelWidth;
  out->originV = y * e->texelHeight;
  return true;
}

// Tile k's rectangle on the tileset image in pixels (left, top).
void TilePixels(const CBackground* set, uint32_t k, float* left, float* top) {
  const uint32_t columns = set->tileColumns > 0 ? static_cast<uint32_t>(set->tileColumns) : 1u;
  const float stepX = static_cast<float>(set->tileWidth + 2 * set->tileHorizontalSeparator);
  const float stepY = static_cast<float>(set->tileHeight + 2 * set->tileVerticalSeparator);
  *left = static_cast<float>(k % columns) * stepX + static_cast<float>(set->tileHorizontalSeparator);
  *top = static_cast<float>(k / columns) * stepY + static_cast<float>(set->tileVerticalSeparator);
}

// Six vertices of one tile (two triangles) with its top-left at (x, y).
void WriteTile(VertexTextured* v, const TileSource& s, uint32_t k, uint32_t word, float x, float y,
               float depth) {
  const CBackground* set = s.set;
  float px, py;
  TilePixels(set, k, &px, &py);
  float l = s.originU + px * s.texelU, r = s.originU + (px + static_cast<float>(set->tileWidth)) * s.texelU;
  float t = s.originV + py * s.texelV, b = s.originV + (py + static_cast<float>(set->tileHeight)) * s.texelV;
  if (word & kTileMirror) std::swap(l, r);
  if (word & kTileFlip) std::swap(t, b);
  // Corners: top-left, top-right, bottom-left, bottom-right.
  float u[4] = {l, r, l, r}, w[4] = {t, t, b, b};
  if (word & kTileRotate) {
    const float ru[4] = {l, l, r, r}, rw[4] = {b, t, b, t};
    std::copy(ru, ru + 4, u);
    std::copy(rw, rw + 4, w);
  }
  const float x1 = x + static_cast<float>(set->tileWidth), y1 = y + static_cast<float>(set->tileHeight);
  const float cx[4] = {x, x1, x, x1}, cy[4] = {y, y, y1, y1};
  constexpr int kOrder[6] = {0, 1, 2, 2, 1, 3};
  for (int i = 0; i < 6; ++i) {
    const int c = kOrder[i];
    v[i] = VertexTextured{u[c], w[c], kWhite, cx[c], cy[c], depth};
  }
}

// The slow path's draw of one tile through the part drawer.
void DrawTileSlow(const CBackground* set, uint32_t k, uint32_t word, float x, float y) {
  float px, py;
  TilePixels(set, k, &px, &py);
  const float tw = static_cast<float>(set->tileWidth), th = static_cast<float>(set->tileHeight);
  float xscale = (word & kTileMirror) ? -1.0f : 1.0f;
  float yscale = (word & kTileFlip) ? -1.0f : 1.0f;
  if (const TPageEntry* p = set->tpe) {
    if (p->w > 0 && p->original_width > 0) xscale /= static_cast<float>(p->w) / p->original_width;
    if (p->h > 0 && p->original_height > 0) yscale /= static_cast<float>(p->h) / p->original_height;
  }
  float dx, dy, angle = 0;
  if (word & kTileRotate) {
    angle = -90.0f;
    dx = (word & kTileFlip) ? 0 : th;
    dy = (word & kTileMirror) ? tw : 0;
  } else {
    dx = (word & kTileMirror) ? tw : 0;
    dy = (word & kTileFlip) ? th : 0;
  }
  set->DrawGeneral(px, py, tw, th, x + dx, y + dy, xscale, yscale, angle, kWhite, kWhite, kWhite, kWhite,
                   1.0f);
}

// Tiles the batch takes in one reservation: a sixth of its capacity.
int32_t TilesPerReservation() {
  const auto vertices = static_cast<int32_t>(GR_Batch_MaxChunkBytes() / sizeof(VertexTextured));
  return std::max(1, vertices / 6 / 6);
}

}  // namespace

// Indices at or past the tile count show nothing: cells can hold any word.
uint32_t Tilemap_ShownTile(const CBackground* set, uint32_t word, int64_t step) {
  const uint32_t index = word & kTileIndexMask;
  if (index == 0 || index >= static_cast<uint32_t>(std::max(set->tileCount, 0))) return 0;
  return set->FrameOf(static_cast<int32_t>(index), step);
}

void Tilemap_Draw(const ViewRect& view, const CLayer* layer, const CLayerTilemapElement* element, float x,
                  float y, float depth) {
  const CBackground* set = Background_Get(element->tileset);
  if (!set || !element->cells || set->tileWidth <= 0 || set->tileHeight <= 0) return;
  if (layer) {
    x = element->x + layer->x;
    y = element->y + layer->y;
  }
  const uint32_t mask = element->mask & Tilemap_GetGlobalMask();
  const auto step = static_cast<int64_t>(element->frame);
  const float tw = static_cast<float>(set->tileWidth), th = static_cast<float>(set->tileHeight);
  TileSource source;
  if (!FastSource(set, &source)) {
    if (!set->tpe) return;
    for (int32_t row = 0; row < element->height; ++row)
      for (int32_t column = 0; column < element->width; ++column) {
        const uint32_t word = element->cells[column + int64_t{row} * element->width] & mask;
        if (const uint32_t k = Tilemap_ShownTile(set, word, step))
          DrawTileSlow(set, k, word, x + static_cast<float>(column) * tw, y + static_cast<float>(row) * th);
      }
    return;
  }
  const int32_t firstColumn = std::max(0, static_cast<int32_t>((view.left - x) / tw));
  const int32_t endColumn = std::min(element->width, static_cast<int32_t>((view.right - x + tw) / tw));
  const int32_t firstRow = std::max(0, static_cast<int32_t>((view.top - y) / th));
  const int32_t endRow = std::min(element->height, static_cast<int32_t>((view.bottom - y + th) / th));
  const int32_t chunk = TilesPerReservation();
  VertexTextured* v = nullptr;
  int32_t room = 0;
  for (int32_t row = firstRow; row < endRow; ++row)
    for (int32_t column = firstColumn; column < endColumn; ++column) {
      const uint32_t word = element->cells[column + int64_t{row} * element->width] & mask;
      const uint32_t k = Tilemap_ShownTile(set, word, step);
      if (k == 0) continue;
      if (room == 0) {
        v = reinterpret_cast<VertexTextured*>(
            GR_Batch_AllocVerts(kPrimTriangleList, source.texture, kVertexTextured, chunk * 6));
        if (!v) return;
        room = chunk;
      }
      WriteTile(v, source, k, word, x + static_cast<float>(column) * tw, y + static_cast<float>(row) * th,
                depth);
      v += 6;
      --room;
    }
  if (room > 0) GR_Batch_UnallocVerts(room * 6);
}

void Tilemap_DrawTile(const CBackground* set, uint32_t word, int32_t frame, float x, float y, float depth) {
  if (!set || set->tileWidth <= 0 || set->tileHeight <= 0) return;
  const uint32_t k = Tilemap_ShownTile(set, word, frame);
  if (k == 0) return;
  TileSource source;
  if (!FastSource(set, &source)) {
    if (set->tpe) DrawTileSlow(set, k, word, x, y);
    return;
  }
  auto* v = reinterpret_cast<VertexTextured*>(
      GR_Batch_AllocVerts(kPrimTriangleList, source.texture, kVertexTextured, 6));
  if (v) WriteTile(v, source, k, word, x, y, depth);
}
