#pragma once
// The game itself played by the runner under recorded input: the content
// build's probe variant of data.win, in English, with its save area under a
// folder of the test's own.
#include <string>
#include <vector>

#include "route/route_builder.h"
#include "runner_process.h"

struct GameRun {
  RunnerRun run;
  std::string saves;  // the game's save folder
};

// Plays the route from a fresh save area below folder, holding `saveIni`
// first when it is not empty; `environment` adds NAME=value entries and
// `arguments` options after the runner's own ("-noaudio").
GameRun Game_Play(const route::Route& r, const std::string& folder, const std::string& saveIni = "",
                  const std::vector<std::string>& environment = {},
                  const std::vector<std::string>& arguments = {});

// Exit 0 through game_end, and no script error on the way.
void Game_ExpectCleanEnd(const RunnerRun& run);
