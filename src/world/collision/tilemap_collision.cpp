// Tilemap collision. Tile data, frame tables and tile sizes come from game
// data and scripts, so every index into them is checked: a cell word or a
// frame-table entry out of range is an empty tile, and a tileset with no
// tile width or height hits nothing.
#include "world/collision/tilemap_collision.h"

#include <algorithm>
#include <cmath>

#include "core/errors/error.h"
#include "draw/graphics/background.h"
#include "world/collision/bbox.h"
#include "world/collision/collision_hooks.h"
#include "world/collision/collision_tests.h"
#include "world/instance.h"
#include "world/rooms/tilemap.h"

namespace {

constexpr uint32_t kTileTurn = kTileRotate;

enum class Prep { kOk, kNoMap, kNoTileset, kNoSprite };

struct TileContext {
  TilemapView map;
  TilesetView set;
  CollisionSprite sprite;
  int32_t tilesPerRow = 0;
  float ox = 0, oy = 0, tw = 0, th = 0;
  uint32_t globalMask = 0x7FFFFFFF;
};

struct Tile {
  uint32_t word;
  float rect[4];     // L, T, R, B
  float corners[8];  // on screen, (L,T) (R,T) (R,B) (L,B)
  float source[8];   // in the tileset's mask
};

Prep Prepare(const RValue& handle, TileContext* c) {
  if (!Tilemap_FindForCollision(handle.i32, &c->map) || !c->map.cells) return Prep::kNoMap;
  if (!Background_TilesetView(c->map.tileset, &c->set)) return Prep::kNoTileset;
  if (!Collision_GetSprite(c->set.sprite, &c->sprite) || c->sprite.frameCount <= 0) return Prep::kNoSprite;
  if (c->set.tileWidth <= 0 || c->set.tileHeight <= 0) return Prep::kNoSprite;
  c->tilesPerRow = c->sprite.width / c->set.tileWidth;
  c->ox = c->map.x + c->map.layerX;
  c->oy = c->map.y + c->map.layerY;
  c->tw = static_cast<float>(c->set.tileWidth);
  c->th = static_cast<float>(c->set.tileHeight);
  c->globalMask = Tilemap_GetGlobalMask();
  return Prep::kOk;
}

// Prepare, reporting a missing tileset with the routine's message.
bool PrepareOrReport(const RValue& handle, TileContext* c, const char* message) {
  Prep p = Prepare(handle, c);
  if (p == Prep::kNoTileset) Error_Report("%s", message);
  return p == Prep::kOk;
}

struct CellRange {
  int32_t i0, j0;
  float lastColumn, lastRow;
};

void Axis(float a, float c, float origin, float size, int32_t cells, int32_t* first, float* last) {
  float u = (a - origin) / size, v = (c - origin) / size;
  if (v < u) std::swap(u, v);
  if (!(v < static_cast<float>(cells - 1))) v = static_cast<float>(cells - 1);
  *first = static_cast<int32_t>(std::trunc(std::max(u, 0.0f)));
  *last = v;
}

CellRange Range(const TileContext& c, float a, float b, float cx, float d) {
  CellRange r;
  Axis(a, cx, c.ox, c.tw, c.map.width, &r.i0, &r.lastColumn);
  Axis(b, d, c.oy, c.th, c.map.height, &r.j0, &r.lastRow);
  return r;
}

bool LoadTile(const TileContext& c, int32_t i, int32_t j, Tile* t) {
  if (i < 0 || j < 0 || i >= c.map.width || j >= c.map.height) return false;
  t->word = c.map.cells[static_cast<int64_t>(j) * c.map.width + i] & static_cast<uint32_t>(c.map.mask) &
            c.globalMask;
  const int64_t index = t->word & kTileIndexMask;
  if (index == 0 || !c.set.frames || c.tilesPerRow <= 0) return false;
  const int64_t entry = index * c.set.framesPerTile + static_cast<int64_t>(std::trunc(c.map.frame));
  if (entry < 0 || entry >= c.set.frameEntries) return false;
  const int32_t shown = c.set.frames[entry];
  if (shown <= 0) return false;
  const float L = static_cast<float>(i) * c.tw + c.ox, T = static_cast<float>(j) * c.th + c.oy;
  const float R = L + c.tw, B = T + c.th;
  const float rect[4] = {L, T, R, B};
  const float corners[8] = {L, T, R, T, R, B, L, B};
  std::copy(rect, rect + 4, t->rect);
  std::copy(corners, corners + 8, t->corners);
  Tilemap_GetTileSourceCorners(shown / c.tilesPerRow, shown % c.tilesPerRow, c.set.tileWidth,
                               c.set.tileHeight, t->word, t->source);
  return true;
}

// Calls fn(tile) for every non-empty tile of the range until it answers true.
template <class FN>
bool AnyTile(const TileContext& c, const CellRange& r, FN&& fn) {
  for (int32_t i = r.i0; static_cast<float>(i) <= r.lastColumn; ++i) {
    for (int32_t j = r.j0; static_cast<float>(j) <= r.lastRow; ++j) {
      Tile t;
      if (LoadTile(c, i, j, &t) && fn(t)) return true;
    }
  }
  return false;
}

bool Overlaps(const Tile& t, float x1, float y1, float x2, float y2) {
  return !(t.rect[2] <= std::min(x1, x2) || t.rect[0] > std::max(x1, x2) || t.rect[3] <= std::min(y1, y2) ||
           t.rect[1] > std::max(y1, y2));
}

bool Hit(const RValue& handle, CollisionHitList* list) {
  if (list) {
    CollisionHit hit;
    RValue_ConstructRefTyped(&hit.handle, REF_BACKGROUND, handle.i32);
    list->push_back(hit);
  }
  return true;
}

bool PreciseTiles(const TileContext& c, bool precise) {
  return precise && c.sprite.collisionKind == COLLISION_KIND_PRECISE;
}

}  // namespace

