// Drawing vector sprite frames. The shapes come triangulated, so a draw
// transforms the stored vertices, widens the anti-aliasing edges into fringes
// of a fixed width on screen, and writes triangles into the batch. Instances
// with a clip depth mask the instances after them through the stencil: each
// mask is drawn once counting up and once counting down, so the stencil
// buffer is left as it was found.
#include <algorithm>
#include <cmath>
#include <vector>

#include "core/errors/console.h"
#include "draw/graphics/graphics_builtins.h"
#include "draw/sprites/sprite.h"
#include "draw/sprites/vector_shape.h"
#include "draw/textures/texture_quads.h"
#include "draw/textures/texture_table.h"
#include "gfx/images/texture.h"
#include "gfx/pipeline/batch.h"
#include "gfx/pipeline/render_state.h"
#include "gfx/pipeline/shader_select.h"
#include "gfx/pipeline/transform.h"

namespace {

constexpr size_t kScratchVerts = 65536;
constexpr int kTrianglesPerChunk = 16384 / 3;
constexpr int kQuadsPerChunk = 16384 / 6;

// Render-state values the mask passes set.
constexpr int32_t kCompareEqual = 3, kCompareAlways = 8;
constexpr int32_t kStencilKeep = 1, kStencilIncrement = 7, kStencilDecrement = 8;

// Transformed and expanded vertices of one part. Vector drawing runs on the
// main thread only; the tables are reused by every subshape.
struct Scratch {
  std::vector<VectorPoint> inner, outer;
  Scratch() {
    inner.resize(kScratchVerts);
    outer.resize(kScratchVerts);
  }
};
Scratch& FillScratch() {
  static Scratch s;
  return s;
}
Scratch& OutlineScratch() {
  static Scratch s;
  return s;
}

Matrix44 Translation(float x, float y) {
  Matrix44 m = Matrix44::Identity();
  m.m[3][0] = x;
  m.m[3][1] = y;
  return m;
}
Matrix44 Scaling(float x, float y) {
  Matrix44 m = Matrix44::Identity();
  m.m[0][0] = x;
  m.m[1][1] = y;
  return m;
}
Matrix44 Product(const Matrix44& a, const Matrix44& b) {
  Matrix44 out;
  Matrix_Multiply(&out, a, b);
  return out;
}

VectorPoint Apply(const Matrix44& m, float x, float y) {
  return {x * m.m[0][0] + y * m.m[1][0] + m.m[3][0], x * m.m[0][1] + y * m.m[1][1] + m.m[3][1]};
}

int32_t Clamp255(int64_t v) {
  return static_cast<int32_t>(std::clamp<int64_t>(v, 0, 255));
}
uint32_t Pack(const int32_t c[4]) {
  return static_cast<uint32_t>(c[0]) | static_cast<uint32_t>(c[1]) << 8 | static_cast<uint32_t>(c[2]) << 16 |
         static_cast<uint32_t>(c[3]) << 24;
}
// clamp(c x multiplier / 256 + offset), channel by channel.
uint32_t Transformed(const int64_t c[4], const int32_t multiplier[4], const int32_t offset[4]) {
  int32_t out[4];
  for (int i = 0; i < 4; ++i) out[i] = Clamp255(c[i] * multiplier[i] / 256 + offset[i]);
  return Pack(out);
}

// What one shape draw is given.
struct ShapeContext {
  const CSprite* sprite;
  Matrix44 matrix;
  float fringeWidth;
  bool antiAlias;
  bool texturedSolids;
  Matrix44 gradientUnit;
  const int32_t* colour;
  const int32_t* fringe;
  const VectorInstance* instance;
  D3DTexture* solidTexture;
  float solidU, solidV;
  float z;
};

// How a part's vertices are coloured and textured.
struct PartStyle {
  D3DTexture* texture = nullptr;
  bool textured = false;
  const Matrix44* coords = nullptr;  // null: the constant (u, v) below
  float u = 0, v = 0;
  uint32_t inner = 0, fringe = 0;
};

// One part's geometry with its transformed (and, with fringes, expanded)
// vertices in a scratch table.
struct PartGeometry {
  const std::vector<VectorPoint>* points;
  const std::vector<uint16_t>* triangles;
  const std::vector<uint16_t>* edges;
  const std::vector<VectorPoint>* normals;
  const Scratch* scratch;
  bool expanded;
  float fringeWidth;
};

class VertexWriter {
 public:
  VertexWriter(const PartStyle& style, const PartGeometry& g, float z) : style_(style), g_(g), z_(z) {}

