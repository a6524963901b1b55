#include "draw/textures/texture_quads.h"

#include <algorithm>
#include <cmath>

#include "draw/textures/texture_table.h"
#include "gfx/pipeline/batch.h"
#include "gfx/pipeline/draw_state.h"
#include "gfx/pipeline/state_cache.h"
#include "gfx/pipeline/transform.h"

namespace {

constexpr float kRotateThreshold = 0.001f;
constexpr float kRotateThresholdGeneral = 0.0001f;
constexpr int kMaxRunVertices = 16384;

bool g_perspectiveCamera = false;

// Corners in order top-left, top-right, bottom-right, bottom-left.
struct Quad {
  float x[4], y[4];
};

// The rectangle (left, top)-(right, bottom) relative to the anchor, rotated
// about it unless the angle is below the threshold.
Quad Place(float ax, float ay, float left, float top, float right, float bottom, float angle,
           float threshold) {
  const float dx[4] = {left, right, right, left}, dy[4] = {top, top, bottom, bottom};
  Quad q;
  if (std::fabs(angle) < threshold) {
    for (int i = 0; i < 4; ++i) {
      q.x[i] = ax + dx[i];
      q.y[i] = ay + dy[i];
    }
    return q;
  }
  const float s = std::sin(angle), c = std::cos(angle);
  for (int i = 0; i < 4; ++i) {
    q.x[i] = ax + dx[i] * c + dy[i] * s;
    q.y[i] = ay - dx[i] * s + dy[i] * c;
  }
  return q;
}

void Write(D3DTexture* texture, const Quad& q, float u0, float v0, float u1, float v1,
           const uint32_t colours[4]) {
  GR_Batch_WriteQuad(texture, q.x, q.y, GR_GetDepth(), u0, v0, u1, v1, colours);
}

// The alpha byte of the drawers that round.
int AlphaByteRounded(float alpha) {
  return static_cast<int>(std::lround(std::clamp(alpha * 255.0f, 0.0f, 255.0f)));
}

uint32_t Word(uint32_t colour, int alphaByte) {
  return static_cast<uint32_t>(alphaByte) << 24 | (colour & 0xFFFFFF);
}

// The entry of a draw by id, or null when its texture is not ready.
TextureEntry* ReadyEntry(int id) {
  if (!GR_Texture_Prepare(id, false, false, false, true)) return nullptr;
  return GR_Texture_Get(id, false, false, false, true);
}

// The entry a page entry draws with (its own texture or a substitute).
TextureEntry* PageTexture(const TPageEntry* p) {
  return p != nullptr ? GR_Texture_Get(p->texture, false, false, false, true) : nullptr;
}

void PageUVs(const TPageEntry* p, const TextureEntry* e, float* u0, float* v0, float* u1, float* v1) {
  *u0 = p->x * e->texelWidth;
  *v0 = p->y * e->texelHeight;
  *u1 = (p->x + p->w) * e->texelWidth;
  *v1 = (p->y + p->h) * e->texelHeight;
}

void RepairCrop(TPageEntry* p) {
  if (p->crop_width == 0) p->crop_width = 1;
  if (p->crop_height == 0) p->crop_height = 1;
}

// Steps shared by the part and general draws of a page entry: the part is
// moved past the trimmed margin (its start moved along the rotated axes).
struct TrimmedPart {
  float left, top, width, height, x, y;
};
TrimmedPart TrimPart(const TPageEntry* p, float left, float top, float width, float height, float x, float y,
                     float xscale, float yscale, float angle) {
  const float s = std::sin(angle), c = std::cos(angle);
  TrimmedPart t{0, 0, width, height, x, y};
  if (left < p->x_offset) {
    const float d = p->x_offset - left;
    t.width -= d;
    t.x += d * c * xscale;
    t.y -= d * s * yscale;
  } else {
    t.left = left - p->x_offset;
  }
  if (top < p->y_offset) {
    const float d = p->y_offset - top;
    t.height -= d;
    t.x += d * s * xscale;
    t.y += d * c * yscale;
  } else {
    t.top = top - p->y_offset;
  }
  return t;
}

}  // namespace

void GR_Texture_SetPerspectiveCamera(bool on) {
  g_perspectiveCamera = on;
}

