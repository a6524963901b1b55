#include "draw/sprites/sprite.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "core/errors/console.h"
#include "core/errors/error.h"
#include "core/gc/keep_alive.h"
#include "core/memory/memory_manager.h"
#include "draw/sprites/sprite_collision.h"
#include "draw/sprites/vector_shape.h"
#include "draw/textures/texture_table.h"
#include "gfx/images/bitmap.h"
#include "gfx/images/bitmap32.h"
#include "gfx/images/texture.h"
#include "gfx/pipeline/transform.h"

CSprite::~CSprite() {
  Free();
}

void CSprite::FreeOwnedTPEs() {
  if (ownsTPEs) {
    for (TPageEntry* e : tpes) {
      if (e == nullptr) continue;
      TPageEntry_Unregister(e);
      delete e;
    }
  }
  tpes.clear();
  hasTPEList = false;
  ownsTPEs = false;
  tpeCount = 0;
}

void CSprite::FreeMasks() {
  runtimeMasks.clear();
  masksBuilt = false;
}

void CSprite::FreeOwnTextures() {
  for (int32_t& id : ownTextures) {
    if (id >= 0) GR_Texture_Free(id);
    id = -1;
  }
}

SpriteSkeletonHooks& Sprite_SkeletonHooks() {
  static SpriteSkeletonHooks hooks;
  return hooks;
}

void CSprite::Free() {
  FreeVectorData();
  if (skeleton && Sprite_SkeletonHooks().destroy) Sprite_SkeletonHooks().destroy(skeleton);
  skeleton = nullptr;
  FreeOwnedTPEs();
  bitmaps.clear();
  hasSequence = false;
  sequenceOffset = 0;
  // The sprite's hold on its sequence goes; the sequence module made it.
  if (sequence) ObjectContainer_Remove(sequence);
  sequence = nullptr;
  sequenceOps = nullptr;
  SetNineSlice(nullptr);
  FreeOwnTextures();
  ownTextures.clear();
  frameCount = 0;
  bboxLeft = bboxTop = bboxRight = bboxBottom = 0;
  width = height = 1;
  originX = originY = 0;
  transparent = true;
  smooth = false;
  preload = true;
  bboxMode = 0;
  collisionKind = 1;
  storedMasks = nullptr;
  storedMaskCount = 0;
  FreeMasks();
  name = nullptr;
  spriteIndex = 0;
  type = SPRITE_TYPE_BITMAP;
}

void CSprite::ComputeCullRadius() {
  const float ox = static_cast<float>(originX), oy = static_cast<float>(originY);
  const float w = static_cast<float>(width), h = static_cast<float>(height);
  const float d[4] = {std::sqrt(ox * ox + oy * oy), std::sqrt((w - ox) * (w - ox) + oy * oy),
                      std::sqrt(ox * ox + (h - oy) * (h - oy)),
                      std::sqrt((w - ox) * (w - ox) + (h - oy) * (h - oy))};
  // Sizes and origins come from the data file: a radius past the int range
  // is held at its largest value rather than converted as if it fitted.
  double r = 0;
  for (float v : d) r = std::max(r, std::ceil(static_cast<double>(v)));
  cullRadius = r < 2147483647.0 ? static_cast<int32_t>(r) : INT32_MAX;
}

TPageEntry* CSprite::FrameTPE(int32_t frame) const {
  if (!hasTPEList || tpes.empty()) return nullptr;
  return tpes[static_cast<size_t>(Sprite_WrapFrame(frame, static_cast<int32_t>(tpes.size())))];
}

int32_t CSprite::FrameOwnTexture(int32_t frame) const {
  if (ownTextures.empty()) return -1;
  return ownTextures[static_cast<size_t>(Sprite_WrapFrame(frame, static_cast<int32_t>(ownTextures.size())))];
}

