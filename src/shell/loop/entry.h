#pragma once
// The process entry: the outer loop that runs one life of the runner per
// cycle (and again while a restart is requested), the main loop between
// start-up and shutdown, and the message pump that both run.
//
// The main loop runs while Runner_Running() (core/code/runner_globals.h) is true: anything that
// ends the game (a quit taken off the queue, the end of the game, a fatal
// error) clears it, and the loop ends after the frame in progress.
#include <cstdint>
#include <string>

#include "core/errors/process_end.h"
#include "platform/events.h"

// Cleared at the top of each cycle; a cycle that ends with it set is
// followed by another (the "-exit" chain sets it).
bool& Runner_RestartRequested();
// The command line every cycle parses; the game change replaces it.
std::string& Runner_CommandLine();

// The whole process: returns the exit code (1 when initialisation fails).
int Runner_Main(int argc, char** argv);
// What the process does once before the first cycle: the memory manager,
// the main thread, the event queue and the command line kept.
void Runner_ProcessStart(int argc, char** argv);
// One cycle of the outer loop; false when initialisation failed.
bool Runner_RunCycle();
// The cycle's start, in the order it runs: the command line parsed and
// applied, the engine initialised (every hook filled) and the game started.
// False when initialisation failed.
bool Runner_StartCycle();
// The cycle's end after its main loop: game end, shutdown, a game change.
void Runner_EndCycle();
// While Runner_Running(): the live touches of the last frame become the
// frame's snapshot, a frame runs, the queue is pumped.
void Runner_MainLoop();

// The frame, the end of the game, the game-change decision and the reset of
// the cycle's globals.
float Run_Frame();
void Run_GameEnd();
void Runner_GameChange();
void Runner_ResetCycle();

// Drains the queue on the main thread (elsewhere it does nothing): an open
// asynchronous dialog sees each event first; the runner's thread messages go
// to HandleThreadMessage, window and input events to MainWndProc. A quit
// clears Runner_Running(), sets Runner_QuitReceived() and ends the pump; what
// follows it stays queued for the next pump.
void ProcessMessages();
// Queues a quit request (any thread).
void Runner_PostQuit();
// Queues one of the runner's thread messages (numbers from 0x400; any thread).
bool Runner_PostThreadMessage(uint32_t message, intptr_t wParam, intptr_t lParam);

// Says once on the debug console ("runner: " and the text) that a step or an
// event went nowhere.
void Runner_SayOnce(bool* said, const char* text);