void Tilemap_GetTileSourceCorners(int32_t row, int32_t column, int32_t tw, int32_t th, uint32_t word,
                                  float out[8]) {
  float p[4][2] = {{static_cast<float>(column * tw), static_cast<float>(row * th)}, {}, {}, {}};
  p[1][0] = p[0][0] + tw, p[1][1] = p[0][1];
  p[2][0] = p[0][0] + tw, p[2][1] = p[0][1] + th;
  p[3][0] = p[0][0], p[3][1] = p[0][1] + th;
  if (word & (kTileMirror | kTileFlip | kTileTurn)) {
    auto swap = [&p](int a, int b) {
      std::swap(p[a][0], p[b][0]);
      std::swap(p[a][1], p[b][1]);
    };
    if (word & kTileMirror) swap(0, 1), swap(2, 3);
    if (word & kTileFlip) swap(0, 3), swap(1, 2);
    const uint32_t q = word >> 30;
    float turned[4][2];
    for (int k = 0; k < 4; ++k) {
      const int from = (k + 4 - static_cast<int>(q)) % 4;
      turned[k][0] = p[from][0];
      turned[k][1] = p[from][1];
    }
    std::copy(&turned[0][0], &turned[0][0] + 8, &p[0][0]);
  }
  std::copy(&p[0][0], &p[0][0] + 8, out);
}

bool Tilemap_CollisionEllipse(float x1, float y1, float x2, float y2, const RValue& handle,
                              CollisionHitList* list, bool precise) {
  TileContext c;
  if (!PrepareOrReport(handle, &c, "Tilemap_CollisionRect() - could not find tileset for this map"))
    return false;
  const bool hit = AnyTile(c, Range(c, x1, y1, x2, y2), [&](const Tile& t) {
    if (!PreciseTiles(c, precise)) return Rect_CollideEllipse(t.rect, x1, y1, x2, y2);
    if (!Overlaps(t, x1, y1, x2, y2)) return false;
    return Sprite_TileEllipse(c.set.sprite, t.corners, t.source, x1, y1, x2, y2);
  });
  return hit && Hit(handle, list);
}

bool Tilemap_CollisionRect(float x1, float y1, float x2, float y2, const RValue& handle,
                           CollisionHitList* list, bool precise) {
  TileContext c;
  if (!PrepareOrReport(handle, &c, "Tilemap_CollisionRect() - could not find tileset for this map"))
    return false;
  const float rect[4] = {std::min(x1, x2), std::min(y1, y2), std::max(x1, x2), std::max(y1, y2)};
  const bool hit = AnyTile(c, Range(c, x1, y1, x2, y2), [&](const Tile& t) {
    if (!PreciseTiles(c, precise)) return true;
    if (!Overlaps(t, x1, y1, x2, y2)) return false;
    return Sprite_TileRectangle(c.set.sprite, t.corners, t.source, rect, c.sprite.width);
  });
  return hit && Hit(handle, list);
}

namespace {

// The line clipped to the tile's columns; false when it passes above or
// below the tile there.
bool ClipLineToTile(const Tile& t, float x1, float y1, float x2, float y2, float out[4]) {
  if (x1 == x2) {
    const float line[4] = {x1, y1, x2, y2};
    std::copy(line, line + 4, out);
    return true;
  }
  const float L = t.rect[0], T = t.rect[1], R = t.rect[2], B = t.rect[3];
  float xs = x1, ys = y1;
  if (x1 < L) {
    xs = L;
    ys = y1 + (L - x1) * (y2 - y1) / (x2 - x1);
  }
  const float ye = x2 > R ? y2 + (R - x2) * (y2 - ys) / (x2 - xs) : y2;
  const float xe = std::min(x2, R);
  if ((T > ys && T > ye) || (B <= ys && B <= ye)) return false;
  out[0] = xs, out[1] = ys, out[2] = xe, out[3] = ye;
  return true;
}

}  // namespace

