#pragma once
// Window events for the in-window dialogs drawn with Dear ImGui: while a
// modal dialog runs its own loop, the window's events go to ImGui rather
// than to the game; an asynchronous one is fed the game's events one by one.
// The caller owns the ImGui context; these only feed it.
namespace platform {

class Window;
struct Event;

bool ImGuiInput_Init(Window* window);
void ImGuiInput_Shutdown();
// Hands every pending window event to ImGui; false once the window was asked
// to close (the dialog then counts as cancelled).
bool ImGuiInput_Pump();
// One event of the queue for a dialog drawn in the game's frames: true when
// the dialog takes it from the game (typing, key presses, the mouse while
// over the dialog); key releases and other events stay the game's too.
bool ImGuiInput_Feed(const Event& event);
// Display size, time step and mouse state for the next ImGui frame.
void ImGuiInput_NewFrame();

}  // namespace platform
