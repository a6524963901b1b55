// The grid planner: a room area cut into cells that are free (0) or blocked
// (-1), searched breadth first for a route that is written into a path.
//
// Cells are kept with a one-cell wall round the grid, so that the search
// never tests bounds, as bytes: 1 for a free cell, 0 for a blocked (or
// border) one. A search works on a second map of the same bytes, open cells
// (free and not yet reached), and a third of each reached cell's distance
// from the start modulo 256; the open map is set back to the free one
// afterwards from the queue of reached cells, or whole when they were many.
#pragma once

#include <algorithm>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "world/motion/path.h"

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

  int GetCell(int h, int v) const { return Inside(h, v) && free_[Index(h, v)] ? kFree : kBlocked; }
  void AddCell(int h, int v) { SetIfInside(h, v, false); }
  void ClearCell(int h, int v) { SetIfInside(h, v, true); }
  void ClearAll();
  void AddRectangle(int x1, int y1, int x2, int y2) { FillRectangle(x1, y1, x2, y2, false); }
  void ClearRectangle(int x1, int y1, int x2, int y2) { FillRectangle(x1, y1, x2, y2, true); }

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
  // Map index of cell (h, v); the border cells lie at h or v = -1 and H or V.
  int Index(int64_t h, int64_t v) const { return static_cast<int>((h + 1) * stride_ + v + 1); }
  void SetIfInside(int h, int v, bool free) {
    if (Inside(h, v)) Set(Index(h, v), free);
  }
  void Set(int index, bool free) { free_[index] = open_[index] = free; }
  void FillRectangle(int x1, int y1, int x2, int y2, bool free);
  // Gives the number of cells queued, all of them closed in the open map.
  template <bool kDiagonals>
  size_t Search(int start, int goal, bool& found);
  void Reopen(size_t queued);
  std::vector<CPathPoint> TraceBack(int start, int goal, bool allowdiag) const;
  CPathPoint Centre(int index) const;

  int left_ = 0, top_ = 0;
  int cellWidth_ = 1, cellHeight_ = 1;
  int hcells_ = 0, vcells_ = 0;
  int stride_ = 0;  // cells of one column with its two border cells: vcells + 2
  // Column by column, walled: (h + 1) * stride + v + 1.
  std::vector<uint8_t> free_;   // 1: free
  std::vector<uint8_t> open_;   // 1: free and not yet reached by the running search
  std::vector<uint8_t> level_;  // distance modulo 256 of the cells the last search reached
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