int64_t CSprite::GetFrameTexture(int32_t frame) const {
  if (type == SPRITE_TYPE_VECTOR || frameCount <= 0) return -1;
  const int32_t f = Sprite_WrapFrame(frame, frameCount);
  if (hasTPEList) return static_cast<int64_t>(reinterpret_cast<intptr_t>(FrameTPE(f)));
  return FrameOwnTexture(f);
}

void CSprite::CreateFromBitmap(TBitmap* bitmap, bool collisionPrecise, bool transparentPixels,
                               bool smoothEdges, bool preloadTextures, int32_t ox, int32_t oy,
                               bool keepAlpha) {
  const char* keptName = name;
  const int32_t keptIndex = spriteIndex;
  Free();
  name = keptName;
  spriteIndex = keptIndex;
  frameCount = 1;
  width = bitmap->GetWidth();
  height = bitmap->GetHeight();
  bboxMode = 0;
  collisionKind = collisionPrecise ? 1 : 0;
  transparent = transparentPixels;
  smooth = smoothEdges;
  preload = preloadTextures;
  originX = ox;
  originY = oy;
  auto frame = std::make_unique<CBitmap32>();
  frame->InitFromBitmapEx(bitmap, transparentPixels, smoothEdges, keepAlpha);
  bitmaps.push_back(std::move(frame));
  RebuildFromBitmaps();
}

// Textures, entries, the automatic box and masks after the frame bitmaps
// changed.
void CSprite::RebuildFromBitmaps() {
  CreateTexturesFromBitmaps();
  CreateTPEsFromBitmaps();
  ComputeBoundingBox();
  BuildMasksFromAlpha();
}

namespace {

// The place of a texture in an own-texture list, -1 when it is not there.
int32_t OwnTexturePlace(const std::vector<int32_t>& textures, int16_t texture) {
  for (size_t k = 0; k < textures.size(); ++k)
    if (textures[k] >= 0 && static_cast<int16_t>(textures[k]) == texture) return static_cast<int32_t>(k);
  return -1;
}

// A run-time copy of a texture's pixels, or -1 when they cannot be read.
int32_t CopyTexture(int32_t id) {
  TextureEntry* e = GR_Texture_Lookup(id);
  if (e == nullptr || e->texture == nullptr || e->texture->format != kSurfaceRGBA8) return -1;
  uint8_t* pixels = GR_Texture_ReadPixels(e->texture, 0, 0, e->width, e->height);
  if (pixels == nullptr) return -1;
  const int32_t copy = GR_Texture_Create(e->width, e->height, pixels,
                                         static_cast<size_t>(e->width) * e->height * 4, kSurfaceRGBA8);
  MemoryManager_Free(pixels);
  return copy;
}

}  // namespace

// Page entries shared with another sprite become this sprite's own copies,
// so that the list can be owned (and freed) as a whole.
void CSprite::OwnTPEs() {
  if (!hasTPEList || ownsTPEs) return;
  for (TPageEntry*& e : tpes) {
    if (e == nullptr) continue;
    e = new TPageEntry(*e);
    TPageEntry_Register(e);
  }
  ownsTPEs = true;
}

