// Sprite frames as textured quads through the quad drawers, and nine-slice
// frames written straight into the batch.
#include <algorithm>
#include <cmath>
#include <vector>

#include "core/errors/console.h"
#include "core/errors/error.h"
#include "core/memory/memory_manager.h"
#include "draw/graphics/surface.h"
#include "draw/sprites/sprite.h"
#include "draw/textures/texture_quads.h"
#include "draw/textures/texture_table.h"
#include "gfx/images/texture.h"
#include "gfx/pipeline/batch.h"
#include "gfx/pipeline/draw_state.h"
#include "gfx/pipeline/transform.h"

namespace {

constexpr float kPi = 3.1415927f;
constexpr const char* kNineSliceError =
    "This function can't be used to draw sprites that have nine-slice drawing enabled";

void DrawFailed(const CSprite& s, int number) {
  const char* name = s.name ? s.name : "";
  if (number == 0)
    OutputConsole->Output("Error attempting to draw sprite %s\n", name);
  else
    OutputConsole->Output("Error attempting to draw sprite (%d) %s\n", number, name);
}

bool Culled(const CSprite& s, float x, float y, float radius) {
  if (ViewCullingOff || s.type == SPRITE_TYPE_SKELETON) return false;
  const float centre[3] = {x, y, GR_GetDepth()};
  return !Sprite_IsSphereVisible(centre, radius);
}

// Floor toward minus infinity as the general draw takes its subimage.
int32_t FloorFrame(float subimage) {
  return static_cast<int32_t>(std::floor(subimage));
}

// The frame's texture entry and page rectangle, as the nine-slice draws read
// them: a frame without a page entry shows its whole own texture.
struct FramePage {
  TextureEntry* entry = nullptr;
  float x = 0, y = 0, w = 0, h = 0, xOffset = 0, yOffset = 0, cropW = 0, cropH = 0;
};

bool FetchPage(const CSprite& s, int32_t frame, FramePage* out) {
  if (const TPageEntry* p = s.FrameTPE(frame)) {
    out->entry = GR_Texture_Get(p->texture, false, false, false, true);
    out->x = p->x;
    out->y = p->y;
    out->w = p->w;
    out->h = p->h;
    out->xOffset = p->x_offset;
    out->yOffset = p->y_offset;
    out->cropW = std::max<float>(p->crop_width, 1);
    out->cropH = std::max<float>(p->crop_height, 1);
  } else if (!s.hasTPEList) {
    out->entry = GR_Texture_Get(s.FrameOwnTexture(frame), false, false, false, true);
    out->w = out->cropW = static_cast<float>(s.width);
    out->h = out->cropH = static_cast<float>(s.height);
  }
  return out->entry != nullptr && out->entry->texture != nullptr;
}

// Column (or row) edges of the nine-slice geometry for one axis.
struct SliceAxis {
  float s[4];    // source edges in frame pixels
  float factor;  // middle stretch
  float sign;
};

SliceAxis SliceEdges(float size, float lo, float hi, float target) {
  SliceAxis a;
  a.sign = target < 0 ? -1.0f : 1.0f;
  const float t = std::fabs(target);
  const float middle = size - lo - hi;
  float left = lo, right = hi;
  a.factor = 0;
  if (lo > t) {
    left = t;
    right = 0;
  } else if (t < lo + hi) {
    right = t - lo;
  } else {
    a.factor = middle > 0 ? (t - lo - hi) / middle : 0;
  }
  a.s[0] = 0;
  a.s[1] = left;
  a.s[2] = left + middle;
  a.s[3] = a.s[2] + right;
  return a;
}

}  // namespace

