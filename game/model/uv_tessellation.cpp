// UV tessellation: every triangle whose texture coordinates span several
// unit cells is cut along the whole-number lines into one convex piece per
// cell, each piece a fan whose corners blend the source corners'
// attributes; every triangle ends inside the cell from 0 to 1.
//
// The cut works on the part's bytes and on a grid of its own rather than on
// a ds_grid of point arrays: the points, their filing and their order are
// the same as _mbuff_tesselate_add_point gives (CellsOfPoint serves both).
#include "game/model/uv_tessellation.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "ds/language/math_builtins.h"
#include "game/model/mesh_parts.h"
#include "game/model/model_scripts.h"
#include "world/collision/geometry.h"

using tql::Arg;

namespace uvcut {
namespace {

constexpr int kFields = 11;
constexpr int kU = 6, kV = 7;

// The runtime's comparison of reals, the epsilon read once per call.
struct Cmp {
  double eps = Math_Epsilon();
  bool Less(double a, double b) const { return RValue_CompareReals(a, b, eps) < 0; }
  bool Greater(double a, double b) const { return RValue_CompareReals(a, b, eps) > 0; }
  bool Equal(double a, double b) const { return RValue_CompareReals(a, b, eps) == 0; }
};

struct Corner {
  double f[kFields];
  uint32_t raw[kFields];  // the words as stored, for the fields that are copied
};

struct Point {
  double u, v;
};

void Put(std::vector<uint8_t>* out, const void* bytes, size_t n) {
  const auto* p = static_cast<const uint8_t*>(bytes);
  out->insert(out->end(), p, p + n);
}
uint32_t F32Word(double value) {
  const auto f = static_cast<float>(value);
  uint32_t w;
  std::memcpy(&w, &f, 4);
  return w;
}

// Cuts one triangle at a time; its cell lists live as long as the part.
class Cutter {
 public:
  explicit Cutter(std::vector<uint8_t>* out) : out_(out) {}

  void Triangle(const Corner* c) {
    const Corner &a = c[0], &b = c[1], &cc = c[2];
    const double minU = std::floor(std::min({a.f[kU], b.f[kU], cc.f[kU]}));
    const double minV = std::floor(std::min({a.f[kV], b.f[kV], cc.f[kV]}));
    const double maxU = std::ceil(std::max({a.f[kU], b.f[kU], cc.f[kU]}));
    const double maxV = std::ceil(std::max({a.f[kV], b.f[kV], cc.f[kV]}));
    const double w = maxU - minU, h = maxV - minV;
    if (!std::isfinite(w) || !std::isfinite(h)) {  // a coordinate that is no finite number: kept as it is
      for (int k = 0; k < 3; ++k) Put(out_, c[k].raw, sizeof c[k].raw);
      return;
    }
    const bool oneCell = !cmp_.Greater(w, 1) && !cmp_.Greater(h, 1);
    // A triangle without area in texture space is kept whole: cut, every
    // piece would carry corner A alone and the triangle would vanish.
    if (oneCell || cmp_.Greater(w, 100) || cmp_.Greater(h, 100) || Flat(a, b, cc)) {
      for (int k = 0; k < 3; ++k) Copy(c[k], minU, minV);
      return;
    }
    Cut(a, b, cc, minU, minV, maxU, maxV);
  }

 private:
  bool Flat(const Corner& a, const Corner& b, const Corner& c) const {
    const double d = (b.f[kV] - c.f[kV]) * (a.f[kU] - c.f[kU]) + (c.f[kU] - b.f[kU]) * (a.f[kV] - c.f[kV]);
    return cmp_.Equal(d, 0);
  }

  void Copy(const Corner& c, double minU, double minV) {
    uint32_t words[kFields];
    std::memcpy(words, c.raw, sizeof words);
    words[kU] = F32Word(c.f[kU] - minU);
    words[kV] = F32Word(c.f[kV] - minV);
    Put(out_, words, sizeof words);
  }

