// Reading vector sprite data into its records. Every count is checked
// against the bytes left before anything is allocated for it, and every
// index against the list it indexes, so a damaged block fails here as a
// whole and drawing never meets an index it cannot follow.
#include "draw/sprites/vector_shape.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "draw/textures/texture_table.h"

namespace {

constexpr float kVectorMaxBound = 1073741824.0f;

class BlockReader {
 public:
  BlockReader(const uint8_t* data, size_t size) : data_(data), size_(size) {}

  bool failed() const { return why_ != nullptr; }
  const char* why() const { return why_; }
  size_t left() const { return size_ - at_; }
  size_t position() const { return at_; }
  const uint8_t* here() const { return data_ + at_; }

  bool Fail(const char* why) {
    if (why_ == nullptr) why_ = why;
    return false;
  }
  int32_t I32() {
    if (failed() || left() < 4) {
      Fail("vector data ends early");
      return 0;
    }
    int32_t v;
    std::memcpy(&v, data_ + at_, 4);
    at_ += 4;
    return v;
  }
  float F32() {
    const int32_t bits = I32();
    float v;
    std::memcpy(&v, &bits, 4);
    return v;
  }
  // A count of items of `itemBytes` each that must fit in what is left.
  int32_t Count(size_t itemBytes) {
    const int32_t n = I32();
    if (failed()) return 0;
    if (n < 0 || static_cast<uint64_t>(n) * itemBytes > left()) {
      Fail("a count in vector data runs past its end");
      return 0;
    }
    return n;
  }
  // Skips n bytes padded to a multiple of 4.
  const uint8_t* Skip(size_t n) {
    const size_t padded = (n + 3) & ~size_t{3};
    if (failed() || padded < n || padded > left()) {
      Fail("vector data ends early");
      return nullptr;
    }
    const uint8_t* p = data_ + at_;
    at_ += padded;
    return p;
  }

