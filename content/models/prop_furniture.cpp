// The furniture: every piece stands on the floor centred on its origin,
// its front toward +z. Sizes are room units (the player is 44 tall).
#include "models/prop_models.h"
#include "pictures/texture_layout.h"

namespace props {
namespace {

using namespace pictures;

void B(Mesh& m, double x0, double y0, double z0, double x1, double y1, double z1, UvRect uv,
       uint8_t sides = kAllSides) {
  m.Box({x0, y0, z0}, {x1, y1, z1}, uv, sides);
}

// Four square legs under a top of half sides (hx, hz).
void Legs(Mesh& m, double hx, double hz, double height, double side, UvRect uv) {
  for (double sx : {-1.0, 1.0})
    for (double sz : {-1.0, 1.0}) {
      const double x = sx * (hx - side), z = sz * (hz - side);
      B(m, x - side, 0, z - side, x + side, height, z + side, uv);
    }
}

Mesh Table(double hx, double hz, double height) {
  Mesh m;
  Legs(m, hx - 0.5, hz - 0.5, height - 1, 0.7, SwatchUv(kDarkWood));
  B(m, -hx, height - 1, -hz, hx, height, hz, SwatchUv(kLightWood));
  return m;
}

// A padded seat of `width`: the base, the cushion, the back and two arms.
Mesh Sofa(double width) {
  Mesh m;
  const double hx = width / 2, hz = 10;
  const UvRect leather = SwatchUv(kLeather);
  B(m, -hx, 1, -hz, hx, 7, hz, leather);
  const int cushions = width > 30 ? 2 : 1;
  const double cushion = (width - 6) / cushions;
  for (int k = 0; k < cushions; ++k) {
    const double x = -hx + 3 + k * cushion;
    B(m, x + 0.1, 7, -hz + 4, x + cushion - 0.1, 10, hz - 0.5, leather);
  }
  B(m, -hx, 7, -hz, hx, 21, -hz + 4, leather);
  for (double side : {-1.0, 1.0}) {
    const double x0 = side * hx, x1 = side * (hx - 3);
    B(m, std::min(x0, x1), 7, -hz + 4, std::max(x0, x1), 14, hz, leather);
  }
  Legs(m, hx, hz, 1, 0.6, SwatchUv(kDarkWood));
  return m;
}

// Posts at the corners and `levels` shelves, boxes on some of them.
Mesh Shelf(double width, double height, int levels, int boxesEvery) {
  Mesh m;
  const double hx = width / 2, hz = 6;
  for (double sx : {-1.0, 1.0})
    for (double sz : {-1.0, 1.0})
      B(m, sx * hx - (sx > 0 ? 0.8 : 0), 0, sz * hz - (sz > 0 ? 0.8 : 0), sx * hx + (sx < 0 ? 0.8 : 0),
        height, sz * hz + (sz < 0 ? 0.8 : 0), kShelfSteel);
  for (int k = 0; k < levels; ++k) {
    const double y = 1 + k * (height - 2) / (levels - 1);
    B(m, -hx + 0.8, y - 0.4, -hz + 0.8, hx - 0.8, y + 0.4, hz - 0.8, kShelfSteel);
    if (k + 1 == levels || (k % boxesEvery) != 0) continue;
    const double shelfGap = (height - 2) / (levels - 1) - 1.5;
    for (int b = 0; b < 2; ++b) {
      const double x = -hx + 2 + b * (hx - 1), w = hx - 4 - b * 2;
      B(m, x, y + 0.4, -hz + 1.5, x + w, y + 0.4 + shelfGap * (0.6 + 0.3 * b), hz - 1.5, kShelfBox);
    }
  }
  return m;
}

// Drawers down a cabinet's front, each with its handle.
void Drawers(Mesh& m, double hx, double front, double y0, double y1, int count, UvRect uv) {
  const double h = (y1 - y0) / count;
  for (int k = 0; k < count; ++k) {
    const double y = y0 + k * h;
    B(m, -hx + 0.6, y + 0.3, front, hx - 0.6, y + h - 0.3, front + 0.4, uv);
    B(m, -2, y + h / 2 - 0.4, front + 0.4, 2, y + h / 2 + 0.4, front + 1.0, SwatchUv(kChrome));
  }
}

}  // namespace

Mesh Model_TableBig() {
  return Table(20, 12, 19);
}
Mesh Model_TableSmall() {
  return Table(10, 10, 19);
}
Mesh Model_Sofa() {
  return Sofa(22);
}
Mesh Model_SofaDouble() {
  return Sofa(44);
}
Mesh Model_Shelf1() {
  return Shelf(32, 40, 4, 1);
}
Mesh Model_Shelf2() {
  return Shelf(32, 44, 5, 2);
}
Mesh Model_Shelf3() {
  return Shelf(24, 28, 3, 1);
}

Mesh Model_Chair() {
  Mesh m;
  Legs(m, 6, 6, 11, 0.6, SwatchUv(kDarkWood));
  B(m, -6, 11, -6, 6, 12, 6, SwatchUv(kLightWood));
  for (double x : {-5.4, 4.2}) B(m, x, 12, -6, x + 1.2, 22, -4.8, SwatchUv(kDarkWood));
  B(m, -6, 17, -6, 6, 22, -5, SwatchUv(kLightWood));
  return m;
}

Mesh Model_Stool() {
  Mesh m;
  Legs(m, 4.5, 4.5, 15, 0.5, SwatchUv(kSteel));
  B(m, -4.5, 15, -4.5, 4.5, 16.5, 4.5, SwatchUv(kRedFabric));
  B(m, -4, 5, -4, 4, 5.6, 4, SwatchUv(kSteel));  // the footrest
  return m;
}

Mesh Model_StoolRound() {
  Mesh m;
  m.Cylinder({0, 0, 0}, 4, 0.6, 16, SwatchUv(kChrome));
  m.Cylinder({0, 0.6, 0}, 0.6, 14.4, 8, SwatchUv(kChrome), false);
  m.Cylinder({0, 15, 0}, 4.5, 1.6, 16, SwatchUv(kRedFabric));
  return m;
}

Mesh Model_Lamp() {
  // A standard lamp: base, pole, shade.
  Mesh m;
  m.Cylinder({0, 0, 0}, 3.5, 0.8, 12, SwatchUv(kBlackMetal));
  m.Cylinder({0, 0.8, 0}, 0.35, 32, 6, SwatchUv(kChrome), false);
  m.Cylinder({0, 31, 0}, 5, 7, 14, SwatchUv(kLampShade));
  return m;
}

Mesh Model_Fridge() {
  Mesh m;
  const UvRect enamel = SwatchUv(kWhiteEnamel);
  B(m, -7, 0.5, -7, 7, 42, 6, enamel);
  B(m, -6.8, 0, -6.8, 6.8, 0.5, 5.8, SwatchUv(kRubber));
  B(m, -7, 27.2, 6, 7, 42, 7, enamel);  // the freezer's door
  B(m, -7, 0.5, 6, 7, 27, 7, enamel);   // the fridge's door
  B(m, 5, 29, 7, 5.8, 36, 7.8, SwatchUv(kChrome));
  B(m, 5, 14, 7, 5.8, 25, 7.8, SwatchUv(kChrome));
  return m;
}

Mesh Model_Kitchen() {
  // A counter of cupboards with a sink, wall cupboards above it.
  Mesh m;
  const UvRect doors = SwatchUv(kCreamPlastic);
  B(m, -20, 1, -7.5, 20, 21, 6.5, doors);
  B(m, -19.5, 0, -7, 19.5, 1, 6, SwatchUv(kBlackMetal));
  B(m, -20.5, 21, -7.5, 20.5, 22.5, 7.5, SwatchUv(kDarkWood));
  for (int k = 0; k < 4; ++k) {
    const double x = -19.5 + k * 10;
    B(m, x, 2, 6.5, x + 9, 20, 7, doors);
    B(m, x + 7, 15, 7, x + 7.6, 19, 7.6, SwatchUv(kChrome));
  }
  // The sink sunk into the top, a tap behind it.
  B(m, 2, 20.5, -3, 12, 22.6, 4, SwatchUv(kChrome), kAllSides & ~kTop);
  B(m, 3, 20.8, -2, 11, 22.6, 3, SwatchUv(kSteel), kTop);
  m.Cylinder({7, 22.5, -5}, 0.5, 5, 6, SwatchUv(kChrome), false);
  B(m, 6.5, 27, -5.5, 7.5, 27.8, -1.5, SwatchUv(kChrome));
  B(m, -20, 32, -7.5, 20, 46, -1.5, doors);
  for (int k = 0; k < 4; ++k) B(m, -19.5 + k * 10, 32.5, -1.5, -10.5 + k * 10, 45.5, -1, doors);
  return m;
}

Mesh Model_Dispenser() {
  // A water cooler: the cabinet, the taps, the bottle upside down on top.
  Mesh m;
  B(m, -5, 0, -5, 5, 30, 5, SwatchUv(kWhiteEnamel));
  B(m, -3, 18, 5, 3, 22, 6, SwatchUv(kBlackMetal));
  for (double x : {-1.6, 1.6}) B(m, x - 0.5, 18.5, 6, x + 0.5, 20, 7, SwatchUv(kRubber));
  B(m, -3, 11, 5, 3, 11.5, 6.5, SwatchUv(kBlackMetal));  // the drip tray
  m.Cylinder({0, 30, 0}, 1.5, 1.5, 8, SwatchUv(kWater), false);
  m.Cylinder({0, 31.5, 0}, 4.2, 11, 14, SwatchUv(kWater));
  return m;
}

Mesh Model_Safe() {
  Mesh m;
  B(m, -7, 0, -7, 7, 16, 6.5, kSafeBody);
  m.Quad({-6, 15, 7}, {6, 15, 7}, {6, 1, 7}, {-6, 1, 7}, kSafeDoor);
  B(m, -6, 1, 6.5, 6, 15, 7, kSafeBody, kAllSides & ~kFront);
  return m;
}

Mesh Model_MetalDrawer() {
  // A filing cabinet of three drawers.
  Mesh m;
  B(m, -6, 0, -7, 6, 32, 6.6, SwatchUv(kSteel));
  Drawers(m, 6, 6.6, 1, 31, 3, SwatchUv(kSteel));
  return m;
}

Mesh Model_Locker() {
  // A staff locker: the body, its door with vents and a handle.
  Mesh m;
  const UvRect paint = SwatchUv(kGreenPaint);
  B(m, -5, 0, -5, 5, 46, 4.6, paint);
  B(m, -4.6, 1, 4.6, 4.6, 45, 5, paint);
  for (int k = 0; k < 4; ++k) B(m, -3, 38 - k * 1.6, 5, 3, 38.6 - k * 1.6, 5.3, SwatchUv(kBlackMetal));
  B(m, 3, 20, 5, 3.6, 26, 5.6, SwatchUv(kChrome));
  return m;
}

Mesh Model_FencedLocker() {
  // A wire cage 12 by 10 about its origin, open at the front, where its
  // door (Model_FencedLockerDoor) closes it.
  Mesh m;
  const UvRect steel = SwatchUv(kSteel), mesh = SwatchUv(kWireMesh);
  for (double sx : {-1.0, 1.0})
    for (double sz : {-1.0, 1.0})
      B(m, sx > 0 ? 5.2 : -6, 0, sz > 0 ? 4.2 : -5, sx > 0 ? 6 : -5.2, 36, sz > 0 ? 5 : -4.2, steel);
  B(m, -6, 0, -5, 6, 0.8, 5, steel);
  B(m, -6, 35.2, -5, 6, 36, 5, steel);
  B(m, -5.2, 0.8, -5, 5.2, 35.2, -4.7, mesh);
  for (double side : {-1.0, 1.0})
    B(m, side > 0 ? 5.5 : -5.8, 0.8, -4.2, side > 0 ? 5.8 : -5.5, 35.2, 4.2, mesh);
  B(m, -5.2, 12, -4.2, 5.2, 12.6, 4.2, steel);  // a shelf
  return m;
}

Mesh Model_FencedLockerDoor() {
  // The cage's front, turning about the upright axis through the origin it
  // shares with its locker: -90 degrees stands it aside within the cage
  // and opens the front.
  Mesh m;
  const UvRect steel = SwatchUv(kSteel);
  B(m, -5.2, 1, 4.3, 5.2, 35, 4.6, SwatchUv(kWireMesh));
  B(m, -5.2, 1, 4.6, 5.2, 2, 5, steel);
  B(m, -5.2, 34, 4.6, 5.2, 35, 5, steel);
  B(m, -5.2, 2, 4.6, -4.4, 34, 5, steel);
  B(m, 4.4, 2, 4.6, 5.2, 34, 5, steel);
  B(m, 3, 17, 5, 4, 20, 5.8, SwatchUv(kBlackMetal));  // the hasp
  return m;
}

Mesh Model_Computer() {
  // A terminal desk: the desk, the monitor with its screen to the front,
  // the keyboard.
  Mesh m;
  B(m, -9, 18, -7, 9, 19, 7, SwatchUv(kSteel));
  for (double x : {-8.4, 7.2}) B(m, x, 0, -6.5, x + 1.2, 18, 6.5, SwatchUv(kSteel));
  B(m, -5.5, 19, -5, 5.5, 28, 1.5, kComputerCase);
  m.Quad({-4.8, 27.4, 1.55}, {4.8, 27.4, 1.55}, {4.8, 20.6, 1.55}, {-4.8, 20.6, 1.55}, kComputerScreen);
  B(m, -5, 19, 2.5, 5, 19.6, 6, kComputerKeys);
  return m;
}

Mesh Model_BabyBed() {
  // A wooden cot: corner posts, rails, bars and the mattress.
  Mesh m;
  for (double sx : {-1.0, 1.0})
    for (double sz : {-1.0, 1.0})
      B(m, sx * 12 - 0.7, 0, sz * 7 - 0.7, sx * 12 + 0.7, 20, sz * 7 + 0.7, kHouseWood);
  B(m, -11.3, 6, -6.3, 11.3, 9, 6.3, kHouseRail);  // the mattress
  for (double sz : {-1.0, 1.0}) {
    B(m, -11.3, 18, sz * 7 - 0.4, 11.3, 19, sz * 7 + 0.4, kHouseWood);
    for (int k = 1; k < 10; ++k) {
      const double x = -12 + k * 2.4;
      B(m, x - 0.3, 9, sz * 7 - 0.3, x + 0.3, 18, sz * 7 + 0.3, kHouseWood, kAllSides & ~(kTop | kBottom));
    }
  }
  for (double sx : {-1.0, 1.0}) B(m, sx * 12 - 0.5, 6, -6.3, sx * 12 + 0.5, 18, 6.3, kHouseWood);
  return m;
}

}  // namespace props
