// A sprite's vector shapes: taking a parsed block into the record, the
// textures of gradient and bitmap fills, and freeing.
#include <algorithm>
#include <cmath>
#include <string>

#include "core/errors/console.h"
#include "draw/sprites/sprite.h"
#include "draw/sprites/vector_shape.h"
#include "draw/textures/texture_table.h"
#include "gfx/images/texture.h"

namespace {

// An RGBA8 texture of the pixels and its GPU object; -1 and null when it
// cannot be made.
int32_t MakeTexture(const std::vector<uint32_t>& pixels, int32_t w, int32_t h, D3DTexture** gpu) {
  const int32_t id = GR_Texture_Create(w, h, pixels.data(), pixels.size() * 4, kSurfaceRGBA8);
  const TextureEntry* e = id >= 0 ? GR_Texture_Lookup(id) : nullptr;
  *gpu = e != nullptr ? e->texture : nullptr;
  return id;
}

void MakeGradientTextures(VectorObject& o) {
  for (VectorGroup& g : o.groups) {
    for (VectorFillStyle& f : g.fills) {
      if (f.kind != kVectorFillGradient) continue;
      std::vector<uint32_t> pixels;
      int32_t w = 0, h = 0;
      if (VectorGradient_Pixels(f, &pixels, &w, &h)) f.texture = MakeTexture(pixels, w, h, &f.gpu);
    }
  }
}

}  // namespace

void CSprite::CreateBitmapFill(VectorObject* bitmap, const uint8_t* jpegTables, int32_t tablesSize) {
  std::vector<uint32_t> pixels;
  int32_t w = 0, h = 0;
  if (!VectorBitmap_Decode(*bitmap, jpegTables, tablesSize, &pixels, &w, &h)) return;
  bitmap->texture = MakeTexture(pixels, w, h, &bitmap->gpu);
  bitmap->width = w;
  bitmap->height = h;
}

bool CSprite::LoadVectorShapes(const uint8_t* data, size_t size, int32_t xOrigin, int32_t yOrigin) {
  if (data == nullptr) return false;
  std::string why;
  VectorShapeData* d =
      VectorShapes_Parse(data, size, hasTPEList ? static_cast<int32_t>(tpes.size()) : 0, &why);
  if (d == nullptr) {
    DebugConsole->Output("Vector sprite data refused: %s\n", why.c_str());
    return false;
  }
  FreeVectorData();
  vectorData = d;
  for (VectorObject& o : d->objects) {
    if (o.kind == kVectorObjectBitmap && o.tpeIndex < 0)
      CreateBitmapFill(&o, d->jpegTables, d->jpegTablesSize);
    MakeGradientTextures(o);
    // The image bytes belong to the block, which the caller may free.
    o.data = o.alpha = o.palette = nullptr;
  }
  d->jpegTables = nullptr;

  const float left = d->bounds[0], right = d->bounds[1], top = d->bounds[2], bottom = d->bounds[3];
  const bool masks = !d->maskStreams.empty();
  if (masks) {
    width = d->maskWidth;
    height = d->maskHeight;
    if (!fromDataFile) collisionKind = 1;
    LoadMasksFromRuns(d->maskStreams.data(), d->maskSizes.data(),
                      static_cast<int32_t>(d->maskStreams.size()));
  } else {
    width = static_cast<int32_t>(right);
    height = static_cast<int32_t>(bottom);
    if (!fromDataFile) collisionKind = 0;
  }
  d->maskStreams.clear();
  d->maskSizes.clear();
  if (!fromDataFile || collisionKind == 1) {
    bboxLeft = left;
    bboxTop = top;
    bboxRight = right;
    bboxBottom = bottom;
    originX = xOrigin;
    originY = yOrigin;
  }
  if (!fromDataFile) {
    preload = true;
    bboxMode = 0;
  }
  frameCount = static_cast<int32_t>(d->frames.size());
  transparent = true;
  const double ox = originX, oy = originY;
  double radius = 0;
  for (double x : {double(bboxLeft), double(bboxRight)}) {
    for (double y : {double(bboxTop), double(bboxBottom)})
      radius = std::max(radius, std::sqrt((x - ox) * (x - ox) + (y - oy) * (y - oy)));
  }
  cullRadius = radius < 2147483647.0 ? static_cast<int32_t>(radius) : INT32_MAX;
  type = SPRITE_TYPE_VECTOR;
  return true;
}

void CSprite::FreeVectorData() {
  delete vectorData;
  vectorData = nullptr;
}