 private:
  const uint8_t* data_;
  size_t size_;
  size_t at_ = 0;
  const char* why_ = nullptr;
};

// (a, b, tx), (c, d, ty), (0, 0, 1) into a 4 x 4 matrix for row vectors.
Matrix44 ReadMatrix(BlockReader& r) {
  float w[9];
  for (float& v : w) v = r.F32();
  Matrix44 m{};
  m.m[0][0] = w[0];
  m.m[1][0] = w[1];
  m.m[3][0] = w[2];
  m.m[0][1] = w[3];
  m.m[1][1] = w[4];
  m.m[3][1] = w[5];
  m.m[2][2] = m.m[3][3] = 1;
  return m;
}

void ReadPoints(BlockReader& r, int32_t n, std::vector<VectorPoint>* out) {
  if (r.failed()) return;
  out->resize(static_cast<size_t>(n));
  for (VectorPoint& p : *out) {
    p.x = r.F32();
    p.y = r.F32();
  }
}

// Index words checked against the list they point into.
void ReadIndices(BlockReader& r, int32_t n, size_t limit, std::vector<uint16_t>* out) {
  if (r.failed()) return;
  out->resize(static_cast<size_t>(n));
  for (uint16_t& i : *out) {
    const int32_t v = r.I32();
    if (v < 0 || static_cast<size_t>(v) >= limit) {
      r.Fail("a vertex index in vector data lies outside its list");
      return;
    }
    i = static_cast<uint16_t>(v);
  }
}

// Anti-aliasing edges also index the normal list when there is one.
size_t EdgeLimit(size_t vertices, size_t normals) {
  return normals == 0 ? vertices : std::min(vertices, normals);
}

void ReadSubshape(BlockReader& r, int32_t version, size_t fills, VectorSubshape* s) {
  s->word0 = r.I32();
  s->fillStyle = r.I32();
  s->lineStyle = r.I32();
  if (s->fillStyle < -1 || s->fillStyle >= static_cast<int64_t>(fills)) {
    r.Fail("a subshape's fill style lies outside its group");
    return;
  }
  int32_t c[9] = {};
  const int kCounts = version >= 6 ? 9 : version >= 5 ? 7 : 5;
  for (int i = 0; i < kCounts; ++i) c[i] = r.I32();
  // Sizes: V, E pairs, T triples, V2, T2 triples, AE pairs, AV, BE pairs, BV.
  const size_t itemBytes[9] = {8, 8, 12, 8, 12, 8, 8, 8, 8};
  uint64_t total = 0;
  for (int i = 0; i < 9; ++i) {
    if (c[i] < 0) return void(r.Fail("a negative count in vector data"));
    total += static_cast<uint64_t>(c[i]) * itemBytes[i];
  }
  if (r.failed() || total > r.left()) return void(r.Fail("a subshape's lists run past the vector data"));
  const size_t nv = static_cast<size_t>(c[0]), nv2 = static_cast<size_t>(c[3]);
  const size_t nav = static_cast<size_t>(c[6]), nbv = static_cast<size_t>(c[8]);
  ReadPoints(r, c[0], &s->v);
  ReadIndices(r, c[1] * 2, nv, &s->e);
  ReadIndices(r, c[2] * 3, nv, &s->t);
  ReadPoints(r, c[3], &s->v2);
  ReadIndices(r, c[4] * 3, nv2, &s->t2);
  // The normals follow their edges in the data, so the edges are checked
  // once both are read.
  ReadIndices(r, c[5] * 2, nv, &s->ae);
  ReadPoints(r, c[6], &s->av);
  ReadIndices(r, c[7] * 2, nv2, &s->be);
  ReadPoints(r, c[8], &s->bv);
  for (uint16_t i : s->ae) {
    if (i >= EdgeLimit(nv, nav)) return void(r.Fail("an edge in vector data has no normal"));
  }
  for (uint16_t i : s->be) {
    if (i >= EdgeLimit(nv2, nbv)) return void(r.Fail("an edge in vector data has no normal"));
  }
}

int32_t FindObject(const std::vector<VectorObject>& objects, int32_t id) {
  for (size_t i = 0; i < objects.size(); ++i) {
    if (objects[i].id == id) return static_cast<int32_t>(i);
  }
  return -1;
}

void ReadFill(BlockReader& r, int32_t version, int32_t tpeCount, const std::vector<VectorObject>& objects,
              VectorFillStyle* f) {
  const int32_t kind = r.I32();
  if (kind == kVectorFillSolid) {
    f->kind = kind;
    f->colour = static_cast<uint32_t>(r.I32());
  } else if (kind == kVectorFillGradient) {
    f->kind = kind;
    f->type = r.I32();
    f->tpeIndex = version >= 8 ? r.I32() : -1;
    if (f->tpeIndex < -1 || f->tpeIndex >= tpeCount)
      return void(r.Fail("a gradient's page entry is not listed"));
    f->matrix = ReadMatrix(r);
    const int32_t stops = r.Count(8);
    f->stops.resize(static_cast<size_t>(stops));
    for (VectorGradientStop& s : f->stops) {
      s.ratio = r.I32();
      s.colour = static_cast<uint32_t>(r.I32());
    }
  } else if (kind == kVectorFillBitmap) {
    f->kind = kind;
    f->type = r.I32();
    f->bitmapObject = FindObject(objects, r.I32());
    f->matrix = ReadMatrix(r);
  }
}

void ReadGroup(BlockReader& r, int32_t version, int32_t tpeCount, const std::vector<VectorObject>& objects,
               VectorGroup* g) {
  // Every fill style is at least its kind word, every subshape its three
  // words and five counts.
  const int32_t fills = r.Count(4);
  const int32_t lines = r.Count(4);
  const int32_t subshapes = r.Count(32);
  g->fills.resize(static_cast<size_t>(fills));
  for (VectorFillStyle& f : g->fills) {
    if (r.failed()) return;
    ReadFill(r, version, tpeCount, objects, &f);
  }
  g->lineColours.resize(static_cast<size_t>(lines));
  for (uint32_t& c : g->lineColours) c = static_cast<uint32_t>(r.I32());
  g->subshapes.resize(static_cast<size_t>(subshapes));
  for (VectorSubshape& s : g->subshapes) {
    if (r.failed()) return;
    ReadSubshape(r, version, g->fills.size(), &s);
    if (s.lineStyle < -1 || s.lineStyle >= static_cast<int64_t>(g->lineColours.size()))
      return void(r.Fail("a subshape's line style lies outside its group"));
  }
}

// Palette images index their palette: every index in the rows must name an
// entry, and the rows must all be there.
bool PaletteFits(const VectorObject& b) {
  const int64_t row = (int64_t{b.width} + 3) & ~int64_t{3};
  if (int64_t{b.dataSize} < row * b.height) return false;
  const int32_t entries = b.paletteSize / 4;
  for (int32_t y = 0; y < b.height; ++y) {
    const uint8_t* p = b.data + row * y;
    for (int32_t x = 0; x < b.width; ++x) {
      if (p[x] >= entries) return false;
    }
  }
  return true;
}

void CheckBitmapData(BlockReader& r, const VectorObject& b) {
  const bool palette = b.bitmapKind == 5 || b.bitmapKind == 8;
  const bool direct = b.bitmapKind == 6 || b.bitmapKind == 7 || b.bitmapKind == 9;
  if (!palette && !direct) return;  // encoded images: the decoder checks them
  if (b.width <= 0 || b.height <= 0 || b.width > kVectorMaxBitmapSide || b.height > kVectorMaxBitmapSide)
    return void(r.Fail("a vector bitmap has an impossible size"));
  if (palette && !PaletteFits(b)) return void(r.Fail("a vector bitmap's rows or palette indices do not fit"));
  if (direct && int64_t{b.dataSize} < int64_t{b.width} * b.height * 4)
    return void(r.Fail("a vector bitmap's pixels run short"));
}

void ReadObject(BlockReader& r, int32_t version, int32_t tpeCount, std::vector<VectorObject>& objects,
                VectorObject* o) {
  o->kind = r.I32();
  o->id = r.I32();
  if (o->kind == kVectorObjectShape) {
    for (int32_t& w : o->words) w = r.I32();
    // A group is at least its three counts.
    const int32_t groups = r.Count(12);
    o->groups.resize(static_cast<size_t>(groups));
    for (VectorGroup& g : o->groups) {
      if (r.failed()) return;
      ReadGroup(r, version, tpeCount, objects, &g);
    }
  } else if (o->kind == kVectorObjectBitmap) {
    o->bitmapKind = r.I32();
    o->width = r.I32();
    o->height = r.I32();
    if (version >= 8) {
      o->tpeIndex = r.I32();
      if (o->tpeIndex < -1 || o->tpeIndex >= tpeCount)
        return void(r.Fail("a bitmap's page entry is not listed"));
      return;
    }
    o->dataSize = r.I32();
    o->alphaSize = r.I32();
    o->paletteSize = r.I32();
    if (r.failed()) return;
    if (o->dataSize < 0 || o->alphaSize < 0 || o->paletteSize < 0 ||
        int64_t{o->dataSize} + o->alphaSize + o->paletteSize > static_cast<int64_t>(r.left()))
      return void(r.Fail("a vector bitmap's data runs past the vector data"));
    const uint8_t* start = r.Skip(static_cast<size_t>(o->dataSize) + o->alphaSize + o->paletteSize);
    if (start == nullptr) return;
    o->data = start;
    o->alpha = start + o->dataSize;
    o->palette = o->alpha + o->alphaSize;
    CheckBitmapData(r, *o);
  }
}

// 25 words: shown, object, depth, clip depth, colour groups A and B, bounds,
// matrix.
void ReadInstance(BlockReader& r, size_t objects, VectorInstance* in) {
  in->shown = r.I32() != 0;
  in->object = r.I32();
  in->depth = r.I32();
  in->clipDepth = r.I32();
  int32_t a[4], b[4];
  for (int32_t& v : a) v = r.I32();
  for (int32_t& v : b) v = r.I32();
  const int32_t multiplier[4] = {a[2], a[1], a[0], a[3]};
  const int32_t offset[4] = {b[2], b[1], b[0], b[3]};
  const int32_t edge[4] = {0, b[1], b[0], b[3]};
  std::memcpy(in->multiplier, multiplier, sizeof(multiplier));
  std::memcpy(in->offset, offset, sizeof(offset));
  std::memcpy(in->edgeOffset, edge, sizeof(edge));
  for (float& v : in->bounds) v = r.F32() * kVectorUnitScale;
  in->matrix = ReadMatrix(r);
  if (!r.failed() && (in->object < 0 || static_cast<size_t>(in->object) >= objects))
    r.Fail("an instance in vector data names no object");
}

void ReadTimeline(BlockReader& r, VectorShapeData* d) {
  d->timelineWord = r.I32();
  // A frame is at least its count and bounds.
  const int32_t frames = r.Count(20);
  for (float& v : d->bounds) {
    v = r.F32() * kVectorUnitScale;
    // The sprite's size and box are taken from these as integers.
    if (!r.failed() && !(std::fabs(v) <= kVectorMaxBound)) return void(r.Fail("vector bounds out of range"));
  }
  // A mask stream is at least its length word.
  const int32_t masks = r.Count(4);
  d->maskWidth = r.I32();
  d->maskHeight = r.I32();
  d->frames.resize(static_cast<size_t>(frames));
  for (VectorFrame& f : d->frames) {
    const int32_t count = r.Count(100);
    for (float& v : f.bounds) v = r.F32() * kVectorUnitScale;
    if (r.failed()) return;
    f.instances.resize(static_cast<size_t>(count));
    for (VectorInstance& in : f.instances) ReadInstance(r, d->objects.size(), &in);
  }
  if (masks > 0 && (d->maskWidth <= 0 || d->maskHeight <= 0))
    return void(r.Fail("vector masks have no size"));
  const int64_t pixels = int64_t{d->maskWidth} * d->maskHeight;
  for (int32_t i = 0; i < masks && !r.failed(); ++i) {
    const int32_t length = r.Count(1);
    const uint8_t* stream = r.Skip(static_cast<size_t>(length));
    if (stream == nullptr) return;
    // The runs must cover the mask exactly: no more (they would be written
    // past it) and no less (a short stream could not have come from it).
    int64_t covered = 0;
    for (int32_t k = 0; k < length; ++k) covered += (stream[k] & 0x7F) + 1;
    if (covered != pixels) return void(r.Fail("a vector mask's runs do not cover its size"));
    d->maskStreams.push_back(stream);
    d->maskSizes.push_back(length);
  }
}

}  // namespace