void CSprite::AddTextureFrames(const CSprite& source, const char* copyError) {
  const float sx = source.width > 0 ? static_cast<float>(width) / static_cast<float>(source.width) : 1.0f;
  const float sy = source.height > 0 ? static_cast<float>(height) / static_cast<float>(source.height) : 1.0f;
  OwnTPEs();
  const size_t base = ownTextures.size();
  for (int32_t id : source.ownTextures) ownTextures.push_back(id >= 0 ? CopyTexture(id) : -1);
  for (size_t j = 0; j < source.tpes.size(); ++j) {
    const TPageEntry* from = source.tpes[j];
    auto* e = new TPageEntry(from != nullptr ? *from : TPageEntry{});
    e->crop_width = static_cast<int16_t>(e->crop_width * sx);
    e->x_offset = static_cast<int16_t>(e->x_offset * sx);
    e->crop_height = static_cast<int16_t>(e->crop_height * sy);
    e->y_offset = static_cast<int16_t>(e->y_offset * sy);
    // An entry on a texture the source owns moves to that texture's copy,
    // found by the texture's place in the source's own list (after a merge
    // frames and own textures need not line up); one on a shared texture
    // page keeps the page, which outlives both.
    const int32_t owned = from != nullptr ? OwnTexturePlace(source.ownTextures, from->texture) : -1;
    if (owned >= 0) {
      const int32_t copy = ownTextures[base + static_cast<size_t>(owned)];
      if (copy < 0) DebugConsole->Output(copyError, source.spriteIndex);
      e->texture = static_cast<int16_t>(copy < 0 ? -1 : copy);
    } else if (from == nullptr || !source.hasTPEList) {
      DebugConsole->Output(copyError, source.spriteIndex);
      e->texture = -1;
    }
    TPageEntry_Register(e);
    tpes.push_back(e);
  }
  hasTPEList = ownsTPEs = true;
  tpeCount = static_cast<int32_t>(tpes.size());
  frameCount += source.frameCount;
  bboxLeft = std::min(bboxLeft, source.bboxLeft * sx);
  bboxRight = std::max(bboxRight, source.bboxRight * sx);
  bboxTop = std::min(bboxTop, source.bboxTop * sy);
  bboxBottom = std::max(bboxBottom, source.bboxBottom * sy);
}

void CSprite::AddFromSprite(const CSprite& source) {
  if (frameCount <= 0) {
    width = source.width;
    height = source.height;
  }
  if (fromDataFile) {
    Error_Report(
        "sprite_merge() requires the destination sprite to have been either duplicated or loaded "
        "dynamically");
    return;
  }
  if (bitmaps.empty() && frameCount > 0) {
    AddTextureFrames(source);
    BuildMasksFromAlpha();
    return;
  }
  for (int32_t j = 0; j < source.frameCount; ++j) {
    std::unique_ptr<CBitmap32> b;
    if (j < static_cast<int32_t>(source.bitmaps.size()) && source.bitmaps[j]) {
      b = std::make_unique<CBitmap32>();
      b->InitCopy(*source.bitmaps[j]);
    } else {
      b.reset(GenerateBitmapDataForFrame(&source, j));
    }
    if (!b) b = std::make_unique<CBitmap32>();
    if (b->GetWidth() != width || b->GetHeight() != height) CBitmap32_ResizeNearest(b.get(), width, height);
    bitmaps.push_back(std::move(b));
  }
  frameCount += source.frameCount;
  RebuildFromBitmaps();
}

void CSprite::AddFrameFromBitmap(TBitmap* bitmap, bool removeBack, bool smoothEdges, bool keepAlpha) {
  if (frameCount <= 0) {
    width = bitmap->GetWidth();
    height = bitmap->GetHeight();
  }
  auto frame = std::make_unique<CBitmap32>();
  frame->InitFromBitmapEx(bitmap, removeBack, smoothEdges, keepAlpha);
  if (frame->GetWidth() != width || frame->GetHeight() != height)
    CBitmap32_ResizeNearest(frame.get(), width, height);
  FreeOwnedTPEs();
  tpes.clear();
  hasTPEList = false;
  bitmaps.resize(static_cast<size_t>(std::max(frameCount, 0)));
  bitmaps.push_back(std::move(frame));
  frameCount = static_cast<int32_t>(bitmaps.size());
  RebuildFromBitmaps();
}

void CSprite::SetAlphaFromSprite(const CSprite& source) {
  if (source.frameCount <= 0) return;
  if (hasTPEList && !ownsTPEs) {
    Error_Report("sprite_set_alpha_from_sprite() requires the destination sprite to have been duplicated");
    return;
  }
  if (source.hasTPEList && !source.ownsTPEs) {
    Error_Report("sprite_set_alpha_from_sprite() requires the source sprite to have been duplicated");
    return;
  }
  if (bitmaps.empty() || source.bitmaps.empty()) return;
  for (size_t i = 0; i < bitmaps.size(); ++i) {
    const auto& from = source.bitmaps[i % source.bitmaps.size()];
    if (bitmaps[i] && from) bitmaps[i]->AlphaFromLuminance(*from);
  }
  CreateTexturesFromBitmaps();
  CreateTPEsFromBitmaps();
}

