#pragma once
// Connects input to the window, the views, the GUI projection, the vertex
// batch, the debug overlay, the profiler and the message pump (start-up).
void Input_InstallLinks();
// Whether the main window has the focus (the system's focused window while
// there is none).
bool Input_WindowActive();
