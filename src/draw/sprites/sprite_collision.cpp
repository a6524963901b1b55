// Per-pixel collision tests over sprite masks, sampled as the collision
// module expects, and the tests by sprite index it calls.
#include "draw/sprites/sprite_collision.h"

#include <algorithm>
#include <cmath>

#include "core/errors/debug_counters.h"
#include "core/values/operators.h"
#include "draw/sprites/sprite.h"
#include "draw/sprites/sprite_table.h"

namespace {

// The profiler section that the tile tests run in, as the instance tests'
// callers do.
constexpr int32_t kRunnerSection = 6, kSectionPrecise = 3;

// floor(a) + 1/2 and ceil(a), exact above -32768.
float FloorHalf(float a) {
  return static_cast<float>(static_cast<int32_t>(a + 32768.0f) - 32768) + 0.5f;
}
float Ceil(float a) {
  return static_cast<float>(32768 - static_cast<int32_t>(32768.0f - a));
}

// A sprite's mask placed by an instance's transform.
struct Placed {
  const CSprite* s;
  const uint8_t* mask;
  float x, y, xs, ys, angle;
  float sn, cs;
  float ox, oy;
  bool Rotated(float eps) const { return std::fabs(angle) > eps; }
  // The common mapping of a room offset into the mask.
  void Map(float dx, float dy, float* mx, float* my) const {
    *mx = (dy * sn + dx * cs) / xs + ox;
    *my = (dy * cs - dx * sn) / ys + oy;
  }
  bool Bit(int32_t X, int32_t Y) const {
    if (X < 0 || Y < 0 || X >= s->width || Y >= s->height) return false;
    return s->TestMaskPixel(X, Y, mask);
  }
};

Placed Place(const CSprite* s, int32_t frame, float x, float y, float xs, float ys, float angle) {
  const float theta = -angle * 3.1415927f / 180.0f;
  return Placed{s,
                s->GetMaskData(frame),
                x,
                y,
                xs,
                ys,
                angle,
                std::sin(theta),
                std::cos(theta),
                static_cast<float>(s->originX),
                static_cast<float>(s->originY)};
}

Placed Place(const CSprite* s, const PlacedMask& m) {
  return Place(s, m.frame, m.x, m.y, m.xscale, m.yscale, m.angle);
}

// The mask-space window: the box, inside the frame for precise sprites.
struct Window {
  float l, t, r, b;
  bool Has(float mx, float my) const { return mx >= l && mx < r && my >= t && my < b; }
  bool HasX(float mx) const { return mx >= l && mx < r; }
  bool HasY(float my) const { return my >= t && my < b; }
};

Window WindowOf(const CSprite* s) {
  Window w{s->bboxLeft, s->bboxTop, s->bboxRight + 1, s->bboxBottom + 1};
  if (s->collisionKind == 1) {
    w.l = std::max(w.l, 0.0f);
    w.t = std::max(w.t, 0.0f);
    w.r = std::min(w.r, static_cast<float>(s->width));
    w.b = std::min(w.b, static_cast<float>(s->height));
  }
  return w;
}

float Eps() {
  return static_cast<float>(Math_Epsilon());
}

bool WholePixelSamples(const Placed& a, const float* boxA, const Placed& b, const float* boxB) {
  const float eps = Eps();
  const int32_t i0 = static_cast<int32_t>(std::max(boxA[0], boxB[0]));
  const int32_t i1 = static_cast<int32_t>(std::min(boxA[2], boxB[2]));
  const int32_t j0 = static_cast<int32_t>(std::max(boxA[1], boxB[1]));
  const int32_t j1 = static_cast<int32_t>(std::min(boxA[3], boxB[3]));
  auto near1 = [&](float v) { return v >= 1 - eps && v <= 1 + eps; };
  const bool plain =
      near1(a.xs) && near1(a.ys) && near1(b.xs) && near1(b.ys) && !a.Rotated(eps) && !b.Rotated(eps);
  auto hits = [&](const Placed& p, int32_t i, int32_t j) {
    const float fi = static_cast<float>(i), fj = static_cast<float>(j);
    if (plain) {
      const int32_t X = static_cast<int32_t>(std::nearbyint(p.x)),
                    Y = static_cast<int32_t>(std::nearbyint(p.y));
      return p.Bit(i + static_cast<int32_t>(p.ox) - X, j + static_cast<int32_t>(p.oy) - Y);
    }
    const float px = p.xs < 0 ? p.x - 1 : p.x, py = p.ys < 0 ? p.y - 1 : p.y;
    if (!a.Rotated(eps) && !b.Rotated(eps)) {
      return p.Bit(static_cast<int32_t>((fi - px) / p.xs + p.ox),
                   static_cast<int32_t>((fj - py) / p.ys + p.oy));
    }
    float mx, my;
    p.Map(fi - px, fj - py, &mx, &my);
    if (mx < 0 || my < 0 || mx >= static_cast<float>(p.s->width) || my >= static_cast<float>(p.s->height))
      return false;
    return p.Bit(static_cast<int32_t>(mx), static_cast<int32_t>(my));
  };
  for (int32_t j = j0; j <= j1; ++j) {
    for (int32_t i = i0; i <= i1; ++i) {
      if (hits(a, i, j) && hits(b, i, j)) return true;
    }
  }
  return false;
}

bool CentredSamples(const Placed& a, const float* boxA, const Placed& b, const float* boxB) {
  const float eps = Eps();
  const Window wa = WindowOf(a.s), wb = WindowOf(b.s);
  const float x0 = FloorHalf(std::max(boxA[0], boxB[0])), xEnd = Ceil(std::min(boxA[2], boxB[2]));
  const float y0 = FloorHalf(std::max(boxA[1], boxB[1])), yEnd = Ceil(std::min(boxA[3], boxB[3]));
  if (!a.Rotated(eps) && !b.Rotated(eps)) {
    float mxA = (x0 - a.x) / a.xs + a.ox, mxB = (x0 - b.x) / b.xs + b.ox;
    const float stepA = 1 / a.xs, stepB = 1 / b.xs;
    for (float x = x0; x < xEnd; x += 1, mxA += stepA, mxB += stepB) {
      if (!wa.HasX(mxA) || !wb.HasX(mxB)) continue;
      for (float y = y0; y < yEnd; y += 1) {
        if (a.mask != nullptr) {
          const float my = (y - a.y) / a.ys + a.oy;
          if (!wa.HasY(my) ||
              !a.s->TestMaskPixel(static_cast<int32_t>(mxA), static_cast<int32_t>(my), a.mask))
            continue;
        }
        if (b.mask != nullptr) {
          const float my = (y - b.y) / b.ys + b.oy;
          if (!wb.HasY(my) ||
              !b.s->TestMaskPixel(static_cast<int32_t>(mxB), static_cast<int32_t>(my), b.mask))
            continue;
        }
        return true;
      }
    }
    return false;
  }
  auto hits = [&](const Placed& p, const Window& w, float x, float y) {
    float mx, my;
    if (p.Rotated(eps)) {
      p.Map(x - p.x, y - p.y, &mx, &my);
    } else {
      mx = (x - p.x) / p.xs + p.ox;
      my = (y - p.y) / p.ys + p.oy;
    }
    if (!w.Has(mx, my)) return false;
    return p.mask == nullptr ||
           p.s->TestMaskPixel(static_cast<int32_t>(mx), static_cast<int32_t>(my), p.mask);
  };
  for (float y = y0; y < yEnd; y += 1) {
    for (float x = x0; x < xEnd; x += 1) {
      if (hits(a, wa, x, y) && hits(b, wb, x, y)) return true;
    }
  }
  return false;
}

// A room sample mapped into the mask, floored, as the shape tests take it.
bool ShapeHit(const Placed& p, float px, float py) {
  float mx, my;
  const float dx = px - (p.x - 0.5f), dy = py - (p.y - 0.5f);
  p.Map(dx, dy, &mx, &my);
  return p.Bit(static_cast<int32_t>(std::floor(mx)), static_cast<int32_t>(std::floor(my)));
}

// A tile's corners on screen and in its mask.
struct TileMap {
  const float* q;
  const float* st;
  float dsdx, dtdx, dsdy, dtdy;
  float sMin, sMax, tMin, tMax;
  TileMap(const float* tile, const float* source) : q(tile), st(source) {
    dsdx = (st[2] - st[0]) / (q[2] - q[0]);
    dtdx = (st[3] - st[1]) / (q[2] - q[0]);
    dsdy = (st[6] - st[0]) / (q[7] - q[1]);
    dtdy = (st[7] - st[1]) / (q[7] - q[1]);
    sMin = std::min({st[0], st[2], st[4]});
    sMax = std::max({st[0], st[2], st[4]});
    tMin = std::min({st[1], st[3], st[5]});
    tMax = std::max({st[1], st[3], st[5]});
  }
  // The tile mask bit of a room point; mask rows of (width + 7) / 8 bytes.
  bool Hit(const uint8_t* mask, int32_t width, float px, float py) const {
    const float s = st[0] + (px - q[0]) * dsdx + (py - q[1]) * dsdy;
    const float t = st[1] + (px - q[0]) * dtdx + (py - q[1]) * dtdy;
    if (!(s >= sMin && s < sMax && t >= tMin && t < tMax)) return false;
    if (mask == nullptr) return true;
    const int32_t X = static_cast<int32_t>(s), Y = static_cast<int32_t>(t);
    return (mask[X / 8 + static_cast<int64_t>(Y) * Mask_RowBytes(width)] >> (7 - X % 8) & 1) != 0;
  }
};

// Centre and radii of the ellipse inside a box, and whether (i, j) lies in
// it (points exactly on the ellipse count).
struct EllipseBox {
  float cx, cy, rx, ry;
  EllipseBox(float x1, float y1, float x2, float y2)
      : cx((x1 + x2) / 2), cy((y1 + y2) / 2), rx(std::fabs(x2 - x1) / 2), ry(std::fabs(y2 - y1) / 2) {}
  bool Has(float i, float j) const {
    const float u = (i - cx) / rx, v = (j - cy) / ry;
    return u * u + v * v <= 1;
  }
};

// Whole-number samples from trunc(floor+1/2 of lo) to ceil of hi, inclusive.
int32_t FirstSample(float lo) {
  return static_cast<int32_t>(FloorHalf(lo));
}
int32_t LastSample(float hi) {
  return static_cast<int32_t>(Ceil(hi));
}

// Walks the line one unit along its longer axis over [lo, hi] of that axis
// (x1 <= x2 on entry), calling hit(x, y) until it answers true.
template <class HIT>
bool WalkLine(float x1, float y1, float x2, float y2, const float lo[2], const float hi[2], HIT&& hit) {
  if (std::fabs(x2 - x1) >= std::fabs(y2 - y1)) {
    if (!(std::max(lo[0], x1) <= std::min(hi[0], x2))) return false;
    const int32_t s = static_cast<int32_t>(std::max(lo[0], x1)),
                  e = static_cast<int32_t>(std::min(hi[0], x2));
    const float slope = (y2 - y1) / (x2 - x1);
    float y = y1 + (static_cast<float>(s) - x1) * slope;
    for (int32_t i = s; i <= e; ++i, y += slope) {
      if (hit(static_cast<float>(i), y)) return true;
    }
    return false;
  }
  if (y1 > y2) {
    std::swap(x1, x2);
    std::swap(y1, y2);
    x1 = std::trunc(x1);
    y1 = std::trunc(y1);
  }
  if (!(std::max(lo[1], y1) <= std::min(hi[1], y2))) return false;
  const int32_t s = static_cast<int32_t>(std::max(lo[1], y1)), e = static_cast<int32_t>(std::min(hi[1], y2));
  const float slope = (x2 - x1) / (y2 - y1);
  float x = x1 + (static_cast<float>(s) - y1) * slope;
  for (int32_t j = s; j <= e; ++j, x += slope) {
    if (hit(x, static_cast<float>(j))) return true;
  }
  return false;
}

}  // namespace

