// Polygon helpers for clipping and bounds.
#include "skelkit/polygon.h"

#include <algorithm>

namespace skelkit::polygon {

namespace {

double Cross(double ax, double ay, double bx, double by, double cx, double cy) {
  return (bx - ax) * (cy - ay) - (by - ay) * (cx - ax);
}

bool InTriangle(double px, double py, double ax, double ay, double bx, double by, double cx, double cy) {
  return Cross(ax, ay, bx, by, px, py) >= 0 && Cross(bx, by, cx, cy, px, py) >= 0 &&
         Cross(cx, cy, ax, ay, px, py) >= 0;
}

bool IsConvex(const std::vector<float>& p) {
  const size_t n = p.size() / 2;
  for (size_t i = 0; i < n; ++i) {
    const size_t j = (i + 1) % n, k = (i + 2) % n;
    if (Cross(p[2 * i], p[2 * i + 1], p[2 * j], p[2 * j + 1], p[2 * k], p[2 * k + 1]) < 0) return false;
  }
  return true;
}

// Joins two counter-clockwise polygons along a shared edge: the second
// polygon's points from its index `otherEdge` on, all but the last, then the
// first polygon's from `edge` on, all but the last.
std::vector<float> Join(const std::vector<float>& first, size_t edge, const std::vector<float>& second,
                        size_t otherEdge) {
  const size_t n = first.size() / 2, m = second.size() / 2;
  std::vector<float> out;
  // The second polygon from b round to a, then the first from a round to b,
  // each without repeating the shared points.
  for (size_t k = 0; k + 1 < m; ++k) {
    const size_t at = (otherEdge + k) % m;
    out.push_back(second[2 * at]), out.push_back(second[2 * at + 1]);
  }
  for (size_t k = 0; k + 1 < n; ++k) {
    const size_t at = (edge + k) % n;
    out.push_back(first[2 * at]), out.push_back(first[2 * at + 1]);
  }
  return out;
}

// Merges neighbouring pieces while the union stays convex.
void MergePieces(std::vector<std::vector<float>>* pieces) {
  for (bool merged = true; merged;) {
    merged = false;
    for (size_t i = 0; i < pieces->size() && !merged; ++i) {
      for (size_t j = i + 1; j < pieces->size() && !merged; ++j) {
        const std::vector<float>& a = (*pieces)[i];
        const std::vector<float>& b = (*pieces)[j];
        const size_t n = a.size() / 2, m = b.size() / 2;
        for (size_t e = 0; e < n && !merged; ++e) {
          const float ax = a[2 * e], ay = a[2 * e + 1], bx = a[2 * ((e + 1) % n)],
                      by = a[2 * ((e + 1) % n) + 1];
          for (size_t f = 0; f < m; ++f) {
            const size_t g = (f + 1) % m;
            if (b[2 * f] != bx || b[2 * f + 1] != by || b[2 * g] != ax || b[2 * g + 1] != ay) continue;
            // Edge e of a runs from A to B, edge f of b from B to A: the
            // union runs A, b's points after A, B, a's points after B.
            std::vector<float> joined = Join(a, (e + 1) % n, b, g);
            if (IsConvex(joined)) {
              (*pieces)[i] = std::move(joined);
              pieces->erase(pieces->begin() + std::ptrdiff_t(j));
              merged = true;
            }
            break;
          }
        }
      }
    }
  }
}

}  // namespace

double SignedArea2(const float* p, int count) {
  double area = 0;
  for (int i = 0, j = count - 1; i < count; j = i++) {
    area += double(p[2 * j]) * p[2 * i + 1] - double(p[2 * i]) * p[2 * j + 1];
  }
  return area;
}

std::vector<std::vector<float>> ConvexPieces(const float* points, int count) {
  std::vector<std::vector<float>> pieces;
  if (count < 3) return pieces;
  std::vector<int> ring(size_t(count), 0);
  const bool reversed = SignedArea2(points, count) < 0;
  for (int i = 0; i < count; ++i) ring[size_t(i)] = reversed ? count - 1 - i : i;
  auto X = [&](int i) { return double(points[2 * i]); };
  auto Y = [&](int i) { return double(points[2 * i + 1]); };
  // Ear clipping: cut off a convex corner that holds no other point, until
  // three remain. A ring with no such corner (self-crossing or degenerate)
  // gives up on what is left.
  while (ring.size() > 3) {
    const size_t n = ring.size();
    bool cut = false;
    for (size_t i = 0; i < n; ++i) {
      const int a = ring[(i + n - 1) % n], b = ring[i], c = ring[(i + 1) % n];
      if (Cross(X(a), Y(a), X(b), Y(b), X(c), Y(c)) <= 0) continue;
      bool empty = true;
      for (size_t k = 0; k < n && empty; ++k) {
        const int p = ring[k];
        if (p == a || p == b || p == c) continue;
        if (InTriangle(X(p), Y(p), X(a), Y(a), X(b), Y(b), X(c), Y(c))) empty = false;
      }
      if (!empty) continue;
      pieces.push_back({points[2 * a], points[2 * a + 1], points[2 * b], points[2 * b + 1], points[2 * c],
                        points[2 * c + 1]});
      ring.erase(ring.begin() + std::ptrdiff_t(i));
      cut = true;
      break;
    }
    if (!cut) break;
  }
  if (ring.size() == 3 && Cross(X(ring[0]), Y(ring[0]), X(ring[1]), Y(ring[1]), X(ring[2]), Y(ring[2])) > 0) {
    pieces.push_back({points[2 * ring[0]], points[2 * ring[0] + 1], points[2 * ring[1]],
                      points[2 * ring[1] + 1], points[2 * ring[2]], points[2 * ring[2] + 1]});
  }
  MergePieces(&pieces);
  return pieces;
}

void ClipConvex(const std::vector<Vertex>& in, const std::vector<float>& piece, std::vector<Vertex>* out,
                std::vector<Vertex>* scratch) {
  *out = in;
  const size_t n = piece.size() / 2;
  for (size_t e = 0; e < n && !out->empty(); ++e) {
    const double ax = piece[2 * e], ay = piece[2 * e + 1];
    const double bx = piece[2 * ((e + 1) % n)], by = piece[2 * ((e + 1) % n) + 1];
    scratch->clear();
    const size_t m = out->size();
    for (size_t i = 0; i < m; ++i) {
      const Vertex& p = (*out)[i];
      const Vertex& q = (*out)[(i + 1) % m];
      const double sp = Cross(ax, ay, bx, by, p.x, p.y), sq = Cross(ax, ay, bx, by, q.x, q.y);
      if (sp >= 0) scratch->push_back(p);
      if ((sp >= 0) != (sq >= 0)) {
        const double t = sp / (sp - sq);
        scratch->push_back(Vertex{float(p.x + (q.x - p.x) * t), float(p.y + (q.y - p.y) * t),
                                  float(p.u + (q.u - p.u) * t), float(p.v + (q.v - p.v) * t)});
      }
    }
    out->swap(*scratch);
  }
}

bool Contains(const float* p, int count, float x, float y) {
  bool inside = false;
  for (int i = 0, j = count - 1; i < count; j = i++) {
    const float xi = p[2 * i], yi = p[2 * i + 1], xj = p[2 * j], yj = p[2 * j + 1];
    if ((yi < y && yj >= y) || (yj < y && yi >= y)) {
      if (xi + (y - yi) / (yj - yi) * (xj - xi) < x) inside = !inside;
    }
  }
  return inside;
}

bool CrossesSegment(const float* p, int count, float x1, float y1, float x2, float y2) {
  const double dx = double(x2) - x1, dy = double(y2) - y1;
  for (int i = 0, j = count - 1; i < count; j = i++) {
    const double x3 = p[2 * j], y3 = p[2 * j + 1], x4 = p[2 * i], y4 = p[2 * i + 1];
    const double ex = x4 - x3, ey = y4 - y3;
    const double denom = dx * ey - dy * ex;
    if (denom == 0) continue;  // parallel
    const double t = ((x3 - x1) * ey - (y3 - y1) * ex) / denom;
    const double u = ((x3 - x1) * dy - (y3 - y1) * dx) / denom;
    if (t >= 0 && t <= 1 && u >= 0 && u <= 1) return true;
  }
  return false;
}

}  // namespace skelkit::polygon
