// R-tree over axis-aligned boxes (Guttman, quadratic split), the spatial index
// of the collision system. The order in which entries are stored, split and
// visited is fixed: single-result collision queries stop at the first hit, so
// which instance they report depends on it.
#pragma once

#include <algorithm>
#include <cstdint>
#include <memory>
#include <vector>

// A closed box: two boxes that share only an edge or a corner overlap.
template <class ELEM>
struct RTreeRect {
  ELEM minx, miny, maxx, maxy;

  // Builds a box from two corners given in any order.
  static RTreeRect Ordered(ELEM x1, ELEM y1, ELEM x2, ELEM y2) {
    return {std::min(x1, x2), std::min(y1, y2), std::max(x1, x2), std::max(y1, y2)};
  }
  bool Overlaps(const RTreeRect& o) const {
    return minx <= o.maxx && o.minx <= maxx && miny <= o.maxy && o.miny <= maxy;
  }
  RTreeRect Cover(const RTreeRect& o) const {
    return {std::min(minx, o.minx), std::min(miny, o.miny), std::max(maxx, o.maxx), std::max(maxy, o.maxy)};
  }
};

// Line test used by RTree::SearchLine for both node and leaf boxes; the line
// runs from (x, y) by (dx, dy) with dx >= 0. Boxes are treated as pixel spans:
// a box reaches one unit past its max edges.
bool Collision_LineHitsBox(float x, float y, float dx, float dy, const RTreeRect<float>& box);

// The room's sweep of deleted instances discards the tree and rebuilds it once
// instead of removing one by one when it frees more than this many instances.
constexpr int kCollisionMassDeletionLimit = 250;
inline bool Collision_SweepRebuildsTree(int instancesToFree) {
  return instancesToFree > kCollisionMassDeletionLimit;
}

template <class DATA, class ELEM, int MAXNODES>
struct RTreeNode {
  struct Entry {
    RTreeRect<ELEM> box;
    RTreeNode* child;  // internal nodes
    DATA data;         // leaves
  };
  int32_t count;
  int32_t level;  // 0 leaf, parent = child + 1, -1 fresh from the pool
  Entry entries[MAXNODES];

  RTreeRect<ELEM> CoverOfEntries() const {
    RTreeRect<ELEM> c = entries[0].box;
    for (int i = 1; i < count; ++i) c = c.Cover(entries[i].box);
    return c;
  }
};

// Hands out nodes from blocks of 1024; freed nodes go on a free list and the
// most recently freed is reused first. Memory is given back only when the
// pool is destroyed.
template <class NODE>
class RTreeNodePool {
 public:
  static constexpr int kNodesPerBlock = 1024;

  NODE* Alloc() {
    NODE* n;
    if (!free_.empty()) {
      n = free_.back();
      free_.pop_back();
    } else {
      if (blocks_.empty() || usedInNewest_ == kNodesPerBlock) {
        blocks_.emplace_back(new NODE[kNodesPerBlock]());
        usedInNewest_ = 0;
      }
      n = &blocks_.back()[usedInNewest_++];
    }
    *n = NODE{};
    n->level = -1;
    return n;
  }
  void Free(NODE* n) { free_.push_back(n); }
  int BlockCount() const { return static_cast<int>(blocks_.size()); }

 private:
  std::vector<std::unique_ptr<NODE[]>> blocks_;
  int usedInNewest_ = 0;
  std::vector<NODE*> free_;
};

template <class DATA, class ELEM = float, class ELEMREAL = float, int MAXNODES = 6, int MINNODES = 2>
class RTree {
  static_assert(MINNODES >= 1 && MINNODES <= MAXNODES / 2, "a split must be able to fill both halves");

 public:
  using Rect = RTreeRect<ELEM>;
  using Node = RTreeNode<DATA, ELEM, MAXNODES>;
  using Entry = typename Node::Entry;

  RTree() : root_(NewNode(0)) {}
  virtual ~RTree() = default;
  RTree(const RTree&) = delete;
  RTree& operator=(const RTree&) = delete;

