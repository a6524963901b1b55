#pragma once
// Ending the process from inside a frame. Nothing that runs during a frame
// (event dispatch, a builtin, the last-chance error handler) ends the
// process itself: it asks for the end, and the frame loop, once the frame in
// progress is done, leaves its loop, runs the shutdown in its order (job
// workers, the collector's thread, the consoles) and returns the code.
#include <cstdint>

// The first request's code stands; later requests change nothing.
void Runner_RequestEnd(int32_t code);
// Whether an end was asked for; the frame loop checks it after every frame.
bool Runner_EndRequested();
// The code the process ends with (0 when no end was asked for).
int32_t Runner_RequestedExitCode();
// Forgets a request (a test, or a runner that starts a game again).
void Runner_ClearEndRequest();

// Set when the host's message pump takes a quit request off its queue (the
// window was closed): loops that hold the frame (the debugger's halt) end.
bool& Runner_QuitReceived();