namespace {

// Destination edges of one axis: 0, left, left + middle x factor, + right.
void DestEdges(const SliceAxis& a, float* d) {
  d[0] = 0;
  d[1] = a.s[1];
  d[2] = a.s[1] + (a.s[2] - a.s[1]) * a.factor;
  d[3] = d[2] + (a.s[3] - a.s[2]);
}

struct TileSpan {
  float a, b, t0, t1;
};

// One quad of the cache: frame-pixel rectangle [x0, x1] x [y0, y1] (signs
// not yet applied) with its texture corners.
void AddQuad(NineSliceTileCache& c, const SliceAxis& ax, const SliceAxis& ay, float x0, float x1, float y0,
             float y1, float u0, float u1, float v0, float v1) {
  const bool mirrored = (ax.sign < 0) != (ay.sign < 0);
  const float px[2] = {x0 * ax.sign, x1 * ax.sign}, py[2] = {y0 * ay.sign, y1 * ay.sign};
  const float us[2] = {u0, u1}, vs[2] = {v0, v1};
  // Corners TL, TR, BL, BR as (column, row).
  static const int kCorner[4][2] = {{0, 0}, {1, 0}, {0, 1}, {1, 1}};
  static const int kOrder[2][6] = {{0, 1, 2, 2, 1, 3}, {2, 1, 0, 3, 1, 2}};
  for (int k : kOrder[mirrored]) {
    const int* cc = kCorner[k];
    c.AddVertex(px[cc[0]], py[cc[1]], us[cc[0]], vs[cc[1]]);
  }
}

void BuildTileCache(const CSprite& s, float tw, float th, int32_t frame) {
  CNineSliceData& n = *s.nineSlice;
  NineSliceTileCache& c = n.cache;
  c.built = true;
  c.width = tw;
  c.height = th;
  c.frame = frame;
  c.sprite = s.spriteIndex;
  c.positions.clear();
  c.uvs.clear();
  n.changed = false;
  FramePage page;
  if (!FetchPage(s, frame, &page)) return;
  const float W = static_cast<float>(s.width), H = static_cast<float>(s.height);
  const SliceAxis ax = SliceEdges(W, static_cast<float>(n.left), static_cast<float>(n.right), tw);
  const SliceAxis ay = SliceEdges(H, static_cast<float>(n.top), static_cast<float>(n.bottom), th);
  c.originX = std::fabs(tw) / W * static_cast<float>(s.originX) * ax.sign;
  c.originY = std::fabs(th) / H * static_cast<float>(s.originY) * ay.sign;
  float dx[4], dy[4];
  DestEdges(ax, dx);
  DestEdges(ay, dy);
  const float texW = static_cast<float>(page.entry->width), texH = static_cast<float>(page.entry->height);
  const float xo = page.xOffset, yo = page.yOffset, cropR = xo + page.cropW, cropB = yo + page.cropH;
  auto U = [&](float e) { return (page.x + (e - xo) * page.w / page.cropW) / texW; };
  auto V = [&](float e) { return (page.y + (e - yo) * page.h / page.cropH) / texH; };
  // Left, top, right and bottom edges and the centre take their modes.
  static const int kModeOf[3][3] = {{-1, 1, -1}, {0, 4, 2}, {-1, 3, -1}};
  for (int r = 0; r < 3; ++r) {
    for (int col = 0; col < 3; ++col) {
      const int which = kModeOf[r][col];
      int mode = which < 0 ? 0 : n.tileModes[which];
      if (mode == 4) continue;
      if (mode < 0 || mode > 4) mode = 3;
      float D = ax.s[col], C = ax.s[col + 1], w = ay.s[r], v = ay.s[r + 1];
      float h = dx[col], m = dx[col + 1], l = dy[r], o = dy[r + 1];
      if (D >= C || w >= v || C < xo || v < yo) continue;
      if (mode == 0) {
        // The source is clipped to the crop, the destination with it.
        if (D < xo) {
          h += (xo - D) / (C - D) * (m - h);
          D = xo;
        }
        if (w < yo) {
          l += (yo - w) / (v - w) * (o - l);
          w = yo;
        }
        if (D > cropR || w > cropB) continue;
        if (C > cropR) {
          m = h + (cropR - D) / (C - D) * (m - h);
          C = cropR;
        }
        if (v > cropB) {
          o = l + (cropB - w) / (v - w) * (o - l);
          v = cropB;
        }
        if (m <= h || o <= l) continue;
        AddQuad(c, ax, ay, h, m, l, o, U(D), U(C), V(w), V(v));
        continue;
      }
      const float tileW = C - D, tileH = v - w;
      const int cols = mode == 3 ? 1 : static_cast<int>(std::ceil((m - h) / tileW));
      const int rows = mode == 3 ? 1 : static_cast<int>(std::ceil((o - l) / tileH));
      // The visible part of the piece inside the crop.
      const float visL = std::max(D, xo), visR = std::min(C, cropR);
      const float visT = std::max(w, yo), visB = std::min(v, cropB);
      if (visL >= visR || visT >= visB) continue;
      // Tile k of one axis: its span from the cell's start, its texture
      // coordinates (exchanged when mirrored), cut at the cell's end.
      auto tile = [mode](int k, float start, float end, float lo, float hi, float visLo, float visHi,
                         const auto& coord, TileSpan* out) {
        const bool flip = mode == 2 && (k & 1);
        const float base = start + static_cast<float>(k) * (hi - lo);
        out->a = base + (flip ? hi - visHi : visLo - lo);
        out->b = base + (flip ? hi - visLo : visHi - lo);
        out->t0 = flip ? coord(visHi) : coord(visLo);
        out->t1 = flip ? coord(visLo) : coord(visHi);
        if (out->a >= end) return false;
        if (out->b > end) {
          out->t1 = out->t0 + (out->t1 - out->t0) * (end - out->a) / (out->b - out->a);
          out->b = end;
        }
        return true;
      };
      for (int i = 0; i < rows; ++i) {
        TileSpan row;
        if (!tile(i, l, o, w, v, visT, visB, V, &row)) continue;
        for (int j = 0; j < cols; ++j) {
          TileSpan column;
          if (!tile(j, h, m, D, C, visL, visR, U, &column)) continue;
          AddQuad(c, ax, ay, column.a, column.b, row.a, row.b, column.t0, column.t1, row.t0, row.t1);
        }
      }
    }
  }
}

void DrawTileCache(const NineSliceTileCache& c, const FramePage& page, float x, float y, float angle,
                   uint32_t colour, float alpha, bool ignoreOrigin) {
  const uint32_t word = ColourWithAlpha(colour, AlphaByteTruncated(alpha));
  const float z = GR_GetDepth();
  const float ox = ignoreOrigin ? 0 : c.originX, oy = ignoreOrigin ? 0 : c.originY;
  const float a = angle * kPi / 180.0f, cs = std::cos(a), sn = std::sin(a);
  const size_t count = c.positions.size() / 2;
  // The batch takes at most 5461 triangles at a time.
  constexpr size_t kChunk = 5461 * 3;
  for (size_t start = 0; start < count; start += kChunk) {
    const size_t n = std::min(kChunk, count - start);
    auto* v = reinterpret_cast<VertexTextured*>(
        GR_Batch_AllocVerts(kPrimTriangleList, page.entry->texture, kVertexTextured, static_cast<int>(n)));
    if (v == nullptr) return;
    for (size_t k = start; k < start + n; ++k, ++v) {
      const float px = c.positions[2 * k] - ox, py = c.positions[2 * k + 1] - oy;
      if (angle == 0) {
        v->x = px + x;
        v->y = py + y;
      } else {
        v->x = px * cs + py * sn + x;
        v->y = -px * sn + py * cs + y;
      }
      v->z = z;
      v->u = c.uvs[2 * k];
      v->v = c.uvs[2 * k + 1];
      v->colour = word;
    }
  }
}

}  // namespace

