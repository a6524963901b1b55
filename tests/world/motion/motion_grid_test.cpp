#include "world/motion/motion_grid.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <functional>
#include <random>
#include <string>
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

// From the middle of an open grid of 1.2 million cells to a corner: the
// search reaches nearly every cell, its queue growing as the front widens;
// the route is still the straight diagonal.
TEST(MotionGrid, WideFrontierGrowsTheQueue) {
  auto g = Grid(1101, 1101, 1);
  CPath path;
  ASSERT_TRUE(g->ComputePath(path, 550, 550, 1100, 0, true));
  ASSERT_EQ(path.GetNumberOfPoints(), 551);
  EXPECT_EQ(path.GetPoint(1).x, 551.5f);
  EXPECT_EQ(path.GetPoint(1).y, 549.5f);
  EXPECT_TRUE(OnlyFreeOrBlocked(*g));
}

// A plain breadth-first search kept beside the grid's own, written the
// simplest way: int cells, a growing queue, bounds tested at every step.
// The grid's search must give exactly its routes, including which of several
// equally short routes is taken.
class PlainSearch {
 public:
  PlainSearch(int left, int top, int hcells, int vcells, int w, int hgt)
      : left_(left),
        top_(top),
        w_(w),
        hgt_(hgt),
        hcells_(hcells),
        vcells_(vcells),
        cells_(hcells * vcells, 0) {}
  void Set(int h, int v, bool blocked) { cells_[h * vcells_ + v] = blocked ? -1 : 0; }
  bool Blocked(int h, int v) const { return cells_[h * vcells_ + v] == -1; }

  bool Path(int xs, int ys, int xg, int yg, bool diag, XY& route) {
    const int64_t hs = Floor(xs, left_, w_), vs = Floor(ys, top_, hgt_);
    const int64_t hg = Floor(xg, left_, w_), vg = Floor(yg, top_, hgt_);
    if (!In(hs, vs) || !In(hg, vg) || At(hs, vs) == -1 || At(hg, vg) == -1) return false;
    At(hs, vs) = 1;
    std::vector<std::pair<int64_t, int64_t>> queue{{hs, vs}};
    bool found = false;
    for (size_t head = 0; head < queue.size(); ++head) {
      const auto [h, v] = queue[head];
      if (h == hg && v == vg) {
        found = true;
        break;
      }
      const int d = At(h, v) + 1;
      const bool l = Open(h - 1, v), r = Open(h + 1, v), u = Open(h, v - 1), dn = Open(h, v + 1);
      const bool dl = diag && l && dn && Open(h - 1, v + 1), ul = diag && l && u && Open(h - 1, v - 1);
      const bool dr = diag && r && dn && Open(h + 1, v + 1), ur = diag && r && u && Open(h + 1, v - 1);
      const std::pair<bool, std::pair<int64_t, int64_t>> reach[] = {
          {l, {h - 1, v}},      {r, {h + 1, v}},      {u, {h, v - 1}},      {dn, {h, v + 1}},
          {dl, {h - 1, v + 1}}, {ul, {h - 1, v - 1}}, {dr, {h + 1, v + 1}}, {ur, {h + 1, v - 1}},
      };
      for (const auto& [ok, c] : reach) {
        if (!ok) continue;
        At(c.first, c.second) = d;
        queue.push_back(c);
      }
    }
    if (found) {
      route = {{static_cast<float>(xg), static_cast<float>(yg)}};
      int64_t h = hg, v = vg;
      while (h != hs || v != vs) {
        const int want = At(h, v) - 1;
        const int steps[8][2] = {{-1, 0}, {1, 0}, {0, -1}, {0, 1}, {-1, 1}, {1, 1}, {-1, -1}, {1, -1}};
        for (int i = 0; i < (diag ? 8 : 4); ++i) {
          const int64_t nh = h + steps[i][0], nv = v + steps[i][1];
          if (!In(nh, nv) || At(nh, nv) != want) continue;
          if (i >= 4 && (At(nh, v) < 0 || At(h, nv) < 0)) continue;
          h = nh;
          v = nv;
          break;
        }
        if (h != hs || v != vs) {
          route.push_back({static_cast<float>(left_ + static_cast<double>(h) * w_ + w_ * 0.5),
                           static_cast<float>(top_ + static_cast<double>(v) * hgt_ + hgt_ * 0.5)});
        }
      }
      route.push_back({static_cast<float>(xs), static_cast<float>(ys)});
      std::reverse(route.begin(), route.end());
    }
    for (int& c : cells_) c = c > 0 ? 0 : c;
    return found;
  }