bool CSprite::CollideSpritesWholePixel(const PlacedMask& at, const CSprite* other,
                                       const PlacedMask& otherAt) const {
  if (other == nullptr || frameCount <= 0 || other->frameCount <= 0) return false;
  if (at.xscale == 0 || at.yscale == 0 || otherAt.xscale == 0 || otherAt.yscale == 0) return false;
  return WholePixelSamples(Place(this, at), at.box, Place(other, otherAt), otherAt.box);
}

bool CSprite::CollideSpritesCentred(const PlacedMask& at, const CSprite* other,
                                    const PlacedMask& otherAt) const {
  if (other == nullptr) return false;
  if (at.xscale == 0 || at.yscale == 0 || otherAt.xscale == 0 || otherAt.yscale == 0) return false;
  return CentredSamples(Place(this, at), at.box, Place(other, otherAt), otherAt.box);
}

bool CSprite::CollidePoint(const PlacedMask& at, float px, float py) const {
  if (frameCount <= 0) return false;
  const Placed p = Place(this, at);
  const float dx = px - (p.x - 0.5f), dy = py - (p.y - 0.5f);
  float mx, my;
  if (std::fabs(p.angle) < 0.0001f) {
    mx = dx / p.xs + p.ox;
    my = dy / p.ys + p.oy;
  } else {
    p.Map(dx, dy, &mx, &my);
  }
  const int32_t X = static_cast<int32_t>(std::floor(mx)), Y = static_cast<int32_t>(std::floor(my));
  if (X < 0 || Y < 0 || X >= width || Y >= height) return false;
  return TestMaskPixel(X, Y, p.mask);
}

