// Grid statistics, searches, shuffling and sorting by a column.
#include <cstring>

#include "core/code/builtin_args.h"
#include "core/code/runner_globals.h"
#include "core/errors/console.h"
#include "core/values/value_compare.h"
#include "ds/collections/ds_grid.h"
#include "ds/collections/ds_values.h"
#include "ds/language/random.h"

namespace {

bool MixesStringAndOther(const RValue* a, const RValue* b) {
  return (a->kind == VALUE_STRING) != (b->kind == VALUE_STRING);
}

enum SearchResult { SEARCH_EXISTS, SEARCH_X, SEARCH_Y };

}  // namespace

void CDS_Grid::Extreme(RValue* out, const Area& a, bool maximum, const char* warning) const {
  const double eps = Ds_Precision();
  const RValue* running = nullptr;
  bool mixed = false;
  Scan(a, [&](int32_t, int32_t, RValue* cell) {
    if (!running) {
      running = cell;
      return true;
    }
    int32_t c = RValue_Compare(running, cell, eps, false);
    if (Runner_CheckedMode() && MixesStringAndOther(running, cell)) mixed = true;
    if (maximum ? c < 0 : c > 0) running = cell;
    return true;
  });
  if (mixed) OutputConsole->Output("%s", warning);
  if (running) RValue_CopyAssign(out, running);
}

void CDS_Grid::GetMax(RValue* out, int32_t x1, int32_t y1, int32_t x2, int32_t y2) const {
  Extreme(out, Rectangle(x1, y1, x2, y2), true,
          "Warning:: ds_grid_get_max called on grid with mix of strings and numerical values\n");
}

void CDS_Grid::GetMin(RValue* out, int32_t x1, int32_t y1, int32_t x2, int32_t y2) const {
  Extreme(out, Rectangle(x1, y1, x2, y2), false,
          "Warning:: ds_grid_get_min called on grid with mix of strings and numerical values\n");
}

void CDS_Grid::GetDiskMax(RValue* out, double xm, double ym, double r) const {
  Extreme(out, Disk(xm, ym, r), true,
          "Warning:: ds_grid_get_disk_max called on grid with mix of strings and numerical values\n");
}

void CDS_Grid::GetDiskMin(RValue* out, double xm, double ym, double r) const {
  Extreme(out, Disk(xm, ym, r), false,
          "Warning:: ds_grid_get_disk_min called on grid with mix of strings and numerical values\n");
}

void CDS_Grid::GetSum(RValue* out, int32_t x1, int32_t y1, int32_t x2, int32_t y2) const {
  double sum = 0;
  // Each cell is read as a number argument would be (and reported as one).
  Scan(Rectangle(x1, y1, x2, y2), [&](int32_t, int32_t, RValue* cell) {
    sum += Arg_GetReal(cell, 0);
    return true;
  });
  RValue_AssignReal(out, sum);
}

void CDS_Grid::GetDiskSum(RValue* out, double xm, double ym, double r) const {
  double sum = 0;
  Scan(Disk(xm, ym, r), [&](int32_t, int32_t, RValue* cell) {
    if (cell->kind == VALUE_REAL) sum += cell->real;
    return true;
  });
  RValue_AssignReal(out, sum);
}

void CDS_Grid::Mean(RValue* out, const Area& a) const {
  double sum = 0;
  int64_t count = 0;
  Scan(a, [&](int32_t, int32_t, RValue* cell) {
    if (cell->kind == VALUE_REAL) {
      sum += cell->real;
      ++count;
    }
    return true;
  });
  RValue_AssignReal(out, count > 0 ? sum / static_cast<double>(count) : 0);
}

void CDS_Grid::GetMean(RValue* out, int32_t x1, int32_t y1, int32_t x2, int32_t y2) const {
  Mean(out, Rectangle(x1, y1, x2, y2));
}

void CDS_Grid::GetDiskMean(RValue* out, double xm, double ym, double r) const {
  Mean(out, Disk(xm, ym, r));
}

void CDS_Grid::Search(RValue* out, const Area& a, const RValue* value, int32_t what) const {
  const double eps = Ds_Precision();
  int32_t foundX = -1, foundY = -1;
  Scan(a, [&](int32_t x, int32_t y, RValue* cell) {
    if (RValue_Compare(cell, value, eps, false) != 0) return true;
    foundX = x;
    foundY = y;
    return false;
  });
  double result = what == SEARCH_EXISTS ? (foundX >= 0 ? 1 : 0) : what == SEARCH_X ? foundX : foundY;
  RValue_AssignReal(out, result);
}

