#include "world/motion/motion_grid.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <new>

namespace {

int ClampToInt(float v) {
  // 2^31 is exact as a float, INT_MAX is not: every float below it fits.
  constexpr float kIntLimit = 2147483648.0f;
  if (!(v > -kIntLimit)) return INT_MIN;
  if (!(v < kIntLimit)) return INT_MAX;
  return static_cast<int>(v);
}

}  // namespace

std::unique_ptr<CGrid> CGrid::Create(int left, int top, int hcells, int vcells, int cellwidth,
                                     int cellheight) {
  if (hcells <= 0 || vcells <= 0 || cellwidth <= 0 || cellheight <= 0) return nullptr;
  // Distances, and map indices with the border, must fit an int.
  if (static_cast<int64_t>(hcells + int64_t{2}) * (vcells + int64_t{2}) >= INT_MAX) return nullptr;
  std::unique_ptr<CGrid> g(new CGrid());
  g->left_ = left;
  g->top_ = top;
  g->cellWidth_ = cellwidth;
  g->cellHeight_ = cellheight;
  g->hcells_ = hcells;
  g->vcells_ = vcells;
  g->stride_ = vcells + 2;
  try {
    const size_t size = static_cast<size_t>(hcells + 2) * g->stride_;
    g->free_.assign(size, 0);
    g->open_.assign(size, 0);
    g->level_.assign(size, 0);
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
  g->ClearAll();
  return g;
}

void CGrid::ClearAll() {
  for (int h = 0; h < hcells_; ++h) {
    std::fill_n(free_.begin() + Index(h, 0), vcells_, 1);
    std::fill_n(open_.begin() + Index(h, 0), vcells_, 1);
  }
}

void CGrid::FillRectangle(int x1, int y1, int x2, int y2, bool free) {
  const int64_t h0 = std::max<int64_t>(0, ColumnOf(std::min(x1, x2)));
  const int64_t h1 = std::min<int64_t>(hcells_ - 1, ColumnOf(std::max(x1, x2)));
  const int64_t v0 = std::max<int64_t>(0, RowOf(std::min(y1, y2)));
  const int64_t v1 = std::min<int64_t>(vcells_ - 1, RowOf(std::max(y1, y2)));
  for (int64_t h = h0; h <= h1; ++h) {
    for (int64_t v = v0; v <= v1; ++v) Set(Index(h, v), free);
  }
}

// The small inset keeps a box that ends exactly on a cell edge out of the
// next cell when bounds are not integer.
void CGrid::AddBox(float bboxLeft, float bboxTop, float bboxRight, float bboxBottom, bool integerBounds,
                   bool needsPreciseTest, const CellTest& preciseTest) {
  const float e = integerBounds ? 0.0f : 0.0001f;
  const float w = static_cast<float>(cellWidth_), hgt = static_cast<float>(cellHeight_);
  const float l = static_cast<float>(left_), t = static_cast<float>(top_);
  const int h0 = std::max(0, ClampToInt((bboxLeft + e - l) / w));
  const int h1 = std::min(hcells_ - 1, ClampToInt((bboxRight - e - l) / w));
  const int v0 = std::max(0, ClampToInt((bboxTop + e - t) / hgt));
  const int v1 = std::min(vcells_ - 1, ClampToInt((bboxBottom - e - t) / hgt));
  for (int h = h0; h <= h1; ++h) {
    for (int v = v0; v <= v1; ++v) {
      const int index = Index(h, v);
      if (!needsPreciseTest) {
        Set(index, false);
        continue;
      }
      if (!free_[index]) continue;
      const float x1 = static_cast<float>(left_ + static_cast<double>(h) * cellWidth_);
      const float y1 = static_cast<float>(top_ + static_cast<double>(v) * cellHeight_);
      if (preciseTest && preciseTest(x1, y1, x1 + w - 1, y1 + hgt - 1)) Set(index, false);
    }
  }
}

void CGrid::SetFromCells(const std::function<bool(int h, int v)>& fn) {
  for (int v = 0; v < vcells_; ++v) {
    for (int h = 0; h < hcells_; ++h) Set(Index(h, v), !fn(h, v));
  }
}

void CGrid::ForEachCellRect(
    const std::function<void(float x1, float y1, float x2, float y2, bool blocked)>& fn) const {
  for (int h = 0; h < hcells_; ++h) {
    for (int v = 0; v < vcells_; ++v) {
      const double x = left_ + static_cast<double>(h) * cellWidth_;
      const double y = top_ + static_cast<double>(v) * cellHeight_;
      fn(static_cast<float>(x), static_cast<float>(y), static_cast<float>(x + cellWidth_),
         static_cast<float>(y + cellHeight_), !free_[Index(h, v)]);
    }
  }
}

CPathPoint CGrid::Centre(int index) const {
  const int h = index / stride_ - 1, v = index % stride_ - 1;
  const double x = left_ + static_cast<double>(h) * cellWidth_ + cellWidth_ * 0.5;
  const double y = top_ + static_cast<double>(v) * cellHeight_ + cellHeight_ * 0.5;
  return {static_cast<float>(x), static_cast<float>(y), 100};
}
