#include "instance/motion/motion_grid.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <utility>
#include <vector>

namespace {

using XY = std::vector<std::pair<float, float>>;

XY Points(const CPath& p) {
  XY out;
  for (int i = 0; i < p.GetNumberOfPoints(); ++i) out.push_back({p.GetPoint(i).x, p.GetPoint(i).y});
  return out;
}

std::unique_ptr<CGrid> Grid(int h, int v, int size = 10) {
  return CGrid::Create(0, 0, h, v, size, size);
}

bool OnlyFreeOrBlocked(const CGrid& g) {
  for (int h = 0; h < g.HCells(); ++h) {
    for (int v = 0; v < g.VCells(); ++v) {
      if (g.GetCell(h, v) != 0 && g.GetCell(h, v) != -1) return false;
    }
  }
  return true;
}

struct CreateCase {
  int h, v, w, hgt;
  bool ok;
};

TEST(MotionGrid, CreateRefusesNonPositiveSizesAndOverflowingCounts) {
  const CreateCase cases[] = {
      {4, 3, 32, 32, true},  {0, 3, 32, 32, false},       {4, -1, 32, 32, false},    {4, 3, 0, 32, false},
      {4, 3, 32, -8, false}, {70000, 70000, 1, 1, false}, {INT_MAX, 2, 1, 1, false},
  };
  for (const CreateCase& c : cases) {
    EXPECT_EQ(CGrid::Create(0, 0, c.h, c.v, c.w, c.hgt) != nullptr, c.ok) << c.h << "x" << c.v;
  }
}

TEST(MotionGrid, CellCoordinatesTruncateTowardZero) {
  auto g = CGrid::Create(0, 0, 4, 4, 32, 32);
  EXPECT_EQ(g->ColumnOf(-20), 0);
  EXPECT_EQ(g->ColumnOf(-40), -1);
  EXPECT_EQ(g->ColumnOf(64), 2);
  auto shifted = CGrid::Create(100, -50, 4, 4, 32, 16);
  EXPECT_EQ(shifted->ColumnOf(131), 0);
  EXPECT_EQ(shifted->RowOf(-18), 2);
}

TEST(MotionGrid, CellsAndRectangles) {
  auto g = Grid(5, 4);
  g->AddCell(1, 1);
  g->AddCell(9, 9);  // outside: ignored
  EXPECT_EQ(g->GetCell(1, 1), -1);
  EXPECT_EQ(g->GetCell(9, 9), -1);  // outside reads as blocked
  g->ClearCell(1, 1);
  EXPECT_EQ(g->GetCell(1, 1), 0);
  // Corners in any order; clipped to the grid.
  g->AddRectangle(35, 25, -100, 5);
  for (int h = 0; h < 5; ++h) {
    for (int v = 0; v < 4; ++v) EXPECT_EQ(g->GetCell(h, v), (h <= 3 && v <= 2) ? -1 : 0) << h << "," << v;
  }
  g->ClearRectangle(10, 10, 19, 19);
  EXPECT_EQ(g->GetCell(1, 1), 0);
  EXPECT_EQ(g->GetCell(2, 1), -1);
  g->ClearAll();
  EXPECT_EQ(g->GetCell(0, 0), 0);
}

TEST(MotionGrid, AddBoxInsetAndPreciseTest) {
  auto g = Grid(4, 4, 32);
  g->AddBox(0, 0, 32, 32, false, false, nullptr);
  EXPECT_EQ(g->GetCell(1, 0), 0);  // ends on the cell edge: not the next cell
  EXPECT_EQ(g->GetCell(0, 0), -1);
  g->AddBox(0, 0, 32, 32, true, false, nullptr);
  EXPECT_EQ(g->GetCell(1, 1), -1);  // integer bounds: the last pixel is covered
  g->ClearAll();
  std::vector<std::vector<float>> asked;
  g->AddBox(-10, 40, 200, 70, false, true, [&](float x1, float y1, float x2, float y2) {
    asked.push_back({x1, y1, x2, y2});
    return x1 == 64;
  });
  ASSERT_EQ(asked.size(), 8u);  // columns 0..3, rows 1..2
  EXPECT_EQ(asked[0], (std::vector<float>{0, 32, 31, 63}));
  EXPECT_EQ(g->GetCell(2, 1), -1);
  EXPECT_EQ(g->GetCell(2, 2), -1);
  EXPECT_EQ(g->GetCell(1, 1), 0);
}

TEST(MotionGrid, SetFromCellsAndRects) {
  auto g = CGrid::Create(5, 6, 3, 2, 10, 20);
  std::vector<std::pair<int, int>> order;
  g->SetFromCells([&](int h, int v) {
    order.push_back({h, v});
    return h == v;
  });
  EXPECT_EQ(order, (std::vector<std::pair<int, int>>{{0, 0}, {1, 0}, {2, 0}, {0, 1}, {1, 1}, {2, 1}}));
  EXPECT_EQ(g->GetCell(1, 1), -1);
  EXPECT_EQ(g->GetCell(1, 0), 0);
  int blocked = 0;
  std::vector<float> first;
  g->ForEachCellRect([&](float x1, float y1, float x2, float y2, bool b) {
    if (first.empty()) first = {x1, y1, x2, y2};
    blocked += b;
  });
  EXPECT_EQ(first, (std::vector<float>{5, 6, 15, 26}));
  EXPECT_EQ(blocked, 2);
}

struct RouteCase {
  const char* name;
  int h, v;
  std::vector<std::pair<int, int>> blocked;
  int xs, ys, xg, yg;
  bool diag;
  bool found;
  XY route;
};

TEST(MotionGrid, RoutesTable) {
  const RouteCase cases[] = {
      {"same cell", 3, 3, {}, 12, 13, 17, 18, false, true, {{12, 13}, {17, 18}}},
      {"corridor", 5, 1, {}, 2, 3, 47, 8, false, true, {{2, 3}, {15, 5}, {25, 5}, {35, 5}, {47, 8}}},
      // Orthogonal steps are preferred in the trace: left before up.
      {"staircase", 3, 3, {}, 5, 5, 25, 25, false, true, {{5, 5}, {5, 15}, {5, 25}, {15, 25}, {25, 25}}},
      {"diagonal", 3, 3, {}, 5, 5, 25, 25, true, true, {{5, 5}, {15, 15}, {25, 25}}},
      // (1, 0) blocked: no diagonal past its corners.
      {"no corner cutting",
       3,
       3,
       {{1, 0}},
       5,
       5,
       25,
       5,
       true,
       true,
       {{5, 5}, {5, 15}, {15, 15}, {25, 15}, {25, 5}}},
      {"walled off", 3, 3, {{1, 0}, {1, 1}, {1, 2}}, 5, 5, 25, 5, true, false, {}},
      {"blocked goal", 3, 3, {{2, 0}}, 5, 5, 25, 5, true, false, {}},
      {"start outside", 3, 3, {}, -15, 5, 25, 5, true, false, {}},
      {"goal outside", 3, 3, {}, 5, 5, 35, 5, true, false, {}},
  };
  for (const RouteCase& c : cases) {
    auto g = Grid(c.h, c.v);
    for (auto [h, v] : c.blocked) g->AddCell(h, v);
    CPath path;
    path.AddPoint(-1, -1, 5);  // replaced on success, kept otherwise
    path.SetKind(CPath::kSmooth);
    EXPECT_EQ(g->ComputePath(path, c.xs, c.ys, c.xg, c.yg, c.diag), c.found) << c.name;
    EXPECT_TRUE(OnlyFreeOrBlocked(*g)) << c.name;
    if (!c.found) {
      EXPECT_EQ(Points(path), (XY{{-1, -1}})) << c.name;
      continue;
    }
    EXPECT_EQ(Points(path), c.route) << c.name;
    EXPECT_EQ(path.GetKind(), CPath::kStraight) << c.name;
    EXPECT_FALSE(path.GetClosed()) << c.name;
    EXPECT_EQ(path.GetPoint(0).speed, 100) << c.name;
  }
}

// A serpentine of one-cell walls: a route of some 19900 cells, every step to
// a neighbouring cell.
TEST(MotionGrid, LongRouteStepsCellByCell) {
  auto g = Grid(200, 200, 1);
  for (int h = 1; h < 198; h += 2) g->AddRectangle(h, h % 4 == 1 ? 0 : 1, h, h % 4 == 1 ? 198 : 199);
  CPath path;
  ASSERT_TRUE(g->ComputePath(path, 0, 0, 199, 199, true));
  EXPECT_GT(path.GetNumberOfPoints(), 19000);
  EXPECT_TRUE(OnlyFreeOrBlocked(*g));
  for (int i = 1; i < path.GetNumberOfPoints(); ++i) {
    const CPathPoint a = path.GetPoint(i - 1), b = path.GetPoint(i);
    ASSERT_LE(std::abs(a.x - b.x) + std::abs(a.y - b.y), 2.0f) << "step " << i;
  }
}

// From the middle of an open grid the frontier outgrows the queue's first
// 4096 slots; the route is still the straight diagonal.
TEST(MotionGrid, WideFrontierGrowsTheQueue) {
  auto g = Grid(1101, 1101, 1);
  CPath path;
  ASSERT_TRUE(g->ComputePath(path, 550, 550, 1100, 0, true));
  ASSERT_EQ(path.GetNumberOfPoints(), 551);
  EXPECT_EQ(path.GetPoint(1).x, 551.5f);
  EXPECT_EQ(path.GetPoint(1).y, 549.5f);
  EXPECT_TRUE(OnlyFreeOrBlocked(*g));
}

TEST(MotionGrid, TableReusesEmptySlots) {
  MPGrid_FreeAll();
  EXPECT_EQ(MPGrid_Create(0, 0, 0, 1, 1, 1), -1);
  int a = MPGrid_Create(0, 0, 2, 2, 8, 8);
  int b = MPGrid_Create(0, 0, 2, 2, 8, 8);
  EXPECT_EQ(a, 0);
  EXPECT_EQ(b, 1);
  EXPECT_TRUE(MPGrid_Destroy(a));
  EXPECT_FALSE(MPGrid_Destroy(a));
  EXPECT_EQ(MPGrid_Get(a), nullptr);
  EXPECT_EQ(MPGrid_Get(-1), nullptr);
  MPGridCounts c = MPGrid_Counts();
  EXPECT_EQ(c.live, 1);
  EXPECT_EQ(c.highestLive, 1);
  EXPECT_EQ(c.tableLength, 2);
  EXPECT_EQ(MPGrid_Create(0, 0, 1, 1, 1, 1), 0);
  MPGrid_FreeAll();
  EXPECT_EQ(MPGrid_Counts().tableLength, 0);
}

}  // namespace
