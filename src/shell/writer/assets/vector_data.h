#pragma once
// Vector sprite data, as a type-1 sprite entry carries it after its page
// entries and as a ".kks" file holds it whole. All words little-endian.
//
// Header: the JPEG-table length T (version 4), or T | 0x80000000 followed by
// the version; T bytes of tables padded to 4. Objects: count, then each kind
// and id; a shape has four kept words and its groups, a bitmap its image
// kind, width, height and either a page-entry index (version 8 on) or the
// sizes and bytes of its data, alpha and palette (padded to 4 together).
// A group: fill, line and subshape counts, the fill styles (solid colour;
// gradient type, page-entry index from version 8, matrix and stops; bitmap
// fill type, object id and matrix), the line colours and the subshapes
// (word 0, fill style, line style, the counts of the nine lists as the
// version has them, then the lists, one word per index). Timeline: a kept
// word, frame count, bounds, mask count, mask width and height; each frame
// its instance count, bounds and 25-word instances; then the masks' run
// streams. Matrices are nine floats (a, b, tx), (c, d, ty), (0, 0, 1);
// bounds are left, right, top, bottom in twentieths of a pixel.
#include <array>
#include <cstdint>
#include <vector>

namespace datafile {

struct VectorMatrixDef {
  float a = 1, b = 0, tx = 0, c = 0, d = 1, ty = 0;
};

struct VectorFillDef {
  int32_t kind = 1;  // 1 solid, 2 gradient, 3 bitmap, others nothing more
  uint32_t colour = 0xFFFFFFFFu;
  int32_t type = 0;       // gradient type, or bitmap fill type (bit 0 clipped)
  int32_t tpeIndex = -1;  // gradient, version 8 on
  VectorMatrixDef matrix;
  std::vector<std::pair<int32_t, uint32_t>> stops;  // ratio, colour
  int32_t bitmapId = 0;
};

using VectorXY = std::array<float, 2>;

struct VectorSubshapeDef {
  int32_t word0 = 0, fillStyle = -1, lineStyle = -1;
  std::vector<VectorXY> v, v2, av, bv;
  // Index lists, flat: pairs for e, ae, be; triples for t, t2.
  std::vector<int32_t> e, t, t2, ae, be;
};

struct VectorGroupDef {
  std::vector<VectorFillDef> fills;
  std::vector<uint32_t> lineColours;
  std::vector<VectorSubshapeDef> subshapes;
};

struct VectorObjectDef {
  int32_t kind = 1;  // 1 shape, 2 bitmap
  int32_t id = 0;
  std::array<int32_t, 4> words{};
  std::vector<VectorGroupDef> groups;
  int32_t bitmapKind = 0, width = 0, height = 0;
  int32_t tpeIndex = -1;  // version 8 on
  std::vector<uint8_t> data, alpha, palette;
};

struct VectorInstanceDef {
  int32_t shown = 1, object = 0, depth = 1, clipDepth = 0;
  std::array<int32_t, 4> multiplier{256, 256, 256, 256};  // red, green, blue, alpha
  std::array<int32_t, 4> offset{};
  std::array<float, 4> bounds{};  // in pixels
  VectorMatrixDef matrix;
};

struct VectorFrameDef {
  std::array<float, 4> bounds{};  // left, right, top, bottom in pixels
  std::vector<VectorInstanceDef> instances;
};

struct VectorShapeDef {
  int32_t version = 8;
  std::vector<uint8_t> jpegTables;
  std::vector<VectorObjectDef> objects;
  int32_t timelineWord = 0;
  std::array<float, 4> bounds{};  // left, right, top, bottom in pixels
  int32_t maskWidth = 0, maskHeight = 0;
  std::vector<VectorFrameDef> frames;
  std::vector<std::vector<uint8_t>> masks;  // run streams
};

std::vector<uint8_t> VectorShapeBytes(const VectorShapeDef& shape);

// A mask as run bytes: the top bit the pixel (1 solid), the low seven bits
// plus one the pixels it covers, rows left to right, top to bottom.
template <class Solid>
std::vector<uint8_t> VectorMaskRuns(int32_t width, int32_t height, Solid solid) {
  std::vector<uint8_t> runs;
  const int64_t pixels = int64_t{width} * height;
  for (int64_t p = 0; p < pixels;) {
    const bool on = solid(static_cast<int32_t>(p % width), static_cast<int32_t>(p / width));
    int64_t n = 1;
    while (n < 128 && p + n < pixels &&
           solid(static_cast<int32_t>((p + n) % width), static_cast<int32_t>((p + n) / width)) == on)
      ++n;
    runs.push_back(static_cast<uint8_t>((on ? 0x80 : 0) | (n - 1)));
    p += n;
  }
  return runs;
}

}  // namespace datafile
