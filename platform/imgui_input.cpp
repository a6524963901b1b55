#include "platform/imgui_input.h"

#include <SDL.h>
#include <backends/imgui_impl_sdl.h>
#include <imgui.h>

#include "platform/events.h"
#include "platform/window.h"

namespace platform {

bool ImGuiInput_Init(Window* window) {
  return window && window->sdl_window() && ImGui_ImplSDL2_InitForOpenGL(window->sdl_window(), nullptr);
}

void ImGuiInput_Shutdown() {
  ImGui_ImplSDL2_Shutdown();
}

bool ImGuiInput_Pump() {
  bool open = true;
  SDL_Event event;
  while (SDL_PollEvent(&event)) {
    Events_Track(event);
    ImGui_ImplSDL2_ProcessEvent(&event);
    if (event.type == SDL_QUIT ||
        (event.type == SDL_WINDOWEVENT && event.window.event == SDL_WINDOWEVENT_CLOSE))
      open = false;
  }
  return open;
}

bool ImGuiInput_Feed(const Event& queued) {
  if (queued.kind == EventKind::Quit || queued.kind == EventKind::ThreadMessage) return false;
  const auto* event = reinterpret_cast<const SDL_Event*>(queued.raw);
  ImGui_ImplSDL2_ProcessEvent(event);
  switch (event->type) {
    case SDL_TEXTINPUT:
    case SDL_TEXTEDITING:
    case SDL_KEYDOWN:
      return true;
    case SDL_MOUSEMOTION:
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
    case SDL_MOUSEWHEEL:
      return ImGui::GetIO().WantCaptureMouse;
    default:
      return false;
  }
}

void ImGuiInput_NewFrame() {
  ImGui_ImplSDL2_NewFrame();
}

}  // namespace platform