static void NineSlice_Draw(const CSprite& s, float x, float y, float tw, float th, float angle,
                           uint32_t colour, float alpha, int32_t frame, bool ignoreOrigin) {
  if (s.type != SPRITE_TYPE_BITMAP || s.frameCount <= 0 || !s.nineSlice) return;
  frame = Sprite_WrapFrame(frame, s.frameCount);
  const CNineSliceData& n = *s.nineSlice;
  FramePage page;
  if (std::any_of(std::begin(n.tileModes), std::end(n.tileModes), [](int32_t m) { return m != 0; })) {
    NineSliceTileCache& cache = s.nineSlice->cache;
    if (!cache.built || n.changed || cache.width != tw || cache.height != th || cache.frame != frame ||
        cache.sprite != s.spriteIndex)
      BuildTileCache(s, tw, th, frame);
    if (FetchPage(s, cache.frame, &page))
      DrawTileCache(cache, page, x, y, angle, colour, alpha, ignoreOrigin);
    return;
  }
  if (!FetchPage(s, frame, &page)) return;
  const float W = static_cast<float>(s.width), H = static_cast<float>(s.height);
  SliceAxis cx = SliceEdges(W, static_cast<float>(n.left), static_cast<float>(n.right), tw);
  SliceAxis cy = SliceEdges(H, static_cast<float>(n.top), static_cast<float>(n.bottom), th);
  // Edges outside the trimmed image move onto it.
  auto clamp = [](SliceAxis& a, float offset, float crop, float size) {
    for (float& e : a.s) {
      if (offset > 0 && e < offset) e = offset;
      if (offset + crop < size && e > offset + crop) e = offset + crop;
    }
  };
  clamp(cx, page.xOffset, page.cropW, W);
  clamp(cy, page.yOffset, page.cropH, H);
  float U[4], V[4], X[4], Y[4];
  const float texW = static_cast<float>(page.entry->width), texH = static_cast<float>(page.entry->height);
  for (int i = 0; i < 4; ++i) {
    U[i] = (page.x + (cx.s[i] - page.xOffset) * page.w / page.cropW) / texW;
    V[i] = (page.y + (cy.s[i] - page.yOffset) * page.h / page.cropH) / texH;
  }
  auto positions = [](const SliceAxis& a, float* out) {
    out[0] = a.s[0];
    out[1] = a.s[1];
    out[2] = a.s[1] + (a.s[2] - a.s[1]) * a.factor;
    out[3] = out[2] + (a.s[3] - a.s[2]);
    for (int i = 0; i < 4; ++i) out[i] *= a.sign;
  };
  positions(cx, X);
  positions(cy, Y);
  const float ox = ignoreOrigin ? 0 : std::fabs(tw) / W * static_cast<float>(s.originX) * cx.sign;
  const float oy = ignoreOrigin ? 0 : std::fabs(th) / H * static_cast<float>(s.originY) * cy.sign;
  const float a = angle * kPi / 180.0f, c = std::cos(a), sn = std::sin(a);
  auto place = [&](float px, float py, float* outX, float* outY) {
    if (angle == 0) {
      *outX = px + x - ox;
      *outY = py + y - oy;
      return;
    }
    const float dx = px - ox, dy = py - oy;
    *outX = dx * c + dy * sn + x;
    *outY = -dx * sn + dy * c + y;
  };
  auto* v = reinterpret_cast<VertexTextured*>(
      GR_Batch_AllocVerts(kPrimTriangleList, page.entry->texture, kVertexTextured, 54));
  if (v == nullptr) return;
  const uint32_t word = ColourWithAlpha(colour, AlphaByteTruncated(alpha));
  const float z = GR_GetDepth();
  const bool mirrored = (cx.sign < 0) != (cy.sign < 0);
  // TL, TR, BL, BL, TR, BR; one axis mirrored: BL, TR, TL, BR, TR, BL.
  static const int kOrder[2][6] = {{0, 1, 2, 2, 1, 3}, {2, 1, 0, 3, 1, 2}};
  for (int r = 0; r < 3; ++r) {
    for (int col = 0; col < 3; ++col) {
      const int corner[4][2] = {{col, r}, {col + 1, r}, {col, r + 1}, {col + 1, r + 1}};
      for (int k = 0; k < 6; ++k) {
        const int* cc = corner[kOrder[mirrored][k]];
        place(X[cc[0]], Y[cc[1]], &v->x, &v->y);
        v->z = z;
        v->u = U[cc[0]];
        v->v = V[cc[1]];
        v->colour = word;
        ++v;
      }
    }
  }
}

