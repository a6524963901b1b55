#pragma once
// Window events for the in-window dialogs drawn with Dear ImGui: while such a
// dialog runs its own loop, the window's events go to ImGui rather than to
// the game. The caller owns the ImGui context; these only feed it.
namespace platform {

class Window;

bool ImGuiInput_Init(Window* window);
void ImGuiInput_Shutdown();
// Hands every pending window event to ImGui; false once the window was asked
// to close (the dialog then counts as cancelled).
bool ImGuiInput_Pump();
// Display size, time step and mouse state for the next ImGui frame.
void ImGuiInput_NewFrame();

}  // namespace platform
