#pragma once
// The game's recorded-input routes, for a window of 960 x 720.
#include <cstdint>
#include <string>

#include "route/route_builder.h"

namespace route {

constexpr int kWindowWidth = 960, kWindowHeight = 720;
// Virtual-key codes the routes press.
constexpr int kKeyAlt = 18, kKeyEscape = 27, kKeyF4 = 115, kKeyW = 87, kKeyA = 65, kKeyS = 83, kKeyD = 68;
// A key the controls do not map: it passes a monologue line and does
// nothing else.
constexpr int kKeyUnmapped = 'K';

// Alt held, then F4 pressed, from frame `at` (the director ends the game).
void AltF4(Route* route, int64_t at);

// `frames` of nothing, then Alt+F4.
Route QuitRoute(int64_t frames);
// The opening monologue passed line by line with the unmapped key, then
// Alt+F4: `lines` pulses, each `every` frames apart, from frame `first`.
Route MonologueRoute(int64_t first, int lines, int64_t every);

// A route by name ("quit", "monologue"); false for an unknown name.
bool NamedRoute(const std::string& name, Route* out);

}  // namespace route
