// Writes one of the game's recorded-input routes as a -playback file:
//   make_game_route <name> <file>
#include <cstdio>

#include "route/game_route.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr,
                 "usage: make_game_route <quit|monologue|opening|last-line|first-rooms|full> <file>\n");
    return 2;
  }
  route::Route r(route::kWindowWidth, route::kWindowHeight);
  std::vector<std::pair<std::string, int64_t>> marks;
  std::string walkError;
  if (!route::NamedRoute(argv[1], &r, &marks, &walkError)) {
    std::fprintf(stderr, "make_game_route: no route named %s\n", argv[1]);
    return 2;
  }
  if (!r.Error().empty() || !walkError.empty()) {
    std::fprintf(stderr, "make_game_route: %s\n", r.Error().empty() ? walkError.c_str() : r.Error().c_str());
    return 1;
  }
  for (const auto& [name, frame] : marks)
    std::printf("make_game_route: %s at frame %lld\n", name.c_str(), static_cast<long long>(frame));
  if (!r.Write(argv[2])) {
    std::fprintf(stderr, "make_game_route: cannot write %s\n", argv[2]);
    return 1;
  }
  std::printf("make_game_route: %s, %lld frames\n", argv[2], static_cast<long long>(r.Length()));
  return 0;
}
