#pragma once
// The profiler, the timing bars and the debug overlay in the runner's life:
// their hooks at start-up, the profiler's start with the run, its final
// dump when the frame services stop, and their release at shutdown.

// At start-up, before the display exists.
void FrameServices_Install();
// The display's end-of-frame overlays: the debug overlay, then an open
// asynchronous dialog over it.
void FrameServices_EndFrameOverlays();
// At run start: the overlay masks the command line and options file ask
// for, and the profiler, unless the data file's header forbids it.
void FrameServices_RunStart();
// When the runner stops its per-frame services: the final profile dump.
void FrameServices_Stop();
// At shutdown, before the graphics go.
void FrameServices_Free();