namespace {

// Skeleton sprites go to the skeletal-sprite module; without it they draw
// nothing.
void DrawSkeleton(CSprite* s, CInstance* instance, float frame, bool wrap, float x, float y, float xscale,
                  float yscale, float angle, uint32_t colour, float alpha) {
  if (auto draw = Sprite_SkeletonHooks().draw)
    draw(s, instance, frame, wrap, x, y, xscale, yscale, angle, colour, alpha);
}

}  // namespace

void CSprite::Draw(float subimage, float x, float y, float xscale, float yscale, float angle, uint32_t colour,
                   float alpha) {
  if (SkipFrame(subimage)) return;
  const int32_t frame = Sprite_WrapFrame(FloorFrame(subimage), frameCount);
  if (Culled(*this, x, y, static_cast<float>(cullRadius) * std::max(std::fabs(xscale), std::fabs(yscale))))
    return;
  if (type == SPRITE_TYPE_VECTOR)
    return DrawVector(frame, static_cast<float>(originX), static_cast<float>(originY), x, y, xscale, yscale,
                      angle, colour, alpha);
  if (type == SPRITE_TYPE_SKELETON)
    return DrawSkeleton(this, nullptr, subimage, true, x, y, xscale, yscale, angle, colour, alpha);
  if (NineSliceOn()) {
    NineSlice_Draw(*this, x, y, static_cast<float>(width) * xscale, static_cast<float>(height) * yscale,
                   angle, colour, alpha, frame, false);
    return;
  }
  const float radians = angle * kPi / 180.0f;
  const bool drawn =
      hasTPEList
          ? GR_Texture_Draw_TPE(FrameTPE(frame), static_cast<float>(originX), static_cast<float>(originY), x,
                                y, xscale, yscale, radians, colour, alpha)
          : GR_Texture_Draw(FrameOwnTexture(frame), static_cast<float>(originX), static_cast<float>(originY),
                            x, y, xscale, yscale, radians, colour, alpha);
  if (!drawn) DrawFailed(*this, 0);
}