  void Cut(const Corner& a, const Corner& b, const Corner& c, double minU, double minV, double maxU,
           double maxV) {
    const double au = a.f[kU], av = a.f[kV], bu = b.f[kU], bv = b.f[kV], cu = c.f[kU], cv = c.f[kV];
    const double s = ScriptMath_Sign((bv - av) * (cu - au) - (bu - au) * (cv - av));
    columns_ = static_cast<int32_t>(maxU - minU) + 1;
    rows_ = static_cast<int32_t>(maxV - minV) + 1;
    cells_.resize(static_cast<size_t>(columns_) * rows_);
    for (std::vector<int32_t>& cell : cells_) cell.clear();
    points_.clear();

    Record({au, av}, minU, minV);
    Record({bu, bv}, minU, minV);
    Record({cu, cv}, minU, minV);
    const Corner* corners[3] = {&a, &b, &c};
    for (int e = 0; e < 3; ++e) {
      const double pu = corners[e]->f[kU], pv = corners[e]->f[kV];
      const double qu = corners[(e + 1) % 3]->f[kU], qv = corners[(e + 1) % 3]->f[kV];
      const double du = qu - pu, dv = qv - pv;
      if (!cmp_.Equal(du, 0)) {
        const double r = 1 / du;
        const double end = std::ceil(std::max(pu, qu));
        for (double x = std::ceil(std::min(pu, qu)); cmp_.Less(x, end); x += 1) {
          const double t = (x - pu) * r;
          if (!cmp_.Less(t, 0) && !cmp_.Greater(t, 1)) Record({x, t * (qv - pv) + pv}, minU, minV);
        }
      }
      if (!cmp_.Equal(dv, 0)) {
        const double r = 1 / dv;
        const double end = std::ceil(std::max(pv, qv));
        for (double y = std::ceil(std::min(pv, qv)); cmp_.Less(y, end); y += 1) {
          const double t = (y - pv) * r;
          if (!cmp_.Less(t, 0) && !cmp_.Greater(t, 1)) Record({t * (qu - pu) + pu, y}, minU, minV);
        }
      }
    }
    for (double x = minU + 1; cmp_.Less(x, maxU); x += 1) {
      for (double y = minV + 1; cmp_.Less(y, maxV); y += 1) {
        if (Geometry_PointInTriangle(static_cast<float>(x), static_cast<float>(y), static_cast<float>(au),
                                     static_cast<float>(av), static_cast<float>(bu), static_cast<float>(bv),
                                     static_cast<float>(cu), static_cast<float>(cv)))
          Record({x, y}, minU, minV);
      }
    }

    for (double x = minU; cmp_.Less(x, maxU); x += 1) {
      for (double y = minV; cmp_.Less(y, maxV); y += 1) {
        const std::vector<int32_t>& cell =
            cells_[static_cast<size_t>(x - minU) + static_cast<size_t>(y - minV) * columns_];
        if (!cmp_.Greater(static_cast<double>(cell.size()), 2)) continue;
        Piece(cell, s, a, b, c, x, y);
      }
    }
  }

  // The point in every cell whose closed square holds it, once per cell.
  void Record(Point p, double minU, double minV) {
    Cell cells[4];
    const int32_t n = CellsOfPoint(p.u, p.v, minU, minV, cells);
    int32_t index = -1;
    for (int32_t i = 0; i < n; ++i) {
      if (cells[i].x < 0 || cells[i].y < 0 || cells[i].x >= columns_ || cells[i].y >= rows_) continue;
      std::vector<int32_t>& cell =
          cells_[static_cast<size_t>(cells[i].x) + static_cast<size_t>(cells[i].y) * columns_];
      bool known = false;
      for (int32_t k : cell)
        known = known || (cmp_.Equal(points_[k].u, p.u) && cmp_.Equal(points_[k].v, p.v));
      if (known) continue;
      if (index < 0) {
        index = static_cast<int32_t>(points_.size());
        points_.push_back(p);
      }
      cell.push_back(index);
    }
  }