bool GR_Texture_Draw(int id, float xorigin, float yorigin, float x, float y, float xscale, float yscale,
                     float angle, uint32_t colour, float alpha) {
  TextureEntry* e = ReadyEntry(id);
  if (e == nullptr) return false;
  if (e->width == 0 || e->height == 0) {
    e->width = e->height = e->allocatedWidth = e->allocatedHeight = 8;
    e->texelWidth = e->texelHeight = 0.125f;
  }
  const Quad q = Place(x, y, -xorigin * xscale, -yorigin * yscale, (e->width - xorigin) * xscale,
                       (e->height - yorigin) * yscale, angle, kRotateThreshold);
  const uint32_t w = Word(colour, AlphaByteTruncated(alpha));
  const uint32_t colours[4] = {w, w, w, w};
  Write(e->texture, q, 0, 0, e->width * e->texelWidth, e->height * e->texelHeight, colours);
  return true;
}

bool GR_Texture_Draw_TPE(TPageEntry* p, float xorigin, float yorigin, float x, float y, float xscale,
                         float yscale, float angle, uint32_t colour, float alpha) {
  TextureEntry* e = PageTexture(p);
  if (e == nullptr) return false;
  RepairCrop(p);
  const Quad q = Place(x, y, (p->x_offset - xorigin) * xscale, (p->y_offset - yorigin) * yscale,
                       (p->x_offset + p->crop_width - xorigin) * xscale,
                       (p->y_offset + p->crop_height - yorigin) * yscale, angle, kRotateThreshold);
  float u0, v0, u1, v1;
  PageUVs(p, e, &u0, &v0, &u1, &v1);
  Write(e->texture, q, u0, v0, u1, v1, GR_GetQuadColours(colour, alpha));
  return true;
}

bool GR_Texture_Draw_Part(int id, float left, float top, float width, float height, float x, float y,
                          float xscale, float yscale, float angle, uint32_t colour, float alpha) {
  const uint32_t w = Word(colour, AlphaByteTruncated(alpha));
  TextureEntry* e = ReadyEntry(id);
  if (e == nullptr) return false;
  const Quad q = Place(x, y, 0, 0, width * xscale, height * yscale, angle, kRotateThreshold);
  const uint32_t colours[4] = {w, w, w, w};
  Write(e->texture, q, left * e->texelWidth, top * e->texelHeight, (left + width) * e->texelWidth,
        (top + height) * e->texelHeight, colours);
  return true;
}

bool GR_Texture_Draw_Part_TPE(const TPageEntry* p, float left, float top, float width, float height, float x,
                              float y, float xscale, float yscale, float angle, uint32_t colour,
                              float alpha) {
  TextureEntry* e = PageTexture(p);
  if (e == nullptr) return false;
  TrimmedPart t = TrimPart(p, left, top, width, height, x, y, xscale, yscale, angle);
  if (t.left + t.width > p->crop_width) t.width = p->crop_width - t.left;
  if (t.top + t.height > p->crop_height) t.height = p->crop_height - t.top;
  if (t.width <= 0 || t.height <= 0) return true;
  const Quad q = Place(t.x, t.y, 0, 0, t.width * xscale, t.height * yscale, angle, kRotateThreshold);
  // A page stored scaled maps the crop onto its smaller rectangle.
  const float rx = static_cast<float>(p->w) / p->crop_width, ry = static_cast<float>(p->h) / p->crop_height;
  const float u0 = (p->x + t.left * rx) * e->texelWidth, v0 = (p->y + t.top * ry) * e->texelHeight;
  Write(e->texture, q, u0, v0, u0 + t.width * rx * e->texelWidth, v0 + t.height * ry * e->texelHeight,
        GR_GetQuadColours(colour, alpha));
  return true;
}

bool GR_Texture_Draw_General(int id, float left, float top, float width, float height, float x, float y,
                             float xscale, float yscale, float angle, uint32_t c1, uint32_t c2, uint32_t c3,
                             uint32_t c4, float alpha) {
  TextureEntry* e = ReadyEntry(id);
  if (e == nullptr) return false;
  const int a = AlphaByteTruncated(alpha);
  const uint32_t colours[4] = {Word(c1, a), Word(c2, a), Word(c3, a), Word(c4, a)};
  const Quad q = Place(x, y, 0, 0, width * xscale, height * yscale, angle, kRotateThresholdGeneral);
  Write(e->texture, q, left * e->texelWidth, top * e->texelHeight, (left + width) * e->texelWidth,
        (top + height) * e->texelHeight, colours);
  return true;
}