void CSprite::DrawPlaced(const SpritePlacement& at, CInstance* owner) {
  if (frameCount <= 0) return;
  const float xs = at.xscale, ys = at.yscale;
  if (Culled(*this, at.x, at.y, static_cast<float>(cullRadius) * std::max(std::fabs(xs), std::fabs(ys))))
    return;
  const int32_t frame = Sprite_WrapFrame(static_cast<int32_t>(at.imageIndex), frameCount);
  if (type == SPRITE_TYPE_VECTOR)
    return DrawVector(frame, static_cast<float>(originX), static_cast<float>(originY), at.x, at.y, xs, ys,
                      at.angle, at.blend, at.alpha);
  if (type == SPRITE_TYPE_SKELETON)
    return DrawSkeleton(this, owner, at.imageIndex, true, at.x, at.y, xs, ys, at.angle, at.blend, at.alpha);
  if (NineSliceOn()) {
    NineSlice_Draw(*this, at.x, at.y, static_cast<float>(width) * xs, static_cast<float>(height) * ys,
                   at.angle, at.blend, at.alpha, frame, false);
    return;
  }
  const float radians = at.angle * kPi / 180.0f;
  const float ox = static_cast<float>(originX), oy = static_cast<float>(originY);
  if (hasTPEList) {
    if (!GR_Texture_Draw_TPE(FrameTPE(frame), ox, oy, at.x, at.y, xs, ys, radians, at.blend, at.alpha))
      DrawFailed(*this, 3);
  } else if (!GR_Texture_Draw(FrameOwnTexture(frame), ox, oy, at.x, at.y, xs, ys, radians, at.blend,
                              at.alpha)) {
    DrawFailed(*this, 4);
  }
}

namespace {

// The unscaled, white draw of the simple forms.
void DrawPlain(CSprite& s, int32_t frame, float x, float y, int tpeNumber, int ownNumber) {
  if (s.type == SPRITE_TYPE_VECTOR)
    return s.DrawVector(frame, static_cast<float>(s.originX), static_cast<float>(s.originY), x, y, 1, 1, 0,
                        0xFFFFFF, 1);
  if (s.NineSliceOn()) {
    NineSlice_Draw(s, x, y, static_cast<float>(s.width), static_cast<float>(s.height), 0, 0xFFFFFF, 1, frame,
                   false);
    return;
  }
  const float px = x - static_cast<float>(s.originX), py = y - static_cast<float>(s.originY);
  if (s.hasTPEList) {
    if (!GR_Texture_Draw_Simple_TPE(s.FrameTPE(frame), px, py)) DrawFailed(s, tpeNumber);
  } else if (!GR_Texture_Draw_Simple(s.FrameOwnTexture(frame), px, py)) {
    DrawFailed(s, ownNumber);
  }
}

}  // namespace

void CSprite::DrawPlacedSimple(float imageIndex, float x, float y, CInstance* owner) {
  if (Culled(*this, x, y, static_cast<float>(cullRadius))) return;
  if (frameCount <= 0) return;
  if (type == SPRITE_TYPE_SKELETON)
    return DrawSkeleton(this, owner, imageIndex, true, x, y, 1, 1, 0, 0xFFFFFF, 1);
  DrawPlain(*this, Sprite_WrapFrame(static_cast<int32_t>(imageIndex), frameCount), x, y, 9, 8);
}

void CSprite::DrawSimple(float subimage, float x, float y) {
  if (SkipFrame(subimage)) return;
  if (Culled(*this, x, y, static_cast<float>(cullRadius))) return;
  if (type == SPRITE_TYPE_SKELETON)
    return DrawSkeleton(this, nullptr, subimage, false, x, y, 1, 1, 0, 0xFFFFFF, 1);
  DrawPlain(*this, Sprite_WrapFrame(static_cast<int32_t>(subimage), frameCount), x, y, 7, 6);
}