bool CSprite::CollideRectangle(const PlacedMask& at, const float rect[4]) const {
  const Placed p = Place(this, at);
  if (p.mask == nullptr) return true;
  if (frameCount <= 0) return false;
  const int32_t i0 = static_cast<int32_t>(std::max(at.box[0], rect[0]));
  const int32_t i1 = static_cast<int32_t>(std::min(at.box[2], rect[2]));
  const int32_t j0 = static_cast<int32_t>(std::max(at.box[1], rect[1]));
  const int32_t j1 = static_cast<int32_t>(std::min(at.box[3], rect[3]));
  const bool plain = p.xs == 1 && p.ys == 1 && std::fabs(p.angle) < 0.0001f;
  for (int32_t j = j0; j <= j1; ++j) {
    for (int32_t i = i0; i <= i1; ++i) {
      const float fi = static_cast<float>(i), fj = static_cast<float>(j);
      if (plain ? p.Bit(static_cast<int32_t>(fi - (p.x - 0.5f) + p.ox),
                        static_cast<int32_t>(fj - (p.y - 0.5f) + p.oy))
                : ShapeHit(p, fi, fj))
        return true;
    }
  }
  return false;
}

bool CSprite::CollideEllipse(const PlacedMask& at, const float ellipseBox[4]) const {
  const Placed p = Place(this, at);
  if (p.mask == nullptr) return true;
  if (frameCount <= 0) return false;
  const float* rect = ellipseBox;
  const float cx = (rect[0] + rect[2]) / 2, cy = (rect[1] + rect[3]) / 2;
  const float rx = (rect[2] - rect[0]) / 2, ry = (rect[3] - rect[1]) / 2;
  const int32_t i0 = static_cast<int32_t>(std::max(at.box[0], rect[0]));
  const int32_t i1 = static_cast<int32_t>(std::min(at.box[2], rect[2]));
  const int32_t j0 = static_cast<int32_t>(std::max(at.box[1], rect[1]));
  const int32_t j1 = static_cast<int32_t>(std::min(at.box[3], rect[3]));
  const bool plain = p.xs == 1 && p.ys == 1 && std::fabs(p.angle) < 0.0001f;
  for (int32_t j = j0; j <= j1; ++j) {
    for (int32_t i = i0; i <= i1; ++i) {
      const float fi = static_cast<float>(i), fj = static_cast<float>(j);
      const float dx = (fi - cx) / rx, dy = (fj - cy) / ry;
      if (dx * dx + dy * dy > 1) continue;
      if (plain ? p.Bit(static_cast<int32_t>(fi + p.ox - p.x), static_cast<int32_t>(fj + p.oy - p.y))
                : ShapeHit(p, fi, fj))
        return true;
    }
  }
  return false;
}