void CDS_Grid::ValueExists(RValue* out, int32_t x1, int32_t y1, int32_t x2, int32_t y2,
                           const RValue* v) const {
  Search(out, Rectangle(x1, y1, x2, y2), v, SEARCH_EXISTS);
}
void CDS_Grid::ValueX(RValue* out, int32_t x1, int32_t y1, int32_t x2, int32_t y2, const RValue* v) const {
  Search(out, Rectangle(x1, y1, x2, y2), v, SEARCH_X);
}
void CDS_Grid::ValueY(RValue* out, int32_t x1, int32_t y1, int32_t x2, int32_t y2, const RValue* v) const {
  Search(out, Rectangle(x1, y1, x2, y2), v, SEARCH_Y);
}
void CDS_Grid::ValueDiskExists(RValue* out, double xm, double ym, double r, const RValue* v) const {
  Search(out, Disk(xm, ym, r), v, SEARCH_EXISTS);
}
void CDS_Grid::ValueDiskX(RValue* out, double xm, double ym, double r, const RValue* v) const {
  Search(out, Disk(xm, ym, r), v, SEARCH_X);
}
void CDS_Grid::ValueDiskY(RValue* out, double xm, double ym, double r, const RValue* v) const {
  Search(out, Disk(xm, ym, r), v, SEARCH_Y);
}

void CDS_Grid::Shuffle() {
  if (!cells_) return;  // also keeps two negative sides from drawing modulo them
  for (int64_t n = 8 * static_cast<int64_t>(width_) * height_; n > 0; --n) {
    uint32_t x1 = Random_IRandom(width_);
    uint32_t x2 = Random_IRandom(width_);
    uint32_t y1 = Random_IRandom(height_);
    uint32_t y2 = Random_IRandom(height_);
    if (x1 == x2 && y1 == y2) continue;
    RValue* a = &cells_[x1 + y1 * width_];
    RValue* b = &cells_[x2 + y2 * width_];
    RValue held;
    DsValues_Move(&held, a, 1);
    DsValues_Move(a, b, 1);
    DsValues_Move(b, &held, 1);
    held.kind = VALUE_UNSET;  // the bits went back into the grid
  }
}

namespace {

// Whether the column's numbers are each more than the precision beyond the
// one above them in the sort's direction: then every pair is in order, not
// only neighbours, and the sort leaves every row where it is.
bool StrictlyInOrder(const RValue* cells, int32_t width, int32_t height, int32_t column, int32_t direction,
                     double eps) {
  if (direction != 1 && direction != -1) return false;
  for (int32_t y = 0; y < height; ++y) {
    if (cells[column + y * width].kind != VALUE_REAL) return false;
  }
  for (int32_t y = 1; y < height; ++y) {
    const double above = cells[column + (y - 1) * width].real, here = cells[column + y * width].real;
    if (!(direction > 0 ? RValue_RealsLess(above, here, eps) : RValue_RealsLess(here, above, eps)))
      return false;
  }
  return true;
}

}  // namespace

void CDS_Grid::SortByColumn(int32_t column, int32_t direction) {
  if (!cells_ || column < 0 || column >= width_) return;
  if (StrictlyInOrder(cells_, width_, height_, column, direction, Ds_Precision())) return;
  auto* rows = static_cast<int32_t*>(KK_MALLOC(sizeof(int32_t) * static_cast<size_t>(height_)));
  auto* copy = static_cast<RValue*>(KK_MALLOC(sizeof(RValue) * static_cast<size_t>(width_) * height_));
  if (rows && copy) {
    for (int32_t y = 0; y < height_; ++y) rows[y] = y;
    const double eps = Ds_Precision();
    Ds_MergeSort(rows, height_, [&](int32_t a, int32_t b) {
      return RValue_Compare(&cells_[column + a * width_], &cells_[column + b * width_], eps, false) *
             direction;
    });
    DsValues_Move(copy, cells_, width_ * height_);
    for (int32_t j = 0; j < height_; ++j) {
      if (rows[j] != j) DsValues_Move(&cells_[j * width_], &copy[rows[j] * width_], width_);
    }
  }
  KK_FREE(rows);
  KK_FREE(copy);
}