  bool Reserve(int n) {
    at_ = GR_Batch_AllocVerts(kPrimTriangleList, style_.textured ? style_.texture : nullptr,
                              style_.textured ? kVertexTextured : kVertexColour, n);
    return at_ != nullptr;
  }
  void Put(uint16_t k, bool outer) {
    const VectorPoint& p = outer ? g_.scratch->outer[k] : g_.scratch->inner[k];
    const uint32_t colour = outer ? style_.fringe : style_.inner;
    if (!style_.textured) {
      auto* v = reinterpret_cast<VertexColour*>(at_);
      *v = {p.x, p.y, z_, colour};
      at_ += sizeof(VertexColour);
      return;
    }
    float u = style_.u, w = style_.v;
    if (style_.coords != nullptr) {
      VectorPoint s = (*g_.points)[k];
      if (outer) {
        s.x += (*g_.normals)[k].x * g_.fringeWidth;
        s.y += (*g_.normals)[k].y * g_.fringeWidth;
      }
      const VectorPoint t = Apply(*style_.coords, s.x, s.y);
      u = t.x;
      w = t.y;
    }
    auto* v = reinterpret_cast<VertexTextured*>(at_);
    *v = {u, w, colour, p.x, p.y, z_};
    at_ += sizeof(VertexTextured);
  }