bool CSprite::CollideLine(const PlacedMask& at, int32_t x1, int32_t y1, int32_t x2, int32_t y2) const {
  const Placed p = Place(this, at);
  if (p.mask == nullptr) return true;
  if (frameCount <= 0) return false;
  if (x1 == x2 || y1 == y2) {
    const float rect[4] = {static_cast<float>(x1), static_cast<float>(std::min(y1, y2)),
                           static_cast<float>(x2), static_cast<float>(std::max(y1, y2))};
    return CollideRectangle(at, rect);
  }
  const float fx1 = static_cast<float>(x1), fy1 = static_cast<float>(y1);
  const float fx2 = static_cast<float>(x2), fy2 = static_cast<float>(y2);
  if (std::abs(x2 - x1) < std::abs(y2 - y1)) {
    const bool firstLow = fy1 <= fy2;
    const float xl = firstLow ? fx1 : fx2, yl = firstLow ? fy1 : fy2, xh = firstLow ? fx2 : fx1,
                yh = firstLow ? fy2 : fy1;
    const int32_t j0 = static_cast<int32_t>(std::max(at.box[1], yl));
    const int32_t j1 = static_cast<int32_t>(std::min(at.box[3], yh));
    for (int32_t j = j0; j <= j1; ++j) {
      const float fj = static_cast<float>(j);
      if (ShapeHit(p, xl + (fj - yl) * (xh - xl) / (yh - yl), fj)) return true;
    }
    return false;
  }
  const int32_t i0 = static_cast<int32_t>(std::max(at.box[0], fx1));
  const int32_t i1 = static_cast<int32_t>(std::min(at.box[2], fx2));
  for (int32_t i = i0; i <= i1; ++i) {
    const float fi = static_cast<float>(i);
    if (ShapeHit(p, fi, fy1 + (fi - fx1) * (fy2 - fy1) / (fx2 - fx1))) return true;
  }
  return false;
}

