#pragma once
// Room changes, game end and restart, sleeping, and the builtins over them.
#include <cstdint>

#include "core/time/timing.h"
#include "core/values/value.h"

// Request a change for the end of the frame (the pending room value).
void Room_Goto(int32_t room, int32_t transition);
void Room_GotoNext(int32_t transition);
void Room_GotoPrevious(int32_t transition);
void Room_Restart();
// Runs the game-end scripts once per run, then requests the end.
void Game_End();
void Game_Restart();

// Compiled code's direct calls.
void Fast_game_end(int32_t argc, RValue** args);
bool Fast_keyboard_check(uint32_t key);

// Registers room_goto, game_end and the other builtins of this file. The
// saved games' four and game_change take their places with bodies that say
// they are not available; the shell's saved games and game change replace
// those bodies (Code_Function_Replace).
void GameBuiltins_Register();
