#include "game_play.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

GameRun Game_Play(const route::Route& r, const std::string& folder, const std::string& saveIni,
                  const std::vector<std::string>& environment, const std::vector<std::string>& arguments) {
  GameRun g;
  g.saves = folder + "/data/tessera/vessarine";
  std::filesystem::remove_all(folder + "/data");
  std::filesystem::create_directories(g.saves);
  if (!saveIni.empty()) std::ofstream(g.saves + "/save.ini") << saveIni;
  const std::string input = folder + "/route.rec";
  EXPECT_TRUE(r.Error().empty()) << r.Error();
  EXPECT_TRUE(r.Write(input));
  std::vector<std::string> env = {"XDG_DATA_HOME=" + folder + "/data",
                                  "XDG_CONFIG_HOME=" + folder + "/config", "LANG=en_US.UTF-8"};
  env.insert(env.end(), environment.begin(), environment.end());
  std::vector<std::string> args = {"-game", std::string(KK_GAME_DIR) + "/probe.win", "-stepplayback", input};
  args.insert(args.end(), arguments.begin(), arguments.end());
  g.run = Runner_Run(args, env);
  return g;
}

void Game_ExpectCleanEnd(const RunnerRun& run) {
  EXPECT_EQ(run.status, 0);
  EXPECT_NE(run.output.find("###game_end###0"), std::string::npos);
  EXPECT_EQ(run.output.find("ERROR in"), std::string::npos);
  EXPECT_EQ(run.output.find("FATAL ERROR"), std::string::npos);
}