bool CSprite::CollideTile(const PlacedMask& at, const float tileQuad[8], const float tileMaskQuad[8],
                          const uint8_t* tileMask, int32_t tileMaskWidth) const {
  ProfilerScope section(kRunnerSection, kSectionPrecise);
  const float* tile = tileQuad;
  const Placed p = Place(this, at);
  const Window w = WindowOf(this);
  const TileMap map(tileQuad, tileMaskQuad);
  const float eps = Eps();
  const float x0 = FloorHalf(std::max(at.box[0], tile[0])), xEnd = Ceil(std::min(at.box[2], tile[4]));
  const float y0 = FloorHalf(std::max(at.box[1], tile[1])), yEnd = Ceil(std::min(at.box[3], tile[5]));
  for (float y = y0; y < yEnd; y += 1) {
    for (float x = x0; x < xEnd; x += 1) {
      float mx, my;
      if (p.Rotated(eps)) {
        p.Map(x - p.x, y - p.y, &mx, &my);
        if (!w.Has(mx, my)) continue;
      } else {
        mx = (x - p.x) / p.xs + p.ox;
        if (!w.HasX(mx)) continue;
        my = (y - p.y) / p.ys + p.oy;
        if (p.mask != nullptr && !w.HasY(my)) continue;
      }
      if (p.mask != nullptr && !TestMaskPixel(static_cast<int32_t>(mx), static_cast<int32_t>(my), p.mask))
        continue;
      if (tileMask == nullptr || map.Hit(tileMask, tileMaskWidth, x, y)) return true;
    }
  }
  return false;
}

