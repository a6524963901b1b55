// Member definitions of RTree; included by rtree.h only.
#pragma once

template <class DATA, class ELEM, class ELEMREAL, int MAXNODES, int MINNODES>
void RTree<DATA, ELEM, ELEMREAL, MAXNODES, MINNODES>::InsertEntry(const Entry& e, int level) {
  Node* split = nullptr;
  if (!InsertRec(e, root_, &split, level)) return;
  // The root split: grow the tree by one level, old root first.
  Node* newRoot = NewNode(root_->level + 1);
  Entry a{root_->CoverOfEntries(), root_, DATA{}};
  Entry b{split->CoverOfEntries(), split, DATA{}};
  AddEntry(a, newRoot, nullptr);
  AddEntry(b, newRoot, nullptr);
  root_ = newRoot;
}

// Returns true when `node` split; the new sibling is left in *split.
template <class DATA, class ELEM, class ELEMREAL, int MAXNODES, int MINNODES>
bool RTree<DATA, ELEM, ELEMREAL, MAXNODES, MINNODES>::InsertRec(const Entry& e, Node* node, Node** split,
                                                                int level) {
  if (node->level == level) return AddEntry(e, node, split);
  int i = ChooseSubtree(e.box, node);
  Node* childSplit = nullptr;
  if (!InsertRec(e, node->entries[i].child, &childSplit, level)) {
    node->entries[i].box = node->entries[i].box.Cover(e.box);
    return false;
  }
  node->entries[i].box = node->entries[i].child->CoverOfEntries();
  Entry sibling{childSplit->CoverOfEntries(), childSplit, DATA{}};
  return AddEntry(sibling, node, split);
}

template <class DATA, class ELEM, class ELEMREAL, int MAXNODES, int MINNODES>
bool RTree<DATA, ELEM, ELEMREAL, MAXNODES, MINNODES>::AddEntry(const Entry& e, Node* node, Node** split) {
  if (node->count < MAXNODES) {
    node->entries[node->count++] = e;
    return false;
  }
  Split(node, e, split);
  return true;
}

// Least growth of area, then least area; the earlier entry wins a full tie.
template <class DATA, class ELEM, class ELEMREAL, int MAXNODES, int MINNODES>
int RTree<DATA, ELEM, ELEMREAL, MAXNODES, MINNODES>::ChooseSubtree(const Rect& box, const Node* node) const {
  int best = 0;
  ELEMREAL bestGrowth = 0, bestArea = 0;
  for (int i = 0; i < node->count; ++i) {
    const Rect& b = node->entries[i].box;
    ELEMREAL area = Area(b);
    ELEMREAL growth = Area(b.Cover(box)) - area;
    if (i == 0 || growth < bestGrowth || (growth == bestGrowth && area < bestArea)) {
      best = i;
      bestGrowth = growth;
      bestArea = area;
    }
  }
  return best;
}

// Seeds: the pair that wastes the most area together (first pair on ties).
template <class DATA, class ELEM, class ELEMREAL, int MAXNODES, int MINNODES>
void RTree<DATA, ELEM, ELEMREAL, MAXNODES, MINNODES>::ChooseSeeds(const Entry* all, int* seed0, int* seed1) {
  constexpr int kTotal = MAXNODES + 1;
  Rect coverAll = all[0].box;
  for (int i = 1; i < kTotal; ++i) coverAll = coverAll.Cover(all[i].box);
  ELEMREAL worst = -Area(coverAll) - 1;
  *seed0 = 0;
  *seed1 = 1;
  for (int i = 0; i < kTotal - 1; ++i) {
    for (int j = i + 1; j < kTotal; ++j) {
      ELEMREAL waste = Area(all[i].box.Cover(all[j].box)) - Area(all[i].box) - Area(all[j].box);
      if (waste > worst) {
        worst = waste;
        *seed0 = i;
        *seed1 = j;
      }
    }
  }
}