OpaqueBounds CSprite::GetFrameBounds(int32_t frame) const {
  if (frame < 0 || frame >= frameCount) return {0, 0, 0, 0};
  if (type == SPRITE_TYPE_VECTOR) {
    if (vectorData == nullptr || static_cast<size_t>(frame) >= vectorData->frames.size()) return {0, 0, 0, 0};
    const float* b = vectorData->frames[static_cast<size_t>(frame)].bounds;  // left, right, top, bottom
    return {b[0], b[2], b[1], b[3]};
  }
  if (hasTPEList) {
    const TPageEntry* e = FrameTPE(frame);
    if (e == nullptr) return {0, 0, 0, 0};
    return {float(e->x_offset), float(e->y_offset), float(e->x_offset + e->w), float(e->y_offset + e->h)};
  }
  if (frame < static_cast<int32_t>(bitmaps.size()) && bitmaps[frame])
    return bitmaps[frame]->GetOpaqueBounds();
  return {0, 0, 0, 0};
}

TBitmap* CSprite::GetFrameBitmap(int32_t frame) const {
  if (type == SPRITE_TYPE_VECTOR || frame < 0 || frame >= frameCount) return nullptr;
  if (frame >= static_cast<int32_t>(bitmaps.size()) || !bitmaps[frame]) return nullptr;
  return bitmaps[frame]->ToTBitmap();
}

void CSprite::CreateTexturesFromBitmaps() {
  FreeOwnTextures();
  if (hasTPEList && !ownsTPEs) return;
  ownTextures.assign(bitmaps.size(), -1);
  for (size_t i = 0; i < bitmaps.size(); ++i) {
    if (!bitmaps[i]) continue;
    ownTextures[i] = GR_Texture_CreateFromBitmap(bitmaps[i].get());
    if (preload && ownTextures[i] >= 0) GR_Texture_Preload(ownTextures[i]);
  }
}

void CSprite::CreateTPEsFromBitmaps() {
  if (hasTPEList && !ownsTPEs) return;
  FreeOwnedTPEs();
  for (size_t i = 0; i < bitmaps.size(); ++i) {
    const int16_t w = static_cast<int16_t>(bitmaps[i] ? bitmaps[i]->GetWidth() : 0);
    const int16_t h = static_cast<int16_t>(bitmaps[i] ? bitmaps[i]->GetHeight() : 0);
    const int32_t tex = i < ownTextures.size() ? ownTextures[i] : -1;
    auto* e = new TPageEntry{0, 0, w, h, 0, 0, w, h, w, h, static_cast<int16_t>(tex & 0xFFFF)};
    TPageEntry_Register(e);
    tpes.push_back(e);
  }
  hasTPEList = true;
  ownsTPEs = true;
  tpeCount = static_cast<int32_t>(tpes.size());
}