bool CSprite::TileCollideRectangle(const uint8_t* tileMask, const float tileQuad[8],
                                   const float tileMaskQuad[8], float left, float top, float right,
                                   float bottom, int32_t maskWidth) {
  ProfilerScope section(kRunnerSection, kSectionPrecise);
  const float* tile = tileQuad;
  const TileMap map(tileQuad, tileMaskQuad);
  const float x0 = FloorHalf(std::max(left, tile[0])), xEnd = Ceil(std::min(right, tile[4]));
  const float y0 = FloorHalf(std::max(top, tile[1])), yEnd = Ceil(std::min(bottom, tile[5]));
  for (float y = y0; y < yEnd; y += 1) {
    for (float x = x0; x < xEnd; x += 1) {
      if (tileMask == nullptr || map.Hit(tileMask, maskWidth, x, y)) return true;
    }
  }
  return false;
}

bool CSprite::TileCollideEllipse(const uint8_t* tileMask, const float tileQuad[8],
                                 const float tileMaskQuad[8], float left, float top, float right,
                                 float bottom, int32_t maskWidth) {
  ProfilerScope section(kRunnerSection, kSectionPrecise);
  const float* tile = tileQuad;
  const TileMap map(tileQuad, tileMaskQuad);
  const EllipseBox e(left, top, right, bottom);
  const int32_t i0 = FirstSample(std::max(left, tile[0])), i1 = LastSample(std::min(right, tile[4]));
  const int32_t j0 = FirstSample(std::max(top, tile[1])), j1 = LastSample(std::min(bottom, tile[5]));
  for (int32_t i = i0; i <= i1; ++i) {
    const float fi = static_cast<float>(i);
    // The mask point sits half a row below the sample.
    float py = static_cast<float>(j0) + 0.5f;
    for (int32_t j = j0; j <= j1; ++j, py += 1) {
      if (e.Has(fi, static_cast<float>(j)) && map.Hit(tileMask, maskWidth, fi, py)) return true;
    }
  }
  return false;
}

bool CSprite::TileCollideLine(const uint8_t* tileMask, const float tileQuad[8], const float tileMaskQuad[8],
                              float x1, float y1, float x2, float y2, int32_t maskWidth) {
  const TileMap map(tileQuad, tileMaskQuad);
  if (x1 > x2) {
    std::swap(x1, x2);
    std::swap(y1, y2);
  }
  if (x1 == x2 && y1 == y2) return map.Hit(tileMask, maskWidth, x1, y1);
  const float lo[2] = {tileQuad[0], tileQuad[1]}, hi[2] = {tileQuad[2], tileQuad[5]};
  return WalkLine(x1, y1, x2, y2, lo, hi,
                  [&](float x, float y) { return map.Hit(tileMask, maskWidth, x, y); });
}

bool g_IntegerCollisionBounds = false;

bool Sprite_CollideMasks(const PlacedMask& ma, const PlacedMask& mb, bool wholePixel) {
  const CSprite* a = Sprite_Get(ma.sprite);
  if (a == nullptr) return false;
  const CSprite* b = Sprite_Get(mb.sprite);
  return wholePixel ? a->CollideSpritesWholePixel(ma, b, mb) : a->CollideSpritesCentred(ma, b, mb);
}

bool Sprite_CollidePoint(const PlacedMask& m, int32_t px, int32_t py) {
  const CSprite* s = Sprite_Get(m.sprite);
  return s != nullptr && s->CollidePoint(m, static_cast<float>(px), static_cast<float>(py));
}

bool Sprite_CollideRectangle(const PlacedMask& m, const float rect[4]) {
  const CSprite* s = Sprite_Get(m.sprite);
  return s != nullptr && s->CollideRectangle(m, rect);
}

bool Sprite_CollideEllipse(const PlacedMask& m, const float rect[4]) {
  const CSprite* s = Sprite_Get(m.sprite);
  return s != nullptr && s->CollideEllipse(m, rect);
}