void CSprite::DrawStretched(int32_t subimage, float x, float y, float w, float h, uint32_t colour,
                            float alpha) {
  if (SkipFrame(static_cast<float>(subimage)) || w <= 0 || h <= 0 || width <= 0 || height <= 0) return;
  const int32_t frame = Sprite_WrapFrame(subimage, frameCount);
  const float sx = w / static_cast<float>(width), sy = h / static_cast<float>(height);
  if (type == SPRITE_TYPE_VECTOR) return DrawVector(frame, 0, 0, x, y, sx, sy, 0, colour, alpha);
  if (type == SPRITE_TYPE_SKELETON) return;
  if (NineSliceOn()) {
    NineSlice_Draw(*this, x, y, w, h, 0, colour, alpha, frame, true);
    return;
  }
  if (hasTPEList) {
    if (!GR_Texture_Draw_TPE(FrameTPE(frame), 0, 0, x, y, sx, sy, 0, colour, alpha)) DrawFailed(*this, 10);
  } else if (!GR_Texture_Draw(FrameOwnTexture(frame), 0, 0, x, y, sx, sy, 0, colour, alpha)) {
    DrawFailed(*this, 11);
  }
}

void CSprite::DrawPart(int32_t subimage, float left, float top, float w, float h, float x, float y,
                       float xscale, float yscale, uint32_t colour, float alpha) {
  if (type != SPRITE_TYPE_BITMAP || SkipFrame(static_cast<float>(subimage))) return;
  if (NineSliceOn()) return Error_Report("%s", kNineSliceError);
  const int32_t frame = Sprite_WrapFrame(subimage, frameCount);
  if (hasTPEList) {
    if (!GR_Texture_Draw_Part_TPE(FrameTPE(frame), left, top, w, h, x, y, xscale, yscale, 0, colour, alpha))
      DrawFailed(*this, 12);
  } else if (!GR_Texture_Draw_Part(FrameOwnTexture(frame), left, top, w, h, x, y, xscale, yscale, 0, colour,
                                   alpha)) {
    DrawFailed(*this, 13);
  }
}

void CSprite::DrawGeneral(int32_t subimage, float left, float top, float w, float h, float x, float y,
                          float xscale, float yscale, float angle, uint32_t c1, uint32_t c2, uint32_t c3,
                          uint32_t c4, float alpha) {
  if (type != SPRITE_TYPE_BITMAP || SkipFrame(static_cast<float>(subimage))) return;
  if (NineSliceOn()) return Error_Report("%s", kNineSliceError);
  const float ww = static_cast<float>(width) * xscale, hh = static_cast<float>(height) * yscale;
  const float c = std::cos(angle * kPi / 180.0f), sn = std::sin(angle * kPi / 180.0f);
  if (Culled(*this, x + (ww * c + hh * sn) / 2, y + (-ww * sn + hh * c) / 2,
             std::sqrt(ww * ww + hh * hh) / 2))
    return;
  const int32_t frame = Sprite_WrapFrame(subimage, frameCount);
  const float radians = angle * kPi / 180.0f;
  if (hasTPEList) {
    if (!GR_Texture_Draw_General_TPE(FrameTPE(frame), left, top, w, h, x, y, xscale, yscale, radians, c1, c2,
                                     c3, c4, alpha))
      DrawFailed(*this, 14);
  } else if (!GR_Texture_Draw_General(FrameOwnTexture(frame), left, top, w, h, x, y, xscale, yscale, radians,
                                      c1, c2, c3, c4, alpha)) {
    DrawFailed(*this, 15);
  }
}

void CSprite::DrawPos(int32_t subimage, float x1, float y1, float x2, float y2, float x3, float y3, float x4,
                      float y4, uint32_t colour, float alpha) {
  if (type != SPRITE_TYPE_BITMAP || SkipFrame(static_cast<float>(subimage))) return;
  if (NineSliceOn()) return Error_Report("%s", kNineSliceError);
  if (!hasTPEList) return;
  if (!GR_Texture_Draw_Pos_TPE(FrameTPE(Sprite_WrapFrame(subimage, frameCount)), x1, y1, x2, y2, x3, y3, x4,
                               y4, colour, alpha))
    DrawFailed(*this, 5);
}