 private:
  const PartStyle& style_;
  const PartGeometry& g_;
  float z_;
  uint8_t* at_ = nullptr;
};

// Fringe quads (with fringes), then the triangles, in batch-sized chunks.
// Answers the triangles written.
int WritePart(const PartGeometry& g, const PartStyle& style, float z) {
  VertexWriter out(style, g, z);
  int written = 0;
  if (g.expanded) {
    const size_t quads = g.edges->size() / 2;
    for (size_t first = 0; first < quads; first += kQuadsPerChunk) {
      const size_t n = std::min<size_t>(kQuadsPerChunk, quads - first);
      if (!out.Reserve(static_cast<int>(n * 6))) return written;
      for (size_t q = first; q < first + n; ++q) {
        const uint16_t i0 = (*g.edges)[2 * q], i1 = (*g.edges)[2 * q + 1];
        out.Put(i0, false);
        out.Put(i1, false);
        out.Put(i0, true);
        out.Put(i0, true);
        out.Put(i1, false);
        out.Put(i1, true);
      }
      written += static_cast<int>(n * 2);
    }
  }
  const size_t triangles = g.triangles->size() / 3;
  for (size_t first = 0; first < triangles; first += kTrianglesPerChunk) {
    const size_t n = std::min<size_t>(kTrianglesPerChunk, triangles - first);
    if (!out.Reserve(static_cast<int>(n * 3))) return written;
    for (size_t i = first * 3; i < (first + n) * 3; ++i) out.Put((*g.triangles)[i], false);
    written += static_cast<int>(n);
  }
  return written;
}

// Transforms up to the scratch size of the points and, with fringes and a
// normal list, their expanded twins. False when a list is longer than the
// scratch and `strict` asks for the subshape to be skipped then.
bool PreparePart(const ShapeContext& c, const std::vector<VectorPoint>& points,
                 const std::vector<VectorPoint>& normals, const std::vector<uint16_t>& edges,
                 Scratch& scratch, bool strict, PartGeometry* g) {
  if (strict && points.size() > kScratchVerts) {
    OutputConsole->Output("SWF subshape has too many verts!!\n");
    return false;
  }
  const Matrix44& m = c.matrix;
  const size_t n = std::min(points.size(), kScratchVerts);
  for (size_t k = 0; k < n; ++k) scratch.inner[k] = Apply(m, points[k].x, points[k].y);
  g->expanded = c.antiAlias && !normals.empty() && !edges.empty();
  if (g->expanded) {
    if (strict && normals.size() > kScratchVerts) {
      OutputConsole->Output("SWF subshape has too many aa verts!!\n");
      return false;
    }
    const size_t e = std::min({normals.size(), n});
    const float w = c.fringeWidth;
    for (size_t k = 0; k < e; ++k) {
      const float nx = normals[k].x * w, ny = normals[k].y * w;
      scratch.outer[k] = {scratch.inner[k].x + nx * m.m[0][0] + ny * m.m[1][0],
                          scratch.inner[k].y + nx * m.m[0][1] + ny * m.m[1][1]};
    }
  }
  g->points = &points;
  g->normals = &normals;
  g->edges = &edges;
  g->scratch = &scratch;
  g->fringeWidth = c.fringeWidth;
  return true;
}

// A solid colour word through the instance's colour transform.
void SolidStyle(const ShapeContext& c, uint32_t word, PartStyle* s) {
  int64_t inner[4], fringe[4];
  for (int i = 0; i < 4; ++i) {
    const int64_t k = word >> (8 * i) & 0xFF;
    inner[i] = k * c.colour[i] / 256;
    fringe[i] = k * c.fringe[i] / 256;
  }
  s->inner = Transformed(inner, c.instance->multiplier, c.instance->offset);
  s->fringe = Transformed(fringe, c.instance->multiplier, c.instance->edgeOffset);
  s->textured = c.texturedSolids;
  s->texture = c.solidTexture;
  s->u = c.solidU;
  s->v = c.solidV;
}

void TexturedStyle(const ShapeContext& c, D3DTexture* texture, const Matrix44* coords, PartStyle* s) {
  int64_t inner[4], fringe[4];
  for (int i = 0; i < 4; ++i) {
    inner[i] = c.colour[i];
    fringe[i] = c.fringe[i];
  }
  s->inner = Transformed(inner, c.instance->multiplier, c.instance->offset);
  s->fringe = Transformed(fringe, c.instance->multiplier, c.instance->edgeOffset);
  s->textured = true;
  s->texture = texture;
  s->coords = coords;
}

void SetAddressMode(int32_t mode) {
  g_RenderStateManager.SetSamplerState(0, kSS_AddressU, mode);
  g_RenderStateManager.SetSamplerState(0, kSS_AddressV, mode);
}

// The texture of a page entry in the sprite's list, or null.
const TPageEntry* ListedEntry(const CSprite& s, int32_t index, D3DTexture** texture) {
  *texture = nullptr;
  if (index < 0 || static_cast<size_t>(index) >= s.tpes.size() ||
      s.tpes[static_cast<size_t>(index)] == nullptr)
    return nullptr;
  const TPageEntry* p = s.tpes[static_cast<size_t>(index)];
  TextureEntry* e = GR_Texture_Get(p->texture, false, false, false, true);
  if (e == nullptr || e->texture == nullptr || e->texture->width <= 0 || e->texture->height <= 0)
    return nullptr;
  *texture = e->texture;
  return p;
}

enum class FillResult { kDrawn, kSkipped, kEndGroup };

// The coordinate matrix and texture of a gradient or bitmap fill.
FillResult TextureFill(const ShapeContext& c, const VectorFillStyle& f, D3DTexture** texture,
                       Matrix44* coords) {
  const CSprite& s = *c.sprite;
  if (f.kind == kVectorFillGradient) {
    const Matrix44 g = Product(f.matrix, c.gradientUnit);
    if (f.tpeIndex < 0) {
      if (f.gpu == nullptr) return FillResult::kSkipped;
      *texture = f.gpu;
      *coords = g;
    } else {
      const TPageEntry* p = ListedEntry(s, f.tpeIndex, texture);
      if (p == nullptr) return FillResult::kEndGroup;
      const float tw = static_cast<float>((*texture)->width), th = static_cast<float>((*texture)->height);
      *coords =
          Product(Product(g, Scaling((p->w - 1) / tw, (p->h - 1) / th)), Translation(p->x / tw, p->y / th));
    }
    SetAddressMode(1);
    return FillResult::kDrawn;
  }
  // Bitmap.
  if (f.bitmapObject < 0 || static_cast<size_t>(f.bitmapObject) >= s.vectorData->objects.size())
    return FillResult::kSkipped;
  const VectorObject& b = s.vectorData->objects[static_cast<size_t>(f.bitmapObject)];
  if (b.kind != kVectorObjectBitmap) return FillResult::kSkipped;
  if (b.tpeIndex < 0) {
    if (b.gpu == nullptr || b.gpu->width <= 0 || b.gpu->height <= 0) return FillResult::kSkipped;
    *texture = b.gpu;
    *coords = Product(f.matrix, Scaling(1.0f / b.gpu->width, 1.0f / b.gpu->height));
  } else {
    const TPageEntry* p = ListedEntry(s, b.tpeIndex, texture);
    if (p == nullptr) return FillResult::kEndGroup;
    const float rx = static_cast<float>(p->w) / std::max<int16_t>(p->original_width, 1);
    const float ry = static_cast<float>(p->h) / std::max<int16_t>(p->original_height, 1);
    if (rx == 0 || ry == 0) return FillResult::kSkipped;
    const float tw = static_cast<float>((*texture)->width), th = static_cast<float>((*texture)->height);
    *coords = Product(Product(f.matrix, Translation(p->x / rx, p->y / ry)), Scaling(rx / tw, ry / th));
  }
  SetAddressMode((f.type & 1) != 0 ? 1 : 0);
  return FillResult::kDrawn;
}

// Draws one subshape; false when the rest of its group must not be drawn.
bool DrawSubshape(const ShapeContext& c, const VectorGroup& group, const VectorSubshape& sub,
                  int* triangles) {
  if (sub.fillStyle >= 0 && !sub.t.empty()) {
    PartGeometry g{};
    g.triangles = &sub.t;
    if (!PreparePart(c, sub.v, sub.av, sub.ae, FillScratch(), true, &g)) return true;
    const VectorFillStyle& f = group.fills[static_cast<size_t>(sub.fillStyle)];
    PartStyle style;
    Matrix44 coords;
    bool draw = false;
    if (f.kind == kVectorFillSolid) {
      SolidStyle(c, f.colour, &style);
      draw = true;
    } else if (f.kind == kVectorFillGradient || f.kind == kVectorFillBitmap) {
      D3DTexture* texture = nullptr;
      const FillResult r = TextureFill(c, f, &texture, &coords);
      if (r == FillResult::kEndGroup) return false;
      if (r == FillResult::kDrawn) {
        TexturedStyle(c, texture, &coords, &style);
        draw = true;
      }
    }
    if (draw) *triangles += WritePart(g, style, c.z);
  }
  if (sub.lineStyle >= 0 && !sub.t2.empty()) {
    PartGeometry g{};
    g.triangles = &sub.t2;
    PreparePart(c, sub.v2, sub.bv, sub.be, OutlineScratch(), false, &g);
    PartStyle style;
    SolidStyle(c, group.lineColours[static_cast<size_t>(sub.lineStyle)], &style);
    *triangles += WritePart(g, style, c.z);
  }
  return true;
}

int VectorShape_Draw(const ShapeContext& c, const VectorObject& shape) {
  if (shape.kind != kVectorObjectShape) return 0;
  int triangles = 0;
  for (const VectorGroup& group : shape.groups) {
    for (const VectorSubshape& sub : group.subshapes) {
      if (!DrawSubshape(c, group, sub, &triangles)) break;
    }
  }
  return triangles;
}

// Pixels on screen of one unit of the instance's space: half the longer of
// the projected unit vectors.
float PixelsPerUnit(const Matrix44& m) {
  const Matrix44 full = Product(m, GR_D3D_GetMatrices()[kMatrixWorldViewProjection]);
  const float z = GR_GetDepth();
  const Vec3 o = Matrix_TransformPoint(full, {0, 0, z});
  const Vec3 ux = Matrix_TransformPoint(full, {1, 0, z});
  const Vec3 uy = Matrix_TransformPoint(full, {0, 1, z});
  const DeviceViewport vp = Transform_GetDeviceViewport();
  const float w = static_cast<float>(vp.w), h = static_cast<float>(vp.h);
  const float lx = std::hypot((ux.x - o.x) * w, (ux.y - o.y) * h);
  const float ly = std::hypot((uy.x - o.x) * w, (uy.y - o.y) * h);
  return 0.5f * std::max(lx, ly);
}

// The render and sampler states a frame draw may change.
struct SavedStates {
  int32_t addressU, addressV, ref, enable, func, pass, colourWrite, zWrite;
  SavedStates() {
    const RenderStateManager& s = g_RenderStateManager;
    addressU = s.GetSamplerState(0, kSS_AddressU);
    addressV = s.GetSamplerState(0, kSS_AddressV);
    ref = s.GetRenderState(kRS_StencilRef);
    enable = s.GetRenderState(kRS_StencilEnable);
    func = s.GetRenderState(kRS_StencilFunc);
    pass = s.GetRenderState(kRS_StencilPass);
    colourWrite = s.GetRenderState(kRS_ColorWriteEnable);
    zWrite = s.GetRenderState(kRS_ZWriteEnable);
  }
  void Restore() const {
    RenderStateManager& s = g_RenderStateManager;
    s.SetSamplerState(0, kSS_AddressU, addressU);
    s.SetSamplerState(0, kSS_AddressV, addressV);
    s.SetRenderState(kRS_StencilRef, ref);
    s.SetRenderState(kRS_StencilEnable, enable);
    s.SetRenderState(kRS_StencilFunc, func);
    s.SetRenderState(kRS_StencilPass, pass);
    s.SetRenderState(kRS_ColorWriteEnable, colourWrite);
    s.SetRenderState(kRS_ZWriteEnable, zWrite);
  }
};

// Mask passes draw into the stencil only.
void StencilOnly(int32_t pass) {
  RenderStateManager& s = g_RenderStateManager;
  s.SetRenderState(kRS_StencilFunc, kCompareAlways);
  s.SetRenderState(kRS_StencilPass, pass);
  s.SetRenderState(kRS_ColorWriteEnable, 0);
  s.SetRenderState(kRS_ZWriteEnable, 0);
}

// Later draws pass only where all `count` active masks cover.
void InsideMasks(int32_t count, const SavedStates& saved) {
  RenderStateManager& s = g_RenderStateManager;
  s.SetRenderState(kRS_StencilRef, count);
  s.SetRenderState(kRS_StencilFunc, kCompareEqual);
  s.SetRenderState(kRS_StencilPass, kStencilKeep);
  s.SetRenderState(kRS_ColorWriteEnable, saved.colourWrite);
  s.SetRenderState(kRS_ZWriteEnable, saved.zWrite);
}

// ceil(extent / tile), held inside the int range.
int TileCount(float extent, float tile) {
  const double n = std::ceil(static_cast<double>(extent) / tile);
  return n > 0 ? static_cast<int>(std::min(n, 1073741824.0)) : 0;
}

}  // namespace

