#pragma once
// The in-window text-entry dialogs: input, login and file-name dialogs drawn
// with Dear ImGui over the window while the game waits for the answer.
#include "input/dialogs.h"

// Runs the dialog until it is answered or the window is closed (cancel);
// false when there is no window or device to show it on.
bool DialogWindow_Run(const DialogTextEntry& request, DialogAnswer* out);
// Serves the text-entry dialogs where a person can see the window.
void DialogWindow_Install();

// Called at the start of every frame of a dialog with its number from 0
// (tests feed window events through it).
using DialogFrameHook = void (*)(int frame);
DialogFrameHook& DialogWindow_FrameHook();
