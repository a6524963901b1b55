#pragma once
// CDS_Grid: the two-dimensional array of values behind the ds_grid
// builtins. Cell (x, y) is element x + y x width, row 0 first. Rectangles
// are given by two corners in any order and clipped to the grid; disks by a
// centre and a radius. Scans visit x in the outer loop and y in the inner
// one, both ascending.
#include <cstdint>

#include "core/values/value.h"
#include "ds/collections/ds_registry.h"

enum GridOp : int32_t {
  GRID_OP_SET = 1,
  GRID_OP_ADD = 2,
  GRID_OP_MULTIPLY = 3,
};

class tagIConsole;

class CDS_Grid {
 public:
  // Every cell the number 0. Sizes that are not valid (see ValidSize) give
  // a grid without cells.
  CDS_Grid(int32_t width, int32_t height);
  ~CDS_Grid();
  CDS_Grid(const CDS_Grid&) = delete;
  CDS_Grid& operator=(const CDS_Grid&) = delete;

  // Whether a script may make a grid of that size: neither side negative
  // and the cells' storage below 2 GiB.
  static bool ValidSize(int64_t width, int64_t height);

  int32_t Width() const { return width_; }
  int32_t Height() const { return height_; }
  // Cell (x, y), or null outside the grid.
  RValue* Get(int32_t x, int32_t y) const;
  // Stores a copy of value in an existing cell (the store protocol).
  void Set(int32_t x, int32_t y, const RValue* value);
  // The line for a position outside the grid: "Grid %d, index out of
  // bounds writing [%d,%d] - size is [%d,%d]" (or reading).
  void ReportOutside(tagIConsole* console, bool writing, int32_t gridIndex, int32_t x, int32_t y) const;

  // Releases every cell, then makes every cell of the new size the number
  // 0; with a side of 0 or less there are no cells and the sizes are kept
  // as given.
  void SetSize(int32_t width, int32_t height);
  // Keeps the overlap of the old and new sizes.
  void Resize(int32_t width, int32_t height);
  // Size and cells copied; copying a grid onto itself does nothing.
  void Assign(const CDS_Grid* source);
  void ClearTo(const RValue* value);

  void ApplyOp(GridOp op, RValue* cell, const RValue* value);
  // Outside the grid: a console line naming gridIndex, nothing else.
  void OpCell(int32_t gridIndex, GridOp op, int32_t x, int32_t y, const RValue* value);
  void OpRegion(GridOp op, int32_t x1, int32_t y1, int32_t x2, int32_t y2, const RValue* value);
  void OpDisk(GridOp op, double xm, double ym, double r, const RValue* value);
  // Source rectangle onto this grid at (x, y); a move within one grid is
  // safe when the rectangles overlap.
  void OpGridRegion(GridOp op, const CDS_Grid* source, int32_t x1, int32_t y1, int32_t x2, int32_t y2,
                    int32_t x, int32_t y);

  // Statistics; out is left alone when the area holds no cell (max, min).
  void GetMax(RValue* out, int32_t x1, int32_t y1, int32_t x2, int32_t y2) const;
  void GetMin(RValue* out, int32_t x1, int32_t y1, int32_t x2, int32_t y2) const;
  void GetSum(RValue* out, int32_t x1, int32_t y1, int32_t x2, int32_t y2) const;
  void GetMean(RValue* out, int32_t x1, int32_t y1, int32_t x2, int32_t y2) const;
  void GetDiskMax(RValue* out, double xm, double ym, double r) const;
  void GetDiskMin(RValue* out, double xm, double ym, double r) const;
  void GetDiskSum(RValue* out, double xm, double ym, double r) const;
  void GetDiskMean(RValue* out, double xm, double ym, double r) const;

  // The first cell equal to value: 1 or 0, its x or -1, its y or -1.
  void ValueExists(RValue* out, int32_t x1, int32_t y1, int32_t x2, int32_t y2, const RValue* value) const;
  void ValueX(RValue* out, int32_t x1, int32_t y1, int32_t x2, int32_t y2, const RValue* value) const;
  void ValueY(RValue* out, int32_t x1, int32_t y1, int32_t x2, int32_t y2, const RValue* value) const;
  void ValueDiskExists(RValue* out, double xm, double ym, double r, const RValue* value) const;
  void ValueDiskX(RValue* out, double xm, double ym, double r, const RValue* value) const;
  void ValueDiskY(RValue* out, double xm, double ym, double r, const RValue* value) const;

  void Shuffle();
  // direction 1 ascending, -1 descending; a column outside the grid does
  // nothing.
  void SortByColumn(int32_t column, int32_t direction);

  // The text form (ds_*_write / ds_*_read): text is a new memory-manager
  // text or null; false, changing nothing, when the text is refused.
  void WriteText(char** text) const;
  bool ReadText(const char* text, bool legacy);

  // Every cell, row by row.
  void ForEachValue(void (*fn)(const RValue* value, void* user), void* user) const;
  DS_GCProxy* Proxy() const { return proxy_.proxy; }

  // A clipped rectangle or a disk's clipped bounding box with its test.
  struct Area {
    int32_t x0, x1, y0, y1;  // inclusive; empty when x0 > x1 or y0 > y1
    bool disk;
    double xm, ym, r2;
    bool Holds(int32_t x, int32_t y) const {
      if (!disk) return true;
      double dx = x - xm, dy = y - ym;
      return dx * dx + dy * dy <= r2;
    }
  };
  Area Rectangle(int32_t x1, int32_t y1, int32_t x2, int32_t y2) const;
  Area Disk(double xm, double ym, double r) const;

 private:
  // Calls fn(x, y, cell) for every cell of the area in scan order; stops
  // early when fn returns false.
  template <typename F>
  void Scan(const Area& a, F&& fn) const;
  void Extreme(RValue* out, const Area& a, bool maximum, const char* warning) const;
  void Search(RValue* out, const Area& a, const RValue* value, int32_t what) const;
  void Mean(RValue* out, const Area& a) const;

  RValue* cells_ = nullptr;
  int32_t width_ = 0;
  int32_t height_ = 0;
  DsProxyHolder proxy_;
};

template <typename F>
inline void CDS_Grid::Scan(const Area& a, F&& fn) const {
  for (int32_t x = a.x0; x <= a.x1; ++x) {
    for (int32_t y = a.y0; y <= a.y1; ++y) {
      if (a.Holds(x, y) && !fn(x, y, &cells_[x + y * width_])) return;
    }
  }
}

// A new grid in the first free slot; its index. A negative side or a cell
// count past the array limit raises "ds_grid_create: Illegal size %d x %d"
// and gives -1 without a grid.
int32_t DsGrid_New(int32_t width, int32_t height);
// The release-mode bodies of ds_grid_set and ds_grid_get: no out-of-bounds
// lines, but a position outside the grid still stores nothing and reads
// undefined.
void DsGrid_SetUnchecked(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void DsGrid_GetUnchecked(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
