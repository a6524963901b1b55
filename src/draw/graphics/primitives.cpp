#include "draw/graphics/primitives.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "core/errors/error.h"
#include "draw/textures/texture_table.h"
#include "gfx/display/display.h"
#include "gfx/images/texture_page.h"
#include "gfx/pipeline/batch.h"
#include "gfx/pipeline/draw_state.h"
#include "gfx/pipeline/transform.h"

namespace {

constexpr float kOff = PrimitiveOffset;
constexpr uint32_t kWhite = 0xFFFFFF;
constexpr uint32_t kGrey = 0x808080;

VertexColour* Colour16(int kind, int n) {
  return reinterpret_cast<VertexColour*>(GR_Batch_AllocVerts(kind, GR_D3D_WhiteTexture(), kVertexColour, n));
}

VertexTextured* Untextured24(int kind, int n) {
  return reinterpret_cast<VertexTextured*>(
      GR_Batch_AllocVerts(kind, GR_D3D_WhiteTexture(), kVertexTextured, n));
}

VertexTextured Vertex24(float x, float y, uint32_t colour) {
  return {0, 0, colour, x, y, GR_GetDepth()};
}

uint32_t WithDrawAlpha(uint32_t colour) {
  return ColourWithAlpha(colour, DrawAlpha);
}

// A whole number gets 0.01 more, so that the edge pixel it names is covered.
float WidenWhole(float v) {
  return std::floor(v) == v ? v + 0.01f : v;
}

void Point(float x, float y, uint32_t word) {
  VertexColour* v = Colour16(kPrimPointList, 1);
  v[0] = {x + kOff, y + kOff, GR_GetDepth(), word};
}

// Whole colour words at the two ends.
void Line(float x1, float y1, float x2, float y2, uint32_t c1, uint32_t c2) {
  VertexColour* v = Colour16(kPrimLineList, 2);
  const float z = GR_GetDepth();
  v[0] = {x1 + kOff, y1 + kOff, z, c1};
  v[1] = {x2 + kOff, y2 + kOff, z, c2};
}

void WideLine(float x1, float y1, float x2, float y2, float width, uint32_t c1, uint32_t c2) {
  const float length = std::sqrt((x2 - x1) * (x2 - x1) + (y2 - y1) * (y2 - y1));
  if (length == 0) return;
  x1 += kOff, y1 += kOff, x2 += kOff, y2 += kOff;
  const float h = width * 0.5f, px = (x2 - x1) * h / length, py = (y2 - y1) * h / length;
  VertexColour* v = Colour16(kPrimTriangleFan, 4);
  const float z = GR_GetDepth();
  v[0] = {x1 - py, y1 + px, z, c1};
  v[1] = {x2 - py, y2 + px, z, c2};
  v[2] = {x2 + py, y2 - px, z, c2};
  v[3] = {x1 + py, y1 - px, z, c1};
}

// Whole colour words at the corners.
void Triangle(float x1, float y1, float x2, float y2, float x3, float y3, uint32_t c1, uint32_t c2,
              uint32_t c3, bool outline) {
  VertexTextured* v = Untextured24(outline ? kPrimLineStrip : kPrimTriangleList, outline ? 4 : 3);
  v[0] = Vertex24(x1 + kOff, y1 + kOff, c1);
  v[1] = Vertex24(x2 + kOff, y2 + kOff, c2);
  v[2] = Vertex24(x3 + kOff, y3 + kOff, c3);
  if (outline) v[3] = v[0];
}

// Corners already ordered and widened; the offset is added here.
void GR_Draw_RoundRectVerts(float left, float top, float right, float bottom, float radiusX, float radiusY,
                            uint32_t centre, uint32_t edge, bool outline) {
  left += kOff, top += kOff, right += kOff, bottom += kOff;
  const float w = std::fabs(right - left), h = std::fabs(bottom - top);
  const float cx = (left + right) * 0.5f, cy = (top + bottom) * 0.5f;
  const float rx = std::min(w, radiusX), ry = std::min(h, radiusY);
  const float dx = (w - rx) * 0.5f, dy = (h - ry) * 0.5f;
  const int n = CirclePrecision;
  VertexTextured* v = Untextured24(outline ? kPrimLineStrip : kPrimTriangleFan, n + 6);
  v[0] = Vertex24(cx, cy, centre);
  // Four quarter arcs, each with both of its end points.
  const float arcX[4] = {cx + dx, cx - dx, cx - dx, cx + dx}, arcY[4] = {cy + dy, cy + dy, cy - dy, cy - dy};
  int k = 1;
  for (int arc = 0; arc < 4; ++arc) {
    for (int i = arc * n / 4; i <= (arc + 1) * n / 4; ++i) {
      v[k++] = Vertex24(rx * 0.5f * CircleTable.cos[i] + arcX[arc],
                        ry * 0.5f * CircleTable.sin[i] + arcY[arc], edge);
    }
  }
  v[k] = v[1];
  if (outline) v[0] = v[1];
}

void RoundRect(float x1, float y1, float x2, float y2, float radiusX, float radiusY, uint32_t centre,
               uint32_t edge, bool outline) {
  GR_Draw_RoundRectVerts(std::min(x1, x2), std::min(y1, y2), WidenWhole(std::max(x1, x2)),
                         WidenWhole(std::max(y1, y2)), radiusX, radiusY, centre, edge, outline);
}

// The user primitive between begin and end.
struct UserPrimitive {
  int kind = 0;
  int texture = -1;
  const TPageEntry* entry = nullptr;
  float textureWidth = 1, textureHeight = 1;
  VertexTextured vertices[kUserPrimitiveVertices];
  int count = 0;
};
UserPrimitive g_user;

void AddUserVertex(float x, float y, float u, float v, uint32_t colour) {
  if (g_user.count >= kUserPrimitiveVertices) return;
  g_user.vertices[g_user.count++] = {u, v, colour, x, y, GR_GetDepth()};
}

// A page entry's part of its texture from a coordinate over the whole image.
void MapToPage(float* u, float* v) {
  if (g_user.entry == nullptr) return;
  *u = (g_user.entry->crop_width * *u + g_user.entry->x) / g_user.textureWidth;
  *v = (g_user.entry->crop_height * *v + g_user.entry->y) / g_user.textureHeight;
}

// Vertices of the whole primitives of `count` vertices of a kind; a list
// leaves out a trailing part that makes no primitive.
int WholeVertices(int kind, int count) {
  switch (kind) {
    case kPrimPointList:
      return count;
    case kPrimLineList:
      return count / 2 * 2;
    case kPrimTriangleList:
      return count / 3 * 3;
    case kPrimLineStrip:
      return count >= 2 ? count : 0;
    case kPrimTriangleStrip:
    case kPrimTriangleFan:
      return count >= 3 ? count : 0;
    default:
      return 0;
  }
}

}  // namespace

