#pragma once
// One life of the runner: initialisation, start-up, stop and shutdown, in
// the order the entry calls them.

// The main loop runs while Runner_Running() (core/code/runner_globals.h) is true;
// start-up leaves it false when a step fails.
#include "core/code/runner_globals.h"

// The process exit code: 0, or 1 after a start-up failure.
int& Runner_ExitCode();

// Assembles the runner from the services that need no game: each module
// made and the hooks between the modules installed, in the one sequence of
// named steps in runner_init.cpp. False ends the process at once.
bool Runner_Init();
// The game data, preparation and the start of the run.
void Runner_StartUp();
void Runner_StopFrame();
void Runner_Shutdown();

// Hands a script exception that escaped a step to the last-chance handler;
// the exit code becomes 1 (or the handler's).
class KKTQLException;
void Runner_UnhandledException(const KKTQLException& e);

// The script runtime's host answers (core/code/host_hooks.h): whether the
// game has been asked to end (pending room -100), and the end of the game
// by an error (pending room -400 and the quit message).
bool Runner_GameEndRequested();
void Runner_EndGameByError();

// Applies the console and runtime options of the command line.
void Runner_ApplyOptions();

// The display on the main window, then the textures of backgrounds and
// sprites; false when the display cannot start.
bool InitGraphics();
// The start of the run (the first room); start-up's last step.
void Run_Start();
// Between two cycles of the entry: what the cycle's game left behind.
void Runner_ResetGlobals();

// Preparation after the game data has loaded (output console texts).
bool PrepareGame();
void Game_Prepare();
