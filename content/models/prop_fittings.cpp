// The fittings of the building and what one carries: doors and frames,
// padlocks, windows and shutters, the camera heads, the button, the wall
// cards, the key, the crowbar and the gun, the moon, the sky and the sign.
#include <cmath>

#include "models/prop_models.h"
#include "pictures/block_letters.h"
#include "pictures/texture_layout.h"

namespace props {
namespace {

using namespace pictures;

void B(Mesh& m, double x0, double y0, double z0, double x1, double y1, double z1, UvRect uv,
       uint8_t sides = kAllSides) {
  m.Box({x0, y0, z0}, {x1, y1, z1}, uv, sides);
}

// A card on the wall: the picture on its front, its border round the rest.
Mesh Card(double width, double bottom, double height) {
  Mesh m;
  const double x = width / 2, t = 0.3;
  B(m, -x, bottom, 0, x, bottom + height, t, kCardBorder, kAllSides & ~kFront);
  m.Quad({-x, bottom + height, t}, {x, bottom + height, t}, {x, bottom, t}, {-x, bottom, t}, kCardFront);
  return m;
}

// Boards nailed across an opening of a wall along file z (the window
// pieces): a sill below, a lintel above, a pane between, boards over it on
// both faces; broken, the pane is gone and the boards are stubs.
Mesh BoardedWindow(double half, double thick, double sill, double top, bool broken) {
  Mesh m;
  const double wall = 52;
  B(m, -thick, 0, -half, thick, sill, half, kHousePlaster);
  B(m, -thick, top, -half, thick, wall, half, kHousePlaster);
  B(m, -thick, sill, -half, thick, sill + 1, half, kHouseRail);  // the ledge
  B(m, -thick, sill, -half, thick, top, -half + 1.5, kHouseRail);
  B(m, -thick, sill, half - 1.5, thick, top, half, kHouseRail);
  if (!broken) B(m, -0.2, sill + 1, -half + 1.5, 0.2, top, half - 1.5, kHousePlaster);
  const int boards = 3;
  for (int k = 0; k < boards; ++k) {
    const double y = sill + 4 + k * (top - sill - 8) / (boards - 1);
    for (double face : {-1.0, 1.0}) {
      const double x0 = face * thick, x1 = face * (thick + 0.6);
      if (broken) {
        // A stub on each side of the opening.
        B(m, std::min(x0, x1), y - 1.2, -half, std::max(x0, x1), y + 1.2, -half + 3 + k, kHouseWood);
        B(m, std::min(x0, x1), y - 1.2, half - 2 - k, std::max(x0, x1), y + 1.2, half, kHouseWood);
      } else {
        B(m, std::min(x0, x1), y - 1.4, -half, std::max(x0, x1), y + 1.4, half, kHouseWood);
      }
    }
  }
  return m;
}

// A roller shutter in an opening of a wall along file z: a kick plate, the
// slats down to it when shut, the roll's box at the top.
Mesh Shutter(double half, double plate, double slatsTop, bool shut) {
  Mesh m;
  const UvRect all{0, 0, 1, 1};
  B(m, -1.2, 0, -half, 1.2, plate, half, all);
  B(m, -1.6, slatsTop, -half, 1.6, 52, half, all);
  if (shut) B(m, -0.5, plate, -half, 0.5, slatsTop, half, all);
  // The guides either side.
  B(m, -1, plate, -half, 1, slatsTop, -half + 1, all);
  B(m, -1, plate, half - 1, 1, slatsTop, half, all);
  return m;
}

// A padlock at a door handle's height; broken, its shackle is snapped open.
Mesh Padlock(bool broken) {
  Mesh m;
  B(m, -1.3, 17, -0.5, 1.3, 19.6, 0.5, kLockBrass);
  B(m, -1.0, 19.6, -0.25, -0.5, 21.4, 0.25, kLockSteel);
  if (broken) {
    // The other leg torn out and bent aside.
    B(m, -1.0, 21.4, -0.25, 0.2, 21.9, 0.25, kLockSteel);
    m.TurnY({-0.75, 0, 0}, 50, m.Triangles() - 12);
  } else {
    B(m, 0.5, 19.6, -0.25, 1.0, 21.4, 0.25, kLockSteel);
    B(m, -1.0, 21.4, -0.25, 1.0, 21.9, 0.25, kLockSteel);
  }
  B(m, -0.3, 17.6, 0.5, 0.3, 18.6, 0.55, kLockSteel);  // the keyhole plate
  return m;
}

// The camera's body along +x from its pivot at the origin, the lens at +x.
Mesh CameraBody(bool dome) {
  Mesh m;
  if (dome) {
    m.CylinderX({-3, -1.2, 0}, 2.2, 5.5, 10, kCameraBody);
  } else {
    B(m, -3.5, -2.6, -2, 2.5, 0.4, 2, kCameraBody);
    B(m, -3.8, 0.4, -1.6, 1.6, 0.8, 1.6, kCameraBody);  // the sun hood
  }
  m.CylinderX({dome ? 2.5 : 2.5, -1.2, 0}, 1.3, 1.4, 10, kCameraLens);
  return m;
}

// Block letters standing out of a board's front at z = front, centred on
// x = 0 with their baseline at `base`; each run of cells along a row is one
// block, and runs that repeat in the row below grow into it.
void Letters(Mesh& m, const std::string& text, double cell, double base, double front) {
  const int columns = Glyph_TextWidth(text);
  const double left = -columns * cell / 2;
  auto filled = [&](int col, int row) {
    const int k = col / (kGlyphWidth + 1), x = col % (kGlyphWidth + 1);
    return x < kGlyphWidth && Glyph_Cell(text[static_cast<size_t>(k)], x, row);
  };
  std::vector<bool> used(static_cast<size_t>(columns) * kGlyphHeight, false);
  for (int row = 0; row < kGlyphHeight; ++row)
    for (int col = 0; col < columns; ++col) {
      if (!filled(col, row) || used[static_cast<size_t>(row) * columns + col]) continue;
      int end = col;
      while (end < columns && filled(end, row)) ++end;
      int bottom = row + 1;
      auto sameRun = [&](int r) {
        for (int c = col; c < end; ++c)
          if (!filled(c, r)) return false;
        return (col == 0 || !filled(col - 1, r)) && (end == columns || !filled(end, r));
      };
      while (bottom < kGlyphHeight && sameRun(bottom)) ++bottom;
      for (int r = row; r < bottom; ++r)
        for (int c = col; c < end; ++c) used[static_cast<size_t>(r) * columns + c] = true;
      B(m, left + col * cell, base + (kGlyphHeight - bottom) * cell, front, left + end * cell,
        base + (kGlyphHeight - row) * cell, front + 0.6, kHouseRail, kAllSides & ~kBack);
      col = end - 1;
    }
}

// The sign: a board on two posts, with its text or bare.
Mesh Sign(const std::string& text) {
  Mesh m;
  B(m, -17, 0, -0.6, -15, 30, 0.6, kHouseWood);
  B(m, 15, 0, -0.6, 17, 30, 0.6, kHouseWood);
  B(m, -16, 14, -0.5, 16, 28, 0.5, kHouseWood);
  if (!text.empty()) Letters(m, text, 0.75, 18.4, 0.5);
  return m;
}

}  // namespace

Mesh Model_Door() {
  // The leaf from the hinge at the origin across the doorway along -z:
  // +90 degrees about the upright axis swings it to -x, open.
  Mesh m;
  B(m, -0.8, 0.2, -kDoorwayWidth + 0.3, 0.8, kDoorHeight - 0.2, -0.2, kHouseWood);
  B(m, -0.8, 0.2, -kDoorwayWidth + 0.3, 0.8, 0.8, -0.2, kHouseRail, kAllSides);  // the kick plate
  for (double face : {-1.0, 1.0}) {
    const double x0 = face * 0.8, x1 = face * 1.6;
    B(m, std::min(x0, x1), 20, -17.6, std::max(x0, x1), 21, -15.4, kHouseRail);  // the handle
  }
  return m;
}

Mesh Model_DoorFrame() {
  // Centred in a 20-unit doorway of a wall along z, 4 thick; the posts
  // stand just inside the wall's ends and the lintel closes the wall above.
  Mesh m;
  for (double side : {-1.0, 1.0}) {
    const double z0 = side * 10, z1 = side * 11.2;
    B(m, -2.3, 0, std::min(z0, z1), 2.3, kDoorHeight, std::max(z0, z1), kHouseRail);
  }
  B(m, -2.3, kDoorHeight, -11.2, 2.3, kDoorHeight + 1.2, 11.2, kHouseRail);
  B(m, -2.1, kDoorHeight + 1.2, -10, 2.1, 52, 10, kHousePlaster);
  return m;
}

Mesh Model_Lock() {
  return Padlock(false);
}
Mesh Model_LockBroken() {
  return Padlock(true);
}
Mesh Model_Window() {
  return BoardedWindow(10, 2.1, 16, 40, false);
}
Mesh Model_WindowBroken() {
  return BoardedWindow(10, 2.1, 16, 40, true);
}
Mesh Model_MapWindow() {
  return BoardedWindow(12, 2.6, 14, 42, false);
}
Mesh Model_MapWindowBroken() {
  return BoardedWindow(12, 2.6, 14, 42, true);
}
Mesh Model_ShutterClosed() {
  return Shutter(10, 12, 45, true);
}
Mesh Model_ShutterOpen() {
  return Shutter(10, 12, 45, false);
}
Mesh Model_DoorShutterClosed() {
  return Shutter(10, 1, kDoorHeight, true);
}
Mesh Model_CameraHead() {
  return CameraBody(false);
}
Mesh Model_CameraHeadB() {
  return CameraBody(true);
}

Mesh Model_CameraHolder() {
  // From the head's pivot up to the ceiling plate.
  Mesh m;
  B(m, -0.4, 0, -0.4, 0.4, 3.6, 0.4, kCameraBody);
  B(m, -1.8, 3.6, -1.8, 1.8, 4, 1.8, kCameraBody);
  B(m, -1, -0.6, -1, 1, 0, 1, kCameraBody);  // the swivel
  return m;
}

Mesh Model_Button() {
  // The button's origin stands 4 above the floor: a pedestal down to the
  // floor and the cap on top.
  Mesh m;
  B(m, -2.5, -4, -2.5, 2.5, 0.4, 2.5, kHouseWood);
  m.Cylinder({0, 0.4, 0}, 1.6, 1.0, 12, kHouseRail);
  return m;
}

Mesh Model_Panel() {
  // Its face (the whole picture of the face it shows) toward the room.
  return Card(10, 21, 10);
}
Mesh Model_Poster() {
  return Card(14, 12, 28);
}
Mesh Model_Print() {
  return Card(20, 22, 10);
}

Mesh Model_Key() {
  // Lying on the floor along x: the bow, the shank, the bit.
  Mesh m;
  const UvRect all{0, 0, 1, 1};
  m.Cylinder({-1.6, 0, 0}, 1.0, 0.4, 8, all, true);
  B(m, -0.7, 0, -0.25, 2.4, 0.4, 0.25, all);
  B(m, 1.6, 0, 0.25, 2.4, 0.4, 0.9, all);
  return m;
}

Mesh Model_Crowbar() {
  // Lying along x: the bar, the hook at +x and the flattened claw at -x.
  Mesh m;
  B(m, -11, 0, -0.4, 9, 0.8, 0.4, kCrowbarPaint);
  B(m, 9, 0, -0.4, 10.2, 0.8, 2.6, kCrowbarPaint);
  B(m, 7.6, 0, 2.0, 10.2, 0.8, 2.8, kCrowbarSteel);
  B(m, -12.4, 0, -0.6, -11, 0.5, 0.6, kCrowbarSteel);
  return m;
}

Mesh Model_Gun() {
  // Lying on its side on the floor, the barrel along +x.
  Mesh m;
  B(m, -1.5, 0, -0.35, 4.5, 0.7, 0.35, kGunSteel);
  m.CylinderX({4.5, 0.35, 0}, 0.28, 0.8, 8, kGunSteel);
  B(m, -1.4, 0, 0.35, 0.2, 0.6, 2.8, kGunGrip);
  B(m, 0.2, 0.1, 0.35, 1.2, 0.5, 1.3, kGunSteel);  // the trigger guard
  return m;
}

// The moon's place is high (its room piece sets z 80) and its sphere hangs
// kMoonDrop below it: seen from the last scene's camera, which looks a
// little down, it stands above the player's head and inside the fog.
Mesh Model_Moon() {
  Mesh m;
  m.Sphere({0, -kMoonDrop, 0}, 12, 12, 20, {0, 0, 1, 1});
  return m;
}

Mesh Model_Sky() {
  Mesh m;
  m.InwardBox({-kSkyHalfSide, -kSkyHalfSide, -kSkyHalfSide}, {kSkyHalfSide, kSkyHalfSide, kSkyHalfSide},
              {0, 0, 1, 1});
  return m;
}

Mesh Model_ShapesEnglish() {
  return Sign("GET OUT");
}
Mesh Model_ShapesItalian() {
  return Sign("VATTENE");
}
Mesh Model_ShapesBlank() {
  return Sign("");
}

}  // namespace props