bool GR_Texture_Draw_General_TPE(const TPageEntry* p, float left, float top, float width, float height,
                                 float x, float y, float xscale, float yscale, float angle, uint32_t c1,
                                 uint32_t c2, uint32_t c3, uint32_t c4, float alpha) {
  TextureEntry* e = PageTexture(p);
  if (e == nullptr) return false;
  TrimmedPart t = TrimPart(p, left, top, width, height, x, y, xscale, yscale, angle);
  t.width = std::min(static_cast<float>(p->crop_width), t.width);
  t.height = std::min(static_cast<float>(p->crop_height), t.height);
  const float u0 = (p->x + t.left) * e->texelWidth, v0 = (p->y + t.top) * e->texelHeight;
  const float u1 = (p->x + t.left + t.width) * e->texelWidth, v1 = (p->y + t.top + t.height) * e->texelHeight;
  const Quad q = Place(t.x, t.y, 0, 0, t.width * xscale, t.height * yscale, angle, kRotateThresholdGeneral);
  const int a = AlphaByteRounded(alpha);
  uint32_t colours[4] = {Word(c1, a), Word(c2, a), Word(c3, a), Word(c4, a)};
  if (CornerIdMode) {
    // The corner number rides in the lowest bits of red and blue.
    const uint32_t corner[4] = {0, 1, 0x10000, 0x10001};
    for (int i = 0; i < 4; ++i) colours[i] = (colours[i] & 0xFFFEFFFEu) | corner[i];
  }
  Write(e->texture, q, u0, v0, u1, v1, colours);
  return true;
}

bool GR_Texture_Draw_Pos_TPE(const TPageEntry* p, float x1, float y1, float x2, float y2, float x3, float y3,
                             float x4, float y4, uint32_t colour, float alpha) {
  TextureEntry* e = PageTexture(p);
  if (e == nullptr) return false;
  const Quad q{{x1, x2, x3, x4}, {y1, y2, y3, y4}};
  float u0, v0, u1, v1;
  PageUVs(p, e, &u0, &v0, &u1, &v1);
  Write(e->texture, q, u0, v0, u1, v1, GR_GetQuadColours(colour, alpha));
  return true;
}

bool GR_Texture_Draw_Simple(int id, float x, float y) {
  TextureEntry* e = ReadyEntry(id);
  if (e == nullptr) return false;
  const Quad q = Place(x, y, 0, 0, e->width, e->height, 0, kRotateThreshold);
  Write(e->texture, q, 0, 0, e->width * e->texelWidth, e->height * e->texelHeight,
        GR_GetQuadColours(0xFFFFFF, GR_Draw_GetAlpha()));
  return true;
}

bool GR_Texture_Draw_Simple_TPE(TPageEntry* p, float x, float y) {
  TextureEntry* e = PageTexture(p);
  if (e == nullptr) return false;
  RepairCrop(p);
  const Quad q =
      Place(x + p->x_offset, y + p->y_offset, 0, 0, p->crop_width, p->crop_height, 0, kRotateThreshold);
  float u0, v0, u1, v1;
  PageUVs(p, e, &u0, &v0, &u1, &v1);
  Write(e->texture, q, u0, v0, u1, v1, GR_GetQuadColours(0xFFFFFF, GR_Draw_GetAlpha()));
  return true;
}

namespace {

// The first tile start at or before the area's start: the position rounded,
// brought to the tile's remainder below 0, then moved forward while a whole
// tile fits before the area (in one step, however far away the area is).
double TileStart(float position, int tile, float areaStart, bool tiled) {
  const double limit = 1e9;  // positions no room reaches; keeps the rounding defined
  double start = static_cast<double>(std::llround(std::clamp(static_cast<double>(position), -limit, limit)));
  if (!tiled) return start;
  const double r = std::fmod(start, tile);
  start = r > 0 ? r - tile : r;
  if (areaStart > start + tile) start += std::floor((areaStart - start - 1) / tile) * tile;
  while (areaStart > start + tile) start += tile;
  return start;
}

}  // namespace

