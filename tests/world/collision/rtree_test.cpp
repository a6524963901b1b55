#include "world/collision/rtree.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <set>
#include <vector>

namespace {

using Tree = RTree<int, float, float, 6, 2>;
using Rect = RTreeRect<float>;

// A unit box on row 0 at x = 10 * i.
Rect Cell(int i) {
  return {10.0f * i, 0, 10.0f * i + 1, 1};
}

std::vector<int> SearchAll(const Tree& t, Rect q = {-1e9f, -1e9f, 1e9f, 1e9f}) {
  std::vector<int> out;
  t.Search(q.minx, q.miny, q.maxx, q.maxy, [&](int d) {
    out.push_back(d);
    return true;
  });
  return out;
}

std::vector<int> LeafContents(const Tree::Node* n) {
  std::vector<int> out;
  for (int i = 0; i < n->count; ++i) out.push_back(n->entries[i].data);
  return out;
}

// Walks the tree checking the structural invariants; returns the leaf depth.
int CheckNode(const Tree::Node* n, bool isRoot) {
  EXPECT_LE(n->count, 6);
  if (!isRoot) {
    EXPECT_GE(n->count, 2);
  }
  if (n->level == 0) return 0;
  int depth = -1;
  for (int i = 0; i < n->count; ++i) {
    const Tree::Node* c = n->entries[i].child;
    EXPECT_EQ(c->level, n->level - 1);
    Rect cover = c->CoverOfEntries();
    const Rect& b = n->entries[i].box;
    EXPECT_TRUE(b.minx <= cover.minx && b.miny <= cover.miny && b.maxx >= cover.maxx && b.maxy >= cover.maxy);
    int d = CheckNode(c, false) + 1;
    if (depth >= 0) {
      EXPECT_EQ(d, depth);
    }
    depth = d;
  }
  return depth;
}

TEST(RTree, SixEntriesStayInOneLeafInInsertionOrder) {
  Tree t;
  for (int i : {3, 0, 5, 1, 4, 2}) t.Insert(Cell(i), i);
  EXPECT_EQ(t.RootLevel(), 0);
  EXPECT_EQ(SearchAll(t), (std::vector<int>{3, 0, 5, 1, 4, 2}));
}

// Seeds are the two ends (0 and 6); the middle entries go by preference, and a
// tie on |d| goes to the entry whose group is smaller.
TEST(RTree, SeventhEntrySplitsTheLeafByQuadraticSplit) {
  Tree t;
  for (int i = 0; i < 7; ++i) t.Insert(Cell(i), i);
  ASSERT_EQ(t.RootLevel(), 1);
  const Tree::Node* root = t.Root();
  ASSERT_EQ(root->count, 2);
  EXPECT_EQ(LeafContents(root->entries[0].child), (std::vector<int>{0, 1, 2, 3}));
  EXPECT_EQ(LeafContents(root->entries[1].child), (std::vector<int>{4, 5, 6}));
  EXPECT_EQ(root->entries[0].box.maxx, 31);
  EXPECT_EQ(root->entries[1].box.minx, 40);
  CheckNode(root, true);
}

// Equal growth (5 each): the entry of smaller area wins, so a box at x = 35
// goes to the right-hand leaf and is found after its entries.
TEST(RTree, ChooseSubtreeBreaksGrowthTiesBySmallerArea) {
  Tree t;
  for (int i = 0; i < 7; ++i) t.Insert(Cell(i), i);
  t.Insert({35, 0, 36, 1}, 35);
  EXPECT_EQ(LeafContents(t.Root()->entries[1].child), (std::vector<int>{4, 5, 6, 35}));
  EXPECT_EQ(SearchAll(t), (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 35}));
}

