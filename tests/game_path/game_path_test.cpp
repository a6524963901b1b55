// The game's whole recorded route, from a fresh save folder: the release
// pass of ./test.sh plays it on the content build's probe variant (the
// sanitizer build would take too long for some 20,000 drawn frames). The
// probe's lines say when each milestone is first reached; its screens are
// checked by region against what each moment shows.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "route/game_route.h"
#include "runner_process.h"
#include "saved_screen.h"

namespace {

namespace fs = std::filesystem;

struct Played {
  RunnerRun run;
  std::string saves;
};

std::string RunFolder() {
  return fs::path(::testing::TempDir()) / ("game_path_" + std::to_string(::getpid()));
}

// The run's files go when the tests end.
struct RemoveRunFolder : ::testing::Environment {
  void TearDown() override { fs::remove_all(RunFolder()); }
};
const ::testing::Environment* const kRemoveRunFolder = ::testing::AddGlobalTestEnvironment(new RemoveRunFolder);

const Played& FullRun() {
  static const Played played = [] {
    Played p;
    const std::string folder = RunFolder();
    fs::remove_all(folder);
    p.saves = folder + "/data/tessera/vessarine";
    fs::create_directories(p.saves);
    route::Route r(route::kWindowWidth, route::kWindowHeight);
    EXPECT_TRUE(route::NamedRoute("full", &r));
    EXPECT_TRUE(r.Error().empty()) << r.Error();
    EXPECT_TRUE(r.Write(folder + "/full.rec"));
    p.run = Runner_Run({"-game", std::string(KK_GAME_DIR) + "/probe.win", "-playback", folder + "/full.rec"},
                       {"XDG_DATA_HOME=" + folder + "/data", "XDG_CONFIG_HOME=" + folder + "/config",
                        "LANG=en_US.UTF-8"});
    return p;
  }();
  return played;
}

// The text with its line ends as "\n" (the ini writer ends lines with CR LF).
std::string ReadText(const std::string& path) {
  std::ifstream in(path);
  std::stringstream s;
  s << in.rdbuf();
  std::string text = s.str();
  std::erase(text, '\r');
  return text;
}

TEST(GamePath, TheRouteReachesEveryMilestoneInOrderAndEndsCleanly) {
  const Played& p = FullRun();
  EXPECT_EQ(p.run.status, 0);
  EXPECT_NE(p.run.output.find("###game_end###0"), std::string::npos);
  EXPECT_EQ(p.run.output.find("ERROR in"), std::string::npos);
  EXPECT_EQ(p.run.output.find("FATAL ERROR"), std::string::npos);
  // The probe's change lines, in the order the story reaches them.
  const std::vector<std::string> milestones = {
      "str_num=1", "milestone opening", "str_num=12", "cut_begin=2", "camera=20", "camera=7", "camera=21",
      "camera=17", "camera=8", "cut_begin=0", "stance=normal", "milestone play", "isComputer=1",
      "milestone computer", "p_health=3", "agr_lobby=1", "isComputer=0",
      "i_keys=[ 0,1,0,0,", "i_keys=[ 0,1,1,0,", "i_keys=[ 0,1,1,0,1,", "i_weapon=[ 1,1,0,0 ]",
      "i_weapon=[ 1,1,1,0 ]", "bullets=0", "doll_health=2", "###game_end###"};
  std::string missing;
  EXPECT_TRUE(InOrder(p.run.output, milestones, &missing)) << "not reached in order: " << missing;
  EXPECT_EQ(p.run.output.find("stance=dying"), std::string::npos);
}

TEST(GamePath, TheSaveHoldsTheOpeningSeenAndContractOne) {
  const Played& p = FullRun();
  const std::string ini = ReadText(p.saves + "/save.ini");
  for (const char* line : {"[introface]\nskip=\"1.000000\"", "[introcam]\nskip=\"1.000000\"",
                           "agr_lobby=\"1.000000\"", "deaths=\"0.000000\""})
    EXPECT_NE(ini.find(line), std::string::npos) << line << " in:\n" << ini;
}

TEST(GamePath, EachMilestoneScreenShowsItsMoment) {
  const Played& p = FullRun();
  SavedScreen s;
  // The opening: the dark fill, the face, the line typed in white.
  ASSERT_TRUE(SavedScreen_Read(p.saves + "/opening.png", &s));
  EXPECT_GT(s.Share(0, 0, s.width, s.height, [](uint32_t c) { return Near(c, 0x070708, 2); }), 0.7);
  EXPECT_GT(s.Share(400, 260, 560, 480, [](uint32_t c) { return Brightness(c) > 150; }), 0.5);
  EXPECT_GT(s.Share(0, 610, s.width, 670, [](uint32_t c) { return Near(c, 0xFFFFFF, 40); }), 0.002);
  // Play: lit geometry over part of the frame, the red camera label at
  // (32, 32).
  ASSERT_TRUE(SavedScreen_Read(p.saves + "/play.png", &s));
  EXPECT_GT(s.Share(0, 0, s.width, s.height, [](uint32_t c) { return Brightness(c) > 30; }), 0.05);
  EXPECT_GT(s.Share(30, 30, 110, 56, [](uint32_t c) { return (c >> 16) > 180 && (c >> 8 & 0xFF) < 60; }), 0.05);
  // The computer: the grey desktop and its two tabs, the new-agreement one
  // in front.
  ASSERT_TRUE(SavedScreen_Read(p.saves + "/computer.png", &s));
  EXPECT_GT(s.Share(0, 0, s.width, 60, [](uint32_t c) { return Near(c, 0x808080, 4); }), 0.6);
  EXPECT_GT(s.Share(40, 100, 470, 140, [](uint32_t c) { return Near(c, 0xC0C0C0, 4); }), 0.5);
  EXPECT_GT(s.Share(490, 116, 920, 140, [](uint32_t c) { return Near(c, 0x404040, 4); }), 0.5);
}

}  // namespace