void CSprite::DrawVectorInstance(const VectorInstance& in, const Matrix44& spriteMatrix,
                                 const Matrix44& gradientUnit, const int32_t colour[4],
                                 const int32_t fringe[4], bool antiAlias) {
  if (!in.shown) return;
  ShapeContext c{};
  c.sprite = this;
  c.matrix = Product(in.matrix, spriteMatrix);
  c.antiAlias = antiAlias;
  if (antiAlias) {
    const float p = PixelsPerUnit(c.matrix);
    c.fringeWidth = p != 0 ? SwfAntiAliasLevel / p : SwfAntiAliasLevel;
  }
  D3DTexture* solid = nullptr;
  if (!tpes.empty() && tpes[0] != nullptr) {
    const TPageEntry* p = tpes[0];
    TextureEntry* e = GR_Texture_Get(p->texture, false, false, false, true);
    if (e != nullptr && e->texture != nullptr && e->texture->width > 0 && e->texture->height > 0) {
      solid = e->texture;
      c.solidU = static_cast<float>(p->x) / static_cast<float>(solid->width);
      c.solidV = static_cast<float>(p->y) / static_cast<float>(solid->height);
    }
  }
  c.solidTexture = solid;
  c.texturedSolids = solid != nullptr && Shader_Current() != nullptr;
  c.gradientUnit = gradientUnit;
  c.colour = colour;
  c.fringe = fringe;
  c.instance = &in;
  c.z = GR_GetDepth();
  VectorShape_Draw(c, vectorData->objects[static_cast<size_t>(in.object)]);
}