// Seven identical point boxes: every waste and growth is 0, so seeds are the
// first pair and the rest fill group 0 up to its limit of 5.
TEST(RTree, DegeneratePointBoxesSplitDeterministically) {
  Tree t;
  for (int i = 0; i < 7; ++i) t.Insert({2, 2, 2, 2}, i);
  ASSERT_EQ(t.RootLevel(), 1);
  EXPECT_EQ(LeafContents(t.Root()->entries[0].child), (std::vector<int>{0, 2, 3, 4, 5}));
  EXPECT_EQ(LeafContents(t.Root()->entries[1].child), (std::vector<int>{1, 6}));
  EXPECT_EQ(SearchAll(t, {2, 2, 2, 2}), (std::vector<int>{0, 2, 3, 4, 5, 1, 6}));
  EXPECT_TRUE(SearchAll(t, {2.5f, 2, 3, 3}).empty());
}

TEST(RTree, ClosedBoxesMeetAtEdgesAndCorners) {
  Tree t;
  t.Insert({0, 0, 10, 10}, 1);
  t.Insert({5, 5, 5, 20}, 2);  // zero width
  EXPECT_EQ(SearchAll(t, {10, 10, 12, 12}), (std::vector<int>{1}));
  EXPECT_EQ(SearchAll(t, {5, 20, 6, 21}), (std::vector<int>{2}));
  EXPECT_EQ(SearchAll(t, {10.001f, 0, 12, 4}), (std::vector<int>{}));
}

TEST(RTree, SearchStopsWhenTheCallbackSaysSoAndCountsVisits) {
  Tree t;
  for (int i = 0; i < 5; ++i) t.Insert(Cell(i), i);
  std::vector<int> seen;
  int n = t.Search(-1, -1, 100, 2, [&](int d) {
    seen.push_back(d);
    return d != 2;
  });
  EXPECT_EQ(n, 3);
  EXPECT_EQ(seen, (std::vector<int>{0, 1, 2}));
  // The function-pointer form carries a context.
  int sum = 0;
  EXPECT_EQ(t.Search(
                -1, -1, 100, 2,
                [](int d, void* c) {
                  *static_cast<int*>(c) += d;
                  return true;
                },
                &sum),
            5);
  EXPECT_EQ(sum, 10);
}

// Emptying the right leaf below two entries cuts it out; its last entry is
// re-inserted into the left leaf and the root, left with one child, collapses.
TEST(RTree, RemoveReinsertsUnderfullNodesAndCollapsesTheRoot) {
  Tree t;
  for (int i = 0; i < 7; ++i) t.Insert(Cell(i), i);
  t.Insert({35, 0, 36, 1}, 35);
  EXPECT_FALSE(t.Remove(Cell(5), 5));
  EXPECT_EQ(LeafContents(t.Root()->entries[1].child), (std::vector<int>{4, 35, 6}));
  EXPECT_FALSE(t.Remove(Cell(4), 4));
  EXPECT_FALSE(t.Remove(Cell(6), 6));
  EXPECT_EQ(t.RootLevel(), 0);
  EXPECT_EQ(SearchAll(t), (std::vector<int>{0, 1, 2, 3, 35}));
}

// Only subtrees overlapping the given box are searched; a stale box misses,
// and the root's cover then reaches every entry. In a leaf the payload alone
// decides.
TEST(RTree, RemoveWithAStaleBoxFallsBackToTheRootCover) {
  Tree t;
  for (int i = 0; i < 7; ++i) t.Insert(Cell(i), i);
  EXPECT_TRUE(t.Remove(Cell(0), 6));
  EXPECT_TRUE(t.Remove(Cell(0), 99));
  EXPECT_FALSE(t.Remove(t.RootCover(), 6));
  EXPECT_EQ(SearchAll(t), (std::vector<int>{0, 1, 2, 3, 4, 5}));
  Tree single;
  single.Insert(Cell(3), 3);
  EXPECT_FALSE(single.Remove(Cell(0), 3));  // a root leaf is searched whatever the box
  EXPECT_TRUE(SearchAll(single).empty());
}