  // The cell's points around their centre, in the source's winding, as a fan.
  void Piece(const std::vector<int32_t>& cell, double s, const Corner& a, const Corner& b, const Corner& c,
             double x, double y) {
    const auto q = static_cast<double>(cell.size());
    double su = 0, sv = 0;
    for (int32_t k : cell) {
      su += points_[k].u;
      sv += points_[k].v;
    }
    const double mu = su / q, mv = sv / q;
    // Each pick takes the least key of the points left, the earlier on a
    // tie; a point's key does not change between picks.
    remaining_.clear();
    for (int32_t k : cell) {
      const Point& p = points_[k];
      remaining_.push_back(
          {k, s * ScriptMath_PointDirection(static_cast<float>(mu), static_cast<float>(mv),
                                            static_cast<float>(p.u), static_cast<float>(p.v))});
    }
    ordered_.clear();
    while (!remaining_.empty()) {
      double best = 360;
      size_t pick = 0;
      for (size_t i = 0; i < remaining_.size(); ++i) {
        if (cmp_.Less(remaining_[i].key, best)) {
          best = remaining_[i].key;
          pick = i;
        }
      }
      ordered_.push_back(remaining_[pick].point);
      remaining_.erase(remaining_.begin() + static_cast<std::ptrdiff_t>(pick));
    }
    auto weights = [&](int32_t k) {
      return TriangleWeights(a.f[kU], a.f[kV], b.f[kU], b.f[kV], c.f[kU], c.f[kV], points_[k].u,
                             points_[k].v);
    };
    std::array<double, 3> w0 = weights(ordered_[0]), w1{}, w2 = weights(ordered_[1]);
    for (size_t k = 2; k < ordered_.size(); ++k) {
      w1 = w2;
      w2 = weights(ordered_[k]);
      Blend(a, b, c, w0, x, y);
      Blend(a, b, c, w1, x, y);
      Blend(a, b, c, w2, x, y);
    }
  }

  void Blend(const Corner& a, const Corner& b, const Corner& c, const std::array<double, 3>& w, double x,
             double y) {
    uint32_t words[kFields];
    for (int f = 0; f < 9; ++f) {
      double value = (a.f[f] * w[0] + b.f[f] * w[1]) + c.f[f] * w[2];
      if (f == kU) value -= x;
      if (f == kV) value -= y;
      words[f] = F32Word(value);
    }
    // Bone indices and weights come whole from the corner that weighs most.
    const double m = std::max({w[0], w[1], w[2]});
    const Corner& from = cmp_.Equal(w[0], m) ? a : (cmp_.Equal(w[1], m) ? b : c);
    words[9] = from.raw[9];
    words[10] = from.raw[10];
    Put(out_, words, sizeof words);
  }