void CSprite::DrawVector(int32_t frame, float xOrigin, float yOrigin, float x, float y, float xscale,
                         float yscale, float angle, uint32_t colour, float alpha) {
  if (vectorData == nullptr || vectorData->objects.empty() || vectorData->frames.empty()) return;
  const SavedStates saved;
  const float a = alpha * 255.0f;
  const int32_t alphaByte = a < 0 ? 0 : a > 255 ? 255 : static_cast<int32_t>(a);
  const int32_t r = colour & 0xFF, g = colour >> 8 & 0xFF, b = colour >> 16 & 0xFF;
  const int32_t rgba[4] = {r, g, b, alphaByte};
  const int32_t fringe[4] = {r, g, b, 0};

  Matrix44 rotation;
  Matrix_BuildRotationZ(&rotation, angle);
  const Matrix44 S =
      Product(Product(Product(Translation(-xOrigin / kVectorUnitScale, -yOrigin / kVectorUnitScale),
                              Scaling(xscale * kVectorUnitScale, yscale * kVectorUnitScale)),
                      rotation),
              Translation(x, y));
  Matrix44 U = Scaling(1.0f / 32768, 1.0f / 32768);
  U.m[3][0] = U.m[3][1] = 0.5f;

  const VectorFrame& f = vectorData->frames[static_cast<size_t>(
      Sprite_WrapFrame(frame, static_cast<int32_t>(vectorData->frames.size())))];
  RenderStateManager& s = g_RenderStateManager;
  // Main thread only and never nested: one list serves every draw.
  static std::vector<const VectorInstance*> masks;
  masks.clear();
  int32_t active = 0;
  for (const VectorInstance& in : f.instances) {
    for (size_t k = 0; k < masks.size();) {
      if (masks[k]->clipDepth >= in.depth) {
        ++k;
        continue;
      }
      StencilOnly(kStencilDecrement);
      DrawVectorInstance(*masks[k], S, U, rgba, fringe, false);
      --active;
      InsideMasks(active, saved);
      masks.erase(masks.begin() + static_cast<std::ptrdiff_t>(k));
    }
    const bool mask = in.clipDepth > 0;
    if (mask) {
      masks.push_back(&in);
      s.SetRenderState(kRS_StencilEnable, 1);
      StencilOnly(kStencilIncrement);
      ++active;
    }
    if (active == 0) s.SetRenderState(kRS_StencilEnable, 0);
    DrawVectorInstance(in, S, U, rgba, fringe, SwfAntiAliasEnabled && !mask);
    if (mask) InsideMasks(active, saved);
  }
  if (active > 0) {
    StencilOnly(kStencilDecrement);
    for (const VectorInstance* m : masks) DrawVectorInstance(*m, S, U, rgba, fringe, false);
  }
  saved.Restore();
}

