// The common part of the overlay's built-in windows.
#include "debug/debug_window.h"

#include <imgui.h>

#include <cstring>

#include "debug/debug_overlay.h"

TQDebugWindowBase::TQDebugWindowBase(const char* windowName, uint32_t bits) : windowBits(bits) {
  const size_t n = std::strlen(windowName);
  name = new char[n + 1];
  std::memcpy(name, windowName, n + 1);
}

TQDebugWindowBase::~TQDebugWindowBase() {
  delete[] name;
}

void TQDebugWindowBase::IsOpen() {
  if (windowBits == 0) return;
  open = (DebugOverlayFlags & windowBits & ~kOverlayShown) != 0;
}

void TQDebugWindowBase::PrepareWindow() {
  ImGui::SetNextWindowCollapsed((DebugOverlayShownFlags & windowBits & ~kOverlayShown) != 0,
                                ImGuiCond_Always);
  ImGui::SetNextWindowBgAlpha(DebugOverlayAlpha);
}

void TQDebugWindowBase::EndWindow() {
  if (ImGui::IsWindowCollapsed())
    DebugOverlayShownFlags |= windowBits;
  else
    DebugOverlayShownFlags &= ~(windowBits & ~kOverlayShown);
}

void TQDebugWindowBase::StoreOpenState() {
  if (windowBits == 0) return;
  if (open)
    DebugOverlayFlags |= windowBits;
  else
    DebugOverlayFlags &= ~(windowBits & ~kOverlayShown);
}