 private:
  static int64_t Floor(int64_t p, int origin, int size) { return (p - origin) / size; }
  bool In(int64_t h, int64_t v) const { return h >= 0 && h < hcells_ && v >= 0 && v < vcells_; }
  int& At(int64_t h, int64_t v) { return cells_[h * vcells_ + v]; }
  bool Open(int64_t h, int64_t v) { return In(h, v) && At(h, v) == 0; }
  int left_, top_, w_, hgt_, hcells_, vcells_;
  std::vector<int> cells_;
};

// Both searches on the same grid and the same ends; the grid's cells must be
// free or blocked as before the search, and a failed search must leave the
// path as it was. Gives the number of route points (0: no route).
size_t ExpectSameRoute(CGrid& g, PlainSearch& plain, int xs, int ys, int xg, int yg, bool diag,
                       const std::string& what) {
  CPath path;
  path.AddPoint(-1, -1, 5);
  path.SetKind(CPath::kSmooth);
  XY want;
  const bool found = plain.Path(xs, ys, xg, yg, diag, want);
  EXPECT_EQ(g.ComputePath(path, xs, ys, xg, yg, diag), found) << what;
  int wrongCells = 0;
  for (int h = 0; h < g.HCells(); ++h) {
    for (int v = 0; v < g.VCells(); ++v) wrongCells += g.GetCell(h, v) != (plain.Blocked(h, v) ? -1 : 0);
  }
  EXPECT_EQ(wrongCells, 0) << what;
  if (!found) {
    EXPECT_EQ(Points(path), (XY{{-1, -1}})) << what;
    EXPECT_EQ(path.GetKind(), CPath::kSmooth) << what;
    return 0;
  }
  EXPECT_EQ(Points(path), want) << what;
  EXPECT_EQ(path.GetKind(), CPath::kStraight) << what;
  EXPECT_FALSE(path.GetClosed()) << what;
  for (int i = 0; i < path.GetNumberOfPoints(); ++i) EXPECT_EQ(path.GetPoint(i).speed, 100) << what;
  return want.size();
}

struct RandomGridCase {
  int hcells, vcells, cellSize, left, top;
  int blockedPercent;
};

// Seeded random grids from one cell to 40 x 30, sparse to dense, each searched
// many times with and without diagonals between random ends (some outside the
// grid, some on blocked cells, some in one cell), its cells changed between
// searches so that nothing of an earlier search can leak into a later one.
TEST(MotionGrid, RoutesMatchThePlainSearch) {
  const RandomGridCase cases[] = {
      {1, 1, 10, 0, 0, 0},   {1, 9, 10, 0, 0, 20},      {9, 1, 4, 5, 7, 20},       {2, 2, 10, 0, 0, 25},
      {7, 8, 10, 0, 0, 0},   {7, 8, 10, -15, 30, 30},   {12, 12, 3, 0, 0, 45},     {20, 13, 7, 11, -3, 35},
      {40, 30, 4, 0, 0, 25}, {40, 30, 1, -20, -20, 40}, {31, 17, 16, 100, 50, 55}, {25, 25, 2, 0, 0, 10},
  };
  std::mt19937 rng(9011);
  int found = 0, longRoutes = 0;
  auto below = [&rng](int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); };
  for (const RandomGridCase& c : cases) {
    for (int round = 0; round < 6; ++round) {
      auto g = CGrid::Create(c.left, c.top, c.hcells, c.vcells, c.cellSize, c.cellSize);
      ASSERT_NE(g, nullptr);
      PlainSearch plain(c.left, c.top, c.hcells, c.vcells, c.cellSize, c.cellSize);
      auto block = [&](int h, int v, bool b) {
        b ? g->AddCell(h, v) : g->ClearCell(h, v);
        plain.Set(h, v, b);
      };
      for (int h = 0; h < c.hcells; ++h) {
        for (int v = 0; v < c.vcells; ++v) block(h, v, below(100) < c.blockedPercent);
      }
      const int wide = c.hcells * c.cellSize, high = c.vcells * c.cellSize;
      for (int search = 0; search < 40; ++search) {
        // Ends a little beyond the grid on every side.
        const int xs = c.left - c.cellSize * 2 + below(wide + c.cellSize * 4);
        const int ys = c.top - c.cellSize * 2 + below(high + c.cellSize * 4);
        const bool near = below(4) == 0;  // often in or beside the start's cell
        const int xg =
            near ? xs + below(c.cellSize * 2 + 1) : c.left - c.cellSize + below(wide + c.cellSize * 2);
        const int yg =
            near ? ys + below(c.cellSize * 2 + 1) : c.top - c.cellSize + below(high + c.cellSize * 2);
        const std::string what = std::to_string(c.hcells) + "x" + std::to_string(c.vcells) + " round " +
                                 std::to_string(round) + " search " + std::to_string(search);
        const size_t points = ExpectSameRoute(*g, plain, xs, ys, xg, yg, search % 2 == 0, what);
        if (HasFailure()) return;
        found += points > 0;
        longRoutes += points >= 8;
        if (search % 5 == 4) block(below(c.hcells), below(c.vcells), below(2) == 0);
      }
      // Every cell freed at once, then searched again.
      g->ClearAll();
      for (int h = 0; h < c.hcells; ++h) {
        for (int v = 0; v < c.vcells; ++v) plain.Set(h, v, false);
      }
      ExpectSameRoute(*g, plain, c.left, c.top, c.left + wide - 1, c.top + high - 1, round % 2 == 0,
                      "cleared");
      if (HasFailure()) return;
    }
  }
  // The table reaches routes of every kind, not only refusals.
  EXPECT_GT(found, 400) << found;
  EXPECT_GT(longRoutes, 100) << longRoutes;
}

