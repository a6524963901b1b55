#include "content/facility/facility_checks.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <deque>
#include <map>
#include <optional>
#include <set>
#include <tuple>

#include "content/models/prop_models.h"
#include "game/common/game_assets.h"

namespace facility {
namespace {

using gamedata::GameRoom;
using gamedata::PlacedInstance;

constexpr double kPi = 3.14159265358979323846;
constexpr double kFogBegin = 32;       // the director's fog
constexpr double kFogEnd = 200;        // the director's fog end at start
constexpr double kFogEndScared = 120;  // after the keeper's scare
constexpr double kAspect = 960.0 / 720.0;
constexpr double kEyeHeight = 44;  // the player's eye above its feet (zheight)
// The camera item's eye: 14 below the player's (the director's view through it).
constexpr double kCameraItemEye = kEyeHeight - 14;
constexpr double kMoonPlace = 80;  // piece 109's height
constexpr double kReach = 10;      // the interaction's 7 units and an item's mask

bool Fail(std::string* error, std::string reason) {
  *error = std::move(reason);
  return false;
}

std::string Who(const GameRoom& room, const PlacedInstance& i) {
  std::string s = "room " + room.name + " instance " + std::to_string(i.id) + " (" + i.object;
  if (i.piece >= 0) s += ", piece " + std::to_string(i.piece);
  return s + ")";
}

// Directions as the game measures them: 0 along +x, 90 toward -y.
double Direction(double x1, double y1, double x2, double y2) {
  double d = std::atan2(-(y2 - y1), x2 - x1) * 180 / kPi;
  return d < 0 ? d + 360 : d;
}
double AngleBetween(double a, double b) {
  double d = std::fmod(std::fabs(a - b), 360.0);
  return d > 180 ? 360 - d : d;
}

// ---- The room's pieces ------------------------------------------------------

// A camera spot's piece as its creation code sets it up: its number and
// where it looks (tracking spots look at the player, the others by the
// offsets of their look-at point, or straight down).
struct SpotPiece {
  int32_t piece;
  int32_t camno;
  bool tracking;
  double dx, dy;  // the look-at point from the spot
  double fov;
  bool down;       // looks (almost) straight down
  double z = 48;   // the eye's height
  double zto = 0;  // the look-at point's height
};
constexpr SpotPiece kSpotPieces[] = {
    {3, 2, true, 0, 0, 50, false, 40},
    {4, 1, false, -32, -180, 50, false, 48, -20},
    {11, 3, true, 0, 0, 50, false},
    {14, 4, true, 0, 0, 50, false, 32},
    {16, 5, false, 0, 64, 50, false, 40, 24},
    {18, 6, false, 128, 0, 50, false, 48, 24},
    {20, 7, true, 0, 0, 50, false},
    {23, 8, false, 0, -128, 72, false, 32, 4},
    {25, 9, true, 0, 0, 50, false},
    {29, 10, true, 0, 0, 50, false, 40},
    {33, 11, false, 15, 24, 50, false, 48, 26},
    {34, 12, true, 0, 0, 68, false},
    {37, 13, true, 0, 0, 68, false},
    {39, 14, true, 0, 0, 68, false},
    {43, 15, false, 0, 12, 68, false, 48, 8},
    {46, 16, true, 0, 0, 70, false, 34},
    {51, 17, false, 22, 70, 50, false, 36, 12},
    {53, 18, false, -128, -12, 70, false, 8, 8},
    {56, 19, true, 0, 0, 70, false, 8},
    {58, 20, false, 40, 0, 50, false, 46, 0},
    {60, 21, false, 0, -128, 50, false, 46, 24},
    {65, 22, true, 0, 0, 50, false},
    {67, 23, false, 0, 256, 50, false, 40, 0},
    {70, 24, true, 0, 0, 50, false},
    {81, 25, false, 0, 128, 70, false, 40, 16},
    {82, 26, false, 1, 1, 50, true, 40, 10},
    {89, 27, true, 0, 0, 68, false},
    {91, 28, true, 0, 0, 50, false},
    {93, 29, true, 0, 0, 50, false, 36},
    {95, 30, false, -16, 6, 60, false, 32, 28},
    {99, 31, true, 0, 0, 50, false},
    {108, 50, false, -16, 6, 60, false, 32, 28},
};
// The camera triggers' pieces by camera number.
const std::map<int32_t, int32_t>& TriggerCameras() {
  static const std::map<int32_t, int32_t> table = [] {
    const std::pair<int32_t, std::vector<int32_t>> byCamera[] = {{1, {0, 104}},
                                                                 {2, {1, 79}},
                                                                 {3, {12}},
                                                                 {4, {13, 19}},
                                                                 {5, {15, 27}},
                                                                 {6, {17, 28, 68}},
                                                                 {7, {21}},
                                                                 {8, {22}},
                                                                 {9, {26}},
                                                                 {10, {30, 31}},
                                                                 {11, {32}},
                                                                 {12, {35}},
                                                                 {13, {36}},
                                                                 {14, {38, 42}},
                                                                 {15, {41}},
                                                                 {16, {45}},
                                                                 {17, {50}},
                                                                 {18, {52}},
                                                                 {19, {54, 55}},
                                                                 {20, {57}},
                                                                 {21, {59}},
                                                                 {22, {62, 63, 64, 92}},
                                                                 {23, {66}},
                                                                 {24, {40}},
                                                                 {25, {80, 84, 85, 86}},
                                                                 {26, {83}},
                                                                 {27, {88}},
                                                                 {28, {71}},
                                                                 {29, {94, 96}},
                                                                 {30, {97}},
                                                                 {31, {98}}};
    std::map<int32_t, int32_t> t;
    for (const auto& [camera, pieces] : byCamera)
      for (int32_t piece : pieces) t[piece] = camera;
    return t;
  }();
  return table;
}

// The kind of instance each piece configures.
std::vector<std::string> PieceKinds(int32_t piece) {
  for (const SpotPiece& s : kSpotPieces)
    if (s.piece == piece) return {"obj_camera_spot"};
  if (TriggerCameras().count(piece)) return {"obj_camera_trigger"};
  switch (piece) {
    case 2:
    case 5:
    case 6:
    case 7:
    case 8:
    case 9:
    case 10:
    case 61:
    case 100:
    case 101:
    case 102:
    case 103:
      return {"obj_door_frame"};
    case 24:
      return {"obj_crowbar"};
    case 44:
      return {"obj_key_storage"};
    case 49:
      return {"obj_key_locker"};
    case 78:
      return {"obj_key_clinic"};
    case 87:
      return {"obj_item_gun"};
    case 47:
      return {"obj_window"};
    case 74:
    case 75:
    case 76:
      return {"obj_panel"};
    case 105:
    case 106:
    case 107:
      return {"obj_floorsfx"};
    case 77:
      return {"obj_monster_toy_hanged"};
    case 90:
      return {"obj_monster_1"};
    // Height only: objects whose definitions hold z.
    case 48:
    case 69:
    case 72:
    case 73:
    case 109:
      return {"obj_keeper",     "obj_computer", "obj_poster", "obj_print_40x",   "obj_moon",     "obj_lamp",
              "obj_pointlight", "obj_model",    "obj_chair",  "obj_table_small", "obj_table_big"};
    default:
      return {};
  }
}

const SpotPiece* SpotOf(int32_t piece) {
  for (const SpotPiece& s : kSpotPieces)
    if (s.piece == piece) return &s;
  return nullptr;
}

const PlacedInstance* ById(const GameRoom& room, int32_t id) {
  for (const PlacedInstance& i : room.instances)
    if (i.id == id) return &i;
  return nullptr;
}

std::vector<const PlacedInstance*> Of(const GameRoom& room, const std::string& object) {
  std::vector<const PlacedInstance*> out;
  for (const PlacedInstance& i : room.instances)
    if (i.object == object) out.push_back(&i);
  return out;
}

// The area a unit-mask instance covers.
Rect AreaOf(const PlacedInstance& i) {
  return {static_cast<int32_t>(i.x), static_cast<int32_t>(i.y), static_cast<int32_t>(i.x + i.xscale * kCell),
          static_cast<int32_t>(i.y + i.yscale * kCell)};
}

// What covers what: a footprint at an instance turned by a whole quarter
// turn, as the runner turns masks (local (x, y) to (x cos + y sin,
// y cos - x sin)).
struct Box {
  double x0, y0, x1, y1;
  bool Contains(double x, double y) const { return x >= x0 && x < x1 && y >= y0 && y < y1; }
  bool Overlaps(const Box& o) const { return x0 < o.x1 && o.x0 < x1 && y0 < o.y1 && o.y0 < y1; }
};
Box Covered(const Footprint& f, double x, double y, float angle) {
  const double a = angle * kPi / 180, c = std::round(std::cos(a)), s = std::round(std::sin(a));
  Box b{1e9, 1e9, -1e9, -1e9};
  for (const double lx : {-static_cast<double>(f.originX), static_cast<double>(f.width - f.originX)})
    for (const double ly : {-static_cast<double>(f.originY), static_cast<double>(f.height - f.originY)}) {
      const double px = x + lx * c + ly * s, py = y + ly * c - lx * s;
      b = {std::min(b.x0, px), std::min(b.y0, py), std::max(b.x1, px), std::max(b.y1, py)};
    }
  return b;
}
Box Covered(const Footprint& f, const PlacedInstance& i) {
  return Covered(f, i.x, i.y, i.angle);
}
// The leaf a frame builds, shut: 10 units to the side its angle gives.
Box DoorLeaf(const PlacedInstance& frame) {
  const double a = frame.angle * kPi / 180;
  return Covered(kDoorLeafMask, frame.x + 10 * std::round(std::sin(a)),
                 frame.y + 10 * std::round(std::cos(a)), frame.angle);
}

// What a door's piece makes of it: locked to a key, tied to the story, held
// by a padlock, locked for good, or a plain door.
Gate DoorGate(int32_t piece) {
  switch (piece) {
    case 5:
      return Gate::kLobby;
    case 2:
      return Gate::kPanels;
    case 6:
      return Gate::kKeyStorage;
    case 8:
      return Gate::kKeyClinic;
    case 10:
      return Gate::kGun;
    case 9:
    case 61:
    case 100:
    case 101:
    case 102:
    case 103:
      return Gate::kNever;
    default:
      return Gate::kOpen;
  }
}
const char* GateName(Gate g) {
  switch (g) {
    case Gate::kOpen:
      return "open";
    case Gate::kKeyStorage:
      return "the storage key";
    case Gate::kKeyLocker:
      return "the locker key";
    case Gate::kKeyClinic:
      return "the clinic key";
    case Gate::kWeapon:
      return "a weapon";
    case Gate::kGun:
      return "the gun";
    case Gate::kLobby:
      return "the first agreement";
    case Gate::kPanels:
      return "the panels";
    case Gate::kCode:
      return "the code";
    case Gate::kNever:
      return "nothing";
  }
  return "?";
}

const gamedata::RoomLayer* FindLayer(const GameRoom& room, const char* name) {
  for (const gamedata::RoomLayer& l : room.layers)
    if (l.name == name) return &l;
  return nullptr;
}

// ---- Walking ------------------------------------------------------------------

// The gates open at one moment of the story.
using GateState = std::set<Gate>;

struct Walker {
  const RoomPlan& plan;
  Grid grid;
  explicit Walker(const RoomPlan& p) : plan(p), grid(Plan_Grid(p.plan)) {}

