// The game itself under recorded input: the content build's probe variant
// of data.win (an observer in room 0 that prints the story's state and
// keeps the presented frames of milestones), played from a fresh or a
// prepared save folder, in English, on the offscreen window.
#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

#include "game_play.h"
#include "presented_frame.h"
#include "route/game_route.h"
#include "runner_process.h"
#include "saved_screen.h"

namespace {

// A run of the test's own folder.
GameRun PlayGame(const route::Route& r, const std::string& saveIni,
                 const std::vector<std::string>& environment = {}) {
  return Game_Play(r, Runner_TestFolder(), saveIni, environment);
}

// The step of the probe's first line "probe: <step> <text>", or -1.
int StepOf(const std::string& output, const std::string& text) {
  std::smatch m;
  if (!std::regex_search(output, m, std::regex("probe: ([0-9]+) " + text))) return -1;
  return std::stoi(m[1]);
}

// Intro and tour seen, the storage key taken, contract 1 signed.
const char* const kPreparedSave =
    "[introface]\nskip=\"1.000000\"\n[introcam]\nskip=\"1.000000\"\n"
    "[items]\nkey_1=\"1.000000\"\n[agreement]\nagr_lobby=\"1.000000\"\n";

TEST(RunnerGamePath, AFreshStartShowsTheFirstLineAndAltF4EndsIt) {
  route::Route r(route::kWindowWidth, route::kWindowHeight);
  ASSERT_TRUE(route::NamedRoute("monologue", &r));
  const GameRun g = PlayGame(r, "");
  Game_ExpectCleanEnd(g.run);
  std::string missing;
  // Room 0 hands over to the facility with its one director.
  EXPECT_TRUE(InOrder(g.run.output,
                      {"room=rm_facility", "directors=1", "str_num=0", "str_num=1", "milestone opening",
                       "str_num=2", "###game_end###"},
                      &missing))
      << missing << "\n"
      << g.run.output;
  EXPECT_EQ(g.run.output.find("directors=2"), std::string::npos);
  SavedScreen s;
  ASSERT_TRUE(SavedScreen_Read(g.saves + "/opening.png", &s)) << g.run.output;
  ASSERT_EQ(s.width, route::kWindowWidth);
  // The dark fill over most of the frame, the face in the centre, the line
  // typed in white in the bottom band.
  EXPECT_GT(s.Share(0, 0, s.width, s.height, [](uint32_t c) { return Brightness(c) < 20; }), 0.7);
  EXPECT_GT(s.Share(400, 260, 560, 480, [](uint32_t c) { return Brightness(c) > 150; }), 0.5);
  EXPECT_GT(s.Share(0, 610, s.width, 670, [](uint32_t c) { return Near(c, 0xFFFFFF, 40); }), 0.002);
  EXPECT_EQ(s.Share(0, 0, s.width, 200, [](uint32_t c) { return Near(c, 0xFFFFFF, 40); }), 0);
}

// The prepared save played through the camera smoke: its opening, the tour
// and the fade into play are those of a plain run (the probe applies no spot
// before play has faded in), so one run of the runner serves the checks of
// both below.
const GameRun& CameraRun() {
  // The probe applies the spots one after another once play has faded in
  // and ends the game after the last; Alt+F4 is only a backstop.
  static const GameRun run = PlayGame(route::LastLineRoute(8000), kPreparedSave, {"KK_PROBE_CAMERAS=1"});
  return run;
}

TEST(RunnerGamePath, APreparedSaveOpensAtTheLastLineAndPlaysAfterOneKey) {
  const GameRun& g = CameraRun();
  Game_ExpectCleanEnd(g.run);
  EXPECT_EQ(StepOf(g.run.output, "str_num=12"), 1) << g.run.output;
  const int tour = StepOf(g.run.output, "cut_begin=2"), play = StepOf(g.run.output, "cut_begin=0");
  ASSERT_GT(tour, 0) << g.run.output;
  // The tour seen before: only its short fade.
  EXPECT_GT(play, tour);
  EXPECT_LE(play - tour, 110) << g.run.output;
  // The saved key is in the player's hands.
  EXPECT_EQ(StepOf(g.run.output, "key_storage=1"), 1) << g.run.output;
}

// With sound switched off the game plays as with it: the camera builds its
// buses and puts its effects on the main bus as ever, and the prepared save
// goes from its last line through the tour's fade into play, where the
// player gets up (W held from the first frames of play, let go before it
// stands), seen as a player sees it.
TEST(RunnerGamePath, WithoutSoundThePreparedSavePlaysIntoPlay) {
  route::Route r(route::kWindowWidth, route::kWindowHeight);
  r.Hold(200, 2, route::kKeyUnmapped);
  route::Walk walk(&r, 310);
  walk.HoldFromHere(route::kKeyW, 250).Wait(560);
  route::AltF4(&r, walk.At());
  ASSERT_EQ(walk.Error(), "");
  const GameRun g = Game_Play(r, Runner_TestFolder(), kPreparedSave, {}, {"-noaudio"});
  Game_ExpectCleanEnd(g.run);
  const std::string& out = g.run.output;
  EXPECT_EQ(StepOf(out, "str_num=12"), 1) << out;
  const int tour = StepOf(out, "cut_begin=2"), play = StepOf(out, "cut_begin=0");
  ASSERT_GT(tour, 0) << out;
  EXPECT_GT(play, tour) << out;
  EXPECT_GT(StepOf(out, "milestone play"), play) << out;
  PresentedFrame_ExpectRoomSeen(g, "play");
}

TEST(RunnerGamePath, EveryCameraSpotShowsSomething) {
  const GameRun& g = CameraRun();
  Game_ExpectCleanEnd(g.run);
  std::smatch m;
  const std::string& out = g.run.output;
  ASSERT_TRUE(std::regex_search(out, m, std::regex("probe: cameras done ([0-9]+)"))) << out;
  const int spots = std::stoi(m[1]);
  EXPECT_GE(spots, 31);
  for (int n = 0; n < spots; ++n) {
    const std::string name = "camera_" + std::to_string(n);
    SavedScreen s;
    ASSERT_TRUE(SavedScreen_Read(g.saves + "/" + name + ".png", &s)) << "spot " << n;
    // Night views outdoors are dim but drawn: many colours, none filling
    // the frame.
    EXPECT_GE(s.Colours(), 32u) << "spot " << n << " is all dark";
    EXPECT_LT(s.CommonestShare(), 0.6) << "spot " << n << " is all dark";
    // As presented: lit, floored, the label readable (the player stands
    // where the prepared save left it, seen from other rooms too). A spot
    // outside the facility's grounds (the far moon's, where the last scare
    // takes the player) looks at the night sky by design.
    std::smatch at;
    const std::regex where("probe: camera " + std::to_string(n) + " [0-9]+ at (-?[0-9]+) (-?[0-9]+)");
    ASSERT_TRUE(std::regex_search(out, at, where)) << "spot " << n;
    if (std::stoi(at[1]) < 0 || std::stoi(at[2]) < 0) continue;
    PresentedFrame_ExpectRoomSeen(g, name, false);
  }
}

}  // namespace