void CSprite::Assign(const CSprite& source) {
  if (source.type != SPRITE_TYPE_BITMAP) return;
  Free();
  width = source.width;
  height = source.height;
  bboxLeft = source.bboxLeft;
  bboxTop = source.bboxTop;
  bboxRight = source.bboxRight;
  bboxBottom = source.bboxBottom;
  transparent = source.transparent;
  smooth = source.smooth;
  preload = source.preload;
  bboxMode = source.bboxMode;
  collisionKind = source.collisionKind;
  originX = source.originX;
  originY = source.originY;
  frameCount = source.frameCount;
  cullRadius = source.cullRadius;
  if (source.hasTPEList && !source.ownsTPEs) {
    tpes = source.tpes;
    hasTPEList = true;
    storedMasks = source.storedMasks;
    storedMaskCount = source.storedMaskCount;
    separateMasks = source.separateMasks;
  }
  // Pixels that live only on the source's textures are copied by reading
  // them back; until then the copy keeps the source's frames as bitmaps.
  for (const auto& b : source.bitmaps) {
    auto copy = std::make_unique<CBitmap32>();
    if (b) copy->InitCopy(*b);
    bitmaps.push_back(std::move(copy));
  }
  if (!bitmaps.empty()) {
    CreateTexturesFromBitmaps();
    if (!source.hasTPEList || source.ownsTPEs) CreateTPEsFromBitmaps();
  } else if (source.ownsTPEs) {
    frameCount = 0;
    AddTextureFrames(source, "CSprite::Assign() Error duplicating TPE data for sprite %d\n");
  }
  BuildMasksFromAlpha();
  if (source.nineSlice) {
    SetNineSlice(CNineSliceData::CopyOf(*source.nineSlice));
  }
}

// Boxes and masks.

void CSprite::ComputeBoundingBox() {
  ComputeCullRadius();
  if (bboxMode == 2) return;
  if (!transparent || bboxMode == 1) {
    bboxLeft = 0;
    bboxTop = 0;
    bboxRight = static_cast<float>(width - 1);
    bboxBottom = static_cast<float>(height - 1);
  }
  if (frameCount <= 0) {
    bboxLeft = bboxTop = bboxRight = bboxBottom = 0;
    return;
  }
  if (type != SPRITE_TYPE_BITMAP || bboxMode != 0 || !transparent) return;
  bool any = false;
  float l = static_cast<float>(width - 1), t = static_cast<float>(height - 1), r = 0, b = 0;
  for (const auto& bitmap : bitmaps) {
    if (!bitmap || !bitmap->IsValid()) continue;
    const OpaqueBounds o = bitmap->GetOpaqueBounds();
    l = std::min(l, o.left);
    t = std::min(t, o.top);
    r = std::max(r, o.right);
    b = std::max(b, o.bottom);
    any = true;
  }
  if (!any) return;
  bboxLeft = l;
  bboxTop = t;
  bboxRight = r;
  bboxBottom = b;
}

void CSprite::SetBoundingBox(const float rect[4]) {
  if (bboxMode != 2) return;
  bboxLeft = rect[0];
  bboxTop = rect[1];
  bboxRight = rect[2];
  bboxBottom = rect[3];
}

void CSprite::SetBoundingBoxMode(int32_t mode) {
  if (mode > 2 || mode == bboxMode) return;
  bboxMode = mode;
  ComputeBoundingBox();
}

