#pragma once
// Room changes, game end and restart, sleeping, and the builtins over them.
#include <cstdint>
#include <string>
#include <vector>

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


// Starts the runner again on another game: the new process gets its
// arguments as a vector (never through a shell), shaped by
// GameChange_ChildArguments. The shared block is let through to it for the
// start. When it has ended, the runner's own end is requested with its exit
// code (Runner_RequestEnd). False when it could not start.
bool Runner_StartGameChange(const char* executable, const char* parameters, const char* directory);

// After this word of a command line no word is a runner option: the rest
// are the game's own parameters (parameter_string still lists them).
inline constexpr const char* kGameParametersMark = "--";
// A script's launch parameters as the child's arguments (after its program
// name): its "-game <path>" as the one runner option, the data path, then
// the mark and every other word as the game's own, so that a script cannot
// set where the child writes its output, records or dumps.
std::vector<std::string> GameChange_ChildArguments(const char* parameters);

// What these builtins need of the shell, the collector, saved games, input
// and the debugger; unset hooks do nothing, except that saves and loads say
// "Saved games are not available" on the debug console.
struct GameHooks {
  // Frees what the child does not need (sound, buffers, data structures)
  // before it starts; scripts run on after it, so the collector is kept.
  void (*releaseBeforeHandOver)() = nullptr;
  // Lets the shared runner block through to the next child started (true),
  // or closes it to later ones again (false).
  bool (*letBlockThrough)(bool inherit) = nullptr;
  void (*save)(const char* fileName) = nullptr;
  void (*load)(const char* fileName) = nullptr;
  bool (*saveBuffer)(int32_t buffer) = nullptr;
  bool (*loadBuffer)(int32_t buffer) = nullptr;
  void (*debuggerMessage)(const char* text, int32_t category) = nullptr;
};
GameHooks& Game_Hooks();

// Starts executable with argv in directory (null: the current one); the
// child's id in *pid. False when it could not start.
bool Runner_SpawnProcess(const char* executable, char* const* argv, const char* directory, int* pid);

// Compiled code's direct calls.
void Fast_game_end(int32_t argc, RValue** args);
bool Fast_keyboard_check(uint32_t key);

// Registers room_goto, game_end and the other builtins of this file.
void GameBuiltins_Register();
