// The game's whole path from a fresh save folder: the full route played on
// the probe variant of the game, every milestone the probe reports reached in
// the path's order, the game ended by Escape on the last credit, no script
// error, and the save holding the story's progress. Minutes of frames: only
// an optimised build plays it.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "route/game_route.h"
#include "runner_process.h"

namespace {

TEST(RunnerGameRoute, TheWholePathEndsOnTheLastCreditWithEscape) {
#ifndef NDEBUG
  GTEST_SKIP() << "the whole path plays in the release build";
#endif
  route::Route r(route::kWindowWidth, route::kWindowHeight);
  std::string walkError;
  ASSERT_TRUE(route::NamedRoute("full", &r, nullptr, &walkError));
  ASSERT_TRUE(r.Error().empty()) << r.Error();
  ASSERT_TRUE(walkError.empty()) << walkError;
  const std::string folder = Runner_TestFolder();
  const std::string input = folder + "/full.rec";
  ASSERT_TRUE(r.Write(input));
  std::string data = "XDG_DATA_HOME=", config = "XDG_CONFIG_HOME=";
  data.append(folder).append("/data");
  config.append(folder).append("/config");
  const RunnerRun run = Runner_Run({"-game", KK_GAME_DIR "/probe.win", "-playback", input},
                                   {"SDL_VIDEODRIVER=offscreen", "SDL_AUDIODRIVER=dummy", "LANG=en_US.UTF-8", data, config});
  ASSERT_EQ(run.status, 0) << run.output.substr(run.output.size() > 4000 ? run.output.size() - 4000 : 0);
  EXPECT_EQ(run.output.find("ERROR in"), std::string::npos);
  EXPECT_EQ(run.output.find("FATAL ERROR"), std::string::npos);
  EXPECT_EQ(run.output.find("deaths=1"), std::string::npos);

  std::vector<std::string> milestones;
  for (const char* name :
       {"opening", "tour", "play", "computer", "contract_1", "door_13", "storage_key", "storage_door", "locker_key",
        "clinic_key", "crowbar", "clinic_door", "gun", "doll_down", "contract_2", "padlocked_door", "panels",
        "door_14", "camera_down", "camera", "keeper_off", "last_scare", "moon", "moon_framed", "moon_1", "moon_2",
        "moon_3", "moon_4", "moon_5", "moon_6", "moon_7", "credits_1", "credits_2", "credits_3", "credits_4",
        "credits"})
    milestones.push_back(std::string(" milestone ").append(name).append("\n"));
  // Escape ends the game on the last credit, before the Alt+F4 the route
  // keeps for a run that went wrong.
  milestones.push_back("###game_end###0");
  std::string missing;
  EXPECT_TRUE(InOrder(run.output, milestones, &missing)) << "missing in order: " << missing;
  const int64_t lastStep = [&] {
    const size_t end = run.output.rfind(" milestone credits\n");
    if (end == std::string::npos) return int64_t{-1};
    const size_t begin = run.output.rfind("probe: ", end);
    return static_cast<int64_t>(std::atoll(run.output.c_str() + begin + 7));
  }();
  EXPECT_LT(lastStep + 60, r.Length()) << "the last credit came too late for Escape";

  const std::string save = Runner_ReadFile(folder + "/data/tessera/vessarine/save.ini");
  // The save file's lines end in CR LF.
  for (const char* want : {"[introface]\r\nskip=\"1.000000\"", "[introcam]\r\nskip=\"1.000000\"",
                           "agr_lobby=\"1.000000\"", "deaths=\"0.000000\""})
    EXPECT_NE(save.find(want), std::string::npos) << want << " not in\n" << save;
}

}  // namespace
