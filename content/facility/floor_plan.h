#pragma once
// A floor plan on the 4-unit cells of the game's grid: areas whose outlines
// are walls, openings cut through the walls (doorways, windows, the lobby's
// second way in), and from them the wall rectangles that become both the
// room's colliders and the boxes of its house model, so what is seen and
// what blocks are made from one source.
#include <cstdint>
#include <string>
#include <vector>

namespace facility {

inline constexpr int32_t kCell = 4;         // the grid's cell side, in room units
inline constexpr int32_t kWallHeight = 52;  // above the player's 44

// A rectangle of room units, [x0, x1) by [y0, y1), on cell boundaries.
struct Rect {
  int32_t x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  bool Contains(double x, double y) const { return x >= x0 && x < x1 && y >= y0 && y < y1; }
  int32_t Width() const { return x1 - x0; }
  int32_t Height() const { return y1 - y0; }
};

// An area: floor inside, a wall one cell thick along its outline. Areas
// that touch share their outline.
struct Area {
  std::string name;
  Rect r;
  bool outdoors = false;  // ground instead of a floor
};

// A cut through a wall: its cells are floor, and whatever stands in it (a
// door, a shutter, a collider) decides whether one passes.
struct Opening {
  Rect r;
};

struct FloorPlan {
  int32_t width = 0, height = 0;  // of the room
  std::vector<Area> areas;
  std::vector<Opening> openings;
  // Floors with no walls, beyond the room's cells: ground for a scene the
  // story moves the player to.
  std::vector<Rect> grounds;
};

enum class Cell : uint8_t { kVoid, kFloor, kWall };

// The plan on the grid: width / 4 by height / 4 cells.
struct Grid {
  int32_t columns = 0, rows = 0;
  std::vector<Cell> cells;
  Cell At(int32_t cx, int32_t cy) const {
    if (cx < 0 || cy < 0 || cx >= columns || cy >= rows) return Cell::kVoid;
    return cells[static_cast<size_t>(cy) * columns + cx];
  }
};

Grid Plan_Grid(const FloorPlan& plan);

// The wall cells merged into rectangles: runs along each row, then runs of
// rows with the same span. Every wall cell lies in exactly one rectangle.
std::vector<Rect> Plan_Walls(const Grid& grid);

// The house model in the OBJ text the game's reader takes: a box for each
// wall rectangle and a floor quad for each area and ground, authored y up (the reader
// turns file (x, y, z) into room (x, z, y)).
std::string Plan_HouseObj(const FloorPlan& plan, const std::vector<Rect>& walls);

// The boxes of an OBJ text as the reader would place them in the room:
// every group of 8 positions that starts a box (the writer's own layout).
std::vector<Rect> Plan_BoxesOfObj(const std::string& obj);

}  // namespace facility