void GR_Draw_Point(float x, float y) {
  Point(x, y, DrawColour);
}

void GR_Draw_PointColour(float x, float y, uint32_t colour) {
  Point(x, y, WithDrawAlpha(colour));
}

void GR_Draw_Line(float x1, float y1, float x2, float y2) {
  Line(x1, y1, x2, y2, DrawColour, DrawColour);
}

void GR_Draw_LineColour(float x1, float y1, float x2, float y2, uint32_t c1, uint32_t c2) {
  Line(x1, y1, x2, y2, WithDrawAlpha(c1), WithDrawAlpha(c2));
}

void GR_Draw_LineWidth(float x1, float y1, float x2, float y2, float width) {
  WideLine(x1, y1, x2, y2, width, DrawColour, DrawColour);
}

void GR_Draw_LineWidthColour(float x1, float y1, float x2, float y2, float width, uint32_t c1, uint32_t c2) {
  WideLine(x1, y1, x2, y2, width, WithDrawAlpha(c1), WithDrawAlpha(c2));
}

void GR_Draw_Arrow(float x1, float y1, float x2, float y2, float size) {
  const float length = std::sqrt((x2 - x1) * (x2 - x1) + (y2 - y1) * (y2 - y1));
  if (length == 0) return;
  const float s = std::min(length, size), dx = (x2 - x1) * s / length, dy = (y2 - y1) * s / length;
  GR_Draw_Line(x1, y1, x2, y2);
  VertexTextured* v = Untextured24(kPrimTriangleList, 3);
  v[0] = Vertex24(x2 - dx - dy / 3 + kOff, y2 - dy + dx / 3 + kOff, DrawColour);
  v[1] = Vertex24(x2 + kOff, y2 + kOff, DrawColour);
  v[2] = Vertex24(x2 - dx + dy / 3 + kOff, y2 - dy - dx / 3 + kOff, DrawColour);
}

void GR_Draw_Rectangle(float x1, float y1, float x2, float y2, bool outline) {
  const uint32_t c = DrawColour & 0xFFFFFF;
  GR_Draw_RectangleColour(x1, y1, x2, y2, c, c, c, c, outline);
}