// Distribute: the entry with the strongest preference goes next, until one
// group is so full that the rest must go to the other.
template <class DATA, class ELEM, class ELEMREAL, int MAXNODES, int MINNODES>
void RTree<DATA, ELEM, ELEMREAL, MAXNODES, MINNODES>::DistributeEntries(const Entry* all, int seed0,
                                                                        int seed1, int* group) {
  constexpr int kTotal = MAXNODES + 1;
  constexpr int kGroupLimit = kTotal - MINNODES;  // a group this full takes no more by choice
  for (int i = 0; i < kTotal; ++i) group[i] = -1;
  Rect cover[2] = {all[seed0].box, all[seed1].box};
  int count[2] = {1, 1};
  group[seed0] = 0;
  group[seed1] = 1;
  while (count[0] + count[1] < kTotal && count[0] < kGroupLimit && count[1] < kGroupLimit) {
    ELEMREAL biggest = -1;
    int chosen = -1, chosenGroup = 0;
    for (int i = 0; i < kTotal; ++i) {
      if (group[i] >= 0) continue;
      ELEMREAL g0 = Area(cover[0].Cover(all[i].box)) - Area(cover[0]);
      ELEMREAL g1 = Area(cover[1].Cover(all[i].box)) - Area(cover[1]);
      ELEMREAL d = g1 - g0;
      int pref = d >= 0 ? 0 : 1;
      if (d < 0) d = -d;
      if (chosen < 0 || d > biggest || (d == biggest && count[pref] < count[chosenGroup])) {
        biggest = d;
        chosen = i;
        chosenGroup = pref;
      }
    }
    group[chosen] = chosenGroup;
    cover[chosenGroup] = cover[chosenGroup].Cover(all[chosen].box);
    ++count[chosenGroup];
  }
  if (count[0] + count[1] < kTotal) {
    int rest = count[0] < kGroupLimit ? 0 : 1;
    for (int i = 0; i < kTotal; ++i) {
      if (group[i] < 0) group[i] = rest;
    }
  }
}

// Quadratic split of a full node plus one extra entry (MAXNODES + 1 entries,
// the node's in order, then the extra). Group 0 refills the node, group 1 a
// new node of the same level, each in entry order.
template <class DATA, class ELEM, class ELEMREAL, int MAXNODES, int MINNODES>
void RTree<DATA, ELEM, ELEMREAL, MAXNODES, MINNODES>::Split(Node* node, const Entry& extra, Node** split) {
  constexpr int kTotal = MAXNODES + 1;
  Entry all[kTotal];
  int group[kTotal];
  for (int i = 0; i < MAXNODES; ++i) all[i] = node->entries[i];
  all[MAXNODES] = extra;
  int seed0 = 0, seed1 = 1;
  ChooseSeeds(all, &seed0, &seed1);
  DistributeEntries(all, seed0, seed1, group);

  Node* sibling = NewNode(node->level);
  node->count = 0;
  for (int i = 0; i < kTotal; ++i) {
    Node* to = group[i] == 0 ? node : sibling;
    to->entries[to->count++] = all[i];
  }
  *split = sibling;
}

template <class DATA, class ELEM, class ELEMREAL, int MAXNODES, int MINNODES>
bool RTree<DATA, ELEM, ELEMREAL, MAXNODES, MINNODES>::Remove(const Rect& box, DATA data) {
  ReinsertList eliminated;
  if (!RemoveRec(box, data, root_, eliminated)) return true;
  // Underfull nodes were cut out; their entries go back in at their own level.
  for (Node* n : eliminated) {
    for (int i = 0; i < n->count; ++i) InsertEntry(n->entries[i], n->level);
    pool_.Free(n);
  }
  if (root_->count == 1 && root_->level > 0) {
    Node* old = root_;
    root_ = root_->entries[0].child;
    pool_.Free(old);
  }
  return false;
}

// Returns true when found and removed. A child left with fewer than MINNODES
// entries is cut out of its parent and queued (newest first) for re-insertion.
template <class DATA, class ELEM, class ELEMREAL, int MAXNODES, int MINNODES>
bool RTree<DATA, ELEM, ELEMREAL, MAXNODES, MINNODES>::RemoveRec(const Rect& box, DATA data, Node* node,
                                                                ReinsertList& eliminated) {
  if (node->level == 0) {
    for (int i = 0; i < node->count; ++i) {
      if (node->entries[i].data == data) {
        node->entries[i] = node->entries[--node->count];
        return true;
      }
    }
    return false;
  }
  for (int i = 0; i < node->count; ++i) {
    if (!box.Overlaps(node->entries[i].box)) continue;
    Node* child = node->entries[i].child;
    if (!RemoveRec(box, data, child, eliminated)) continue;
    if (child->count >= MINNODES) {
      node->entries[i].box = child->CoverOfEntries();
    } else {
      eliminated.insert(eliminated.begin(), child);
      node->entries[i] = node->entries[--node->count];
    }
    return true;
  }
  return false;
}