VectorShapeData::~VectorShapeData() {
  FreeTextures();
}

void VectorShapeData::FreeTextures() {
  for (VectorObject& o : objects) {
    if (o.texture >= 0) GR_Texture_Free(o.texture);
    o.texture = -1;
    o.gpu = nullptr;
    for (VectorGroup& g : o.groups) {
      for (VectorFillStyle& f : g.fills) {
        if (f.texture >= 0) GR_Texture_Free(f.texture);
        f.texture = -1;
        f.gpu = nullptr;
      }
    }
  }
}

VectorShapeData* VectorShapes_Parse(const uint8_t* data, size_t size, int32_t tpeCount, std::string* why) {
  if (data == nullptr) {
    *why = "no vector data";
    return nullptr;
  }
  BlockReader r(data, size);
  auto* d = new VectorShapeData;
  const int32_t h0 = r.I32();
  int32_t tables = h0;
  if (h0 < 0) {
    tables = h0 & 0x7FFFFFFF;
    d->version = r.I32();
  }
  d->jpegTablesSize = tables;
  d->jpegTables = r.Skip(static_cast<size_t>(tables));
  // Every object is at least its kind and id.
  const int32_t objects = r.Count(8);
  d->objects.resize(static_cast<size_t>(objects));
  for (VectorObject& o : d->objects) {
    if (r.failed()) break;
    ReadObject(r, d->version, tpeCount, d->objects, &o);
  }
  if (!r.failed()) ReadTimeline(r, d);
  if (r.failed()) {
    *why = r.why();
    delete d;
    return nullptr;
  }
  return d;
}

