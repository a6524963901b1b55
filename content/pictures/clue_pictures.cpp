// The pictures that tell the player something: the poster with the
// keypad's answer, the print of the panels' right faces, the panels' faces,
// the opening's talking face, the keeper's face and the facing marker.
#include <cmath>

#include "game/common/panel_solution.h"
#include "pictures/pictures.h"

namespace pictures {
namespace {

constexpr int kPanelSide = 64, kPanelBorder = 4;
constexpr Rgb kPanelColours[4] = {0x8A2A2A, 0x2A4A8A, 0x2A7A3A, 0xA08A20};

Canvas Transparent(int w, int h) {
  Canvas c(w, h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) c.SetAlpha(x, y, 0, 0);
  return c;
}

bool InTriangle(double px, double py, const double v[6]) {
  auto side = [&](int a, int b) {
    return (v[b] - v[a]) * (py - v[a + 1]) - (v[b + 1] - v[a + 1]) * (px - v[a]);
  };
  const double d0 = side(0, 2), d1 = side(2, 4), d2 = side(4, 0);
  return (d0 >= 0 && d1 >= 0 && d2 >= 0) || (d0 <= 0 && d1 <= 0 && d2 <= 0);
}

// The five symbols a panel turns through: a circle, a triangle, a square,
// a cross and a diamond.
void Symbol(Canvas& c, int face, double cx, double cy, double r, Rgb colour) {
  for (int y = static_cast<int>(cy - r) - 1; y <= static_cast<int>(cy + r) + 1; ++y)
    for (int x = static_cast<int>(cx - r) - 1; x <= static_cast<int>(cx + r) + 1; ++x) {
      const double dx = x + 0.5 - cx, dy = y + 0.5 - cy;
      bool in = false;
      switch (face) {
        case 0:
          in = std::hypot(dx, dy) <= r;
          break;
        case 1: {
          const double v[6] = {0, -r, r * 0.9, r * 0.75, -r * 0.9, r * 0.75};
          in = InTriangle(dx, dy, v);
          break;
        }
        case 2:
          in = std::abs(dx) <= r * 0.8 && std::abs(dy) <= r * 0.8;
          break;
        case 3:
          in = (std::abs(dx) <= r * 0.28 || std::abs(dy) <= r * 0.28) && std::abs(dx) <= r &&
               std::abs(dy) <= r;
          break;
        default:
          in = std::abs(dx) + std::abs(dy) <= r;
          break;
      }
      if (in) c.Set(x, y, colour);
    }
}

Canvas PanelFace(int panel, int face) {
  Canvas c(kPanelSide, kPanelSide, 0x303030);
  c.Fill(kPanelBorder, kPanelBorder, kPanelSide - kPanelBorder, kPanelSide - kPanelBorder,
         kPanelColours[panel]);
  c.Noise(kPanelBorder, kPanelBorder, kPanelSide - kPanelBorder, kPanelSide - kPanelBorder, 0.08, 8,
          52 + panel);
  Symbol(c, face, kPanelSide / 2.0, kPanelSide / 2.0, 18, 0xF0F0E8);
  return c;
}

// Four tiles in panel order, each its panel's colour with its right face.
Canvas Print() {
  Canvas c(256, 128, 0xF4F0E4);
  c.Frame(0, 0, 256, 128, 8, 0xFFFFFF);
  c.Noise(8, 8, 248, 120, 0.03, 16, 18);
  for (int k = 0; k < 4; ++k) {
    const int x = 20 + k * 58;
    c.Paste(PanelFace(k, game_assets::kPanelSolution[k]), x, 28, x + 48, 76);
    c.Text(std::string(1, static_cast<char>('1' + k)), x + 21, 88, 1, 0x404040);
  }
  return c;
}

Canvas Poster(int language) {
  Canvas c(128, 256, 0xEAE4D4);
  c.Frame(0, 0, 128, 256, 8, 0x7A1A1A);
  c.Noise(8, 8, 120, 248, 0.04, 16, 28 + language);
  const std::vector<std::string> lines = Pictures_PosterLines(language);
  c.TextCentred(lines[0], 64, 22, 2, 0x202020);
  c.TextCentred(lines[1], 64, 42, 2, 0x202020);
  c.Fill(20, 64, 108, 66, 0x7A1A1A);
  const std::string& answer = lines.back();
  for (size_t row = 0; row * 3 < answer.size(); ++row)
    c.TextCentred(answer.substr(row * 3, 3), 64, 84 + static_cast<int>(row) * 40, 4, 0x101010);
  c.TextCentred(lines[2], 64, 220, 1, 0x7A1A1A);
  return c;
}

// A pale face, its mouth open `open` (0 shut) and as wide as `wide`.
Canvas TalkingFace(double open, double wide, bool finished) {
  Canvas c = Transparent(96, 96);
  for (int y = 0; y < 96; ++y)
    for (int x = 0; x < 96; ++x) {
      const double dx = (x + 0.5 - 48) / 34, dy = (y + 0.5 - 50) / 42;
      if (dx * dx + dy * dy <= 1) c.Set(x, y, Shade(0xD8CCC0, 1.05 - 0.25 * (dx * dx + dy * dy)));
    }
  c.Fill(22, 6, 74, 20, 0x2A1E18);  // hair
  for (int side : {-1, 1}) {
    const double ex = 48 + side * 14;
    if (finished) {
      c.Fill(static_cast<int>(ex) - 6, 41, static_cast<int>(ex) + 6, 43, 0x2A2020);
    } else {
      c.Disc(ex, 42, 6, 0xF4F0EC);
      c.Disc(ex, 42, 3, 0x1A1A20);
    }
  }
  c.Fill(46, 48, 50, 62, Shade(0xD8CCC0, 0.8));  // nose
  if (open < 0.5) {
    c.Fill(static_cast<int>(48 - wide), 72, static_cast<int>(48 + wide), 74, 0x6A2A2A);
  } else {
    for (int y = 0; y < 96; ++y)
      for (int x = 0; x < 96; ++x) {
        const double dx = (x + 0.5 - 48) / wide, dy = (y + 0.5 - 73) / open;
        if (dx * dx + dy * dy <= 1) c.Set(x, y, 0x3A1212);
      }
  }
  return c;
}

Canvas KeeperFace() {
  Canvas c = Transparent(128, 128);
  for (int y = 0; y < 128; ++y)
    for (int x = 0; x < 128; ++x) {
      const double dx = (x + 0.5 - 64) / 36, dy = (y + 0.5 - 66) / 58;
      if (dx * dx + dy * dy <= 1) c.Set(x, y, Shade(0x9A968E, 1.0 - 0.35 * dy * dy));
    }
  c.Noise(28, 8, 100, 124, 0.12, 4, 40);
  for (int side : {-1, 1}) {
    c.Disc(64 + side * 16, 54, 10, 0x0A0808);
    c.Disc(64 + side * 16, 55, 2.5, 0xC01818);
  }
  c.Fill(52, 96, 76, 100, 0x1A0E0E);
  for (int x = 54; x < 76; x += 4) c.Fill(x, 100, x + 2, 104, 0x1A0E0E);  // stitches
  return c;
}

// An arrow along +x about the centre, as the marker turns with the view.
Canvas Marker() {
  Canvas c = Transparent(16, 16);
  c.Fill(2, 7, 10, 9, 0xFFD020);
  for (int k = 0; k < 5; ++k) c.Fill(10 + k, 3 + k, 11 + k, 13 - k, 0xFFD020);
  return c;
}

}  // namespace

std::vector<std::string> Pictures_PosterLines(int language) {
  if (language == 1) return {"CODICE", "SERRANDE", "SOLO PERSONALE", game_assets::kKeypadAnswer};
  return {"SHUTTER", "CODE", "STAFF ONLY", game_assets::kKeypadAnswer};
}

std::vector<Canvas> Paint_Clue(int32_t sprite) {
  switch (sprite) {
    case 7:
      return {Marker()};
    case 18:
      return {Print()};
    case 28:
      return {Poster(0), Poster(1)};
    case 40:
      return {KeeperFace()};
    case 52: {
      std::vector<Canvas> faces;
      for (int k = 0; k < 4; ++k)
        for (int n = 0; n < 5; ++n) faces.push_back(PanelFace(k, n));
      return faces;
    }
    case 53: {
      // Five mouths while talking, then the finished face.
      std::vector<Canvas> frames;
      const double mouths[5][2] = {{0, 8}, {4, 8}, {8, 7}, {11, 9}, {5, 11}};
      for (const auto& m : mouths) frames.push_back(TalkingFace(m[0], m[1], false));
      frames.push_back(TalkingFace(0, 10, true));
      return frames;
    }
    default:
      return {};
  }
}

}  // namespace pictures
