#pragma once
// The script-visible nine-slice record a sprite draws with, and the proxy
// that keeps a sprite's record alive while the collector runs.
#include <cstdint>
#include <vector>

#include "core/objects/object_base.h"

class CSprite;

constexpr int32_t OBJECT_KIND_NINESLICE = 20;

// The tiled drawing's cache: the target it was built for and its vertices.
struct NineSliceTileCache {
  bool built = false;
  float width = 0, height = 0;  // the signed target size it was built for
  int32_t sprite = -1, frame = -1;
  float originX = 0, originY = 0;
  // Per vertex: x, y relative to the target's corner (signs applied), u, v.
  std::vector<float> positions, uvs;

  void AddVertex(float x, float y, float u, float v) {
    positions.push_back(x);
    positions.push_back(y);
    uvs.push_back(u);
    uvs.push_back(v);
  }
};

// Left, top, right, bottom borders stay unscaled; the tile modes belong to
// the left, top, right and bottom edges and the centre.
// Tile modes: 0 stretch, 1 repeat, 2 mirror, 3 one copy, 4 hidden.
class CNineSliceData : public KKObjectBase {
 public:
  CNineSliceData();
  ~CNineSliceData() override;
  void Free() override;
  void FreeDeferred(GCDeferredList* list) override;

  // A fresh record with src's borders, switch and modes (changed set).
  static CNineSliceData* CopyOf(const CNineSliceData& src);
  void SetBorders(int32_t l, int32_t t, int32_t r, int32_t b, bool on, const int32_t modes[5]);

  int32_t left = 0, top = 0, right = 0, bottom = 0;
  bool enabled = false;
  int32_t tileModes[5] = {0, 0, 0, 0, 0};
  // Set whenever a border or a tile mode is written: the tiled drawing
  // rebuilds its cache when it sees it.
  bool changed = true;
  NineSliceTileCache cache;
};

// Held by a sprite in the keep-alive container while the collector runs;
// marking it marks the sprite's nine-slice record.
class Sprite_GCProxy : public KKObjectBase {
 public:
  explicit Sprite_GCProxy(CSprite* owner);
  bool Mark(uint32_t* bitmap, int32_t bitCount) override;
  void Free() override;
  void FreeDeferred(GCDeferredList* list) override;

  CSprite* sprite;
};
