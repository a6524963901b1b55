#include "gfx/display/display_mode.h"

#include "core/errors/console.h"
#include "gfx/display/display.h"
#include "gfx/display/window.h"
#include "gfx/images/texture.h"
#include "gfx/pipeline/batch.h"
#include "gfx/pipeline/render_state.h"
#include "gfx/pipeline/state_cache.h"
#include "gfx/pipeline/transform.h"
#include "platform/window.h"

namespace {

void MonitorSize(int* width, int* height) {
  GR_Display_GetMonitorSize(width, height);
  if (*width <= 0 || *height <= 0) {
    *width = g_Display.window_width;
    *height = g_Display.window_height;
  }
}

void ClearAll() {
  if (GR_D3D_Device() != nullptr) GR_D3D_Clear(0, 1.0f, 0, 7);
}

}  // namespace

bool GR_Display_CountdownStep() {
  int& countdown = g_Display.displayResetCountdown;
  if (countdown > 1) {
    GR_D3D_ApplyWindowSize();
    --countdown;
    return true;
  }
  if (countdown == 1) {
    GR_D3D_Reset();
    countdown = 0;
    return false;
  }
  return true;
}

bool GR_D3D_Reset() {
  GR_Display_ApplyWindowMode();
  ClearAll();
  if (D3DStateCache_HeaderVersion() >= 2) {
    g_RenderStateManager.Flush();
  } else {
    GR_D3D_RestoreStates();
  }
  return true;
}

void GR_D3D_ApplyWindowSize() {
  GR_Display_ApplyWindowSize();
}

void GR_Display_ApplyWindowMode() {
  DisplayState& d = g_Display;
  platform::Window* window = d.window;
  d.vsyncRevertedToSleep = false;

  bool changed;
  if (!d.fullscreen_requested && d.saved_window_width > 0) {
    if (d.pending_window_width < 0) {
      d.pending_window_width = d.saved_window_width;
      d.pending_window_height = d.saved_window_height;
    }
    GR_Window_ForgetSavedWindowedSize();
    changed = true;
  } else {
    changed = d.fullscreen_active;
  }
  const bool staying = d.fullscreen_requested && changed;
  const bool pending = d.pending_window_width > 0 && d.pending_window_height > 0;
  int targetW = d.window_width, targetH = d.window_height;
  if (pending && !staying) targetW = d.pending_window_width, targetH = d.pending_window_height;
  const bool sized = staying || (targetW == d.window_width && targetH == d.window_height);
  if (sized) d.keepWindowPosition = true;

  if (!d.fullscreen_requested) {
    if (changed && window != nullptr) {
      window->SetFullscreenDesktop(false);
      window->SetBordered(GR_Window_GetShowBorder());
    }
    if (!pending && !sized) {
      d.window_width = d.initial_window_width;
      d.window_height = d.initial_window_height;
    }
    if (pending) {
      d.window_width = d.pending_window_width;
      d.window_height = d.pending_window_height;
    }
  } else if (!staying) {
    if (window != nullptr) window->SetFullscreenDesktop(true);
    int mw, mh;
    MonitorSize(&mw, &mh);
    d.window_width = d.display_width = mw;
    d.window_height = d.display_height = mh;
  }

  if (d.fullscreen_requested) {
    if (pending && !staying) {
      d.initial_window_width = d.pending_window_width;
      d.initial_window_height = d.pending_window_height;
    }
    if (!d.keepWindowPosition) DebugConsole->Output("Resizing fullscreen window...\n");
    GR_D3D_ResizeSwapChain(window, d.window_width, d.window_height, d.flags);
    d.fullscreen_active = true;
  } else {
    if (pending) {
      d.initial_window_width = d.pending_window_width;
      d.initial_window_height = d.pending_window_height;
    }
    if (!sized) {
      d.window_width = d.initial_window_width;
      d.window_height = d.initial_window_height;
    }
    GR_D3D_ResizeSwapChain(window, d.window_width, d.window_height, d.flags);
    d.fullscreen_active = false;
    if (window != nullptr) {
      window->SetClientSize(d.window_width, d.window_height);
      if (!d.keepWindowPosition) {
        DebugConsole->Output("Resizing window...\n");
        GR_Window_Center();
      }
    }
    GR_Window_FitToMonitor();
  }

  d.keepWindowPosition = false;
  if (GR_D3D_Device() != nullptr) GR_D3D_RecreateScreenTexture();
  GR_D3D_SetCanvasSize(d.window_width, d.window_height);
  ClearAll();
  if (!staying) d.pending_window_width = d.pending_window_height = -1;
}

void GR_Display_ApplyWindowSize() {
  DisplayState& d = g_Display;
  if (d.fullscreen_requested || d.fullscreen_active) return;
  if (d.pending_window_width <= 0 || d.pending_window_height <= 0) return;
  if (d.window != nullptr) d.window->SetClientSize(d.pending_window_width, d.pending_window_height);
  GR_D3D_SetCanvasSize(d.pending_window_width, d.pending_window_height);
}

void GR_D3D_SetCanvasSize(int width, int height) {
  if (width > g_Display.window_width) width = g_Display.window_width;
  if (height > g_Display.window_height) height = g_Display.window_height;
  if (width == g_Display.canvas_width && height == g_Display.canvas_height) return;
  g_Display.canvas_width = width;
  g_Display.canvas_height = height;
  if (GR_D3D_Device() != nullptr) {
    GR_Batch_Flush();
    GR_D3D_SetViewPort(0, 0, width, height);
  }
  GR_D3D_SetViewArea(0, 0, static_cast<float>(width), static_cast<float>(height), 0);
}

void GR_D3D_GetCanvasSize(int* width, int* height) {
  *width = g_Display.canvas_width;
  *height = g_Display.canvas_height;
}

void GR_D3D_SetAntiAliasing(int level) {
  g_Display.anti_aliasing =
      level != 0 && (static_cast<uint32_t>(level) & g_Display.anti_aliasing_mask) != 0 ? level : 0;
}

void GR_D3D_SetVsync(bool on) {
  g_Display.vsync = on;
}

void GR_Display_RequestReset(int antiAliasing, bool vsync) {
  GR_D3D_SetAntiAliasing(antiAliasing);
  GR_D3D_SetVsync(vsync);
  g_Display.displayResetCountdown = 1;
}