uint32_t VectorGradient_Sample(const VectorFillStyle* g, int32_t p) {
  if (g == nullptr || g->stops.empty()) return 0;
  p = std::clamp(p, 0, 255);
  const std::vector<VectorGradientStop>& s = g->stops;
  if (p < s[0].ratio) return s[0].colour;
  size_t i = 1;
  while (i < s.size() && s[i].ratio < p) ++i;
  if (i >= s.size()) return s.back().colour;
  // Ratios come from the data: out of order or far apart, they must not
  // overflow.
  const int64_t r0 = s[i - 1].ratio, r1 = s[i].ratio;
  const int64_t f = r1 == r0 ? 0 : ((p - r0) * 256) / (r1 - r0);
  uint32_t out = 0;
  for (int shift = 0; shift < 32; shift += 8) {
    const int64_t c0 = s[i - 1].colour >> shift & 0xFF, c1 = s[i].colour >> shift & 0xFF;
    const int64_t v = f * c1 / 256 + (256 - f) * c0 / 256;
    out |= static_cast<uint32_t>(v & 0xFF) << shift;
  }
  return out;
}

bool VectorGradient_Pixels(const VectorFillStyle& g, std::vector<uint32_t>* pixels, int32_t* width,
                           int32_t* height) {
  if (g.type == 0) {
    *width = 256;
    *height = 1;
    pixels->resize(256);
    for (int32_t x = 0; x < 256; ++x) (*pixels)[static_cast<size_t>(x)] = VectorGradient_Sample(&g, x);
    return true;
  }
  if (g.type == 1) {
    *width = *height = 64;
    pixels->resize(64 * 64);
    for (int32_t j = 0; j < 64; ++j) {
      for (int32_t i = 0; i < 64; ++i) {
        const double d = std::sqrt(double((i - 31) * (i - 31) + (j - 31) * (j - 31)));
        (*pixels)[static_cast<size_t>(j * 64 + i)] =
            VectorGradient_Sample(&g, static_cast<int32_t>(d / 31 * 255));
      }
    }
    return true;
  }
  return false;
}