void CSprite::SetCollisionMask(bool separate, int32_t mode, const float rect[4], int32_t kind,
                               uint32_t tolerance) {
  if (type != SPRITE_TYPE_BITMAP) return;
  FreeMasks();
  if (hasTPEList && !ownsTPEs) return;
  bboxMode = mode;
  const float maxX = static_cast<float>(width - 1), maxY = static_cast<float>(height - 1);
  if (mode == 1) {
    bboxLeft = bboxTop = 0;
    bboxRight = maxX;
    bboxBottom = maxY;
  } else if (mode == 2) {
    auto clamp = [](float v, float hi) { return v < 0 ? 0.0f : std::min(v, hi); };
    bboxLeft = clamp(rect[0], maxX);
    bboxTop = clamp(rect[1], maxY);
    bboxRight = clamp(rect[2], maxX);
    bboxBottom = clamp(rect[3], maxY);
  } else if (mode == 0) {
    float l = 3.4028235e38f, t = 3.4028235e38f, r = -3.4028235e38f, b = -3.4028235e38f;
    for (int32_t f = 0; f < frameCount && static_cast<size_t>(f) < bitmaps.size(); ++f) {
      const CBitmap32* bm = bitmaps[static_cast<size_t>(f)].get();
      if (bm == nullptr || !bm->IsValid()) continue;
      int32_t x0 = bm->GetWidth(), x1 = -1, y0 = bm->GetHeight(), y1 = -1;
      for (int32_t y = 0; y < bm->GetHeight(); ++y) {
        for (int32_t x = 0; x < bm->GetWidth(); ++x) {
          const uint32_t px = bm->GetData()[static_cast<size_t>(y) * bm->GetWidth() + x];
          if ((px & 0xFF000000u) > tolerance) {
            l = std::min(l, static_cast<float>(x));
            r = std::max(r, static_cast<float>(x));
            t = std::min(t, static_cast<float>(y));
            b = std::max(b, static_cast<float>(y));
          }
          if ((px >> 24) != 0) {
            x0 = std::min(x0, x);
            x1 = std::max(x1, x);
            y0 = std::min(y0, y);
            y1 = std::max(y1, y);
          }
        }
      }
      // Owned page entries are trimmed to the frame's opaque pixels.
      TPageEntry* e =
          ownsTPEs && static_cast<size_t>(f) < tpes.size() ? tpes[static_cast<size_t>(f)] : nullptr;
      if (e != nullptr) {
        if (x1 < 0) {
          e->x_offset = e->y_offset = 0;
          e->crop_width = e->crop_height = 1;
        } else {
          e->x = static_cast<int16_t>(e->x + x0);
          e->x_offset = static_cast<int16_t>(x0);
          e->w = e->crop_width = static_cast<int16_t>(x1 - x0 + 1);
          e->y = static_cast<int16_t>(e->y + y0);
          e->y_offset = static_cast<int16_t>(y0);
          e->h = e->crop_height = static_cast<int16_t>(y1 - y0 + 1);
        }
      }
    }
    if (r < l) l = t = r = b = 0;
    bboxLeft = l;
    bboxTop = t;
    bboxRight = r;
    bboxBottom = b;
  }
  if (kind == 1) return;
  runtimeMasks.resize(static_cast<size_t>(std::max(frameCount, 0)));
  for (int32_t f = 0; f < frameCount; ++f) {
    std::vector<uint8_t>& bits = runtimeMasks[static_cast<size_t>(f)].bits;
    bits.assign(static_cast<size_t>(Mask_Bytes(width, height)), 0);
    const CBitmap32* bm =
        static_cast<size_t>(f) < bitmaps.size() ? bitmaps[static_cast<size_t>(f)].get() : nullptr;
    // A frame without a bitmap gets a clear precise mask.
    const int32_t frameKind = bm == nullptr && kind == 0 ? 0 : kind;
    BuildFrameMask(separate || f == 0 ? nullptr : runtimeMasks[0].bits.data(), bits.data(), bm, frameKind);
  }
  masksBuilt = true;
}

void CSprite::BuildFrameMask(const uint8_t* accumulate, uint8_t* mask, const CBitmap32* bitmap,
                             int32_t kind) const {
  const int32_t row = Mask_RowBytes(width);
  const int64_t size = Mask_Bytes(width, height);
  std::memset(mask, 0, static_cast<size_t>(size));
  auto set = [&](int32_t x, int32_t y) {
    const int64_t at = int64_t{y} * row + x / 8;
    if (x >= 0 && y >= 0 && at < size) mask[at] |= static_cast<uint8_t>(0x80u >> (x % 8));
  };
  if (kind == 0) {
    if (bitmap != nullptr && bitmap->IsValid()) {
      const int32_t w = std::min(width, bitmap->GetWidth()), h = std::min(height, bitmap->GetHeight());
      const uint32_t* px = bitmap->GetData();
      for (int32_t y = 0; y < h; ++y) {
        for (int32_t x = 0; x < w; ++x) {
          if ((px[static_cast<size_t>(y) * bitmap->GetWidth() + x] >> 24) != 0) set(x, y);
        }
      }
    }
  } else if (kind == 2 || kind == 3) {
    const float l = bboxLeft, t = bboxTop, r = bboxRight, b = bboxBottom;
    const float cx = (l + r) / 2, rx = cx - l + 0.5f, cy = (t + b) / 2, ry = cy - t + 0.5f;
    if (rx > 0 && ry > 0) {
      for (int32_t y = static_cast<int32_t>(t); y <= static_cast<int32_t>(b); ++y) {
        for (int32_t x = static_cast<int32_t>(l); x <= static_cast<int32_t>(r); ++x) {
          const float dx = (static_cast<float>(x) - cx) / rx, dy = (static_cast<float>(y) - cy) / ry;
          const bool inside = kind == 2 ? dx * dx + dy * dy < 1 : std::fabs(dx) + std::fabs(dy) < 1;
          if (inside) set(x, y);
        }
      }
    }
  }
  if (accumulate != nullptr) {
    for (int64_t i = 0; i < size; ++i) mask[i] |= accumulate[i];
  }
}