// Many inserts and removals against a plain list: same hits, sound structure.
TEST(RTree, RandomWorkloadMatchesBruteForce) {
  std::mt19937 rng(7);
  std::uniform_real_distribution<float> pos(0, 500), size(0, 30);
  Tree t;
  std::vector<Rect> boxes(600);
  std::set<int> live;
  for (int i = 0; i < 600; ++i) {
    float x = pos(rng), y = pos(rng);
    boxes[i] = {x, y, x + size(rng), y + size(rng)};
    t.Insert(boxes[i], i);
    live.insert(i);
  }
  for (int i = 0; i < 600; i += 2) {
    EXPECT_FALSE(t.Remove(boxes[i], i));
    live.erase(i);
  }
  CheckNode(t.Root(), true);
  for (int q = 0; q < 50; ++q) {
    float x = pos(rng), y = pos(rng);
    Rect query{x, y, x + 40, y + 40};
    std::vector<int> got = SearchAll(t, query), want;
    for (int i : live) {
      if (query.Overlaps(boxes[i])) want.push_back(i);
    }
    std::sort(got.begin(), got.end());
    EXPECT_EQ(got, want);
  }
  for (int i : live) EXPECT_FALSE(t.Remove(boxes[i], i));
  EXPECT_TRUE(SearchAll(t).empty());
  EXPECT_EQ(t.RootLevel(), 0);
}

TEST(RTree, FreedNodesAreReusedBeforeNewBlocks) {
  Tree t;
  std::vector<Rect> boxes;
  for (int round = 0; round < 3; ++round) {
    for (int i = 0; i < 3000; ++i) t.Insert(Cell(i % 100), i);
    for (int i = 0; i < 3000; ++i) ASSERT_FALSE(t.Remove(t.RootCover(), i));
  }
  int blocks = t.PoolBlockCount();
  for (int i = 0; i < 3000; ++i) t.Insert(Cell(i % 100), i);
  EXPECT_EQ(t.PoolBlockCount(), blocks);
}

TEST(CollisionSweep, DiscardsTheTreeFromTheTwoHundredFiftyFirstInstance) {
  EXPECT_FALSE(Collision_SweepRebuildsTree(0));
  EXPECT_FALSE(Collision_SweepRebuildsTree(250));
  EXPECT_TRUE(Collision_SweepRebuildsTree(251));
}

struct LineCase {
  float x, y, dx, dy;
  bool hits;
};

// The box [10, 20] x [10, 20] reaches one unit past its max edges.
TEST(CollisionLineHitsBox, Table) {
  const Rect box{10, 10, 20, 20};
  const LineCase cases[] = {
      {0, 15, 30, 0, true},      // straight through
      {0, 15, 5, 0, false},      // ends short of the box
      {21, 15, 10, 0, false},    // starts past the right span
      {20.5f, 15, 10, 0, true},  // starts inside the last pixel column
      {0, 0, 30, 0, false},      // passes above
      {0, 0, 30, 30, true},      // diagonal through the corner
      {0, 25, 30, 15, false},    // passes below
      {0, 30, 30, -30, true},    // rising across the bottom-left corner
      {0, 40, 20, -20, true},    // ends on the bottom-right pixel corner
      {20.5f, 0, 0, 30, true},   // vertical inside the last column (no 0/0)
      {25, 0, 0, 30, false},     // vertical right of the box
  };
  for (const LineCase& c : cases) {
    EXPECT_EQ(Collision_LineHitsBox(c.x, c.y, c.dx, c.dy, box), c.hits)
        << "line (" << c.x << ", " << c.y << ") by (" << c.dx << ", " << c.dy << ")";
  }
}

TEST(RTree, SearchLineHandsOverTheEntryBoxes) {
  Tree t;
  for (int i = 0; i < 10; ++i) t.Insert(Cell(i), i);
  std::vector<int> hit;
  t.SearchLine(15, 0.5f, 30, 0, [&](int d, const Rect& b) {
    EXPECT_EQ(b.minx, 10.0f * d);
    hit.push_back(d);
    return true;
  });
  std::sort(hit.begin(), hit.end());
  EXPECT_EQ(hit, (std::vector<int>{2, 3, 4}));
}

}  // namespace