  // Data always enters at the leaves; whole subtrees are only re-inserted
  // internally, at their own level, after a removal.
  void Insert(const Rect& box, DATA data) { InsertEntry(Entry{box, nullptr, data}, 0); }

  // Returns true when the data was NOT found (the tree is then unchanged).
  // Only subtrees whose boxes overlap `box` are searched; in a leaf the first
  // entry holding `data` is removed whatever its box.
  bool Remove(const Rect& box, DATA data);

  // Visits, depth first and in entry order, every leaf entry overlapping the
  // box; fn(data) returning false ends the search. Returns the entries visited.
  template <class FN>
  int Search(ELEM minx, ELEM miny, ELEM maxx, ELEM maxy, FN&& fn) const {
    Rect q{minx, miny, maxx, maxy};
    int found = 0;
    SearchRec(
        root_, [&q](const Rect& b) { return q.Overlaps(b); }, [&fn](const Entry& e) { return fn(e.data); },
        found);
    return found;
  }
  int Search(ELEM minx, ELEM miny, ELEM maxx, ELEM maxy, bool (*fn)(DATA, void*), void* context) const {
    return Search(minx, miny, maxx, maxy, [fn, context](DATA d) { return fn(d, context); });
  }

  // As Search, with Collision_LineHitsBox in place of box overlap; fn also
  // receives the entry's box. dx must be >= 0.
  template <class FN>
  int SearchLine(float x, float y, float dx, float dy, FN&& fn) const {
    int found = 0;
    SearchRec(
        root_, [=](const Rect& b) { return Collision_LineHitsBox(x, y, dx, dy, ToFloatRect(b)); },
        [&fn](const Entry& e) { return fn(e.data, e.box); }, found);
    return found;
  }
  int SearchLine(float x, float y, float dx, float dy, bool (*fn)(DATA, void*, const Rect&),
                 void* context) const {
    return SearchLine(x, y, dx, dy, [fn, context](DATA d, const Rect& b) { return fn(d, context, b); });
  }

  // Removal of an entry whose stored box is no longer known searches with this.
  Rect RootCover() const { return root_->count > 0 ? root_->CoverOfEntries() : Rect{}; }
  int RootLevel() const { return root_->level; }
  const Node* Root() const { return root_; }
  int PoolBlockCount() const { return pool_.BlockCount(); }

 private:
  using ReinsertList = std::vector<Node*>;  // newest first

  Node* NewNode(int level) {
    Node* n = pool_.Alloc();
    n->level = level;
    return n;
  }
  static RTreeRect<float> ToFloatRect(const Rect& b) {
    return {static_cast<float>(b.minx), static_cast<float>(b.miny), static_cast<float>(b.maxx),
            static_cast<float>(b.maxy)};
  }
  static ELEMREAL Area(const Rect& b) {
    return static_cast<ELEMREAL>(b.maxx - b.minx) * static_cast<ELEMREAL>(b.maxy - b.miny);
  }

  void InsertEntry(const Entry& e, int level);
  bool InsertRec(const Entry& e, Node* node, Node** split, int level);
  bool AddEntry(const Entry& e, Node* node, Node** split);
  int ChooseSubtree(const Rect& box, const Node* node) const;
  void Split(Node* node, const Entry& extra, Node** split);
  // The split's two steps over the MAXNODES + 1 entries: the seed pair, then
  // group[i] (0 or 1) for every entry.
  static void ChooseSeeds(const Entry* all, int* seed0, int* seed1);
  static void DistributeEntries(const Entry* all, int seed0, int seed1, int* group);
  bool RemoveRec(const Rect& box, DATA data, Node* node, ReinsertList& eliminated);

  template <class HIT, class VISIT>
  static bool SearchRec(const Node* node, HIT&& hits, VISIT&& visit, int& found) {
    for (int i = 0; i < node->count; ++i) {
      const Entry& e = node->entries[i];
      if (!hits(e.box)) continue;
      if (node->level > 0) {
        if (!SearchRec(e.child, hits, visit, found)) return false;
      } else {
        ++found;
        if (!visit(e)) return false;
      }
    }
    return true;
  }

  RTreeNodePool<Node> pool_;
  Node* root_;
};

#include "world/collision/rtree_impl.h"