bool Tilemap_CollisionLine(float x1, float y1, float x2, float y2, const RValue& handle,
                           CollisionHitList* list, bool precise) {
  TileContext c;
  if (!PrepareOrReport(handle, &c, "Tilemap_CollisionLine() - could not find tileset for this map"))
    return false;
  if (x1 > x2) {
    std::swap(x1, x2);
    std::swap(y1, y2);
  }
  const bool hit = AnyTile(c, Range(c, x1, y1, x2, y2), [&](const Tile& t) {
    if (!PreciseTiles(c, precise)) return Rect_CollideLine(t.rect, x1, y1, x2, y2);
    float line[4];
    if (!Overlaps(t, x1, y1, x2, y2) || !ClipLineToTile(t, x1, y1, x2, y2, line)) return false;
    return Sprite_TileLine(c.set.sprite, t.corners, t.source, line[0], line[1], line[2], line[3]);
  });
  return hit && Hit(handle, list);
}

namespace {

bool InstanceMeetsTiles(CInstance* inst, const TileContext& c, bool precise) {
  const float mapRight = c.ox + c.tw * static_cast<float>(c.map.width);
  const float mapBottom = c.oy + c.th * static_cast<float>(c.map.height);
  if (inst->Has(INSTANCE_BBOX_DIRTY)) inst->ComputeBoundingBox(true);
  float box[4];
  Collision_InstanceBox(inst, box);
  const CellRange r = Range(c, std::max(box[0], c.ox), std::max(box[1], c.oy), std::min(box[2], mapRight),
                            std::min(box[3], mapBottom));
  CollisionSprite own;
  const int32_t ownIndex = Collision_SpriteIndex(inst);
  Collision_GetSprite(ownIndex, &own);
  const bool masks = precise && (c.sprite.collisionKind == COLLISION_KIND_PRECISE ||
                                 own.collisionKind == COLLISION_KIND_PRECISE);
  return AnyTile(c, r, [&](const Tile& t) {
    if (masks) {
      return Sprite_TileInstance(Collision_PlacedMask(inst, ownIndex, box, false), t.corners, t.source,
                                 c.set.sprite, c.sprite.width);
    }
    return Collision_OverlapCoversPixelCentre(box, t.rect);
  });
}

}  // namespace

bool Tilemap_InstancePlace(CInstance* inst, float x, float y, const RValue& handle, CollisionHitList* list,
                           bool precise) {
  if (!Collision_IsInstance(inst)) return false;  // a struct or global self has no box to place
  if (inst->Has(INSTANCE_BBOX_DIRTY)) inst->ComputeBoundingBox(true);
  float kept[4];
  Collision_InstanceBox(inst, kept);
  const float keptX = inst->x, keptY = inst->y;
  inst->SetPosition(x, y);
  if (inst->Has(INSTANCE_BBOX_DIRTY)) inst->ComputeBoundingBox(false);
  bool hit = false;
  CollisionSprite own;
  TileContext c;
  Prep p = Prep::kNoSprite;
  if (Collision_GetSprite(Collision_SpriteIndex(inst), &own) && own.frameCount > 0) {
    p = Prepare(handle, &c);
    if (p == Prep::kOk) hit = InstanceMeetsTiles(inst, c, precise);
  }
  inst->SetPosition(keptX, keptY);
  inst->bbox_left = kept[0], inst->bbox_top = kept[1], inst->bbox_right = kept[2],
  inst->bbox_bottom = kept[3];
  if (p == Prep::kNoTileset) Error_Report("Tilemap_InstancePlace() - could not find tileset for this map");
  return hit && Hit(handle, list);
}

bool Tilemap_PointPlace(float x, float y, const RValue& handle, CollisionHitList* list) {
  TileContext c;
  if (!PrepareOrReport(handle, &c, "Tilemap_PointPlace() - could not find tileset for this map"))
    return false;
  const float cx = (x - c.ox) / c.tw, cy = (y - c.oy) / c.th;
  if (!(cx >= 0 && cx < static_cast<float>(c.map.width) && cy >= 0 && cy < static_cast<float>(c.map.height)))
    return false;
  Tile t;
  if (!LoadTile(c, static_cast<int32_t>(cx), static_cast<int32_t>(cy), &t)) return false;
  if (c.sprite.collisionKind == COLLISION_KIND_PRECISE) {
    const float fx = (x + 0.5f - t.rect[0]) / c.tw, fy = (y + 0.5f - t.rect[1]) / c.th;
    const float* P = t.source;
    const int32_t px = static_cast<int32_t>(P[0] + (P[2] - P[0]) * fx + (P[6] - P[0]) * fy);
    const int32_t py = static_cast<int32_t>(P[1] + (P[3] - P[1]) * fx + (P[7] - P[1]) * fy);
    if (px < 0 || px >= c.sprite.width || py < 0 || py >= c.sprite.height) return false;
    if (!Sprite_MaskPixel(c.set.sprite, px, py)) return false;
  }
  return Hit(handle, list);
}