  // A cell one can stand in or pass through, with the gates as they are.
  bool Passable(int32_t cx, int32_t cy, const GateState& open) const {
    const double x = cx * kCell + 2, y = cy * kCell + 2;
    for (const GateCells& g : plan.gates)
      if (g.r.Contains(x, y)) return g.gate == Gate::kOpen || open.count(g.gate);
    return grid.At(cx, cy) == Cell::kFloor;
  }
  // The player's body (8 by 8 about the cell's centre) fits.
  bool Standable(int32_t cx, int32_t cy, const GateState& open) const {
    for (int32_t dy = -1; dy <= 1; ++dy)
      for (int32_t dx = -1; dx <= 1; ++dx)
        if (!Passable(cx + dx, cy + dy, open)) return false;
    return true;
  }
  // Every cell reachable on foot from the start.
  std::vector<char> Reach(const GateState& open) const {
    std::vector<char> seen(grid.cells.size(), 0);
    const int32_t sx = static_cast<int32_t>(plan.startX) / kCell,
                  sy = static_cast<int32_t>(plan.startY) / kCell;
    if (!Standable(sx, sy, open)) return seen;
    std::deque<std::pair<int32_t, int32_t>> queue = {{sx, sy}};
    seen[static_cast<size_t>(sy) * grid.columns + sx] = 1;
    while (!queue.empty()) {
      auto [cx, cy] = queue.front();
      queue.pop_front();
      const int32_t steps[4][2] = {{1, 0}, {-1, 0}, {0, 1}, {0, -1}};
      for (const auto& s : steps) {
        const int32_t nx = cx + s[0], ny = cy + s[1];
        if (nx < 0 || ny < 0 || nx >= grid.columns || ny >= grid.rows) continue;
        char& mark = seen[static_cast<size_t>(ny) * grid.columns + nx];
        if (mark || !Standable(nx, ny, open)) continue;
        mark = 1;
        queue.push_back({nx, ny});
      }
    }
    return seen;
  }
  // A line through the room that no wall cell interrupts.
  bool Clear(double x1, double y1, double x2, double y2) const {
    const double length = std::hypot(x2 - x1, y2 - y1);
    const int steps = std::max(1, static_cast<int>(length / 2));
    // A camera hangs on its wall, and a window's cell is seen through:
    // the end cells do not hide the line.
    const int32_t fromX = static_cast<int32_t>(std::floor(x1 / kCell)),
                  fromY = static_cast<int32_t>(std::floor(y1 / kCell));
    const int32_t toX = static_cast<int32_t>(std::floor(x2 / kCell)),
                  toY = static_cast<int32_t>(std::floor(y2 / kCell));
    for (int k = 1; k < steps; ++k) {
      const double t = static_cast<double>(k) / steps;
      const int32_t cx = static_cast<int32_t>(std::floor((x1 + (x2 - x1) * t) / kCell));
      const int32_t cy = static_cast<int32_t>(std::floor((y1 + (y2 - y1) * t) / kCell));
      if ((cx == fromX && cy == fromY) || (cx == toX && cy == toY)) continue;
      if (grid.At(cx, cy) == Cell::kWall) return false;
    }
    return true;
  }
};

struct Reached {
  const Walker& walker;
  std::vector<char> cells;
  bool At(int32_t cx, int32_t cy) const {
    if (cx < 0 || cy < 0 || cx >= walker.grid.columns || cy >= walker.grid.rows) return false;
    return cells[static_cast<size_t>(cy) * walker.grid.columns + cx] != 0;
  }
  // A reached cell whose centre lies within `reach` of the point.
  bool Near(double x, double y, double reach) const {
    const int32_t r = static_cast<int32_t>(reach / kCell) + 1;
    const int32_t px = static_cast<int32_t>(std::floor(x / kCell)),
                  py = static_cast<int32_t>(std::floor(y / kCell));
    for (int32_t cy = py - r; cy <= py + r; ++cy)
      for (int32_t cx = px - r; cx <= px + r; ++cx)
        if (At(cx, cy) && std::hypot(cx * kCell + 2 - x, cy * kCell + 2 - y) <= reach &&
            walker.Clear(cx * kCell + 2, cy * kCell + 2, x, y))
          return true;
    return false;
  }
  // A reached cell from which the player's body overlaps the area.
  bool Touches(const Rect& r) const {
    for (int32_t cy = r.y0 / kCell - 2; cy <= r.y1 / kCell + 2; ++cy)
      for (int32_t cx = r.x0 / kCell - 2; cx <= r.x1 / kCell + 2; ++cx) {
        const double x = cx * kCell + 2, y = cy * kCell + 2;
        if (At(cx, cy) && x + 4 > r.x0 && x - 4 < r.x1 && y + 4 > r.y0 && y - 4 < r.y1) return true;
      }
    return false;
  }
};

// ---- Cameras --------------------------------------------------------------------

// Camera 26 rises to this height after the room starts and rests there
// until the button brings it down.
constexpr double kDownRest = 50;

// What a spot shows: within the fog, with nothing walled between, and for a
// spot that does not follow the player, inside its view's width (or, looking
// down, its footprint).
bool Sees(const Walker& w, const PlacedInstance& spot, const SpotPiece& piece, double x, double y) {
  const double distance = std::hypot(x - spot.x, y - spot.y);
  if (distance > kFogEnd || !w.Clear(spot.x, spot.y, x, y)) return false;
  if (piece.tracking) return true;
  const double halfWidth = std::atan(std::tan(piece.fov / 2 * kPi / 180) * kAspect) * 180 / kPi;
  // Looking down from where it rests, its footprint at the height it looks to.
  if (piece.down) return distance <= (kDownRest - piece.zto) * std::tan(halfWidth * kPi / 180);
  const double look = Direction(spot.x, spot.y, spot.x + piece.dx, spot.y + piece.dy);
  return AngleBetween(Direction(spot.x, spot.y, x, y), look) < halfWidth;
}

// The moon's sphere as its model lies about its place: the height of its
// centre (its place at piece 109's height) and its radius.
const props::PropModel& MoonModel() {
  for (int k = 0; k < props::kPropModelCount; ++k)
    if (std::string(props::kPropModels[k].file) == "mod_moon.obj") return props::kPropModels[k];
  return props::kPropModels[0];
}
double MoonCentre() {
  const props::Bounds& b = MoonModel().box;
  return kMoonPlace + (b.min.y + b.max.y) / 2;
}
double MoonRadius() {
  const props::Bounds& b = MoonModel().box;
  return (b.max.x - b.min.x) / 2;
}
constexpr double kLastSceneFov = 60;  // camera 50's (piece 108)
// Of the moon's colour, the fog takes at most this share in the last scene.
constexpr double kMoonFogMost = 0.8;
// A standing body's half width in camera 50's picture of the last scene,
// as a share of the picture's width.
constexpr double kPictureBodyHalf = 0.06;

// A standing figure's head: the player, the dolls and the toy stand 44
// tall (the keeper 47); the player's body is 8 across.
constexpr double kFigureTop = 44;
constexpr int32_t kBodyHalf = 4;

// The picture of a spot that does not follow the player, as the director
// builds it (the eye at the spot's height, the look-at point its piece
// gives, the vertical field of view, a 960 x 720 window, z up): where a
// point of the room lands in it, from 0 to 1 across and down.
class Picture {
 public:
  Picture(const PlacedInstance& spot, const SpotPiece& piece) : eye_{spot.x, spot.y, piece.z} {
    const double to[3] = {spot.x + piece.dx, spot.y + piece.dy, piece.zto};
    for (int k = 0; k < 3; ++k) forward_[k] = to[k] - eye_[k];
    Normalise(forward_);
    // Right = forward x up, up' = right x forward.
    right_[0] = forward_[1], right_[1] = -forward_[0], right_[2] = 0;
    Normalise(right_);
    up_[0] = right_[1] * forward_[2] - right_[2] * forward_[1];
    up_[1] = right_[2] * forward_[0] - right_[0] * forward_[2];
    up_[2] = right_[0] * forward_[1] - right_[1] * forward_[0];
    tanY_ = std::tan(piece.fov / 2 * kPi / 180);
    tanX_ = tanY_ * kAspect;
  }
  // False behind the eye.
  bool At(double x, double y, double z, double* across, double* down) const {
    const double d[3] = {x - eye_[0], y - eye_[1], z - eye_[2]};
    const double depth = Dot(d, forward_);
    if (depth <= 0.5) return false;
    *across = (1 + Dot(d, right_) / depth / tanX_) / 2;
    *down = (1 - Dot(d, up_) / depth / tanY_) / 2;
    return true;
  }
  bool Inside(double x, double y, double z) const {
    double a = 0, d = 0;
    return At(x, y, z, &a, &d) && a >= 0 && a <= 1 && d >= 0 && d <= 1;
  }
  // Whether a standing figure fits whole (head and feet) along the middle
  // of the picture over a body's depth at least: a camera looking down more
  // steeply than half its field of view shows a head only close under it,
  // where the feet are out, or right under it alone.
  bool HoldsAFigure() const {
    double along[2] = {forward_[0], forward_[1]};
    const double l = std::hypot(along[0], along[1]);
    if (l < 1e-9) return false;
    along[0] /= l, along[1] /= l;
    auto whole = [&](double f) {
      const double x = eye_[0] + along[0] * f, y = eye_[1] + along[1] * f;
      return Inside(x, y, kFigureTop) && Inside(x, y, 0);
    };
    for (double f = 0; f < kFogEnd; f += 0.5)
      if (whole(f) && whole(f + kBodyHalf) && whole(f + 2 * kBodyHalf)) return true;
    return false;
  }
  // From the eye to the point.
  double Distance(double x, double y, double z) const {
    return std::sqrt((x - eye_[0]) * (x - eye_[0]) + (y - eye_[1]) * (y - eye_[1]) +
                     (z - eye_[2]) * (z - eye_[2]));
  }

