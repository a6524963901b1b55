#pragma once
// Room changes, game end and restart, sleeping, and the builtins over them.
#include <cstdint>

#include "core/value.h"

// Request a change for the end of the frame (the pending room value).
void Room_Goto(int32_t room, int32_t transition);
void Room_GotoNext(int32_t transition);
void Room_GotoPrevious(int32_t transition);
void Room_Restart();
// Runs the game-end scripts once per run, then requests the end.
void Game_End();
void Game_Restart();

// Waits for milliseconds (at most 3 s; nothing for 0 or less). The wait is
// computed in 64 bits, so large values clamp instead of wrapping.
void Timing_SleepMilliseconds(double milliseconds);
int32_t Timing_GetSchedulerResolution();
void Timing_SetSchedulerResolution(int32_t milliseconds);

// Starts the runner again on another game: the new process gets its
// arguments as a vector (never through a shell). False when it could not
// start.
bool Runner_StartGameChange(const char* executable, const char* parameters, const char* directory);
// Splits launch parameters into words: blanks separate, double quotes group.
void Runner_SplitParameters(const char* parameters, char*** words, int32_t* count);

// Registers room_goto, game_end and the other builtins of this file.
void GameBuiltins_Register();
