#include "content/facility/floor_plan.h"

#include <algorithm>
#include <cstdio>
#include <sstream>

namespace facility {
namespace {

void Fill(Grid& g, const Rect& r, Cell c, bool ringOnly) {
  const int32_t cx0 = r.x0 / kCell, cy0 = r.y0 / kCell, cx1 = r.x1 / kCell, cy1 = r.y1 / kCell;
  for (int32_t cy = std::max(cy0, 0); cy < std::min(cy1, g.rows); ++cy)
    for (int32_t cx = std::max(cx0, 0); cx < std::min(cx1, g.columns); ++cx) {
      const bool ring = cx == cx0 || cy == cy0 || cx == cx1 - 1 || cy == cy1 - 1;
      if (ringOnly && !ring) continue;
      if (!ringOnly && ring) continue;
      g.cells[static_cast<size_t>(cy) * g.columns + cx] = c;
    }
}

// Vertices of a box (x, y in the room, h up) in the file's axes.
void Box(std::ostringstream& out, const Rect& r, double h) {
  char line[96];
  for (int c = 0; c < 8; ++c) {
    const double x = (c & 1) ? r.x1 : r.x0, y = (c & 4) ? r.y1 : r.y0, up = (c & 2) ? h : 0.0;
    std::snprintf(line, sizeof line, "v %.2f %.2f %.2f\n", x, up, y);
    out << line;
  }
}

}  // namespace

Grid Plan_Grid(const FloorPlan& plan) {
  Grid g;
  g.columns = plan.width / kCell;
  g.rows = plan.height / kCell;
  g.cells.assign(static_cast<size_t>(g.columns) * g.rows, Cell::kVoid);
  for (const Area& a : plan.areas) Fill(g, a.r, Cell::kFloor, false);
  for (const Area& a : plan.areas) Fill(g, a.r, Cell::kWall, true);
  for (const Opening& o : plan.openings) {
    for (int32_t cy = o.r.y0 / kCell; cy < o.r.y1 / kCell; ++cy)
      for (int32_t cx = o.r.x0 / kCell; cx < o.r.x1 / kCell; ++cx)
        if (cx >= 0 && cy >= 0 && cx < g.columns && cy < g.rows)
          g.cells[static_cast<size_t>(cy) * g.columns + cx] = Cell::kFloor;
  }
  return g;
}

std::vector<Rect> Plan_Walls(const Grid& grid) {
  // Runs along each row.
  struct Run {
    int32_t cx0, cx1, cy0, cy1;
  };
  std::vector<Run> open, done;
  for (int32_t cy = 0; cy < grid.rows; ++cy) {
    std::vector<Run> row;
    for (int32_t cx = 0; cx < grid.columns;) {
      if (grid.At(cx, cy) != Cell::kWall) {
        ++cx;
        continue;
      }
      int32_t end = cx;
      while (end < grid.columns && grid.At(end, cy) == Cell::kWall) ++end;
      row.push_back({cx, end, cy, cy + 1});
      cx = end;
    }
    // A run with the same span as one of the row above extends it.
    std::vector<Run> next;
    for (Run& r : row) {
      auto above = std::find_if(open.begin(), open.end(),
                                [&](const Run& o) { return o.cx0 == r.cx0 && o.cx1 == r.cx1; });
      if (above != open.end()) {
        above->cy1 = cy + 1;
        next.push_back(*above);
        open.erase(above);
      } else {
        next.push_back(r);
      }
    }
    done.insert(done.end(), open.begin(), open.end());
    open = std::move(next);
  }
  done.insert(done.end(), open.begin(), open.end());
  std::vector<Rect> walls;
  for (const Run& r : done) walls.push_back({r.cx0 * kCell, r.cy0 * kCell, r.cx1 * kCell, r.cy1 * kCell});
  std::sort(walls.begin(), walls.end(),
            [](const Rect& a, const Rect& b) { return a.y0 != b.y0 ? a.y0 < b.y0 : a.x0 < b.x0; });
  return walls;
}

std::string Plan_HouseObj(const FloorPlan& plan, const std::vector<Rect>& walls) {
  std::ostringstream out;
  out << "# The house: a box for each wall, then a quad for each floor.\n";
  // Texture coordinates repeat every 32 units; normals of the six sides.
  out << "vt 0.0000 0.0000\nvt 1.0000 0.0000\nvt 1.0000 1.0000\nvt 0.0000 1.0000\n";
  out << "vn 1 0 0\nvn -1 0 0\nvn 0 1 0\nvn 0 -1 0\nvn 0 0 1\nvn 0 0 -1\n";
  // Sides of a box by corner bits (x 1, up 2, y 4), with their normals.
  struct Side {
    int normal;
    int corners[4];
  };
  const Side sides[5] = {
      {1, {1, 5, 7, 3}}, {2, {4, 0, 2, 6}}, {3, {2, 3, 7, 6}}, {5, {5, 4, 6, 7}}, {6, {0, 1, 3, 2}}};
  int base = 0;
  char line[96];
  for (const Rect& w : walls) {
    Box(out, w, kWallHeight);
    for (const Side& s : sides) {
      const int* c = s.corners;
      // Counter-clockwise seen from outside, as the prop meshes are.
      std::snprintf(line, sizeof line, "f %d/1/%d %d/3/%d %d/2/%d\n", base + c[0] + 1, s.normal,
                    base + c[2] + 1, s.normal, base + c[1] + 1, s.normal);
      out << line;
      std::snprintf(line, sizeof line, "f %d/1/%d %d/4/%d %d/3/%d\n", base + c[0] + 1, s.normal,
                    base + c[3] + 1, s.normal, base + c[2] + 1, s.normal);
      out << line;
    }
    base += 8;
  }
  out << "# floors\n";
  std::vector<Rect> floors;
  for (const Area& a : plan.areas) floors.push_back(a.r);
  floors.insert(floors.end(), plan.grounds.begin(), plan.grounds.end());
  for (const Rect& r : floors) {
    for (int c = 0; c < 4; ++c) {
      std::snprintf(line, sizeof line, "v %.2f 0.00 %.2f\n", static_cast<double>((c & 1) ? r.x1 : r.x0),
                    static_cast<double>((c & 2) ? r.y1 : r.y0));
      out << line;
    }
    std::snprintf(line, sizeof line, "f %d/1/3 %d/3/3 %d/2/3\nf %d/1/3 %d/4/3 %d/3/3\n", base + 1, base + 4,
                  base + 2, base + 1, base + 3, base + 4);
    out << line;
    base += 4;
  }
  return out.str();
}

std::vector<Rect> Plan_BoxesOfObj(const std::string& obj) {
  std::vector<Rect> boxes;
  std::istringstream in(obj);
  std::vector<std::pair<double, double>> corners;
  for (std::string line; std::getline(in, line);) {
    if (line == "# floors") break;
    double x = 0, up = 0, y = 0;
    if (std::sscanf(line.c_str(), "v %lf %lf %lf", &x, &up, &y) != 3) continue;
    corners.push_back({x, y});
    if (corners.size() < 8) continue;
    Rect r{1 << 30, 1 << 30, -(1 << 30), -(1 << 30)};
    for (auto [cx, cy] : corners) {
      r.x0 = std::min(r.x0, static_cast<int32_t>(cx));
      r.y0 = std::min(r.y0, static_cast<int32_t>(cy));
      r.x1 = std::max(r.x1, static_cast<int32_t>(cx));
      r.y1 = std::max(r.y1, static_cast<int32_t>(cy));
    }
    boxes.push_back(r);
    corners.clear();
  }
  return boxes;
}

}  // namespace facility