void CSprite::BuildMasksFromAlpha() {
  FreeMasks();
  if (collisionKind != 1 || !transparent || type != SPRITE_TYPE_BITMAP || frameCount < 1 || bitmaps.empty() ||
      (hasTPEList && !ownsTPEs))
    return;
  runtimeMasks.resize(static_cast<size_t>(frameCount));
  for (int32_t i = 0; i < frameCount; ++i) {
    SpriteMask& m = runtimeMasks[static_cast<size_t>(i)];
    m.bits.resize(static_cast<size_t>(Mask_Bytes(width, height)));
    const CBitmap32* b =
        static_cast<size_t>(i) < bitmaps.size() ? bitmaps[static_cast<size_t>(i)].get() : nullptr;
    BuildFrameMask(nullptr, m.bits.data(), b, 0);
  }
  masksBuilt = true;
}

bool CSprite::LoadMasksFromRuns(const uint8_t* const* streams, const int32_t* sizes, int32_t count) {
  if (streams == nullptr || sizes == nullptr) return true;
  FreeMasks();
  if (collisionKind != 1 || count <= 0) return true;
  const int64_t pixels = int64_t{width} * height;
  const int32_t row = Mask_RowBytes(width);
  runtimeMasks.resize(static_cast<size_t>(count));
  for (int32_t i = 0; i < count; ++i) {
    std::vector<uint8_t>& bits = runtimeMasks[static_cast<size_t>(i)].bits;
    bits.assign(static_cast<size_t>(Mask_Bytes(width, height)), 0);
    int64_t at = 0;
    for (int32_t k = 0; k < sizes[i]; ++k) {
      const uint8_t run = streams[i][k];
      const int64_t length = (run & 0x7F) + 1;
      // A run passing the mask's end is refused rather than written past it.
      if (at + length > pixels) {
        FreeMasks();
        return false;
      }
      if (run & 0x80) {
        for (int64_t p = at; p < at + length; ++p) {
          const int64_t x = p % width, y = p / width;
          bits[static_cast<size_t>(y * row + x / 8)] |= static_cast<uint8_t>(0x80u >> (x % 8));
        }
      }
      at += length;
    }
  }
  masksBuilt = true;
  return true;
}

