#pragma once
// The profiler, the timing bars and the debug overlay in the runner's life:
// their hooks at start-up, the profiler's start with the run, its final
// dump when the frame services stop, and their release at shutdown.

// At start-up, before the display exists.
void FrameServices_Install();
// The display's frame as the runner draws it: the debug overlay begins with
// each fresh frame; at its end the overlay and then the modeless dialogs
// draw over everything before the display ends the frame (presenting it or
// not). While it presents, the window's first showing pumps the messages
// and the pacing budget serves the deferred instance deletions first; a
// device that went or was made again takes the surfaces with it.
bool FrameServices_StartFrame();
bool FrameServices_EndFrame(bool present);
// At run start: the overlay masks the command line and options file ask
// for, and the profiler, unless the data file's header forbids it.
void FrameServices_RunStart();
// When the runner stops its per-frame services: the final profile dump.
void FrameServices_Stop();
// At shutdown, before the graphics go.
void FrameServices_Free();