  Cmp cmp_;
  std::vector<uint8_t>* out_;
  int32_t columns_ = 0, rows_ = 0;
  std::vector<std::vector<int32_t>> cells_;
  std::vector<Point> points_;
  struct Keyed {
    int32_t point;
    double key;
  };
  std::vector<Keyed> remaining_;
  std::vector<int32_t> ordered_;
};

}  // namespace

int32_t CellsOfPoint(double u, double v, double offsetU, double offsetV, Cell out[4]) {
  const double eps = Math_Epsilon();
  const double c = std::floor(u) - offsetU, r = std::floor(v) - offsetV;
  const bool onU = RValue_CompareReals(u - std::trunc(u), 0, eps) == 0;
  const bool onV = RValue_CompareReals(v - std::trunc(v), 0, eps) == 0;
  // A cell no grid can have (or no number at all) is not filed.
  constexpr double kLimit = 2147483647.0;
  if (!(std::fabs(c) < kLimit && std::fabs(r) < kLimit)) return 0;
  const bool left = RValue_CompareReals(c, 0, eps) > 0, below = RValue_CompareReals(r, 0, eps) > 0;
  const auto x = static_cast<int32_t>(c), y = static_cast<int32_t>(r);
  int32_t n = 0;
  out[n++] = {x, y};
  if (onU && left) out[n++] = {x - 1, y};
  if (onV && below) out[n++] = {x, y - 1};
  if (onU && onV && left && below) out[n++] = {x - 1, y - 1};
  return n;
}

std::array<double, 3> TriangleWeights(double x1, double y1, double x2, double y2, double x3, double y3,
                                      double px, double py) {
  const double d = (y2 - y3) * (x1 - x3) + (x3 - x2) * (y1 - y3);
  if (RValue_CompareReals(d, 0, Math_Epsilon()) == 0) return {1, 0, 0};
  const double r = 1 / d;
  const double w1 = r * ((y2 - y3) * (px - x3) + (x3 - x2) * (py - y3));
  const double w2 = r * ((y3 - y1) * (px - x3) + (x1 - x3) * (py - y3));
  return {w1, w2, (1 - w1) - w2};
}

void CutPart(const uint8_t* bytes, int32_t size, std::vector<uint8_t>* out) {
  Cutter cutter(out);
  Corner corners[3];
  for (int32_t offset = 0; offset + mesh::kVertexBytes <= size; offset += mesh::kVertexBytes) {
    Corner& c = corners[(offset / mesh::kVertexBytes) % 3];
    std::memcpy(c.raw, bytes + offset, sizeof c.raw);
    for (int f = 0; f < kFields; ++f) {
      float value;
      std::memcpy(&value, &c.raw[f], 4);
      c.f[f] = value;
    }
    if ((offset / mesh::kVertexBytes) % 3 == 2) cutter.Triangle(corners);
  }
}

}  // namespace uvcut

// Each part's bytes are replaced by the cut ones and the part resized to
// fit; an empty mBuff gives -1. A part that is not a whole number of
// vertices is refused before any part changes.
TQL_SCRIPT(tql_Script_mbuff_tesselate_uvs) {
  ScriptFrame frame("tql_Script_mbuff_tesselate_uvs");
  RValue_AssignUndefined(&result);
  std::vector<mesh::Part> parts;
  if (!mesh::Parts(Arg(argc, args, 0), &parts)) return result;
  if (parts.empty()) return mesh::Refused(result);
  if (!mesh::WholeUnits("mbuff_tesselate_uvs", parts, mesh::kVertexBytes)) return mesh::Refused(result);
  // The cut bytes of one part at a time; the scratch keeps its room between
  // calls unless a very large mesh made it large.
  static std::vector<uint8_t> cut;
  for (const mesh::Part& part : parts) {
    IBuffer* b = part.buffer;
    cut.clear();
    cut.reserve(static_cast<size_t>(b->size));
    uvcut::CutPart(b->data, b->size, &cut);
    const auto n = static_cast<int32_t>(cut.size());
    b->position = b->size;  // where the reads ended
    b->Resize(n);
    if (n > 0) std::memcpy(b->data, cut.data(), cut.size());
    b->usedSize = n;
  }
  if (cut.capacity() > (16u << 20)) std::vector<uint8_t>().swap(cut);
  return result;
}
TQL_REGISTER_CODE(tql_Script_mbuff_tesselate_uvs);
TQL_SINGLE_BINDER(mbuff_tesselate_uvs);

TQL_SCRIPT(tql_Script__mbuff_get_triangle_weights) {
  ScriptFrame frame("tql_Script__mbuff_get_triangle_weights");
  double v[8];
  for (int i = 0; i < 8; ++i) v[i] = tql::Real(Arg(argc, args, i));
  const std::array<double, 3> w = uvcut::TriangleWeights(v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7]);
  tql::AssignValue(result, tql::NewArray({RValue(w[0]), RValue(w[1]), RValue(w[2])}));
  return result;
}
TQL_REGISTER_CODE(tql_Script__mbuff_get_triangle_weights);
TQL_SINGLE_BINDER(_mbuff_get_triangle_weights);
