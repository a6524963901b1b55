#include "ds/collections/ds_grid.h"

#include <algorithm>
#include <cmath>

#include "core/errors/console.h"
#include "core/values/conversions.h"
#include "core/values/counted_string.h"
#include "ds/collections/ds_values.h"

namespace {

constexpr int64_t kMaxCells = 0x7FFFFFFF / static_cast<int64_t>(sizeof(RValue));

bool IsPlainString(const RValue* v) {
  return v->kind == VALUE_STRING;
}

double RealOf(const RValue* v) {
  return v->kind == VALUE_REAL ? v->real : RValue_AsReal(v);
}

}  // namespace

bool CDS_Grid::ValidSize(int64_t width, int64_t height) {
  return width >= 0 && height >= 0 && (width == 0 || height <= kMaxCells / width);
}

CDS_Grid::CDS_Grid(int32_t width, int32_t height) {
  SetSize(width, height);
}

CDS_Grid::~CDS_Grid() {
  DsValues_Free(&cells_, width_ > 0 && height_ > 0 ? width_ * height_ : 0);
  proxy_.Detach();
}

RValue* CDS_Grid::Get(int32_t x, int32_t y) const {
  if (!cells_ || x < 0 || x >= width_ || y < 0 || y >= height_) return nullptr;
  return &cells_[x + static_cast<int64_t>(y) * width_];
}

void CDS_Grid::Set(int32_t x, int32_t y, const RValue* value) {
  if (RValue* cell = Get(x, y)) DS_StoreAssign(&proxy_, DS_KIND_GRID, this, cell, value);
}

void CDS_Grid::ReportOutside(tagIConsole* console, bool writing, int32_t gridIndex, int32_t x,
                             int32_t y) const {
  console->Output("Grid %d, index out of bounds %s [%d,%d] - size is [%d,%d]\n", gridIndex,
                  writing ? "writing" : "reading", x, y, width_, height_);
}

void CDS_Grid::SetSize(int32_t width, int32_t height) {
  DsValues_Free(&cells_, cells_ ? width_ * height_ : 0);
  width_ = width;
  height_ = height;
  if (width <= 0 || height <= 0) return;
  // A size no grid may have, or one the memory cannot hold, leaves no cells
  // and no size that an index could be checked against.
  if (!ValidSize(width, height) || !DsValues_Resize(&cells_, 0, width * height)) {
    DebugConsole->Output("ds_grid: no cells for a grid of %d x %d\n", width, height);
    width_ = height_ = 0;
  }
}

void CDS_Grid::Resize(int32_t width, int32_t height) {
  // Rows added or dropped at the end of a grid that keeps its width: the
  // cells stay where they are, so the block is resized in place.
  if (cells_ && width == width_ && width > 0 && height > 0 && ValidSize(width, height) &&
      DsValues_Resize(&cells_, width_ * height_, width * height)) {
    height_ = height;
    return;
  }
  RValue* old = cells_;
  int32_t oldWidth = width_, oldHeight = height_;
  int32_t oldCount = old ? oldWidth * oldHeight : 0;
  cells_ = nullptr;
  SetSize(width, height);
  int32_t w = cells_ ? std::min(width_, oldWidth) : 0;
  int32_t h = cells_ ? std::min(height_, oldHeight) : 0;
  for (int32_t y = 0; y < h; ++y) {
    for (int32_t x = 0; x < w; ++x) {
      DS_StoreAssign(&proxy_, DS_KIND_GRID, this, &cells_[x + y * width_], &old[x + y * oldWidth]);
    }
  }
  DsValues_Free(&old, oldCount);
}

void CDS_Grid::Assign(const CDS_Grid* source) {
  if (source == this || !source) return;
  SetSize(source->width_, source->height_);
  if (!proxy_.proxy && source->proxy_.proxy) proxy_.Ensure(DS_KIND_GRID, this);
  if (!cells_ || !source->cells_) return;
  for (int32_t i = 0; i < width_ * height_; ++i) {
    DS_StoreAssign(&proxy_, DS_KIND_GRID, this, &cells_[i], &source->cells_[i]);
  }
}

void CDS_Grid::ClearTo(const RValue* value) {
  for (int32_t i = 0; cells_ && i < width_ * height_; ++i) {
    DS_StoreAssign(&proxy_, DS_KIND_GRID, this, &cells_[i], value);
  }
}

