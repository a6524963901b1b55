#pragma once
// The in-window dialogs, drawn with Dear ImGui. A modal dialog runs a loop of
// its own over the window while the game waits for the answer; an
// asynchronous one is drawn at the end of each game frame (the game goes on
// stepping) and answers its request when the player closes it. File dialogs
// hold a folder browser beside their file-name field.
#include <string>

#include "input/dialogs.h"

namespace platform {
struct Event;
}

// Runs the dialog until it is answered or the window is closed (cancel);
// false when there is no window or device to show it on.
bool DialogWindow_Run(const DialogTextEntry& request, DialogAnswer* out);

// Opens the asynchronous dialog of request id (one at a time: an open one is
// closed unanswered first); false when there is no window or device.
bool DialogWindow_Open(const DialogTextEntry& request, int32_t id);
// Takes the asynchronous dialog off the screen unanswered.
void DialogWindow_Close();
bool DialogWindow_IsOpen();
// The caption the asynchronous dialog shows ("" while none is open).
std::string DialogWindow_Caption();
// A window event while the asynchronous dialog is open (the message pump
// offers it every event first): true when the dialog took it (typing, keys
// pressed, the mouse over the dialog); key releases and window events reach
// the game too.
bool DialogWindow_Event(const platform::Event& event);
// Draws the asynchronous dialog onto the frame's back buffer, after the
// debug overlay, at the end of a frame; answers it when the player closed it.
void DialogWindow_DrawFrame();

// Called at the start of every frame of a dialog with its number from 0
// (tests feed window events through it).
using DialogFrameHook = void (*)(int frame);
DialogFrameHook& DialogWindow_FrameHook();
