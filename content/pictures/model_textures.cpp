// The materials of the models: one picture per texture the models sample,
// laid out as texture_layout.h says.
#include <cmath>

#include "models/character_models.h"
#include "pictures/pictures.h"
#include "pictures/texture_layout.h"

namespace pictures {
namespace {

constexpr double kPi = 3.14159265358979323846;

Canvas Material(int w, int h, Rgb base, double amount, int cell, uint32_t seed) {
  Canvas c(w, h, base);
  c.Noise(0, 0, w, h, amount, cell, seed);
  return c;
}

// Brushed metal: fine streaks along x.
void Brushed(Canvas& c, int x0, int y0, int x1, int y1, Rgb base, uint32_t seed) {
  for (int y = y0; y < y1; ++y)
    for (int x = x0; x < x1; ++x)
      c.Set(x, y, Shade(base, 0.9 + 0.14 * Hash01(x / 9, y, seed) + 0.06 * Hash01(x, y, seed + 1)));
}

Canvas House() {
  Canvas c(kHouseSide, kHouseSide, 0x9AA294);
  c.Noise(0, 0, kHouseSide, kHouseRailTop, 0.10, 16, 49);
  // Damp stains low on the plaster.
  for (int y = 96; y < kHouseRailTop; ++y)
    for (int x = 0; x < kHouseSide; ++x)
      if (Hash01(x / 24, 0, 5) > 0.5)
        c.Set(x, y, Shade(c.Get(x, y), 1 - 0.25 * (y - 96) / 72.0 * Hash01(x / 24, 1, 5)));
  c.Fill(0, kHouseRailTop, kHouseSide, kHouseWoodTop, 0xD8D4C8);
  c.Fill(0, kHouseWoodTop - 3, kHouseSide, kHouseWoodTop, 0x8C887C);
  c.Planks(0, kHouseWoodTop, kHouseSide, kHouseSide, 0x5A3C24, 32, 49);
  return c;
}

Canvas Manor() {
  Canvas c(256, 256, 0x5A1E22);
  // Wallpaper: a diamond pattern above, dark panelling below.
  for (int y = 0; y < 176; ++y)
    for (int x = 0; x < 256; ++x) {
      const int dx = std::abs((x % 32) - 16), dy = std::abs((y % 32) - 16);
      if (dx + dy == 12 || dx + dy == 13) c.Set(x, y, 0x8A6A3A);
    }
  c.Noise(0, 0, 256, 176, 0.12, 8, 24);
  c.Fill(0, 176, 256, 184, 0x3A2A1A);
  c.Planks(0, 184, 256, 256, 0x3E2614, 64, 24);
  return c;
}

void Swatch(Canvas& c, Swatch s, Rgb base, double amount, int cell) {
  const int x0 = (s % 4) * kSwatchSide, y0 = (s / 4) * kSwatchSide;
  c.Fill(x0, y0, x0 + kSwatchSide, y0 + kSwatchSide, base);
  c.Noise(x0, y0, x0 + kSwatchSide, y0 + kSwatchSide, amount, cell, 62 + s);
}

Canvas Furniture() {
  Canvas c(kFurnitureSide, kFurnitureSide);
  c.Planks(0, 0, 64, 64, 0xA8804E, 16, 1);
  c.Planks(64, 0, 128, 64, 0x4A2E1A, 16, 2);
  Swatch(c, kRedFabric, 0x7A2424, 0.12, 2);
  Swatch(c, kGreyFabric, 0x6A6C70, 0.12, 2);
  Brushed(c, 0, 64, 64, 128, 0x8E9298, 3);
  Swatch(c, kBlackMetal, 0x26282C, 0.10, 4);
  Swatch(c, kWhiteEnamel, 0xE4E4DC, 0.04, 16);
  Swatch(c, kCreamPlastic, 0xD8CCA8, 0.05, 8);
  Swatch(c, kGreenPaint, 0x4A6A52, 0.08, 8);
  Brushed(c, 64, 128, 128, 192, 0xC8CCD4, 4);
  Swatch(c, kLampShade, 0xF0E2B0, 0.04, 16);
  Swatch(c, kRubber, 0x181818, 0.06, 2);
  Swatch(c, kWater, 0x6CA0C8, 0.06, 16);
  Swatch(c, kCeramic, 0xF2F0EA, 0.03, 16);
  Swatch(c, kLeather, 0x5A3A26, 0.14, 4);
  // The fence: a steel grid over a dark inside.
  c.Fill(192, 192, 256, 256, 0x141414);
  for (int y = 192; y < 256; ++y)
    for (int x = 192; x < 256; ++x)
      if ((x - y + 256) % 8 < 2 || (x + y) % 8 < 2) c.Set(x, y, 0x9A9EA4);
  return c;
}

Canvas Lock() {
  Canvas c = Material(64, 64, 0xB08A3A, 0.12, 4, 0);
  Brushed(c, 32, 0, 64, 64, 0xA0A4AC, 0);
  return c;
}

Canvas Gun() {
  Canvas c(64, 64);
  Brushed(c, 0, 0, 64, 32, 0x2E3034, 13);
  c.Fill(0, 32, 64, 64, 0x4A3020);
  for (int y = 32; y < 64; ++y)
    for (int x = 0; x < 64; ++x)
      if ((x + y) % 4 == 0 || (x - y + 64) % 4 == 0) c.Set(x, y, 0x36200F);
  return c;
}

Canvas Crowbar() {
  Canvas c = Material(64, 64, 0xA02020, 0.10, 4, 14);
  Brushed(c, 0, 48, 64, 64, 0x8A8E94, 14);
  return c;
}

Canvas Safe() {
  Canvas c = Material(128, 128, 0x3C4A44, 0.06, 8, 15);
  c.Frame(12, 12, 116, 116, 3, 0x26302C);
  c.Disc(64, 64, 22, 0x20242A);
  c.Disc(64, 64, 17, 0xB8BCC4);
  for (int k = 0; k < 20; ++k) {
    const double a = 2 * kPi * k / 20;
    c.Disc(64 + 19.5 * std::cos(a), 64 + 19.5 * std::sin(a), 1, 0xE8E8E8);
  }
  c.Fill(62, 48, 66, 64, 0x404448);
  c.Fill(88, 58, 108, 70, 0xB8BCC4);  // the handle
  return c;
}

Canvas Computer() {
  Canvas c(128, 128, 0x0C1A10);
  // The screen: green lines of text on black.
  for (int line = 0; line < 6; ++line) {
    const int len = 40 + static_cast<int>(Hash01(line, 0, 59) * 60);
    c.Fill(10, 8 + line * 9, 10 + len, 12 + line * 9, 0x48C868);
  }
  c.Frame(0, 0, 128, 64, 4, 0x2A2A2A);
  c.Fill(0, 64, 64, 128, 0xC8C0A8);
  c.Noise(0, 64, 64, 128, 0.05, 8, 59);
  c.Fill(64, 64, 128, 128, 0x2A2A2A);
  for (int y = 66; y < 126; y += 8)
    for (int x = 66; x < 126; x += 8) c.Fill(x, y, x + 6, y + 6, 0xB8B4A8);
  return c;
}

Canvas Camera() {
  Canvas c = Material(64, 64, 0x303236, 0.06, 4, 47);
  c.Fill(32, 0, 64, 64, 0x101014);
  c.Disc(48, 32, 13, 0x202C3A);
  c.Disc(48, 32, 8, 0x0A0E14);
  c.Disc(44, 28, 2.5, 0x8AB0D8);
  c.Disc(40, 8, 3, 0xC02020);  // the recording light
  return c;
}

Canvas Shelf() {
  Canvas c(128, 128);
  Brushed(c, 0, 0, 64, 128, 0x9CA2A8, 35);
  for (int y = 8; y < 128; y += 16) c.Disc(32, y, 2.5, 0x50545A);
  c.Fill(64, 0, 128, 128, 0xA07A4A);
  c.Noise(64, 0, 128, 128, 0.08, 4, 35);
  c.Fill(64, 56, 128, 64, 0xC8B48A);  // tape
  return c;
}

Canvas Moon() {
  Canvas c = Material(256, 128, 0xC8C8C0, 0.10, 16, 33);
  for (int k = 0; k < 40; ++k) {
    const double x = Hash01(k, 1, 33) * 256, y = 16 + Hash01(k, 2, 33) * 96, r = 2 + Hash01(k, 3, 33) * 9;
    c.Ring(x, y, r * 0.75, r, 0xE0E0D8);
    c.Disc(x, y, r * 0.75, 0x9A9A94);
  }
  return c;
}

Canvas Sky() {
  Canvas c(256, 256);
  for (int y = 0; y < 256; ++y)
    for (int x = 0; x < 256; ++x) c.Set(x, y, Mix(0x141C30, 0x06080E, y / 255.0));
  for (int k = 0; k < 180; ++k) {
    const int x = static_cast<int>(Hash01(k, 1, 46) * 256), y = static_cast<int>(Hash01(k, 2, 46) * 256);
    c.Set(x, y, Mix(0x9098A8, 0xFFFFFF, Hash01(k, 3, 46)));
  }
  return c;
}

Canvas Shutter() {
  Canvas c(128, 128);
  for (int y = 0; y < 128; ++y) {
    const int in = y % 16;
    const double light = in < 2 ? 0.55 : in < 4 ? 1.15 : 1.0 - 0.02 * (in - 4);
    for (int x = 0; x < 128; ++x) c.Set(x, y, Shade(0x8A8E90, light * (0.95 + 0.08 * Hash01(x / 6, y, 63))));
  }
  return c;
}

Canvas Fridge() {
  Canvas c = Material(64, 128, 0xE4E4DC, 0.03, 16, 34);
  c.Fill(0, 44, 64, 46, 0x9A9A94);
  c.Fill(52, 10, 56, 36, 0xB0B4BA);
  c.Fill(52, 54, 56, 90, 0xB0B4BA);
  return c;
}

// The characters' palettes, as their model files carry them.
Canvas Palette(characters::Character who) {
  const pmf_file::Texture t = characters::build_character(who).textures.at(0);
  Canvas c(t.width, t.height);
  for (int y = 0; y < t.height; ++y)
    for (int x = 0; x < t.width; ++x) {
      const uint8_t* p = &t.rgba[(static_cast<size_t>(y) * t.width + x) * 4];
      c.Set(x, y, (Rgb{p[0]} << 16) | (Rgb{p[1]} << 8) | p[2]);
    }
  return c;
}

}  // namespace

std::vector<Canvas> Paint_ModelTexture(int32_t sprite) {
  switch (sprite) {
    case 0:
      return {Lock()};
    case 2:
      return {Palette(characters::kToy)};
    case 11:
      return {Palette(characters::kDoll)};
    case 13:
      return {Gun()};
    case 14:
      return {Crowbar()};
    case 15:
      return {Safe()};
    case 19:
      return {Material(64, 64, 0xC09A48, 0.14, 4, 19)};
    case 24:
      return {Manor()};
    case 25:
      return {Palette(characters::kKeeper)};
    case 33:
      return {Moon()};
    case 34:
      return {Fridge()};
    case 35:
      return {Shelf()};
    case 46:
      return {Sky()};
    case 47:
      return {Camera()};
    case 49:
      return {House()};
    case 59:
      return {Computer()};
    case 62:
      return {Furniture()};
    case 63:
      return {Shutter()};
    default:
      return {};
  }
}

}  // namespace pictures