// Grids of kinds the random table seldom makes, each searched many times on
// one grid, so that every search starts on what the last one left: between
// random ends, between near ends (a search that stops after a few cells of a
// large grid), and corner to corner, with and without diagonals, cells
// changed now and then. Open areas with a few blocks, a maze of one-cell
// corridors (routes of hundreds of cells, so longer than 256 steps), walls
// that each leave a one-cell gap, and cells that mostly touch only at
// corners.
TEST(MotionGrid, MoreGridKindsMatchThePlainSearch) {
  struct Kind {
    const char* name;
    int hcells, vcells;
    std::function<bool(int h, int v, std::mt19937& rng)> blocked;  // null: the maze
  };
  auto below = [](std::mt19937& rng, int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); };
  const Kind kinds[] = {
      {"open", 150, 120, [&](int, int, std::mt19937& rng) { return below(rng, 100) < 2; }},
      {"maze", 81, 61, nullptr},
      // Column walls, each with a gap at a row of its own.
      {"gaps", 121, 91, [&](int h, int v, std::mt19937&) { return h % 10 == 5 && v != (h * 37) % 91; }},
      // A checkerboard with some of its blocked cells freed.
      {"corners", 40, 30,
       [&](int h, int v, std::mt19937& rng) { return (h + v) % 2 == 1 && below(rng, 100) < 45; }},
  };
  std::mt19937 rng(9012);
  int found = 0, overLevels = 0;
  for (const Kind& k : kinds) {
    auto g = CGrid::Create(0, 0, k.hcells, k.vcells, 2, 2);
    ASSERT_NE(g, nullptr);
    PlainSearch plain(0, 0, k.hcells, k.vcells, 2, 2);
    auto block = [&](int h, int v, bool b) {
      b ? g->AddCell(h, v) : g->ClearCell(h, v);
      plain.Set(h, v, b);
    };
    if (k.blocked) {
      for (int h = 0; h < k.hcells; ++h) {
        for (int v = 0; v < k.vcells; ++v) block(h, v, k.blocked(h, v, rng));
      }
    } else {
      // Depth first carving from cell (1, 1) over the odd cells.
      for (int h = 0; h < k.hcells; ++h) {
        for (int v = 0; v < k.vcells; ++v) block(h, v, true);
      }
      std::vector<std::pair<int, int>> stack{{1, 1}};
      block(1, 1, false);
      while (!stack.empty()) {
        const auto [h, v] = stack.back();
        const int dirs[4][2] = {{2, 0}, {-2, 0}, {0, 2}, {0, -2}};
        std::vector<int> ways;
        for (int i = 0; i < 4; ++i) {
          const int nh = h + dirs[i][0], nv = v + dirs[i][1];
          const bool inside = nh > 0 && nh < k.hcells - 1 && nv > 0 && nv < k.vcells - 1;
          if (inside && plain.Blocked(nh, nv)) ways.push_back(i);
        }
        if (ways.empty()) {
          stack.pop_back();
          continue;
        }
        const int i = ways[below(rng, static_cast<int>(ways.size()))];
        block(h + dirs[i][0] / 2, v + dirs[i][1] / 2, false);
        block(h + dirs[i][0], v + dirs[i][1], false);
        stack.push_back({h + dirs[i][0], v + dirs[i][1]});
      }
    }
    const int wide = k.hcells * 2, high = k.vcells * 2;
    // Most ends on free cells, as a maze is half walls.
    auto end = [&](int search, int& x, int& y) {
      for (int tries = 0; tries < 50; ++tries) {
        x = below(rng, wide), y = below(rng, high);
        if (search % 4 == 3 || !plain.Blocked(x / 2, y / 2)) return;
      }
    };
    for (int search = 0; search < 60; ++search) {
      int xs, ys, xg, yg;
      end(search, xs, ys);
      end(search, xg, yg);
      if (search % 3 == 1) {
        xg = std::clamp(xs + below(rng, 13) - 6, 0, wide - 1);
        yg = std::clamp(ys + below(rng, 13) - 6, 0, high - 1);
      } else if (search % 10 == 0) {
        xs = 2, ys = 2, xg = wide - 3, yg = high - 3;
      }
      const std::string what = std::string(k.name) + " search " + std::to_string(search);
      const size_t points = ExpectSameRoute(*g, plain, xs, ys, xg, yg, search % 2 == 0, what);
      if (HasFailure()) return;
      found += points > 0;
      overLevels += points > 258;
      if (search % 7 == 6) {
        const int h = below(rng, k.hcells), v = below(rng, k.vcells);
        block(h, v, !plain.Blocked(h, v));
      }
    }
  }
  EXPECT_GT(found, 150) << found;
  EXPECT_GT(overLevels, 10) << overLevels;
}