void CSprite::GetScaledBBox(float out[4], float xs, float ys) const {
  const float e = g_IntegerCollisionBounds ? 1.0f : 0.0f;
  const float l = bboxLeft, t = bboxTop, R = bboxRight + 1, B = bboxBottom + 1;
  const float ox = static_cast<float>(originX), oy = static_cast<float>(originY);
  const float W = static_cast<float>(width), H = static_cast<float>(height);
  const float axs = std::fabs(xs), ays = std::fabs(ys);
  float left, top, right, bottom;
  if (NineSliceOn()) {
    if (l == 0 && t == 0 && std::trunc(R) == std::trunc(W - 1 + e) &&
        std::trunc(B) == std::trunc(H - 1 + e)) {
      left = 0;
      top = 0;
      right = R * axs;
      bottom = B * ays;
    } else {
      const CNineSliceData& n = *nineSlice;
      // Maps an edge through the stretch of one axis.
      auto axis = [](float m, float size, float lo, float hi, float scaled) {
        float g, f;
        if (lo > scaled) {
          g = 0;
          f = scaled;
        } else {
          g = scaled < hi + lo ? 0 : scaled - (hi + lo);
          f = lo;
        }
        if (m <= lo) return m;
        if (m >= size - hi) return m - (size - hi) + (g + f);
        return (m - lo) / (size - hi - lo) * g + f;
      };
      const float SW = W * axs, SH = H * ays;
      const float Ls = static_cast<float>(n.left), Rs = static_cast<float>(n.right);
      const float Ts = static_cast<float>(n.top), Bs = static_cast<float>(n.bottom);
      left = std::min(axis(l, W, Ls, Rs, SW), SW);
      right = std::min(axis(R, W, Ls, Rs, SW), SW);
      top = std::min(axis(t, H, Ts, Bs, SH), SH);
      bottom = std::min(axis(B, H, Ts, Bs, SH), SH);
    }
    left -= ox * axs;
    right -= ox * axs;
    top -= oy * ays;
    bottom -= oy * ays;
  } else {
    left = (l - ox) * axs;
    right = (R - ox) * axs;
    top = (t - oy) * ays;
    bottom = (B - oy) * ays;
  }
  if (xs < 0) {
    left = -left;
    right = -right;
  }
  if (ys < 0) {
    top = -top;
    bottom = -bottom;
  }
  if (left > right) std::swap(left, right);
  if (top > bottom) std::swap(top, bottom);
  out[0] = left;
  out[1] = top;
  out[2] = right - e;
  out[3] = bottom - e;
}

const uint8_t* CSprite::GetMaskData(int32_t frame) const {
  if (!runtimeMasks.empty()) {
    const int32_t n = static_cast<int32_t>(runtimeMasks.size());
    return runtimeMasks[static_cast<size_t>(separateMasks ? Sprite_WrapFrame(frame, n) : 0)].bits.data();
  }
  if (storedMasks == nullptr || storedMaskCount <= 0) return nullptr;
  if (!separateMasks) return storedMasks;
  return storedMasks + Sprite_WrapFrame(frame, storedMaskCount) * Mask_Bytes(width, height);
}

bool CSprite::TestMaskPixel(int32_t x, int32_t y, const uint8_t* mask) const {
  if (mask == nullptr) return true;
  return (mask[x / 8 + static_cast<int64_t>(y) * Mask_RowBytes(width)] >> (7 - x % 8) & 1) != 0;
}

bool Sprite_IsSphereVisible(const float* centre, float radius) {
  Matrix44 m;
  GR_D3D_GetMatrix(kMatrixWorld, &m);
  auto length = [&](int c) {
    return std::sqrt(m.m[0][c] * m.m[0][c] + m.m[1][c] * m.m[1][c] + m.m[2][c] * m.m[2][c]);
  };
  const float scale = std::max({length(0), length(1), length(2)});
  float x = 0, y = 0, z = 0;
  if (centre != nullptr) {
    x = centre[0] * m.m[0][0] + centre[1] * m.m[1][0] + centre[2] * m.m[2][0] + m.m[3][0];
    y = centre[0] * m.m[0][1] + centre[1] * m.m[1][1] + centre[2] * m.m[2][1] + m.m[3][1];
    z = centre[0] * m.m[0][2] + centre[1] * m.m[1][2] + centre[2] * m.m[2][2] + m.m[3][2];
  }
  const Plane* planes = GR_D3D_GetFrustum();
  for (int i = 0; i < 6; ++i) {
    const Plane& p = planes[i];
    if (p.a * x + p.b * y + p.c * z + p.d < -(scale * radius)) return false;
  }
  return true;
}
