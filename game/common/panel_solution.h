#pragma once
// The answers of the facility's two puzzles, which the game's code checks
// and its pictures show: one place for each, so that a clue and its check
// cannot drift apart.
#include <cstdint>

namespace game_assets {

// The panel puzzle: the face (0 to 4) each of the four wall panels must
// show, by panel_id. The panels' code reads it, and the print in the common
// room pictures the same faces.
inline constexpr int32_t kPanelSolution[4] = {3, 1, 4, 2};

// The keypad's answer, which opens the shutters: nine of the keypad's
// digits 1 to 9 (it has no 0 key). The director compares what is typed
// with it, and the poster in the lobby shows it.
inline constexpr char kKeypadAnswer[] = "752961384";

}  // namespace game_assets
