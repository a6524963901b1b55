#include "presented_frame.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <regex>

#include "saved_screen.h"

namespace {

// The mean luma (0..255) of the play area must reach this. The frames a
// player could not make out (the filter's vignette darkening the middle)
// measured 3 to 9; the darkest views that show their room, a dark far
// half over a lit floor, measure about 16. The floor sits between the two.
constexpr double kLumaFloor = 12;
// Below the horizon inside a room the floor (or a wall or prop in front of
// it) covers the sky: a doorway or window may let a little of it through.
constexpr double kSkyBelowMost = 0.02;
// Of the pixels the player's model covers alone, the share the frame must
// show as the model: a prop may stand in front of a hand or a foot.
constexpr double kPlayerShownLeast = 0.8;

}  // namespace

bool PresentedFrame_Read(const std::string& saves, const std::string& output, const std::string& name,
                         PresentedFrame* out) {
  std::smatch m;
  if (!std::regex_search(
          output, m,
          std::regex("probe: [0-9]+ presented " + name +
                     " floor ([0-9]+) ([0-9]+) sky (-?[0-9.]+) player (-?[0-9]+) (-?[0-9]+)\n")))
    return false;
  SavedScreen s;
  if (!SavedScreen_Read(saves + "/" + name + ".png", &s)) return false;
  FrameImage& f = out->image;
  f.width = s.width;
  f.height = s.height;
  f.rgba.resize(s.pixels.size() * 4);
  for (size_t i = 0; i < s.pixels.size(); ++i) {
    f.rgba[i * 4] = static_cast<uint8_t>(s.pixels[i] >> 16);
    f.rgba[i * 4 + 1] = static_cast<uint8_t>(s.pixels[i] >> 8);
    f.rgba[i * 4 + 2] = static_cast<uint8_t>(s.pixels[i]);
    f.rgba[i * 4 + 3] = 255;
  }
  out->floor = {0, std::stoi(m[1]), f.width, std::stoi(m[2])};
  out->skyOnly = std::stod(m[3]);
  out->playerExpected = std::stoi(m[4]);
  out->playerShown = std::stoi(m[5]);
  return true;
}

PresentedFrame PresentedFrame_Of(const GameRun& g, const std::string& name) {
  PresentedFrame f;
  EXPECT_TRUE(PresentedFrame_Read(g.saves, g.run.output, name, &f))
      << name
      << (g.run.output.find("could not write " + name + ".png") != std::string::npos
              ? " was presented but its PNG could not be written (the disk full?)"
              : " was not presented");
  return f;
}

void PresentedFrame_Keep(const std::string& saves, const std::string& folder) {
  namespace fs = std::filesystem;
  std::error_code e;
  fs::remove_all(folder, e);
  fs::create_directories(folder, e);
  for (const fs::directory_entry& entry : fs::directory_iterator(saves, e))
    if (entry.path().extension() == ".png")
      fs::copy_file(entry.path(), fs::path(folder) / entry.path().filename(), e);
}

FrameBox PresentedFrame_PlayArea(const FrameImage& image) {
  return {image.width / 10, image.height / 10, image.width - image.width / 10,
          image.height - image.height / 6};
}

FrameBox PresentedFrame_Label() {
  return {28, 28, 120, 58};
}

FrameBox PresentedFrame_Subtitle(const FrameImage& image) {
  return {image.width / 6, image.height - 100, image.width - image.width / 6, image.height - 60};
}

std::string PresentedFrame_Said(const TextContrast& c) {
  char text[96];
  std::snprintf(text, sizeof(text), "%.2f:1 dE %.0f text %06X on %06X", c.ratio, c.delta, c.text,
                c.background);
  return text;
}

void PresentedFrame_ExpectRoomSeen(const GameRun& g, const std::string& name, bool servesThePlayer) {
  const PresentedFrame f = PresentedFrame_Of(g, name);
  if (f.image.width == 0) return;
  const double luma = FrameCheck_MeanLuma(f.image, PresentedFrame_PlayArea(f.image));
  const double sky = f.skyOnly;
  const TextContrast label = FrameCheck_TextContrast(f.image, PresentedFrame_Label());
  std::printf("presented %s: luma %.1f, sky below the horizon %.3f (rows %d-%d), player %d of %d, label %s\n",
              name.c_str(), luma, sky, f.floor.y0, f.floor.y1, f.playerShown, f.playerExpected,
              PresentedFrame_Said(label).c_str());
  EXPECT_GE(luma, kLumaFloor) << name;
  EXPECT_GE(sky, 0) << name << ": the floor was not measured";
  EXPECT_LE(sky, kSkyBelowMost) << name << ": the sky shows below the horizon";
  // Out of view (or not drawn) there is nothing to see whole.
  if (servesThePlayer && f.playerExpected > 0) {
    EXPECT_GE(f.playerShown, kPlayerShownLeast * f.playerExpected)
        << name << ": the player half painted over";
  }
  EXPECT_TRUE(FrameCheck_Legible(label)) << name << ": the camera label at " << PresentedFrame_Said(label);
}

void PresentedFrame_ExpectSubtitleRead(const GameRun& g, const std::string& name) {
  const PresentedFrame f = PresentedFrame_Of(g, name);
  if (f.image.width == 0) return;
  const TextContrast line = FrameCheck_TextContrast(f.image, PresentedFrame_Subtitle(f.image));
  std::printf("presented %s: subtitle %s\n", name.c_str(), PresentedFrame_Said(line).c_str());
  EXPECT_TRUE(FrameCheck_Legible(line)) << name << ": the subtitle at " << PresentedFrame_Said(line);
}

PresentedFigure PresentedFrame_Figure(const GameRun& g, const std::string& milestone,
                                      const std::string& what) {
  PresentedFigure f;
  std::smatch m;
  const std::string number = "(-?[0-9.]+)";
  if (!std::regex_search(
          g.run.output, m,
          std::regex("probe: [0-9]+ figure " + milestone + " " + what + " camera (-?[0-9]+|-) pixels " +
                     number + " " + number + " box " + number + " " + number + " " + number + " " + number +
                     " luma " + number + " " + number + " standing " + number + "\n")))
    return f;
  f.found = true;
  f.camera = m[1] == "-" ? -1 : std::stoi(m[1]);
  f.seen.expected = std::stoi(m[2]);
  f.seen.shown = std::stoi(m[3]);
  f.seen.box = {std::stoi(m[4]), std::stoi(m[5]), std::stoi(m[6]), std::stoi(m[7])};
  f.seen.inside = std::stod(m[8]);
  f.seen.around = std::stod(m[9]);
  f.seen.standing = std::stoi(m[10]);
  return f;
}

std::string PresentedFrame_Said(const PresentedFigure& f) {
  if (!f.found) return "not drawn";
  char text[160];
  std::snprintf(text, sizeof(text),
                "camera %d, %d px (%d shown), box (%d,%d)-(%d,%d), luma %.1f on %.1f, %d standing out",
                f.camera, f.seen.expected, f.seen.shown, f.seen.box.x0, f.seen.box.y0, f.seen.box.x1,
                f.seen.box.y1, f.seen.inside, f.seen.around, f.seen.standing);
  return text;
}
