#pragma once
// The panel puzzle's solution: the face (0 to 4) each of the four wall
// panels must show, by panel_id. The panels' code reads it, and the print in
// the common room pictures the same faces.
#include <cstdint>

namespace game_assets {

inline constexpr int32_t kPanelSolution[4] = {3, 1, 4, 2};

}  // namespace game_assets