void GR_Draw_RectangleColour(float x1, float y1, float x2, float y2, uint32_t c1, uint32_t c2, uint32_t c3,
                             uint32_t c4, bool outline) {
  x2 += kOff, y2 += kOff;  // the first corner is used as given
  const float left = std::min(x1, x2), top = std::min(y1, y2);
  const float right = WidenWhole(std::max(x1, x2)), bottom = WidenWhole(std::max(y1, y2));
  const uint32_t c[4] = {WithDrawAlpha(c1), WithDrawAlpha(c2), WithDrawAlpha(c3), WithDrawAlpha(c4)};
  // An outline runs through the centres of its edge pixels, so that it lights
  // the same outermost columns and rows that the filled rectangle covers.
  const float in = outline ? 0.5f : 0.0f;
  const float xs[4] = {left + in, right - in, right - in, left + in};
  const float ys[4] = {top + in, top + in, bottom - in, bottom - in};
  VertexTextured* v = Untextured24(outline ? kPrimLineStrip : kPrimTriangleFan, 5);
  for (int i = 0; i < 5; ++i) v[i] = Vertex24(xs[i % 4], ys[i % 4], c[i % 4]);
  if (!outline) return;
  // The corner pixels are lit by points: a line strip may leave them out.
  VertexTextured* p = Untextured24(kPrimPointList, 4);
  for (int i = 0; i < 4; ++i) p[i] = Vertex24(xs[i], ys[i], c[i]);
}

void GR_Draw_RoundRectExt(float x1, float y1, float x2, float y2, float radiusX, float radiusY,
                          bool outline) {
  RoundRect(x1, y1, x2, y2, radiusX, radiusY, DrawColour, DrawColour, outline);
}

void GR_Draw_RoundRectColourExt(float x1, float y1, float x2, float y2, float radiusX, float radiusY,
                                uint32_t centre, uint32_t edge, bool outline) {
  RoundRect(x1, y1, x2, y2, radiusX, radiusY, WithDrawAlpha(centre), WithDrawAlpha(edge), outline);
}

void GR_Draw_Triangle(float x1, float y1, float x2, float y2, float x3, float y3, bool outline) {
  Triangle(x1, y1, x2, y2, x3, y3, DrawColour, DrawColour, DrawColour, outline);
}

void GR_Draw_TriangleColour(float x1, float y1, float x2, float y2, float x3, float y3, uint32_t c1,
                            uint32_t c2, uint32_t c3, bool outline) {
  Triangle(x1, y1, x2, y2, x3, y3, WithDrawAlpha(c1), WithDrawAlpha(c2), WithDrawAlpha(c3), outline);
}

void GR_Draw_EllipseVerts(float x1, float y1, float x2, float y2, uint32_t centre, uint32_t edge,
                          bool outline) {
  x1 += kOff, y1 += kOff, x2 += kOff, y2 += kOff;
  const float rx = std::fabs(x1 - x2) * 0.5f, ry = std::fabs(y1 - y2) * 0.5f;
  const float cx = (x1 + x2) * 0.5f, cy = (y1 + y2) * 0.5f, z = GR_GetDepth();
  const int n = CirclePrecision;
  auto point = [&](int i) {
    return VertexColour{rx * CircleTable.cos[i] + cx, ry * CircleTable.sin[i] + cy, z, edge};
  };
  if (outline) {
    VertexColour* v = Colour16(kPrimLineStrip, n + 1);
    for (int i = 0; i <= n; ++i) v[i] = point(i);
    return;
  }
  VertexColour* v = Colour16(kPrimTriangleList, 3 * n);
  for (int i = 0; i < n; ++i) {
    v[3 * i] = {cx, cy, z, centre};
    v[3 * i + 1] = point(i);
    v[3 * i + 2] = point(i + 1);
  }
}

void GR_Draw_Circle(float x, float y, float r, bool outline) {
  GR_Draw_EllipseVerts(x - r, y - r, x + r, y + r, DrawColour, DrawColour, outline);
}

void GR_Draw_CircleColour(float x, float y, float r, uint32_t centre, uint32_t edge, bool outline) {
  GR_Draw_EllipseVerts(x - r, y - r, x + r, y + r, WithDrawAlpha(centre), WithDrawAlpha(edge), outline);
}

void GR_Draw_Ellipse(float x1, float y1, float x2, float y2, bool outline) {
  GR_Draw_EllipseVerts(x1, y1, x2, y2, DrawColour, DrawColour, outline);
}

void GR_Draw_EllipseColour(float x1, float y1, float x2, float y2, uint32_t centre, uint32_t edge,
                           bool outline) {
  GR_Draw_EllipseVerts(x1, y1, x2, y2, WithDrawAlpha(centre), WithDrawAlpha(edge), outline);
}

void GR_Draw_Button(float x1, float y1, float x2, float y2, bool up) {
  const uint32_t c1 = up ? kWhite : kGrey, c2 = up ? kGrey : kWhite;
  GR_Draw_TriangleColour(x1, y1, x2, y1, x1, y2, c1, c1, c1, false);
  GR_Draw_TriangleColour(x1, y2, x2, y1, x2, y2, c2, c2, c2, false);
  const uint32_t c = DrawColour & 0xFFFFFF;
  GR_Draw_RectangleColour(x1 + 2, y1 + 2, x2 - 2, y2 - 2, c, c, c, c, false);
}