void CSprite::DrawTiled(int32_t subimage, float x, float y, float xscale, float yscale, bool tileX,
                        bool tileY, float left, float top, float w, float h, uint32_t colour, float alpha) {
  if (SkipFrame(static_cast<float>(subimage))) return;
  if (type == SPRITE_TYPE_VECTOR)
    return DrawVectorTiled(subimage, x, y, xscale, yscale, left, top, w, h, colour, alpha);
  if (type == SPRITE_TYPE_SKELETON) return;
  if (NineSliceOn()) return Error_Report("%s", kNineSliceError);
  const int32_t frame = Sprite_WrapFrame(subimage, frameCount);
  const float ox = static_cast<float>(originX), oy = static_cast<float>(originY);
  if (hasTPEList) {
    if (!GR_Texture_Draw_Tiled_TPE(FrameTPE(frame), ox, oy, x, y, xscale, yscale, tileX, tileY, left, top, w,
                                   h, colour, alpha))
      DrawFailed(*this, 16);
  } else if (!GR_Texture_Draw_Tiled(FrameOwnTexture(frame), ox, oy, x, y, xscale, yscale, tileX, tileY, left,
                                    top, w, h, colour, alpha)) {
    DrawFailed(*this, 17);
  }
}

CBitmap32* GenerateBitmapDataForFrame(const CSprite* sprite, int32_t frame) {
  if (sprite == nullptr || sprite->type != SPRITE_TYPE_BITMAP || !sprite->hasTPEList || frame < 0 ||
      frame >= sprite->frameCount)
    return nullptr;
  const TPageEntry* p = sprite->FrameTPE(frame);
  if (p == nullptr) return nullptr;
  TextureEntry* e = GR_Texture_Get(p->texture, false, false, false, true);
  if (e == nullptr || e->borrowed || e->texture == nullptr) return nullptr;
  if (e->texture->format != kSurfaceRGBA8) {
    Error_Report("GenerateBitmapDataForFrame() - can't use texture with format %s, must be %s",
                 GR_Surface_FormatName(e->texture->format), "surface_rgba8unorm");
    return nullptr;
  }
  if (p->w <= 0 || p->h <= 0 || p->crop_width <= 0 || p->crop_height <= 0) return nullptr;
  uint8_t* read = GR_Texture_ReadPixels(e->texture, p->x, p->y, p->w, p->h);
  if (read == nullptr) return nullptr;
  const float fx = static_cast<float>(p->crop_width) / p->w, fy = static_cast<float>(p->crop_height) / p->h;
  const int32_t w =
      std::max(static_cast<int32_t>(p->original_width * fx), static_cast<int32_t>(p->crop_width));
  const int32_t h =
      std::max(static_cast<int32_t>(p->original_height * fy), static_cast<int32_t>(p->crop_height));
  std::vector<uint32_t> out(static_cast<size_t>(w) * static_cast<size_t>(h), 0);
  // The crop moves left (up) when it would end outside the bitmap.
  const int32_t col = std::min(static_cast<int32_t>(p->x_offset * fx), w - p->crop_width);
  const int32_t row = std::min(static_cast<int32_t>(p->y_offset * fy), h - p->crop_height);
  const auto* src = reinterpret_cast<const uint32_t*>(read);
  const float y0 = p->y_offset * fy - std::floor(p->y_offset * fy);
  const float x0 = p->x_offset * fx - std::floor(p->x_offset * fx);
  for (int32_t y = 0; y < p->crop_height; ++y) {
    const int32_t sy = p->crop_height == p->h ? y : std::min(static_cast<int32_t>(y0 + y / fy), p->h - 1);
    for (int32_t x = 0; x < p->crop_width; ++x) {
      const int32_t sx = p->crop_width == p->w ? x : std::min(static_cast<int32_t>(x0 + x / fx), p->w - 1);
      out[static_cast<size_t>(row + y) * w + (col + x)] = src[static_cast<size_t>(sy) * p->w + sx];
    }
  }
  MemoryManager_Free(read);
  auto* bitmap = new CBitmap32();
  bitmap->InitFromPixels(reinterpret_cast<const uint8_t*>(out.data()), w, h);
  return bitmap;
}

bool CSprite::ReadBackFrames() {
  if (type != SPRITE_TYPE_BITMAP) return false;
  bitmaps.clear();
  for (int32_t f = 0; f < frameCount; ++f) {
    CBitmap32* b = GenerateBitmapDataForFrame(this, f);
    if (b == nullptr) return false;
    bitmaps.emplace_back(b);
  }
  return true;
}