bool Sprite_CollideLine(const PlacedMask& m, int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
  const CSprite* s = Sprite_Get(m.sprite);
  return s != nullptr && s->CollideLine(m, x1, y1, x2, y2);
}

namespace {

const uint8_t* TileMask(int32_t sprite, int32_t* width) {
  const CSprite* s = Sprite_Get(sprite);
  if (s == nullptr) return nullptr;
  *width = s->width;
  return s->GetMaskData(0);
}

}  // namespace

bool Sprite_TileRectangle(int32_t sprite, const TileCorners tile, const TileCorners source,
                          const float rect[4], int32_t width) {
  int32_t spriteWidth = width;
  const uint8_t* mask = TileMask(sprite, &spriteWidth);
  return CSprite::TileCollideRectangle(mask, tile, source, rect[0], rect[1], rect[2], rect[3], width);
}

bool Sprite_TileEllipse(int32_t sprite, const TileCorners tile, const TileCorners source, float x1, float y1,
                        float x2, float y2) {
  int32_t width = 0;
  const uint8_t* mask = TileMask(sprite, &width);
  return CSprite::TileCollideEllipse(mask, tile, source, std::min(x1, x2), std::min(y1, y2), std::max(x1, x2),
                                     std::max(y1, y2), width);
}

bool Sprite_TileLine(int32_t sprite, const TileCorners tile, const TileCorners source, float x1, float y1,
                     float x2, float y2) {
  int32_t width = 0;
  const uint8_t* mask = TileMask(sprite, &width);
  return CSprite::TileCollideLine(mask, tile, source, x1, y1, x2, y2, width);
}

bool Sprite_TileInstance(const PlacedMask& m, const TileCorners tile, const TileCorners source,
                         int32_t tilesetSprite, int32_t tilesetWidth) {
  const CSprite* s = Sprite_Get(m.sprite);
  if (s == nullptr) return false;
  int32_t ignored = 0;
  return s->CollideTile(m, tile, source, TileMask(tilesetSprite, &ignored), tilesetWidth);
}

bool Sprite_MaskPixel(int32_t sprite, int32_t x, int32_t y) {
  const CSprite* s = Sprite_Get(sprite);
  if (s == nullptr) return true;
  const uint8_t* mask = s->GetMaskData(0);
  if (mask == nullptr) return true;
  if (x < 0 || y < 0 || x >= s->width || y >= s->height) return false;
  return s->TestMaskPixel(x, y, mask);
}

bool Rect_CollideEllipse(const float tile[4], float x1, float y1, float x2, float y2) {
  ProfilerScope section(kRunnerSection, kSectionPrecise);
  const EllipseBox e(x1, y1, x2, y2);
  const int32_t i0 = FirstSample(std::max(std::min(x1, x2), tile[0]));
  const int32_t i1 = LastSample(std::min(std::max(x1, x2), tile[2]));
  const int32_t j0 = FirstSample(std::max(std::min(y1, y2), tile[1]));
  const int32_t j1 = LastSample(std::min(std::max(y1, y2), tile[3]));
  for (int32_t i = i0; i <= i1; ++i) {
    for (int32_t j = j0; j <= j1; ++j) {
      if (e.Has(static_cast<float>(i), static_cast<float>(j))) return true;
    }
  }
  return false;
}

bool Rect_CollideLine(const float tile[4], float x1, float y1, float x2, float y2) {
  auto inside = [tile](float x, float y) {
    return tile[0] <= x && x < tile[2] && tile[1] <= y && y < tile[3];
  };
  if (x1 > x2) {
    std::swap(x1, x2);
    std::swap(y1, y2);
  }
  if (x1 == x2 && y1 == y2) return inside(x1, y2);
  const float lo[2] = {tile[0], tile[1]}, hi[2] = {tile[2], tile[3]};
  return WalkLine(x1, y1, x2, y2, lo, hi, inside);
}