void GR_Draw_Healthbar(float x1, float y1, float x2, float y2, float amount, uint32_t back,
                       uint32_t minColour, uint32_t midColour, uint32_t maxColour, int direction,
                       bool showBack, bool showBorder) {
  if (showBack) {
    GR_Draw_RectangleColour(x1, y1, x2, y2, back, back, back, back, false);
    if (showBorder) GR_Draw_RectangleColour(x1, y1, x2, y2, 0, 0, 0, 0, true);
  }
  amount = std::clamp(amount, 0.0f, 100.0f);
  if (amount == 0) return;
  const float f = amount / 100;
  float bx1 = x1, by1 = y1, bx2 = x2, by2 = y2;
  switch (direction) {
    case 1:
      bx1 = x2 - (x2 - x1) * f;
      break;
    case 2:
      by2 = y1 + (y2 - y1) * f;
      break;
    case 3:
      by1 = y2 - (y2 - y1) * f;
      break;
    default:
      bx2 = x1 + (x2 - x1) * f;
      break;
  }
  const uint32_t c = amount <= 50 ? ColourLerp(minColour, midColour, amount / 50)
                                  : ColourLerp(midColour, maxColour, (amount - 50) / 50);
  GR_Draw_RectangleColour(bx1, by1, bx2, by2, c, c, c, c, false);
  if (showBorder) GR_Draw_RectangleColour(bx1, by1, bx2, by2, 0, 0, 0, 0, true);
}

void GR_Draw_Clear(uint32_t colourWord) {
  GR_Batch_Flush();
  GR_D3D_Clear(colourWord, 1.0f, 0, 7);
}

void GR_Draw_ClearAlpha(uint32_t colour, float alpha) {
  GR_Draw_Clear(colour | static_cast<uint32_t>(ColourComponentToByte(alpha)) << 24);
}

void GR_Draw_PrimitiveBegin(int kind, int64_t texture) {
  g_user.kind = kind;
  g_user.texture = static_cast<int32_t>(texture);
  g_user.count = 0;
  g_user.entry = nullptr;
  // Only a value that is itself a texture id is taken as one: the low half
  // of a page entry's address must not pass for an id.
  if (texture == g_user.texture && GR_Texture_Prepare(g_user.texture, false, false, false, true)) return;
  if (texture == -1) return;
  TextureHandleRef ref;
  // Only a page entry the runner knows is ever read through such a value.
  if (texture <= 16384 || !TextureHandle_Resolve(texture, GR_Texture_Count(), &ref) || ref.entry == nullptr) {
    Error_Report("Illegal texture supplied.");
    return;
  }
  g_user.entry = ref.entry;
  g_user.texture = ref.id;
  const TextureEntry* e = GR_Texture_Get(ref.id, false, false, false, true);
  g_user.textureWidth = e != nullptr && e->allocatedWidth > 0 ? e->allocatedWidth : 1;
  g_user.textureHeight = e != nullptr && e->allocatedHeight > 0 ? e->allocatedHeight : 1;
}

void GR_Draw_Vertex(float x, float y) {
  AddUserVertex(x, y, 0, 0, DrawColour);
}

void GR_Draw_VertexColour(float x, float y, uint32_t colour, float alpha) {
  AddUserVertex(x, y, 0, 0, ColourWithAlpha(colour, ColourComponentToByte(alpha)));
}

void GR_Draw_VertexTexture(float x, float y, float u, float v) {
  MapToPage(&u, &v);
  AddUserVertex(x, y, u, v, DrawColour);
}

void GR_Draw_VertexTextureColour(float x, float y, float u, float v, uint32_t colour, float alpha) {
  MapToPage(&u, &v);
  AddUserVertex(x, y, u, v, ColourWithAlpha(colour, ColourComponentToByte(alpha)));
}

void GR_Draw_PrimitiveEnd() {
  const int count = WholeVertices(g_user.kind, g_user.count);
  if (count <= 0) return;
  D3DTexture* texture = GR_D3D_WhiteTexture();
  if (g_user.texture != -1) {
    const TextureEntry* e = GR_Texture_Get(g_user.texture, false, false, false, true);
    texture = e != nullptr ? e->texture : nullptr;
  }
  uint8_t* v = GR_Batch_AllocVerts(g_user.kind, texture, kVertexTextured, count);
  std::memcpy(v, g_user.vertices, sizeof(VertexTextured) * static_cast<size_t>(count));
}