bool GR_Texture_Draw_Tiled(int id, float xorigin, float yorigin, float x, float y, float xscale, float yscale,
                           bool htiled, bool vtiled, float areaLeft, float areaTop, float areaWidth,
                           float areaHeight, uint32_t colour, float alpha) {
  TextureEntry* e = ReadyEntry(id);
  if (e == nullptr) return false;
  const int tw = static_cast<int>(e->width * xscale), th = static_cast<int>(e->height * yscale);
  if (tw <= 0 || th <= 0) return false;
  const uint32_t word = static_cast<uint32_t>(AlphaByteRounded(alpha)) << 24 | (colour & 0xFF) << 16 |
                        (colour & 0xFF00) | (colour >> 16 & 0xFF);
  const float areaRight = areaLeft + areaWidth, areaBottom = areaTop + areaHeight;
  const double x0 = TileStart(x, tw, areaLeft, htiled), y0 = TileStart(y, th, areaTop, vtiled);
  const double columns = htiled ? std::ceil((areaRight - x0) / tw) : 1,
               rows = vtiled ? std::ceil((areaBottom - y0) / th) : 1;
  if (columns * rows > kMaxTiles) return true;  // an area no screen shows
  const float uw = e->width * e->texelWidth, vh = e->height * e->texelHeight, z = GR_GetDepth();
  for (double sx = x0; sx < areaRight; sx += tw) {
    for (double sy = y0; sy < areaBottom; sy += th) {
      const float l = static_cast<float>(sx) - xorigin * xscale,
                  r = static_cast<float>(sx) + e->width * xscale - xorigin * xscale;
      const float t = static_cast<float>(sy) - yorigin * yscale,
                  b = static_cast<float>(sy) + e->height * yscale - yorigin * yscale;
      auto* v = reinterpret_cast<VertexTextured*>(
          GR_Batch_AllocVerts(kPrimTriangleFan, e->texture, kVertexTextured, 4));
      v[0] = {0, 0, word, l, t, z};
      v[1] = {uw, 0, word, r, t, z};
      v[2] = {uw, vh, word, r, b, z};
      v[3] = {0, vh, word, l, b, z};
      if (!vtiled) break;
    }
    if (!htiled) break;
  }
  return true;
}

bool GR_Texture_Draw_Tiled_TPE(TPageEntry* p, float xorigin, float yorigin, float x, float y, float xscale,
                               float yscale, bool htiled, bool vtiled, float, float, float, float,
                               uint32_t colour, float alpha) {
  if (p == nullptr || std::fabs(xscale) < 0.0001f || std::fabs(yscale) < 0.0001f) return false;
  TextureEntry* e = PageTexture(p);
  if (e == nullptr) return false;
  if ((g_perspectiveCamera && D3DStateCache_HeaderVersion() >= 2) || (!htiled && !vtiled)) {
    GR_Texture_Draw_TPE(p, xorigin, yorigin, x, y, xscale, yscale, 0, colour, alpha);
    return true;
  }
  const ViewArea area = GR_D3D_GetViewArea();
  const ViewBounds view{area.x, area.y, area.x + area.w, area.y + area.h};
  const float ax = std::fabs(xscale), ay = std::fabs(yscale);
  const float px = p->original_width * ax, py = p->original_height * ay;
  if (!(px >= 1e-3f) || !(py >= 1e-3f)) return false;  // a pitch this small would tile without end
  const double columns = htiled ? std::trunc(((view.right - view.left) + px - 1) / px + 2) : 1;
  const double rows = vtiled ? std::trunc(((view.bottom - view.top) + py - 1) / py + 2) : 1;
  if (!(columns >= 1) || !(rows >= 1) || columns * rows > kMaxTiles) return false;
  const float x0 = htiled ? std::fmod(x - view.left, px) + view.left - px : x;
  const float y0 = vtiled ? std::fmod(y - view.top, py) + view.top - py : y;
  const uint32_t* colours = GR_GetQuadColours(colour, alpha);
  const uint32_t c[4] = {colours[0], colours[1], colours[2], colours[3]};
  float u0, v0, u1, v1;
  PageUVs(p, e, &u0, &v0, &u1, &v1);
  const float z = GR_GetDepth();
  const float cw = p->crop_width * xscale, ch = p->crop_height * yscale;
  long remaining = static_cast<long>(columns * rows) * 6;
  VertexTextured* v = nullptr;
  long left = 0;  // vertices left in the current run
  for (long i = 0; i < static_cast<long>(rows); ++i) {
    const float top = y0 + p->y_offset * ay + i * py;
    for (long j = 0; j < static_cast<long>(columns); ++j) {
      if (left == 0) {
        long run = std::min<long>(remaining, kMaxRunVertices);
        if (run > 6) run -= run % 6;
        v = reinterpret_cast<VertexTextured*>(
            GR_Batch_AllocVerts(kPrimTriangleList, e->texture, kVertexTextured, static_cast<int>(run)));
        left = run;
        remaining -= run;
      }
      const float l = x0 + p->x_offset * ax + j * px;
      v[0] = {u0, v0, c[0], l, top, z};
      v[1] = {u1, v0, c[1], l + cw, top, z};
      v[2] = {u1, v1, c[2], l + cw, top + ch, z};
      v[3] = v[2];
      v[4] = {u0, v1, c[3], l, top + ch, z};
      v[5] = v[0];
      v += 6;
      left -= 6;
    }
  }
  return true;
}
