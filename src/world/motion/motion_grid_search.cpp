#include <algorithm>

#include "world/motion/motion_grid.h"

namespace {

// The queue of every search (they run one at a time on the main thread), in
// reach order with nothing taken out, so that the cells a search closed can
// be opened again. It grows as a level starts, to hold eight pushes for each
// of the level's cells and the slot that a cell's pushes write past the last
// one queued, but never beyond a slot for each cell and one more.
std::vector<int> g_SearchQueue;
}  // namespace

// Breadth first from the start until the goal leaves the queue. Each reached
// cell reaches its open neighbours, tested before any of them is taken: left,
// right, up, down and, with diagonals, down-left, up-left, down-right,
// up-right, a diagonal only when both orthogonal cells beside it were open,
// so routes never cut a blocked corner.
//
// The orthogonal neighbours are closed and queued without a branch: an open
// one is always taken, and the queue slot of one that is not is written over
// by the next. Those stores hold constants, so the next cell's tests, which
// often read the same cells, never wait on this cell's. (Closing the
// diagonals without branches too, or closing and queuing from a table of
// pushes by neighbour mask, makes every cell wait on the last: measured
// slower.) The rarer diagonals keep their branches. A cell's distance is written when it leaves
// the queue, and after the goal for the cells still queued.
template <bool kDiagonals>
size_t CGrid::Search(int start, int goal, bool& found) {
  uint8_t* const o = open_.data();
  uint8_t* const level = level_.data();
  const int s = stride_;
  if (g_SearchQueue.size() < 16) g_SearchQueue.resize(16);
  int* queue = g_SearchQueue.data();
  size_t head = 0, tail = 0, levelEnd = 1;
  uint8_t distance = 0;
  o[start] = 0;
  queue[tail++] = start;
  found = false;
  while (head != tail) {
    if (head == levelEnd) {
      ++distance;
      levelEnd = tail;
      const size_t most = open_.size() + 1, room = std::min(tail + 8 * (tail - head) + 1, most);
      if (g_SearchQueue.size() < room) {
        g_SearchQueue.resize(std::min(std::max(room, g_SearchQueue.size() * 2), most));
        queue = g_SearchQueue.data();
      }
    }
    const int cell = queue[head++];
    level[cell] = distance;
    if (cell == goal) {
      found = true;
      break;
    }
    uint8_t* const p = o + cell;
    const unsigned l = p[-s], r = p[s], u = p[-1], d = p[1];
    p[-s] = 0;
    p[s] = 0;
    p[-1] = 0;
    p[1] = 0;
    int* q = queue + tail;
    *q = cell - s;
    q += l;
    *q = cell + s;
    q += r;
    *q = cell - 1;
    q += u;
    *q = cell + 1;
    q += d;
    if constexpr (kDiagonals) {
      auto diagonal = [&](unsigned beside, int offset) {
        if (!beside || !p[offset]) return;
        p[offset] = 0;
        *q++ = cell + offset;
      };
      diagonal(l & d, 1 - s);
      diagonal(l & u, -1 - s);
      diagonal(r & d, s + 1);
      diagonal(r & u, s - 1);
    }
    tail = q - queue;
  }
  for (; head != tail; ++head) {
    if (head == levelEnd) ++distance;
    level[queue[head]] = distance;
  }
  return tail;
}

void CGrid::Reopen(size_t queued) {
  if (queued > open_.size() / 16) {
    std::copy(free_.begin(), free_.end(), open_.begin());
    return;
  }
  for (size_t i = 0; i < queued; ++i) open_[g_SearchQueue[i]] = 1;
}

// Walks from the goal down the distances to the start, preferring orthogonal
// steps; returns the centres of the cells between, in route order. A reached
// cell is free and closed; the reached neighbours of a cell on the route lie
// within two steps of its distance, so its distance modulo 256 less one
// finds the cells one step nearer the start.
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
    const uint8_t want = static_cast<uint8_t>(level_[cur] - 1);
    int next = -1;
    for (int i = 0; i < (allowdiag ? 8 : 4) && next < 0; ++i) {
      const int n = cur + steps[i].across + steps[i].along;
      if (!free_[n] || open_[n] || level_[n] != want) continue;
      if (i >= 4 && (!free_[cur + steps[i].across] || !free_[cur + steps[i].along])) continue;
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
  if (!free_[start] || !free_[goal]) return false;

  bool found = false;
  const size_t queued = allowdiag ? Search<true>(start, goal, found) : Search<false>(start, goal, found);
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
  Reopen(queued);
  return found;
}
