#include <algorithm>

#include "instance/motion/motion_grid.h"

namespace {

// One ring buffer of mark indices shared by every search (searches run one
// at a time on the main thread). Its capacity is a power of two, 4096 at
// first and doubled, contents kept in queue order, whenever a reached cell
// could not push all eight neighbours, so it stays the size of the widest
// front of cells rather than of the grid. Head and tail count pushes and pops
// and are masked on use.
class SearchQueue {
 public:
  void Reset() {
    if (buf_.empty()) buf_.resize(4096);
  }
  int* Data() { return buf_.data(); }
  uint32_t Mask() const { return static_cast<uint32_t>(buf_.size()) - 1; }
  // Afterwards the queued cells stand at 0 .. tail - head.
  void Grow(uint32_t& head, uint32_t& tail) {
    std::vector<int> bigger(buf_.size() * 2);
    const uint32_t count = tail - head;
    for (uint32_t i = 0; i < count; ++i) bigger[i] = buf_[(head + i) & Mask()];
    buf_.swap(bigger);
    head = 0;
    tail = count;
  }

 private:
  std::vector<int> buf_;
};

SearchQueue g_SearchQueue;
}  // namespace

// Breadth first from the start until the goal leaves the queue. Each reached
// cell writes its distance mark into its free, unreached neighbours, decided
// on the marks before any of them is written: left, right, up, down and, with
// diagonals, down-left, up-left, down-right, up-right, a diagonal only when
// both orthogonal cells beside it qualified, so routes never cut a blocked
// corner. (Branch-free pushes, writing every neighbour, measured slower: the
// next cell's tests wait on those writes.)
template <bool kDiagonals>
bool CGrid::Search(int start, int goal) {
  uint32_t* const m = marks_.data();
  g_SearchQueue.Reset();
  int* queue = g_SearchQueue.Data();
  uint32_t mask = g_SearchQueue.Mask();
  const uint32_t base = base_;
  const int s = stride_;
  uint32_t head = 0, tail = 0;
  m[start] = base + 1;
  queue[tail++ & mask] = start;
  while (head != tail) {
    const int cell = queue[head++ & mask];
    if (cell == goal) return true;
    uint32_t* const p = m + cell;
    const uint32_t next = *p + 1;
    // Bitwise rather than short-circuit tests: the wall round the grid makes
    // every neighbour safe to read, and fewer branches go astray.
    const unsigned l = p[-s] <= base, r = p[s] <= base, u = p[-1] <= base, d = p[1] <= base;
    if ((l | r | u | d) == 0) continue;  // no diagonal qualifies either
    unsigned dl = 0, ul = 0, dr = 0, ur = 0;
    if constexpr (kDiagonals) {
      dl = l & d & (p[1 - s] <= base);
      ul = l & u & (p[-1 - s] <= base);
      dr = r & d & (p[s + 1] <= base);
      ur = r & u & (p[s - 1] <= base);
    }
    if (tail - head + 8 > mask + 1) {
      g_SearchQueue.Grow(head, tail);
      queue = g_SearchQueue.Data();
      mask = g_SearchQueue.Mask();
    }
    auto reach = [&](unsigned ok, int offset) {
      if (!ok) return;
      p[offset] = next;
      queue[tail++ & mask] = cell + offset;
    };
    reach(l, -s);
    reach(r, s);
    reach(u, -1);
    reach(d, 1);
    if constexpr (kDiagonals) {
      reach(dl, 1 - s);
      reach(ul, -1 - s);
      reach(dr, s + 1);
      reach(ur, s - 1);
    }
  }
  return false;
}

// Walks from the goal down the distance marks to the start, preferring
// orthogonal steps; returns the centres of the cells between, in route order.
std::vector<CPathPoint> CGrid::TraceBack(int start, int goal, bool allowdiag) const {
  const int s = stride_;
  // Left, right, up, down, down-left, down-right, up-left, up-right, each
  // with its column and row parts for the diagonals' corner test.
  const struct {
    int across, along;
  } steps[8] = {{-s, 0}, {s, 0}, {0, -1}, {0, 1}, {-s, 1}, {s, 1}, {-s, -1}, {s, -1}};
  std::vector<CPathPoint> centres;
  int cur = goal;
  while (cur != start) {
    // Above base, as every reached cell but the start is at least two above.
    const uint32_t want = marks_[cur] - 1;
    int next = -1;
    for (int i = 0; i < (allowdiag ? 8 : 4) && next < 0; ++i) {
      const int n = cur + steps[i].across + steps[i].along;
      if (marks_[n] != want) continue;
      if (i >= 4 && (marks_[cur + steps[i].across] == kWall || marks_[cur + steps[i].along] == kWall)) continue;
      next = n;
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
  if (marks_[start] == kWall || marks_[goal] == kWall) return false;

  // A search's marks lie in base + 1 .. base + cells; once they could reach
  // the wall mark, every free cell goes back to unreached and base to 0.
  const uint32_t cells = static_cast<uint32_t>(hcells_) * static_cast<uint32_t>(vcells_);
  if (base_ > kWall - 1 - cells) {
    for (uint32_t& mark : marks_) mark = mark == kWall ? kWall : kUnreached;
    base_ = kUnreached;
  }
  const bool found = allowdiag ? Search<true>(start, goal) : Search<false>(start, goal);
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
  base_ += cells;
  return found;
}