void CSprite::DrawVectorTiled(int32_t frame, float x, float y, float xscale, float yscale, float left,
                              float top, float w, float h, uint32_t colour, float alpha) {
  if (xscale == 0 || yscale == 0) return;
  const float tw = std::fabs(xscale) * static_cast<float>(width);
  const float th = std::fabs(yscale) * static_cast<float>(height);
  const float ox = static_cast<float>(originX) * xscale + (xscale < 0 ? tw : 0);
  const float oy = static_cast<float>(originY) * yscale + (yscale < 0 ? th : 0);
  float dx = x - left - ox, dy = y - top - oy;
  if (tw > 0 && (dx < 0 || dx >= tw)) dx = std::fmod(std::fmod(dx, tw) + tw, tw);
  if (th > 0 && (dy < 0 || dy >= th)) dy = std::fmod(std::fmod(dy, th) + th, th);
  const float sx = ox + left + (dx > 0 ? dx - tw : dx);
  const float sy = oy + top + (dy > 0 ? dy - th : dy);
  // A zero-sized tile would never cover the area: it is drawn once.
  const int rows = th > 0 ? TileCount(h, th) : 0;
  const int columns = tw > 0 ? TileCount(w, tw) : 0;
  // An area no screen shows, as for bitmap tiles: drawing it would not end.
  if ((rows + 1.0) * (columns + 1.0) > kMaxTiles) return;
  for (int i = 0; i <= rows; ++i) {
    for (int j = 0; j <= columns; ++j) {
      DrawVector(frame, static_cast<float>(originX), static_cast<float>(originY),
                 sx + static_cast<float>(j) * tw, sy + static_cast<float>(i) * th, xscale, yscale, 0, colour,
                 alpha);
    }
  }
}