// The hunting monsters' room: 400 x 300 cells of 4 px, three walls that each
// leave one gap at the other end from the last's; the route floods nearly the
// whole grid. Then the same walls put in through rectangles and instances'
// boxes, and the first wall's gap closed.
TEST(MotionGrid, RoomWideRoutesMatchThePlainSearch) {
  auto g = CGrid::Create(0, 0, 400, 300, 4, 4);
  PlainSearch plain(0, 0, 400, 300, 4, 4);
  auto wall = [&](int x, int y, int w, int hgt) {
    g->AddRectangle(x, y, x + w - 1, y + hgt - 1);
    for (int h = x / 4; h <= (x + w - 1) / 4; ++h) {
      for (int v = y / 4; v <= std::min(299, (y + hgt - 1) / 4); ++v) plain.Set(h, v, true);
    }
  };
  wall(400, 0, 16, 1000);
  wall(800, 200, 16, 1000);
  wall(1200, 0, 16, 1000);
  for (int k = 0; k < 6; ++k) {
    EXPECT_GT(ExpectSameRoute(*g, plain, 60 + 40 * k, 150 + 170 * k, 1500, 600, true,
                              "monster " + std::to_string(k)),
              300u);
    EXPECT_GT(ExpectSameRoute(*g, plain, 60 + 40 * k, 150 + 170 * k, 1500, 600, false,
                              "4-way " + std::to_string(k)),
              300u);
    if (HasFailure()) return;
  }
  g->AddBox(400, 1000, 416, 1200, true, false, nullptr);  // the first gap closed
  for (int h = 100; h <= 104; ++h) {
    for (int v = 250; v < 300; ++v) plain.Set(h, v, true);
  }
  EXPECT_EQ(ExpectSameRoute(*g, plain, 60, 150, 1500, 600, true, "closed off"), 0u);
  EXPECT_GT(ExpectSameRoute(*g, plain, 1300, 150, 1500, 600, true, "beyond the walls"), 2u);
}

// Many searches on one grid of four million cells, each reaching only the
// 2,000 cells of a pocket (so that the open map is set back from the queue,
// not whole), then a route out of the pocket: no search sees what an earlier
// one reached.
TEST(MotionGrid, ManySearchesOnOneGridStayExact) {
  auto g = Grid(2000, 2000, 1);
  PlainSearch plain(0, 0, 2000, 2000, 1, 1);
  g->AddRectangle(1, 0, 1, 1999);
  for (int v = 0; v < 2000; ++v) plain.Set(1, v, true);
  CPath path;
  for (int i = 0; i < 600; ++i) {
    ASSERT_FALSE(g->ComputePath(path, 0, 0, 500, 500, true)) << i;
    ASSERT_TRUE(g->ComputePath(path, 0, 0, 0, 1999, true)) << i;
    ASSERT_EQ(path.GetNumberOfPoints(), 2000) << i;
  }
  g->ClearCell(1, 1000);
  plain.Set(1, 1000, false);
  EXPECT_EQ(ExpectSameRoute(*g, plain, 0, 0, 3, 1003, true, "out of the pocket"), 1006u);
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
