// The grid planner: a room area cut into cells that are free (0) or blocked
// (-1), searched breadth first for a route that is written into a path.
//
// Invariant: outside ComputePath every cell holds 0 or -1. During a search
// reached cells hold their distance from the start cell plus one, and every
// positive value is set back to 0 before the search returns.
#pragma once

#include <algorithm>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "instance/motion/path.h"

class CGrid {
 public:
  static constexpr int kFree = 0;
  static constexpr int kBlocked = -1;

  // Null unless every count and size is positive and the cells fit an int
  // count and memory.
  static std::unique_ptr<CGrid> Create(int left, int top, int hcells, int vcells, int cellwidth,
                                       int cellheight);
  virtual ~CGrid() = default;

  int Left() const { return left_; }
  int Top() const { return top_; }
  int CellWidth() const { return cellWidth_; }
  int CellHeight() const { return cellHeight_; }
  int HCells() const { return hcells_; }
  int VCells() const { return vcells_; }

  // Cell column and row of a room position (integer division toward zero, so
  // positions just left of or above the grid still map to column or row 0).
  int64_t ColumnOf(int64_t x) const { return (x - left_) / cellWidth_; }
  int64_t RowOf(int64_t y) const { return (y - top_) / cellHeight_; }
  bool Inside(int64_t h, int64_t v) const { return h >= 0 && h < hcells_ && v >= 0 && v < vcells_; }

  int GetCell(int h, int v) const { return Inside(h, v) ? cells_[Index(h, v)] : kBlocked; }
  void AddCell(int h, int v) { SetIfInside(h, v, kBlocked); }
  void ClearCell(int h, int v) { SetIfInside(h, v, kFree); }
  void ClearAll() { std::fill(cells_.begin(), cells_.end(), kFree); }
  void AddRectangle(int x1, int y1, int x2, int y2) { FillRectangle(x1, y1, x2, y2, kBlocked); }
  void ClearRectangle(int x1, int y1, int x2, int y2) { FillRectangle(x1, y1, x2, y2, kFree); }

  // Blocks the cells under a bounding box. With needsPreciseTest, a cell is
  // blocked only when preciseTest(x1, y1, x2, y2) finds the instance inside
  // the cell's rectangle; otherwise at once.
  using CellTest = std::function<bool(float x1, float y1, float x2, float y2)>;
  void AddBox(float bboxLeft, float bboxTop, float bboxRight, float bboxBottom, bool integerBounds,
              bool needsPreciseTest, const CellTest& preciseTest);

  // Every cell, row by row (v outer, h inner), blocked where fn(h, v) is true.
  void SetFromCells(const std::function<bool(int h, int v)>& fn);
  // Every cell's room rectangle (right and bottom exclusive) with its state.
  void ForEachCellRect(
      const std::function<void(float x1, float y1, float x2, float y2, bool blocked)>& fn) const;

  // Breadth-first route from the start to the goal position; on success the
  // path becomes straight and open: the start point, the centres of the cells
  // between, the goal point. Left untouched when no route exists.
  bool ComputePath(CPath& path, int xstart, int ystart, int xgoal, int ygoal, bool allowdiag);

 private:
  CGrid() = default;
  int Index(int64_t h, int64_t v) const { return static_cast<int>(h * vcells_ + v); }
  void SetIfInside(int h, int v, int value) {
    if (Inside(h, v)) cells_[Index(h, v)] = value;
  }
  void FillRectangle(int x1, int y1, int x2, int y2, int value);
  void Spread(int cell, bool allowdiag);
  std::vector<CPathPoint> TraceBack(int start, int goal, bool allowdiag) const;
  CPathPoint Centre(int cell) const;

  int left_ = 0, top_ = 0;
  int cellWidth_ = 1, cellHeight_ = 1;
  int hcells_ = 0, vcells_ = 0;
  std::vector<int> cells_;  // column by column: cell (h, v) is h * vcells + v
};

// The grid table: ids are indices; a new grid takes the first empty slot.
int MPGrid_Create(int left, int top, int hcells, int vcells, int cellwidth, int cellheight);  // -1: refused
CGrid* MPGrid_Get(int id);                                                                    // null: no grid
bool MPGrid_Destroy(int id);
struct MPGridCounts {
  int live, highestLive, tableLength;
};
MPGridCounts MPGrid_Counts();
void MPGrid_FreeAll();