void CDS_Grid::ApplyOp(GridOp op, RValue* cell, const RValue* value) {
  switch (op) {
    case GRID_OP_SET:
      DS_StoreAssign(&proxy_, DS_KIND_GRID, this, cell, value);
      break;
    case GRID_OP_ADD:
      if (IsPlainString(cell) && IsPlainString(value)) {
        char* text = String_Concat(cell->Text(), value->Text());
        RValue_SetString(cell, text);
        String_Free(text);
      } else if (cell->Kind() != VALUE_OBJECT && value->Kind() != VALUE_OBJECT && !IsPlainString(cell) &&
                 !IsPlainString(value)) {
        double sum = RealOf(cell) + RealOf(value);
        RValue_AssignReal(cell, sum);
      } else {
        DS_StoreAssign(&proxy_, DS_KIND_GRID, this, cell, value);
      }
      break;
    case GRID_OP_MULTIPLY:
      if (!IsPlainString(cell) && !IsPlainString(value)) {
        double product = RealOf(cell) * RealOf(value);
        RValue_AssignReal(cell, product);
      }
      break;
    default:
      break;
  }
}

void CDS_Grid::OpCell(int32_t gridIndex, GridOp op, int32_t x, int32_t y, const RValue* value) {
  RValue* cell = Get(x, y);
  if (!cell) {
    ReportOutside(OutputConsole, true, gridIndex, x, y);
    return;
  }
  ApplyOp(op, cell, value);
}

CDS_Grid::Area CDS_Grid::Rectangle(int32_t x1, int32_t y1, int32_t x2, int32_t y2) const {
  Area a{};
  a.x0 = std::max(0, std::min(x1, x2));
  a.x1 = std::min(width_ - 1, std::max(x1, x2));
  a.y0 = std::max(0, std::min(y1, y2));
  a.y1 = std::min(height_ - 1, std::max(y1, y2));
  if (!cells_) a.x1 = -1;
  return a;
}

CDS_Grid::Area CDS_Grid::Disk(double xm, double ym, double r) const {
  Area a{};
  a.disk = true;
  a.xm = xm;
  a.ym = ym;
  a.r2 = r * r;
  double x0 = std::max(0.0, std::floor(xm - r)), x1 = std::min(width_ - 1.0, std::ceil(xm + r));
  double y0 = std::max(0.0, std::floor(ym - r)), y1 = std::min(height_ - 1.0, std::ceil(ym + r));
  // Bounds that are NaN, or that lie wholly outside, leave the area empty.
  if (!cells_ || !(x0 <= x1) || !(y0 <= y1)) {
    a.x0 = 0;
    a.x1 = -1;
    return a;
  }
  a.x0 = static_cast<int32_t>(x0);
  a.x1 = static_cast<int32_t>(x1);
  a.y0 = static_cast<int32_t>(y0);
  a.y1 = static_cast<int32_t>(y1);
  return a;
}

void CDS_Grid::OpRegion(GridOp op, int32_t x1, int32_t y1, int32_t x2, int32_t y2, const RValue* value) {
  Scan(Rectangle(x1, y1, x2, y2), [&](int32_t, int32_t, RValue* cell) {
    ApplyOp(op, cell, value);
    return true;
  });
}

void CDS_Grid::OpDisk(GridOp op, double xm, double ym, double r, const RValue* value) {
  Scan(Disk(xm, ym, r), [&](int32_t, int32_t, RValue* cell) {
    ApplyOp(op, cell, value);
    return true;
  });
}

void CDS_Grid::OpGridRegion(GridOp op, const CDS_Grid* source, int32_t x1, int32_t y1, int32_t x2, int32_t y2,
                            int32_t x, int32_t y) {
  if (!source || !source->cells_ || !cells_) return;
  if (!proxy_.proxy && source->proxy_.proxy) proxy_.Ensure(DS_KIND_GRID, this);
  Area s = source->Rectangle(x1, y1, x2, y2);
  if (s.x0 > s.x1 || s.y0 > s.y1) return;
  // Offsets in 64 bits: a destination far outside must not wrap inside.
  int64_t dx = static_cast<int64_t>(x) - s.x0, dy = static_cast<int64_t>(y) - s.y0;
  // Visiting away from the destination keeps an overlapping move within one
  // grid from reading cells it has already written.
  bool fromRight = x > s.x0, fromBottom = y > s.y0;
  int32_t columns = s.x1 - s.x0 + 1, rows = s.y1 - s.y0 + 1;
  for (int32_t i = 0; i < columns; ++i) {
    int32_t sx = fromRight ? s.x1 - i : s.x0 + i;
    int64_t tx = sx + dx;
    if (tx < 0 || tx >= width_) continue;
    for (int32_t j = 0; j < rows; ++j) {
      int32_t sy = fromBottom ? s.y1 - j : s.y0 + j;
      int64_t ty = sy + dy;
      if (ty < 0 || ty >= height_) continue;
      ApplyOp(op, &cells_[tx + ty * width_], &source->cells_[sx + sy * source->width_]);
    }
  }
}

void CDS_Grid::ForEachValue(void (*fn)(const RValue* value, void* user), void* user) const {
  for (int32_t i = 0; cells_ && i < width_ * height_; ++i) fn(&cells_[i], user);
}