 private:
  static double Dot(const double* a, const double* b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }
  static void Normalise(double* v) {
    const double l = std::sqrt(Dot(v, v));
    for (int k = 0; k < 3; ++k) v[k] /= l;
  }
  double eye_[3], forward_[3] = {}, right_[3] = {}, up_[3] = {};
  double tanX_ = 1, tanY_ = 1;
};

// A camera hangs at 48: a prop this tall reaches into its sight; the lower
// ones (tables, chairs, sofas) it looks over.
constexpr double kTallProp = 36;

// What stands in a camera's way: each tall floor-standing prop's footprint
// (its model's box as the director turns it) and each door's leaf, shut and
// swung open.
struct Obstacle {
  Box box;
  std::string what;
  bool door = false;  // a leaf in its wall's plane, which a spot on the wall may touch
};
std::vector<Obstacle> Obstacles(const GameRoom& room) {
  std::vector<Obstacle> out;
  for (const PlacedInstance& i : room.instances) {
    if (i.object == "obj_door_frame") {
      const Box shut = DoorLeaf(i);
      const double a = i.angle * kPi / 180;
      const double hx = i.x + 10 * std::round(std::sin(a)), hy = i.y + 10 * std::round(std::cos(a));
      out.push_back({shut, "the shut door of " + Who(room, i), true});
      // A door no key opens never swings.
      if (DoorGate(i.piece) != Gate::kNever)
        out.push_back(
            {Covered(kDoorLeafMask, hx, hy, i.angle + 90), "the open door of " + Who(room, i), true});
      continue;
    }
    if (i.object.rfind("obj_", 0) != 0) continue;
    const std::string file =
        i.object == "obj_locker_fenced" ? "mod_fenced_locker.obj" : "mod_" + i.object.substr(4) + ".obj";
    for (int k = 0; k < props::kPropModelCount; ++k) {
      const props::PropModel& m = props::kPropModels[k];
      if (file != m.file || m.box.min.y > 0 || m.box.max.y < kTallProp) continue;
      // The file's z is the room's y; the turn is a whole quarter.
      const double c = std::round(std::cos(i.angle * kPi / 180)),
                   s = std::round(std::sin(i.angle * kPi / 180));
      Box b{1e9, 1e9, -1e9, -1e9};
      for (const double lx : {m.box.min.x, m.box.max.x})
        for (const double ly : {m.box.min.z, m.box.max.z}) {
          const double px = i.x + lx * c + ly * s, py = i.y + ly * c - lx * s;
          b = {std::min(b.x0, px), std::min(b.y0, py), std::max(b.x1, px), std::max(b.y1, py)};
        }
      out.push_back({b, Who(room, i)});
    }
  }
  return out;
}

// The camera's head: nothing may stand closer to the lens than this.
constexpr double kLensClearance = 6;
// A prop or a door this near the lens fills the picture: the sight line's
// first stretch must cross none.
constexpr double kCoverReach = 40;

// The first obstacle across the first kCoverReach units of the sight line
// from the spot to (x, y), or null (the line's last units, where the player
// stands, are not looked at).
const Obstacle* Blocks(const std::vector<Obstacle>& obstacles, const PlacedInstance& spot, double x,
                       double y) {
  const double length = std::hypot(x - spot.x, y - spot.y);
  if (length <= 4) return nullptr;
  const double end = std::min(length - 4, kCoverReach) / length;
  const double d[2] = {x - spot.x, y - spot.y}, from[2] = {spot.x, spot.y};
  for (const Obstacle& o : obstacles) {
    // The part of the segment inside the box, slab by slab.
    const double lo[2] = {o.box.x0, o.box.y0}, hi[2] = {o.box.x1, o.box.y1};
    double t0 = 0, t1 = end;
    for (int k = 0; k < 2 && t0 < t1; ++k) {
      if (std::fabs(d[k]) < 1e-9) {
        if (from[k] < lo[k] || from[k] >= hi[k]) t1 = -1;
        continue;
      }
      double a = (lo[k] - from[k]) / d[k], b = (hi[k] - from[k]) / d[k];
      if (a > b) std::swap(a, b);
      t0 = std::max(t0, a), t1 = std::min(t1, b);
    }
    if (t0 < t1) return &o;
  }
  return nullptr;
}

}  // namespace

bool Check_Pieces(const GameRoom& room, std::string* error) {
  std::map<int32_t, const PlacedInstance*> pieces;
  for (const PlacedInstance& i : room.instances) {
    if (i.piece < 0) continue;
    if (pieces.count(i.piece))
      return Fail(error, Who(room, i) + ": piece " + std::to_string(i.piece) + " already ties instance " +
                             std::to_string(pieces[i.piece]->id));
    pieces[i.piece] = &i;
    const std::vector<std::string> kinds = PieceKinds(i.piece);
    if (std::find(kinds.begin(), kinds.end(), i.object) == kinds.end())
      return Fail(error, Who(room, i) + ": the piece sets what " +
                             (kinds.empty() ? "no instance" : kinds[0]) + " holds");
  }
  for (int32_t piece = 0; piece <= 109; ++piece)
    if (!pieces.count(piece))
      return Fail(error, "room " + room.name + ": piece " + std::to_string(piece) + " ties no instance");
  if (pieces.size() != 110) return Fail(error, "room " + room.name + ": pieces beyond 0-109");
  if (Of(room, "obj_panel").size() != 4)
    return Fail(error, "room " + room.name + ": four panels, panel_id 0 to 3");
  return true;
}

bool Check_RoomShape(const GameRoom& room, std::string* error) {
  const std::string who = "room " + room.name;
  if (room.width % kCell || room.height % kCell || room.width < game_assets::kWindowWidth ||
      room.height < game_assets::kWindowHeight || room.speed != game_assets::kGameSpeed)
    return Fail(
        error, who + ": at least 960 x 720 on the 4-unit grid, at speed 60 (fades and the computer fill it)");
  if (!room.view) return Fail(error, who + ": view 0 must be on, its port the window");
  const gamedata::RoomLayer* instances = FindLayer(room, game_assets::kLayerInstances);
  const gamedata::RoomLayer* triggers = FindLayer(room, game_assets::kLayerTriggers);
  const gamedata::RoomLayer* greyscale = FindLayer(room, game_assets::kLayerGreyscale);
  if (!instances || instances->effect || !triggers || triggers->effect)
    return Fail(error, who + ": instance layers \"Instances\" and \"triggers\" (jump points)");
  if (!greyscale || !greyscale->effect || greyscale->visible || greyscale->depth >= instances->depth)
    return Fail(
        error,
        who + ": \"ef_bw\" is an effect layer above the instances, hidden until an agreement shows it");
  return true;
}

bool Check_Manor(const GameRoom& room, std::string* error) {
  if (!Check_RoomShape(room, error)) return false;
  std::map<int32_t, std::string> pieces;
  for (const PlacedInstance& i : room.instances)
    if (i.piece >= 0 && !pieces.emplace(i.piece, i.object).second)
      return Fail(error, Who(room, i) + ": piece placed twice");
  const std::map<int32_t, std::string> expected = {
      {0, "obj_camera_spot"}, {1, "obj_camera_trigger"}, {2, "obj_camera_spot"}};
  if (pieces != expected)
    return Fail(error, "room " + room.name + ": pieces 0 and 2 on spots, 1 on a trigger, no others");
  for (const char* needed : {"obj_player_start", "obj_map_manor"})
    if (Of(room, needed).size() != 1) return Fail(error, "room " + room.name + ": one " + needed);
  return true;
}

bool Check_FixedPoints(const RoomPlan& plan, const GameRoom& room, std::string* error) {
  const Walker walker(plan);
  const std::string who = "room " + room.name;
  if (!Check_RoomShape(room, error)) return false;
  auto fixed = [&](int32_t id, const char* object) -> const PlacedInstance* {
    const PlacedInstance* i = ById(room, id);
    if (!i || i->object != object) {
      Fail(error, who + ": instance " + std::to_string(id) + " must be " + object);
      return nullptr;
    }
    return i;
  };
  const PlacedInstance* watch = fixed(game_assets::kSpotDollWatch, "obj_camera_spot");
  const PlacedInstance* released = fixed(game_assets::kMonsterReleased, "obj_monster_doll2");
  const PlacedInstance* lobby = fixed(game_assets::kColliderLobby, "obj_collider_destroy");
  const PlacedInstance* ambush = fixed(game_assets::kMonsterAmbush, "obj_monster_1");
  if (!watch || !released || !lobby || !ambush) return false;
  if (ambush->piece != 90) return Fail(error, Who(room, *ambush) + ": the ambush monster takes piece 90");
  const SpotPiece* watchPiece = SpotOf(watch->piece);
  if (!watchPiece || !Sees(walker, *watch, *watchPiece, 302, 134))
    return Fail(error, Who(room, *watch) + ": does not show (302, 134)");
  bool lobbyGate = false;
  for (const GateCells& g : plan.gates)
    if (g.gate == Gate::kLobby && g.r.x0 == AreaOf(*lobby).x0 && g.r.y0 == AreaOf(*lobby).y0)
      lobbyGate = true;
  if (!lobbyGate) return Fail(error, Who(room, *lobby) + ": does not close the lobby's way in");

  const GateState all = {Gate::kKeyStorage, Gate::kKeyLocker, Gate::kKeyClinic, Gate::kWeapon,
                         Gate::kGun,        Gate::kLobby,     Gate::kPanels,    Gate::kCode};
  auto free = [&](double x, double y) {
    return walker.Standable(static_cast<int32_t>(x) / kCell, static_cast<int32_t>(y) / kCell, all);
  };
  for (int t = 0; t <= 30; t += 2)
    if (!free(302 + t * std::cos(48 * kPi / 180), 134 - t * std::sin(48 * kPi / 180)))
      return Fail(
          error,
          who + ": (302, 134) needs free floor 30 units toward 48 degrees (the doll climbs down there)");
  if (!free(336, 692))
    return Fail(error, who + ": (336, 692), where the keeper's scare stands, is no free floor");

  const std::vector<const PlacedInstance*> keepers = Of(room, "obj_keeper"), zones = Of(room, "obj_floor_k");
  if (keepers.size() != 1 || zones.size() != 1) return Fail(error, who + ": one keeper and one watch zone");
  const PlacedInstance& keeper = *keepers[0];
  const Rect zone = AreaOf(*zones[0]);
  if (keeper.y < 1000)
    return Fail(error, Who(room, keeper) + ": starts above y 1000, so it has no way to come");
  const double zx = (zone.x0 + zone.x1) / 2.0, zy = (zone.y0 + zone.y1) / 2.0;
  // The scare stands behind the one who looks out of the zone.
  if (const double back = Direction(zx, zy, 336, 692); back <= 70 || back >= 100)
    return Fail(
        error,
        who + ": (336, 692), where the keeper's scare stands, lies not behind the look from its watch zone");
  if (std::hypot(keeper.x - zx, keeper.y - zy) > kFogEnd)
    return Fail(error, Who(room, keeper) + ": beyond the fog seen from its watch zone");
  for (auto [x, y] : {std::pair{zx, zy},
                      {zone.x0 + 2.0, zone.y0 + 2.0},
                      {zone.x1 - 2.0, zone.y0 + 2.0},
                      {zone.x0 + 2.0, zone.y1 - 2.0},
                      {zone.x1 - 2.0, zone.y1 - 2.0}}) {
    const double d = Direction(x, y, keeper.x, keeper.y);
    if (d <= 250 || d >= 280)
      return Fail(error,
                  Who(room, keeper) + ": lies outside the look from its watch zone (250 to 280 degrees)");
  }

  const std::vector<const PlacedInstance*> moonFloors = Of(room, "obj_floor_m"), moons = Of(room, "obj_moon");
  if (moonFloors.size() != 1 || !AreaOf(*moonFloors[0]).Contains(-1000, -1000))
    return Fail(error, who + ": one moon floor, over (-1000, -1000) where the last scare brings the player");
  if (moons.size() != 1) return Fail(error, who + ": one moon");
  const PlacedInstance& moon = *moons[0];
  const double toMoon = std::hypot(moon.x + 1000, moon.y + 1000);
  if (toMoon > kFogEndScared) return Fail(error, Who(room, moon) + ": beyond the fog from (-1000, -1000)");
  // The framing compares directions without wrapping: the moon must stay
  // clear of the seam from wherever one can stand in the zone.
  auto nearSeam = [&](double x, double y) {
    const double d = Direction(x, y, moon.x, moon.y);
    return d <= 20 || d >= 340;
  };
  if (nearSeam(-1000, -1000)) return Fail(error, Who(room, moon) + ": its direction meets the 0/360 seam");
  // Framed, the camera item looks 20 to 40 degrees up, its picture 60
  // degrees high (the last scene's camera's field): the moon stays in it
  // at either end.
  const double pitch = std::atan2(MoonCentre() - kCameraItemEye, toMoon) * 180 / kPi;
  if (moon.piece != 109 || pitch <= 40 - kLastSceneFov / 2 || pitch >= 20 + kLastSceneFov / 2)
    return Fail(
        error, Who(room, moon) + ": not in the camera item's view from (-1000, -1000) as it frames the moon");
  for (const PlacedInstance& i : room.instances)
    if (std::hypot(i.x - 2000, i.y - 2000) < 100 || AreaOf(i).Contains(2000, 2000))
      return Fail(error, Who(room, i) + ": (2000, 2000), where the ending sends the player, must stay empty");
  for (const char* marker : {"obj_lure_spot", "obj_release_spot"})
    if (Of(room, marker).size() != 1) return Fail(error, who + ": one " + marker);

  const Reached reached{walker, walker.Reach(all)};
  const Rect moonZone = AreaOf(*moonFloors[0]);
  for (int32_t cy = std::max(0, moonZone.y0 / kCell); cy < std::min(walker.grid.rows, moonZone.y1 / kCell);
       ++cy)
    for (int32_t cx = std::max(0, moonZone.x0 / kCell);
         cx < std::min(walker.grid.columns, moonZone.x1 / kCell); ++cx)
      if (reached.At(cx, cy) && nearSeam(cx * kCell + 2, cy * kCell + 2))
        return Fail(error, Who(room, moon) +
                               ": its direction meets the 0/360 seam from the zone's floor at (" +
                               std::to_string(cx * kCell + 2) + ", " + std::to_string(cy * kCell + 2) + ")");
  for (const char* brought : {"obj_tr_contract_2", "obj_tr_contract_1bis", "obj_tr_contract_1bisComma",
                              "obj_tr_contract_1bisComma2", "obj_tr_contract_2bis"})
    for (const PlacedInstance* i : Of(room, brought))
      if (reached.Touches(AreaOf(*i)))
        return Fail(error, Who(room, *i) + ": the code brings it; no walk may reach it");

  for (const PlacedInstance& i : room.instances) {
    if (i.object == "obj_door_frame") {
      const int angle = static_cast<int>(i.angle);
      if (angle % 90 != 0 || i.angle != static_cast<float>(angle))
        return Fail(error, Who(room, i) + ": frames stand at 0, 90, 180 or 270 degrees");
      const GateCells* doorway = nullptr;
      for (const GateCells& g : plan.gates)
        if (g.r.Contains(i.x, i.y) && (g.r.Width() == 20 || g.r.Height() == 20)) doorway = &g;
      if (!doorway) return Fail(error, Who(room, i) + ": stands in no 20-unit doorway");
      // The walks open the doorway when the story opens the door its piece makes.
      if (doorway->gate != DoorGate(i.piece))
        return Fail(error, Who(room, i) + ": the plan opens " + doorway->what + " with " +
                               GateName(doorway->gate) + ", its piece with " + GateName(DoorGate(i.piece)));
    }
    if (i.object == "obj_window" || i.object == "obj_window_shutter") {
      const int32_t cx = static_cast<int32_t>(i.x) / kCell, cy = static_cast<int32_t>(i.y) / kCell;
      const Grid& g = walker.grid;
      if (g.At(cx, cy) != Cell::kWall || g.At(cx, cy - 2) != Cell::kWall || g.At(cx, cy + 2) != Cell::kWall)
        return Fail(error, Who(room, i) + ": windows stand in walls along y");
      if (!free(i.x - 10, i.y) || !free(i.x + 10, i.y))
        return Fail(error, Who(room, i) + ": needs floor clear on both sides");
    }
    // A window trigger breaks the window its mask meets.
    if (i.object == "obj_trigger_window") {
      bool onWindow = false;
      for (const PlacedInstance* w : Of(room, "obj_window"))
        onWindow = onWindow || Covered(kItemMask, *w).Overlaps(Covered(kItemMask, i));
      if (!onWindow) return Fail(error, Who(room, i) + ": meets no window to break");
    }
    // The crowbar reads the fenced locker's door, which only a locker builds.
    if (i.object == "obj_crowbar") {
      bool inLocker = false;
      for (const PlacedInstance* l : Of(room, "obj_locker_fenced"))
        inLocker = inLocker || Covered(kFencedLocker, *l).Contains(i.x, i.y);
      if (!inLocker) return Fail(error, Who(room, i) + ": lies inside no fenced locker");
    }
  }
  // The padlock stands on its door.
  const std::vector<const PlacedInstance*> locks = Of(room, "obj_trigger_lock");
  const PlacedInstance* padlocked = nullptr;
  for (const PlacedInstance& i : room.instances)
    if (i.piece == 10) padlocked = &i;
  // At the break it frees the door whose mask meets its own.
  if (locks.size() != 1 || !padlocked || !Covered(kLockMask, *locks[0]).Overlaps(DoorLeaf(*padlocked)))
    return Fail(error, who + ": one padlock, overlapping the door of piece 10");
  return true;
}

bool Check_Cameras(const RoomPlan& plan, const GameRoom& room, std::string* error) {
  const Walker walker(plan);
  std::map<int32_t, const PlacedInstance*> spots;  // by camera number
  for (const PlacedInstance& i : room.instances) {
    if (i.object != "obj_camera_spot") continue;
    const SpotPiece* piece = SpotOf(i.piece);
    if (!piece) return Fail(error, Who(room, i) + ": a spot without its piece");
    if (!spots.emplace(piece->camno, &i).second)
      return Fail(error, Who(room, i) + ": a second spot for its camera");
  }
  struct Watched {
    Rect area;
    const PlacedInstance* spot;
    const SpotPiece* piece;
  };
  // Each spot hangs in free space: on no wall, clear of every prop and
  // door by its head's size.
  const std::vector<Obstacle> obstacles = Obstacles(room);
  for (const auto& [camno, spot] : spots) {
    const Cell cell = walker.grid.At(static_cast<int32_t>(std::floor(spot->x / kCell)),
                                     static_cast<int32_t>(std::floor(spot->y / kCell)));
    if (cell == Cell::kWall)
      return Fail(error, Who(room, *spot) + ": camera " + std::to_string(camno) + " stands in a wall");
    const Box head{spot->x - kLensClearance, spot->y - kLensClearance, spot->x + kLensClearance,
                   spot->y + kLensClearance};
    for (const Obstacle& o : obstacles)
      if (o.door ? o.box.Contains(spot->x, spot->y) : o.box.Overlaps(head))
        return Fail(error,
                    Who(room, *spot) + ": camera " + std::to_string(camno) + " is covered by " + o.what);
    // Every spot hangs a camera head: one lens inside another's head.
    for (const auto& [other, at] : spots)
      if (other != camno && std::hypot(at->x - spot->x, at->y - spot->y) < 2 * kLensClearance)
        return Fail(error, Who(room, *spot) + ": camera " + std::to_string(camno) + " hangs inside camera " +
                               std::to_string(other) + "'s head");
  }
  // Nothing stands right before the lens of a spot that does not follow
  // the player: a door leaf, shut or swung open, that near inside its
  // picture would fill a part of it.
  for (const auto& [camno, spot] : spots) {
    const SpotPiece& piece = *SpotOf(spot->piece);
    if (piece.tracking || piece.down) continue;
    const Picture picture(*spot, piece);
    for (const Obstacle& o : obstacles) {
      if (!o.door) continue;
      for (double u = 0; u <= 1; u += 0.25)
        for (double v = 0; v <= 1; v += 0.25)
          for (const double z : {0.0, props::kDoorHeight / 2, props::kDoorHeight}) {
            const double x = o.box.x0 + u * (o.box.x1 - o.box.x0), y = o.box.y0 + v * (o.box.y1 - o.box.y0);
            if (std::hypot(x - spot->x, y - spot->y) <= kCoverReach && picture.Inside(x, y, z))
              return Fail(error, Who(room, *spot) + ": camera " + std::to_string(camno) + " has " + o.what +
                                     " right before its lens");
          }
    }
  }
  std::vector<Watched> watched;
  for (const PlacedInstance& i : room.instances) {
    if (i.object != "obj_camera_trigger") continue;
    const auto camera = TriggerCameras().find(i.piece);
    if (camera == TriggerCameras().end())
      return Fail(error, Who(room, i) + ": a camera trigger without its piece");
    const auto spot = spots.find(camera->second);
    if (spot == spots.end())
      return Fail(error, Who(room, i) + ": a trigger for camera " + std::to_string(camera->second) +
                             ", which no spot is");
    watched.push_back({AreaOf(i), spot->second, SpotOf(spot->second->piece)});
  }
  // The last scare hands over to camera 50 with the player at (-1000,
  // -1000): it shows the player whole and, beside it, the moon the player
  // must now find, near enough that the fog leaves it plain even after the
  // keeper's scare.
  {
    const auto last = spots.find(50);
    if (last == spots.end() || !Sees(walker, *last->second, *SpotOf(last->second->piece), -1000, -1000))
      return Fail(error, "room " + room.name +
                             ": camera 50 must show (-1000, -1000), where the last scare brings the player");
    const Picture picture(*last->second, *SpotOf(last->second->piece));
    for (const double z : {0.0, kFigureTop})
      if (!picture.Inside(-1000, -1000, z))
        return Fail(error, Who(room, *last->second) +
                               ": cuts off the player the last scare brings to (-1000, -1000)");
    const std::vector<const PlacedInstance*> moons = Of(room, "obj_moon");
    if (moons.size() != 1) return Fail(error, "room " + room.name + ": one moon");
    const double mx = moons[0]->x, my = moons[0]->y, mz = MoonCentre(), r = MoonRadius();
    // A fifth beyond its surface: seen from below, its outline reaches a
    // little past its top point.
    const double out = 1.2 * r;
    for (const auto& [dx, dy, dz] : {std::tuple{out, 0.0, 0.0},
                                     {-out, 0.0, 0.0},
                                     {0.0, out, 0.0},
                                     {0.0, -out, 0.0},
                                     {0.0, 0.0, out},
                                     {0.0, 0.0, -out}})
      if (!picture.Inside(mx + dx, my + dy, mz + dz))
        return Fail(error, Who(room, *moons[0]) + ": not whole in camera 50's picture of the last scene");
    if (picture.Distance(mx, my, mz) - r > kFogBegin + kMoonFogMost * (kFogEndScared - kFogBegin))
      return Fail(error, Who(room, *moons[0]) + ": fogged away in camera 50's picture of the last scene");
    // Not behind the player's head: the picture's columns apart.
    double moonAcross = 0, moonDown = 0, playerAcross = 0, playerDown = 0, edgeAcross = 0, edgeDown = 0;
    picture.At(mx, my, mz, &moonAcross, &moonDown);
    picture.At(mx + r, my, mz, &edgeAcross, &edgeDown);
    picture.At(-1000, -1000, kFigureTop, &playerAcross, &playerDown);
    const double moonHalf = std::hypot(edgeAcross - moonAcross, edgeDown - moonDown) * 1.5;
    if (std::fabs(moonAcross - playerAcross) < moonHalf + kPictureBodyHalf &&
        moonDown + moonHalf > playerDown)
      return Fail(error, Who(room, *moons[0]) + ": behind the player's head in camera 50's picture");
  }
  // The intro's tour: each camera shows floor in sight, a following one the
  // seated player.
  for (int32_t camno : kTourCameras) {
    const auto spot = spots.find(camno);
    if (spot == spots.end())
      return Fail(error, "room " + room.name + ": no spot for the tour's camera " + std::to_string(camno));
    const PlacedInstance& s = *spot->second;
    const SpotPiece& piece = *SpotOf(s.piece);
    const double tx = piece.tracking ? plan.startX : s.x + piece.dx,
                 ty = piece.tracking ? plan.startY : s.y + piece.dy;
    const Cell under = walker.grid.At(static_cast<int32_t>(std::floor(tx / kCell)),
                                      static_cast<int32_t>(std::floor(ty / kCell)));
    if (under != Cell::kFloor || !Sees(walker, s, piece, tx, ty))
      return Fail(error, Who(room, s) + ": the intro's tour shows nothing through it (" +
                             (piece.tracking ? "the seated player is out of its sight"
                                             : "it looks at no floor in sight") +
                             ")");
  }
  const GateState all = {Gate::kKeyStorage, Gate::kKeyLocker, Gate::kKeyClinic, Gate::kWeapon,
                         Gate::kGun,        Gate::kLobby,     Gate::kPanels,    Gate::kCode};
  const Reached reached{walker, walker.Reach(all)};
  auto at = [](double x, double y) {
    char text[32];
    std::snprintf(text, sizeof text, "(%d, %d)", static_cast<int>(x), static_cast<int>(y));
    return std::string(text);
  };
  for (int32_t cy = 0; cy < walker.grid.rows; ++cy)
    for (int32_t cx = 0; cx < walker.grid.columns; ++cx) {
      if (!reached.At(cx, cy)) continue;
      const double x = cx * kCell + 2, y = cy * kCell + 2;
      bool seen = false;
      for (const Watched& w : watched) {
        if (!w.area.Contains(x, y)) continue;
        // A trigger switches to its camera wherever one can stand in it.
        if (!Sees(walker, *w.spot, *w.piece, x, y))
          return Fail(error, Who(room, *w.spot) + ": its trigger takes the walkable cell at " + at(x, y) +
                                 ", which the camera does not see");
        if (const Obstacle* o = Blocks(obstacles, *w.spot, x, y))
          return Fail(error, Who(room, *w.spot) + ": its trigger takes the walkable cell at " + at(x, y) +
                                 ", which " + o->what + " hides from the camera");
        seen = true;
      }
      if (!seen)
        return Fail(error, "room " + room.name + ": the walkable cell at (" +
                               std::to_string(static_cast<int>(x)) + ", " +
                               std::to_string(static_cast<int>(y)) +
                               ") lies in no trigger whose camera sees it");
    }
  // The button's nook, where one presses the button and then takes the
  // camera that camera 26 leaves on the floor, turning about between the
  // two: no trigger's edge runs there between two cameras. A body turning
  // turns its mask too, which crosses such an edge back and forth (from 4
  // units off it, square on, to 5.7 turned by 45 degrees), and the view
  // cuts to and fro.
  {
    std::vector<std::pair<const PlacedInstance*, std::pair<double, double>>> worked;
    for (const PlacedInstance& i : room.instances)
      if (i.object == "obj_button" || i.piece == 82) worked.push_back({&i, {i.x, i.y}});
    const Grid& grid = walker.grid;
    auto floorAt = [&](double x, double y) {
      return grid.At(static_cast<int32_t>(std::floor(x / kCell)),
                     static_cast<int32_t>(std::floor(y / kCell))) == Cell::kFloor;
    };
    const double bandFrom = kBodyHalf - 1, bandTo = kBodyHalf * std::sqrt(2.0) + 1;
    for (const auto& [what, point] : worked) {
      const auto [px, py] = point;
      const int32_t r = static_cast<int32_t>(kReach / kCell) + 1;
      for (int32_t cy = static_cast<int32_t>(py) / kCell - r; cy <= static_cast<int32_t>(py) / kCell + r;
           ++cy)
        for (int32_t cx = static_cast<int32_t>(px) / kCell - r; cx <= static_cast<int32_t>(px) / kCell + r;
             ++cx) {
          const double x = cx * kCell + 2, y = cy * kCell + 2;
          // A cell one works it from.
          if (!reached.At(cx, cy) || std::hypot(x - px, y - py) > kReach || !walker.Clear(x, y, px, py))
            continue;
          for (const Watched& w : watched) {
            const Rect& a = w.area;
            // Each edge: how far outside it the body stands, and the
            // floor just inside it, level with the body.
            struct Edge {
              double off, ix, iy;
              bool along;
            };
            const Edge edges[4] = {{a.x0 - x, a.x0 + 2.0, y, y > a.y0 && y < a.y1},
                                   {x - a.x1, a.x1 - 2.0, y, y > a.y0 && y < a.y1},
                                   {a.y0 - y, x, a.y0 + 2.0, x > a.x0 && x < a.x1},
                                   {y - a.y1, x, a.y1 - 2.0, x > a.x0 && x < a.x1}};
            for (const Edge& e : edges) {
              if (!e.along || e.off <= bandFrom || e.off >= bandTo || !floorAt(e.ix, e.iy)) continue;
              bool sameCamera = false;
              for (const Watched& other : watched)
                sameCamera = sameCamera || (other.spot == w.spot && other.area.Contains(x, y));
              if (!sameCamera)
                return Fail(error, Who(room, *what) + ": worked from " + at(x, y) +
                                       ", on the edge of camera " + std::to_string(w.piece->camno) +
                                       "'s trigger");
            }
          }
        }
    }
  }
  // A camera that does not follow the player frames one standing wherever
  // its trigger chooses it: the head inside the picture, or, for a camera
  // that looks down too steeply to hold a standing figure whole anywhere
  // (head and feet at once), the waist. One looking straight down sees the
  // top of everyone under it.
  for (const Watched& w : watched) {
    if (w.piece->tracking || w.piece->down) continue;
    const Picture picture(*w.spot, *w.piece);
    const double height = picture.HoldsAFigure() ? kFigureTop : kFigureTop / 2;
    const Rect& a = w.area;
    for (int32_t cy = a.y0 / kCell; cy < (a.y1 + kCell - 1) / kCell; ++cy)
      for (int32_t cx = a.x0 / kCell; cx < (a.x1 + kCell - 1) / kCell; ++cx) {
        const double x = cx * kCell + 2, y = cy * kCell + 2;
        if (!reached.At(cx, cy) || !a.Contains(x, y)) continue;
        if (!picture.Inside(x, y, height))
          return Fail(error, Who(room, *w.spot) + ": its trigger chooses it with one standing at " +
                                 at(x, y) + ", whose " + (height == kFigureTop ? "head" : "body") +
                                 " the camera cuts off");
      }
  }
  return true;
}

bool Check_Story(const RoomPlan& plan, const GameRoom& room, std::string* error) {
  const Walker walker(plan);
  // What the player does, in story order, and what each step opens.
  enum class Act { kTake, kTouch, kShoot, kStand };
  struct Step {
    const char* object;  // every instance of it, or the named point
    Act act;
    std::optional<Gate> opens;
    bool lobbyOnly = false;
  };
  const std::vector<Step> path = {
      {"obj_tr_contract_1", Act::kTouch, std::nullopt},
      {"obj_item_computer", Act::kTake, Gate::kLobby},  // the first agreement, signed (the first terminal)
      {"obj_tr_lobbyost", Act::kTouch, std::nullopt, true},
      {"obj_key_storage", Act::kTake, Gate::kKeyStorage},
      {"obj_key_locker", Act::kTake, Gate::kKeyLocker},
      {"obj_key_clinic", Act::kTake, Gate::kKeyClinic},
      {"obj_crowbar", Act::kTake, Gate::kWeapon},
      {"obj_item_gun", Act::kTake, Gate::kWeapon},
      {"obj_tr_2", Act::kTouch, std::nullopt},
      {"obj_tr_voice_1", Act::kTouch, std::nullopt},
      {"obj_floor_red", Act::kTouch, std::nullopt},
      {"obj_trigger_lock", Act::kShoot, Gate::kGun},
      {"obj_tr_1", Act::kTouch, std::nullopt},
      {"obj_floor_white", Act::kTouch, std::nullopt},
      {"obj_panel", Act::kTake, Gate::kPanels},
      {"obj_button", Act::kTake, std::nullopt},
      {"camera drop", Act::kStand, std::nullopt},
      {"obj_tr_ambush_pre", Act::kTouch, std::nullopt},
      {"obj_tr_ambush", Act::kTouch, std::nullopt},
      {"obj_tr_hush_1", Act::kTouch, std::nullopt},
      {"obj_floor_green", Act::kTouch, std::nullopt},
      {"obj_item_code", Act::kTake, Gate::kCode},
      {"obj_tr_contract_E", Act::kTouch, std::nullopt},
      {"obj_item_computer", Act::kTake, std::nullopt},
      {"obj_tr_keeper_last", Act::kTouch, std::nullopt},
      {"obj_tr_stopost", Act::kTouch, std::nullopt},
      {"obj_floor_k", Act::kTouch, std::nullopt},
      {"obj_floor_m", Act::kTouch, std::nullopt},
  };
  const PlacedInstance* dropSpot = nullptr;
  for (const PlacedInstance& i : room.instances)
    if (i.piece == 82) dropSpot = &i;
  if (!dropSpot) return Fail(error, "room " + room.name + ": no camera 26");

  auto done = [&](const Step& s, const Reached& reached) {
    if (s.act == Act::kStand) return reached.Near(dropSpot->x, dropSpot->y, 4);
    const std::vector<const PlacedInstance*> all = Of(room, s.object);
    bool any = false, every = !all.empty();
    for (const PlacedInstance* i : all) {
      const bool ok = s.act == Act::kTouch   ? reached.Touches(AreaOf(*i))
                      : s.act == Act::kShoot ? reached.Near(i->x, i->y, 48)
                                             : reached.Near(i->x, i->y, kReach);
      any = any || ok;
      every = every && ok;
    }
    // One terminal is enough for a signature; everything else is needed.
    return std::string(s.object) == "obj_item_computer" ? any : every;
  };
  // The seated start faces camera 8 (it faces 270 degrees), which sees it;
  // camera 26 hangs over floor beside the button, where it drops the camera.
  const SpotPiece* seat = SpotOf(23);
  for (const PlacedInstance& i : room.instances) {
    if (i.piece == 23 && (!Sees(walker, i, *seat, plan.startX, plan.startY) ||
                          AngleBetween(Direction(plan.startX, plan.startY, i.x, i.y), 270) > 45))
      return Fail(error, Who(room, i) + ": does not face the seated player");
  }
  const std::vector<const PlacedInstance*> buttons = Of(room, "obj_button");
  if (buttons.size() != 1 || std::hypot(buttons[0]->x - dropSpot->x, buttons[0]->y - dropSpot->y) > 24)
    return Fail(error, Who(room, *dropSpot) + ": hangs beside no button");
  // The moon clearing is reached on foot through no door and no story gate.
  {
    const Reached onFoot{walker, walker.Reach({})};
    for (const PlacedInstance* moonFloor : Of(room, "obj_floor_m"))
      if (!onFoot.Touches(AreaOf(*moonFloor)))
        return Fail(error, "room " + room.name + ": the moon clearing lies behind a door or a story gate");
  }
  // (a) a fresh save; (b) the lobby shut for good: every step but the
  // lobby's; (c) after the keeper's scare, started again with what the
  // story had given by then: the button, the camera, the clearing and the
  // way to the last agreement, none of them waiting on the watch zone.
  struct Run {
    const char* name;
    bool lobby;
    GateState start;
    std::vector<std::string> only;
  };
  const Run runs[] = {
      {"a fresh save", true, {}, {}},
      {"the lobby shut for good", false, {}, {}},
      {"after the keeper's scare",
       false,
       {Gate::kKeyStorage, Gate::kKeyLocker, Gate::kKeyClinic, Gate::kWeapon, Gate::kGun, Gate::kPanels},
       {"obj_button", "camera drop", "obj_floor_m", "obj_item_code", "obj_tr_contract_E",
        "obj_item_computer"}},
  };
  // A walk depends only on which gates are open: each one is made once.
  std::map<GateState, std::vector<char>> walks;
  for (const Run& run : runs) {
    GateState open = run.start;
    for (const Step& s : path) {
      if (s.lobbyOnly && !run.lobby) continue;
      if (!run.only.empty() && std::find(run.only.begin(), run.only.end(), s.object) == run.only.end())
        continue;
      auto walk = walks.find(open);
      if (walk == walks.end()) walk = walks.emplace(open, walker.Reach(open)).first;
      const Reached reached{walker, walk->second};
      if (!done(s, reached))
        return Fail(error, "room " + room.name + ", " + run.name + ": " + s.object +
                               " cannot be reached in story order");
      if (s.opens && (run.lobby || *s.opens != Gate::kLobby)) open.insert(*s.opens);
    }
  }
  return true;
}

bool Check_Facility(const RoomPlan& facility, const GameRoom& facilityRoom, const RoomPlan&,
                    const GameRoom& manorRoom, std::string* error) {
  return Check_Pieces(facilityRoom, error) && Check_FixedPoints(facility, facilityRoom, error) &&
         Check_Cameras(facility, facilityRoom, error) && Check_Story(facility, facilityRoom, error) &&
         Check_Manor(manorRoom, error);
}

}  // namespace facility
