#include "route/game_route.h"

namespace route {

void AltF4(Route* route, int64_t at) {
  route->Hold(at, 6, kKeyAlt);
  route->Hold(at + 2, 2, kKeyF4);
}

Route QuitRoute(int64_t frames) {
  Route r(kWindowWidth, kWindowHeight);
  AltF4(&r, frames);
  return r;
}

Route MonologueRoute(int64_t first, int lines, int64_t every) {
  Route r(kWindowWidth, kWindowHeight);
  for (int i = 0; i < lines; ++i) r.Hold(first + i * every, 2, kKeyUnmapped);
  AltF4(&r, first + lines * every + 10);
  return r;
}

bool NamedRoute(const std::string& name, Route* out) {
  if (name == "quit") {
    *out = QuitRoute(120);
    return true;
  }
  if (name == "opening") {
    Route r(kWindowWidth, kWindowHeight);
    r.Pulse(60, 3000, kKeyUnmapped);
    r.Hold(3060, 3000, kKeyW);
    AltF4(&r, 6100);
    *out = r;
    return true;
  }
  if (name == "monologue") {
    *out = MonologueRoute(120, 1, 60);
    return true;
  }
  return false;
}

}  // namespace route
