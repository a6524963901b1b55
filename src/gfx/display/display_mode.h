#pragma once
// Display mode and size changes. Requests (the window back end, the window
// procedure, display_reset) only record what is wanted and start the reset
// countdown; the frame loop calls GR_Display_CountdownStep once per frame,
// which re-applies a pending windowed size while the countdown runs and
// resets the display when it reaches 1.

// One frame of the countdown: above 1 it applies the pending windowed size
// and counts down; at 1 it resets the display and stops. False when this
// frame must not be presented (the display was just reset).
bool GR_Display_CountdownStep();

// Applies the window mode and size, clears and puts the render states back
// (by flushing the manager for newer-format data, else one by one). The
// surfaces' targets belong to the display: their owner frees them first.
bool GR_D3D_Reset();
void GR_D3D_ApplyWindowSize();
void GR_Display_ApplyWindowMode();
void GR_Display_ApplyWindowSize();

void GR_D3D_SetCanvasSize(int width, int height);
void GR_D3D_GetCanvasSize(int* width, int* height);
void GR_D3D_SetAntiAliasing(int level);
void GR_D3D_SetVsync(bool on);
// display_reset(aa, vsync): both, then a reset on the next frame.
void GR_Display_RequestReset(int antiAliasing, bool vsync);
