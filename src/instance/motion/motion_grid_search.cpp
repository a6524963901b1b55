#include <algorithm>

#include "instance/motion/motion_grid.h"

namespace {

// One ring buffer of cell indices shared by every search (searches run one at
// a time on the main thread). Its capacity is a power of two: 4096 at first,
// doubled when a push finds it full.
class SearchQueue {
 public:
  void Reset() {
    if (buf_.empty()) buf_.resize(4096);
    head_ = tail_ = count_ = 0;
  }
  bool Empty() const { return count_ == 0; }
  void Push(int cell) {
    if (count_ == static_cast<int>(buf_.size())) Grow();
    buf_[tail_] = cell;
    tail_ = (tail_ + 1) & Mask();
    ++count_;
  }
  int Pop() {
    int cell = buf_[head_];
    head_ = (head_ + 1) & Mask();
    --count_;
    return cell;
  }

 private:
  int Mask() const { return static_cast<int>(buf_.size()) - 1; }
  void Grow() {
    std::vector<int> bigger(buf_.size() * 2);
    for (int i = 0; i < count_; ++i) bigger[i] = buf_[(head_ + i) & Mask()];
    buf_.swap(bigger);
    head_ = 0;
    tail_ = count_;
  }
  std::vector<int> buf_;
  int head_ = 0, tail_ = 0, count_ = 0;
};

SearchQueue g_SearchQueue;
}  // namespace

// Reaches the free neighbours of a reached cell. Which neighbours qualify is
// decided on the values before any of them is written; a diagonal needs both
// orthogonal cells beside it to qualify, so routes never cut a blocked corner.
void CGrid::Spread(int cell, bool allowdiag) {
  const int64_t h = cell / vcells_, v = cell % vcells_;
  const int next = cells_[cell] + 1;
  auto open = [this](int64_t ch, int64_t cv) { return Inside(ch, cv) && cells_[Index(ch, cv)] == kFree; };
  const bool l = open(h - 1, v), r = open(h + 1, v), u = open(h, v - 1), d = open(h, v + 1);
  const struct {
    bool ok;
    int64_t h, v;
  } reach[8] = {
      {l, h - 1, v},
      {r, h + 1, v},
      {u, h, v - 1},
      {d, h, v + 1},
      {allowdiag && l && d && open(h - 1, v + 1), h - 1, v + 1},
      {allowdiag && l && u && open(h - 1, v - 1), h - 1, v - 1},
      {allowdiag && r && d && open(h + 1, v + 1), h + 1, v + 1},
      {allowdiag && r && u && open(h + 1, v - 1), h + 1, v - 1},
  };
  for (const auto& n : reach) {
    if (!n.ok) continue;
    cells_[Index(n.h, n.v)] = next;
    g_SearchQueue.Push(Index(n.h, n.v));
  }
}

// Walks from the goal down the distances to the start, preferring orthogonal
// steps; returns the centres of the cells between, in route order.
std::vector<CPathPoint> CGrid::TraceBack(int start, int goal, bool allowdiag) const {
  std::vector<CPathPoint> centres;
  auto holds = [this](int64_t h, int64_t v, int value) {
    return Inside(h, v) && cells_[Index(h, v)] == value;
  };
  auto passable = [this](int64_t h, int64_t v) { return cells_[Index(h, v)] >= 0; };
  int cur = goal;
  while (cur != start) {
    const int64_t h = cur / vcells_, v = cur % vcells_;
    const int want = cells_[cur] - 1;
    const int64_t steps[8][2] = {{-1, 0}, {1, 0}, {0, -1}, {0, 1}, {-1, 1}, {1, 1}, {-1, -1}, {1, -1}};
    int next = -1;
    for (int i = 0; i < (allowdiag ? 8 : 4) && next < 0; ++i) {
      const int64_t nh = h + steps[i][0], nv = v + steps[i][1];
      if (!holds(nh, nv, want)) continue;
      if (i >= 4 && !(passable(nh, v) && passable(h, nv))) continue;
      next = Index(nh, nv);
    }
    if (next < 0) break;  // cannot happen: every reached cell has a predecessor
    if (next != start) centres.push_back(Centre(next));
    cur = next;
  }
  std::reverse(centres.begin(), centres.end());
  return centres;
}

bool CGrid::ComputePath(CPath& path, int xstart, int ystart, int xgoal, int ygoal, bool allowdiag) {
  const int64_t hs = ColumnOf(xstart), vs = RowOf(ystart);
  const int64_t hg = ColumnOf(xgoal), vg = RowOf(ygoal);
  if (!Inside(hs, vs) || !Inside(hg, vg)) return false;
  const int start = Index(hs, vs), goal = Index(hg, vg);
  if (cells_[start] == kBlocked || cells_[goal] == kBlocked) return false;

  cells_[start] = 1;
  g_SearchQueue.Reset();
  g_SearchQueue.Push(start);
  bool found = false;
  while (!g_SearchQueue.Empty()) {
    const int cell = g_SearchQueue.Pop();
    if (cell == goal) {
      found = true;
      break;
    }
    Spread(cell, allowdiag);
  }
  if (found) {
    // The start point, the cells between, the goal point.
    std::vector<CPathPoint> points = TraceBack(start, goal, allowdiag);
    points.insert(points.begin(), CPathPoint{static_cast<float>(xstart), static_cast<float>(ystart), 100});
    points.push_back({static_cast<float>(xgoal), static_cast<float>(ygoal), 100});
    path.Clear();
    path.SetKind(CPath::kStraight);
    path.SetClosed(false);
    path.SetPoints(std::move(points));
  }
  for (int& c : cells_) {
    if (c > 0) c = kFree;
  }
  return found;
}
