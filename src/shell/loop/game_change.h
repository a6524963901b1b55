#pragma once
// Handing over to another game (game_change): the runner starts again on
// it as a child process and this one ends with the child's exit code.
#include <string>
#include <vector>

// Starts the runner again on another game: the new process gets its
// arguments as a vector (never through a shell), shaped by
// GameChange_ChildArguments. What the child does not need is released first
// (sound, buffers, time sources, the wallpaper settings, data structures),
// and the shared block is let through to it for the start. When it has
// ended, the runner's own end is requested with its exit code
// (Runner_RequestEnd). False when it could not start.
bool Runner_StartGameChange(const char* executable, const char* parameters, const char* directory);

// A script's launch parameters as the child's arguments (after its program
// name): its "-game <path>" as the one runner option, the data path, then
// the mark (kGameParametersMark) and every other word as the game's own, so
// that a script cannot set where the child writes its output, records or
// dumps.
std::vector<std::string> GameChange_ChildArguments(const char* parameters);

// Starts executable with argv in directory (null: the current one); the
// child's id in *pid. False when it could not start.
bool Runner_SpawnProcess(const char* executable, char* const* argv, const char* directory, int* pid);

// game_change's body in its place in the game group.
void GameChange_RegisterBuiltin();
