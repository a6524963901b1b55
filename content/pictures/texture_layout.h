#pragma once
// Where each material sits on the model textures that several models
// share: the pictures paint these rectangles and the models map their
// faces into them. Rectangles are in picture coordinates (u from the left,
// t from the top), inset by a texel so that filtering stays inside.
#include "models/obj_mesh.h"

namespace pictures {

// A rectangle of a picture `side` texels wide and high, from texel
// (x0, y0) to (x1, y1), one texel in from each edge.
constexpr props::UvRect Texels(int side, int x0, int y0, int x1, int y1) {
  return {(x0 + 1.0) / side, (y0 + 1.0) / side, (x1 - 1.0) / side, (y1 - 1.0) / side};
}

// ---- The house (sprite 49): the walls, doors, windows and the sign ---------
// The facility's walls take the whole picture on each side: plaster above,
// a painted rail, a wooden wainscot below.
inline constexpr int kHouseSide = 256;
inline constexpr int kHouseRailTop = 168, kHouseWoodTop = 184;
inline constexpr props::UvRect kHousePlaster = Texels(kHouseSide, 0, 0, 256, kHouseRailTop);
inline constexpr props::UvRect kHouseRail = Texels(kHouseSide, 0, kHouseRailTop, 256, kHouseWoodTop);
inline constexpr props::UvRect kHouseWood = Texels(kHouseSide, 0, kHouseWoodTop, 256, 256);

// ---- The furniture (sprite 62): sixteen swatches of 64 x 64 ----------------
enum Swatch {
  kLightWood,
  kDarkWood,
  kRedFabric,
  kGreyFabric,
  kSteel,
  kBlackMetal,
  kWhiteEnamel,
  kCreamPlastic,
  kGreenPaint,
  kChrome,
  kLampShade,
  kRubber,
  kWater,
  kCeramic,
  kLeather,
  kWireMesh,
};
inline constexpr int kFurnitureSide = 256, kSwatchSide = 64;
constexpr props::UvRect SwatchUv(Swatch s) {
  return Texels(kFurnitureSide, (s % 4) * kSwatchSide, (s / 4) * kSwatchSide, (s % 4 + 1) * kSwatchSide,
                (s / 4 + 1) * kSwatchSide);
}

// ---- Pictures split in halves or quarters ---------------------------------
// The padlock (sprite 0): brass body left, steel shackle right.
inline constexpr props::UvRect kLockBrass = Texels(64, 0, 0, 32, 64), kLockSteel = Texels(64, 32, 0, 64, 64);
// The gun (sprite 13): blued steel above, the grip below.
inline constexpr props::UvRect kGunSteel = Texels(64, 0, 0, 64, 32), kGunGrip = Texels(64, 0, 32, 64, 64);
// The crowbar (sprite 14): red paint above, bare steel below.
inline constexpr props::UvRect kCrowbarPaint = Texels(64, 0, 0, 64, 48),
                               kCrowbarSteel = Texels(64, 0, 48, 64, 64);
// The computer (sprite 59): the screen above, the case and the keys below.
inline constexpr props::UvRect kComputerScreen = Texels(128, 0, 0, 128, 64),
                               kComputerCase = Texels(128, 0, 64, 64, 128),
                               kComputerKeys = Texels(128, 64, 64, 128, 128);
// The camera (sprite 47): dark plastic left, the lens right.
inline constexpr props::UvRect kCameraBody = Texels(64, 0, 0, 32, 64),
                               kCameraLens = Texels(64, 32, 0, 64, 64);
// The storage shelf (sprite 35): galvanised steel left, cardboard right.
inline constexpr props::UvRect kShelfSteel = Texels(128, 0, 0, 64, 128),
                               kShelfBox = Texels(128, 64, 0, 128, 128);
// The safe (sprite 15): the door with its dial fills the picture; the body
// takes the plain paint of its border.
inline constexpr props::UvRect kSafeDoor = {0, 0, 1, 1}, kSafeBody = Texels(128, 0, 0, 12, 12);
// Cards (poster, print, panel faces): the picture on the front, its white
// border on the edges and the back.
inline constexpr props::UvRect kCardFront = {0, 0, 1, 1};
inline constexpr props::UvRect kCardBorder = {0.005, 0.005, 0.02, 0.02};

}  // namespace pictures
