#include "gfx/display/display.h"

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "core/errors/console.h"
#include "core/errors/debug_counters.h"
#include "core/memory/memory_manager.h"
#include "core/values/value.h"
#include "gfx/images/texture.h"
#include "gfx/pipeline/batch.h"
#include "gfx/pipeline/render_state.h"
#include "gfx/pipeline/shader.h"
#include "gfx/pipeline/shader_select.h"
#include "gfx/pipeline/state_cache.h"
#include "gfx/pipeline/transform.h"
#include "platform/clock.h"
#include "platform/gpu/device.h"
#include "platform/system_input.h"
#include "platform/window.h"

DisplayState g_Display;

namespace {

struct DisplayInternals {
  std::unique_ptr<gpu::Device> device;
  gpu::Backend backend = gpu::Backend::kOpenGL;
  bool swap_chain = false;
  D3DTexture* white = nullptr;
  int requested_viewport[4] = {0, 0, 0, 0};
  // The presented frame asked for, and the one kept for the taker.
  bool read_next_present = false;
  std::vector<uint8_t> presented;
  int presented_width = 0, presented_height = 0;
  const char* said_reverts[2] = {nullptr, nullptr};
};

DisplayInternals& D() {
  static DisplayInternals d;
  return d;
}

const char* BaseName(const char* path) {
  const char* base = path ? path : "";
  for (const char* p = base; *p; ++p) {
    if (*p == '/' || *p == '\\') base = p + 1;
  }
  return base;
}

// The frame's begin and end are timed in the runner's profiler section.
constexpr int32_t kProfileRunner = 6, kProfileStartFrame = 25, kProfileEndFrame = 26;

void SetMatrixIdentity(int index) {
  GR_D3D_SetMatrix(index, Matrix44::Identity());
}

void BindBackBuffer() {
  gpu::Device* device = GR_D3D_Device();
  gpu::RenderTargetViewHandle back = device->GetBackBufferTarget();
  device->SetRenderTargets(1, &back, {});
  const float black[4] = {0, 0, 0, 1};
  device->ClearRenderTarget(back, black);
}

// The device's GPU objects go; the records keep what makes them again.
void ReleaseGpuObjects() {
  GR_D3D_FreeSpecialTextures();
  GR_D3D_FlushAllTextures(true);
  GR_Batch_ReleaseAll();
  D3DShader_ReleaseAll();
  D3DStateCache_Release();
}

void CreateGpuObjects() {
  GR_D3D_CreateEmptyStageTexture();
  GR_D3D_CreateScreenTexture();
  GR_Batch_CreateBuiltins();
  D3DShader_CreateAll();
  D3DStateCache_MarkDirty(~0u);
  g_Display.device_ready = true;
  GR_D3D_ResetStageTextures();
}

void QueryAntiAliasing() {
  gpu::Device* device = GR_D3D_Device();
  g_Display.anti_aliasing_mask = 0;
  for (int n : {2, 4, 8, 16}) {
    if (device->CheckMultisampleQualityLevels(gpu::Format::kRGBA8, n) != 0) g_Display.anti_aliasing_mask |= n;
  }
  for (int n : {2, 4, 8, 16}) {
    if (device->CheckMultisampleQualityLevels(gpu::Format::kD24S8, n) == 0)
      g_Display.anti_aliasing_mask &= ~n;
  }
}

void ResetVblankRing() {
  g_Display.vblank_over_long = g_Display.vblank_head = g_Display.vblank_tail = 0;
}

void TrackRefreshRate() {
  if (g_Display.window == nullptr) return;
  // Another monitor may wait on its vertical blank where the last one did not.
  const int monitor = g_Display.window->GetDisplayIndex();
  if (monitor != g_Display.monitor) {
    g_Display.monitor = monitor;
    g_Display.vsyncRevertedToSleep = false;
    ResetVblankRing();
  }
  int rate = g_Display.window->GetRefreshRate();
  if (rate <= 0) return;
  g_Display.dwm_refresh_rate = static_cast<float>(rate);
  float eff = g_Display.effective_refresh_rate;
  float big = eff > rate ? eff : rate, small = eff > rate ? rate : eff;
  if (small > 0 && big / small > 1.01f) g_Display.effective_refresh_rate = static_cast<float>(rate);
  if (g_Display.dwm_refresh_rate <= g_Display.effective_refresh_rate) {
    g_Display.effective_refresh_rate = g_Display.dwm_refresh_rate;
  }
}

// Said once a display's life: a window reset or another monitor tries the
// vertical blank again, and the same answer is no news. Both texts are
// literals.
bool SaidBefore(const char* text) {
  for (const char*& slot : D().said_reverts) {
    if (slot == text) return true;
    if (slot == nullptr) {
      slot = text;
      return false;
    }
  }
  return true;
}

void RevertToSleep(const char* text) {
  if (!SaidBefore(text)) DebugConsole->Output("%s", text);
  g_Display.vsyncRevertedToSleep = true;
  ResetVblankRing();
}

// The back buffer as the swap is about to show it.
void KeepPresentedFrame(gpu::Device* device) {
  DisplayInternals& d = D();
  d.read_next_present = false;
  const gpu::TextureDesc* desc = device->GetTextureDesc(device->GetBackBuffer());
  if (desc == nullptr) return;
  d.presented.resize(static_cast<size_t>(desc->width) * desc->height * 4);
  const gpu::Rect all{0, 0, desc->width, desc->height};
  if (gpu::Failed(device->ReadTexture(device->GetBackBuffer(), 0, all, d.presented.data(),
                                      static_cast<uint32_t>(d.presented.size())))) {
    d.presented.clear();
    return;
  }
  d.presented_width = desc->width;
  d.presented_height = desc->height;
}

}  // namespace

void GR_D3D_ReadNextPresent() {
  D().read_next_present = true;
}

bool GR_D3D_TakePresentedFrame(std::vector<uint8_t>* pixels, int* width, int* height) {
  DisplayInternals& d = D();
  if (d.presented.empty()) return false;
  *pixels = std::move(d.presented);
  d.presented.clear();
  *width = d.presented_width;
  *height = d.presented_height;
  return true;
}

gpu::Device* GR_D3D_Device() {
  return D().device.get();
}
bool GR_D3D_DeviceReady() {
  return D().device != nullptr && g_Display.device_ready;
}
void GR_D3D_SetBackend(gpu::Backend backend) {
  D().backend = backend;
}
D3DTexture* GR_D3D_WhiteTexture() {
  return D().white;
}

int GR_D3D_SuspendShader() {
  const ShaderAsset* current = Shader_Current();
  if (current == nullptr) return -1;
  Shader_Set(-1);
  return current->id;
}

void GR_D3D_ResumeShader(int shader) {
  if (shader != -1) Shader_Set(shader);
}

void GR_D3D_CheckResult(gpu::Result result, const char* callText, const char* sourceFile, int line) {
  if (gpu::Succeeded(result) || g_Display.device_lost) return;
  char text[1024];
  int n = std::snprintf(text, sizeof(text),
                        "Win32 function failed: HRESULT: 0x%x\n\nCall: %s at line %d in file %s",
                        static_cast<uint32_t>(result), callText ? callText : "", line, BaseName(sourceFile));
  if (result == gpu::Result::kDeviceRemoved) {
    g_Display.device_lost = true;
    gpu::Result reason = D().device ? D().device->GetDeviceRemovedReason() : result;
    if (n > 0 && n < static_cast<int>(sizeof(text))) {
      std::snprintf(text + n, sizeof(text) - n, "\nDevice lost - reason: 0x%x\n",
                    static_cast<uint32_t>(reason));
    }
    if (reason == gpu::Result::kDeviceRemoved) {
      DebugConsole->Output("%s", text);
      return;
    }
  }
  ShowMessageBox(text);
}

bool GR_D3D_CreateDevice() {
  g_Display.device_lost = false;
  gpu::Result result = gpu::Result::kOk;
  std::string error;
  D().device = gpu::CreateDevice(D().backend, g_Display.window, &result, &error);
  if (!D().device) {
    if (!error.empty()) DebugConsole->Output("%s\n", error.c_str());
    GR_D3D_CHECK(gpu::Failed(result) ? result : gpu::Result::kFail, "");
    return false;
  }
  DebugConsole->Output(D().device->adapter().software ? "DirectX11: Using warp device\n"
                                                      : "DirectX11: Using hardware device\n");
  D().swap_chain = false;
  return true;
}

void GR_D3D_ResizeSwapChain(platform::Window* window, int width, int height, uint32_t flags) {
  g_Display.window = window;
  g_Display.flags = flags;
  g_Display.swap_width = width;
  g_Display.swap_height = height;
  gpu::Device* device = GR_D3D_Device();
  if (device == nullptr) return;
  GR_D3D_AppSurfaceToOwn();
  const char* occluded =
      "Couldn't set app to fullscreen as it's occluded by something. Will try again later...\n";
  if (!D().swap_chain) {
    device->SetRenderTargets(0, nullptr, {});
    if (window != nullptr) window->GetDisplaySize(&g_Display.display_width, &g_Display.display_height);
    gpu::Result r = device->CreateSwapChain({width, height, g_Display.fullscreen_requested});
    if (g_Display.fullscreen_requested && r == gpu::Result::kOccluded) {
      DebugConsole->Output("%s", occluded);
      g_Display.fullscreen_active = false;
    } else {
      GR_D3D_CHECK(r, "pDXGIFactory->CreateSwapChain");
      g_Display.fullscreen_active = g_Display.fullscreen_requested;
    }
    D().swap_chain = gpu::Succeeded(r);
  } else {
    DebugConsole->Output("Resizing swap chain...\n");
    GR_D3D_ReturnScreenTexture(true);
    device->SetRenderTargets(0, nullptr, {});
    gpu::Result r = device->ResizeSwapChain(width, height);
    if (r != gpu::Result::kDeviceRemoved) {
      gpu::Result full = device->SetFullscreenState(g_Display.fullscreen_requested);
      if (g_Display.fullscreen_requested && full == gpu::Result::kNotCurrentlyAvailable) {
        DebugConsole->Output("%s", occluded);
        g_Display.fullscreen_active = false;
      } else {
        g_Display.fullscreen_active = g_Display.fullscreen_requested;
      }
    }
    if (r == gpu::Result::kDeviceRemoved) return GR_D3D_RecreateDevice();
    GR_D3D_CHECK(r, "");
  }
  GR_D3D_SetD3DViewport(0, 0, width, height);
  BindBackBuffer();
  g_Display.pending_window_width = g_Display.pending_window_height = -1;
}

bool GR_D3D_InitDisplay(platform::Window* window, int width, int height, uint32_t flags) {
  g_Display.window = window;
  g_Display.flags = flags;
  if (window != nullptr) {
    window->GetDrawableSize(&g_Display.window_width, &g_Display.window_height);
  } else {
    g_Display.window_width = width;
    g_Display.window_height = height;
  }
  g_Display.initial_window_width = g_Display.window_width;
  g_Display.initial_window_height = g_Display.window_height;
  g_Display.fullscreen_requested = (flags & kDisplayFullscreen) != 0;
  int swap_w = g_Display.window_width, swap_h = g_Display.window_height;
  if (g_Display.fullscreen_requested) {
    int mw, mh;
    GR_Display_GetMonitorSize(&mw, &mh);
    g_Display.window_width = swap_w = mw;
    g_Display.window_height = swap_h = mh;
    g_Display.fullscreen_active = true;
  } else {
    g_Display.fullscreen_active = false;
  }
  g_Display.anti_aliasing = 0;
  g_Display.vsync = (flags & kDisplayVsync) != 0;
  D().said_reverts[0] = D().said_reverts[1] = nullptr;
  if (!GR_D3D_CreateDevice()) return true;
  GR_D3D_ResizeSwapChain(window, swap_w, swap_h, flags);
  // Feature level 11 gives 16384; a device that allows less keeps its own limit.
  int largest = GR_D3D_Device()->caps().max_texture_size;
  GR_D3D_SetMaxTextureSize(largest < 16384 ? largest : 16384);
  CreateGpuObjects();
  g_Display.interpolate = (flags & kDisplayInterpolate) != 0;
  g_Display.keep_aspect = (flags & kDisplayKeepAspect) != 0;
  QueryAntiAliasing();
  return true;
}

bool GR_D3D_Init(platform::Window* window, int width, int height, uint32_t flags) {
  g_Display.targets_lost = false;
  bool ok = GR_D3D_InitDisplay(window, width, height, flags);
  g_Display.canvas_width = width < g_Display.window_width ? width : g_Display.window_width;
  g_Display.canvas_height = height < g_Display.window_height ? height : g_Display.window_height;
  SetMatrixIdentity(kMatrixWorld);
  g_RenderStateManager.Reset();
  GR_D3D_RestoreStates();
  GR_D3D_Clear(0, 1.0f, 0, 7);
  if (GR_D3D_Device() != nullptr) {
    GR_Batch_Flush();
    GR_D3D_SetViewPort(0, 0, g_Display.window_width, g_Display.window_height);
  }
  GR_D3D_SetViewArea(0, 0, static_cast<float>(g_Display.window_width),
                     static_cast<float>(g_Display.window_height), 0);
  if (D().white == nullptr) {
    const uint32_t white = 0xFFFFFFFFu;
    D().white = GR_D3D_CreateTextureFromPixels(&white, sizeof(white), 1, 1, nullptr, kSurfaceRGBA8);
  }
  return ok;
}

void GR_D3D_RecreateDevice() {
  gpu::Device* device = GR_D3D_Device();
  if (device != nullptr) {
    device->ReleaseSwapChain();
    device->SetRenderTargets(0, nullptr, {});
  }
  g_Display.targets_lost = true;
  ReleaseGpuObjects();
  g_Display.device_ready = false;
  g_Display.frame_begun = false;
  D().device.reset();
  if (!GR_D3D_CreateDevice()) return;
  GR_D3D_ResizeSwapChain(g_Display.window, g_Display.swap_width, g_Display.swap_height, g_Display.flags);
  CreateGpuObjects();
}

void GR_D3D_ReleaseDevice() {
  if (D().device == nullptr) return;
  D().device->SetRenderTargets(0, nullptr, {});
  g_Display.targets_lost = true;
  ReleaseGpuObjects();
  D().device->ReleaseSwapChain();
  D().swap_chain = false;
  g_Display.device_ready = false;
  g_Display.frame_begun = false;
  D().device.reset();
}

void GR_D3D_Finish() {
  if (D().white != nullptr) {
    GR_D3D_FreeTexture(D().white);
    D().white = nullptr;
  }
  GR_D3D_ReleaseDevice();
}

void GR_Display_BeginFrame() {
  if (g_Display.frame_begun || GR_D3D_Device() == nullptr) return;
  GR_D3D_ResetStageTextures();
  GR_D3D_ChooseScreenTarget();
  GR_D3D_SetRenderTarget(0, GR_D3D_ScreenTexture());
  g_Display.frame_begun = true;
}

void GR_Display_EndFrame() {
  if (!g_Display.frame_begun || GR_D3D_Device() == nullptr) return;
  GR_Batch_Flush();
  GR_Batch_FrameEnd();
  g_Display.frame_begun = false;
}

bool GR_D3D_Start_Frame() {
  if (GR_D3D_Device() == nullptr) return false;
  ProfilerScope section(kProfileRunner, kProfileStartFrame);
  GR_Display_BeginFrame();
  return true;
}

bool GR_D3D_End_Frame(bool present, const FrameWaits& waits) {
  if (GR_D3D_Device() == nullptr) return false;
  ProfilerScope section(kProfileRunner, kProfileEndFrame);
  GR_Display_EndFrame();
  if (present) {
    int64_t t0 = platform::Clock_Microseconds();
    GR_D3D_Present(waits);
    g_Display.present_time = platform::Clock_Microseconds() - t0 - g_Display.vblank_wait;
  } else {
    GR_D3D_WaitVsyncTiming(waits);
    g_Display.present_time = 0;
  }
  return true;
}

void GR_D3D_BlitScreenTexture() {
  D3DTexture* screen = GR_D3D_ScreenTexture();
  if (GR_D3D_Device() == nullptr || screen == nullptr) return;
  // A frame left before the surface's copy (an error ended it) shows what
  // the window would.
  if (GR_D3D_AppSurfaceWhere() == AppSurfaceWhere::kDrawing) GR_D3D_AppSurfaceToOwn();
  // A plain copy is the texture's pixels unchanged: the copy's own states
  // leave only a user shader and fog to change them.
  const bool plain = Shader_Current() == nullptr && g_RenderStateManager.GetRenderState(kRS_FogEnable) == 0;
  GR_D3D_NotePresentCopy(plain);
  if (GR_D3D_ScreenIsWindow()) {
    GR_Batch_Flush();
    if (plain) {
      GR_D3D_SetD3DViewport(0, 0, g_Display.window_width, g_Display.window_height);
      return;
    }
    // Drawn into the window already: the copy after all starts from what the
    // window holds.
    GR_D3D_ReturnScreenTexture(true);
  }
  GR_D3D_PushRenderTargets();
  for (int slot = 0; slot < 4; ++slot) GR_D3D_SetRenderTarget(slot, nullptr);
  Matrix44 saved[3];
  for (int i = 0; i < 3; ++i) GR_D3D_GetMatrix(i, &saved[i]);
  for (int i = 0; i < 3; ++i) SetMatrixIdentity(i);
  D3DStateCache_SetRenderValue(kRS_BlendEnable, 0);
  D3DStateCache_SaveValues();
  D3DStateCache_SetRenderValue(kRS_ColorWriteEnable, 15);
  D3DStateCache_SetRenderValue(kRS_AlphaTestEnable, 0);
  D3DStateCache_SetRenderValue(kRS_CullMode, 0);
  D3DStateCache_SetRenderValue(kRS_ZTestEnable, 0);
  GR_D3D_SetD3DViewport(0, 0, g_Display.swap_width, g_Display.swap_height);
  auto* v =
      reinterpret_cast<VertexTextured*>(GR_Batch_AllocVerts(kPrimTriangleStrip, screen, kVertexTextured, 4));
  // Target space keeps its top row first; the present shows it upright.
  v[0] = {0, 1, 0xFFFFFFFFu, -1, -1, 0};
  v[1] = {0, 0, 0xFFFFFFFFu, -1, 1, 0};
  v[2] = {1, 1, 0xFFFFFFFFu, 1, -1, 0};
  v[3] = {1, 0, 0xFFFFFFFFu, 1, 1, 0};
  GR_Batch_Flush();
  for (int i = 0; i < 3; ++i) GR_D3D_SetMatrix(i, saved[i]);
  D3DStateCache_RestoreValues();
  D3DStateCache_SetRenderValue(kRS_BlendEnable, 1);
  GR_D3D_SetD3DViewport(0, 0, g_Display.window_width, g_Display.window_height);
  GR_D3D_PopRenderTargets();
}

bool GR_D3D_Present(const FrameWaits& waits) {
  gpu::Device* device = GR_D3D_Device();
  if (device == nullptr) return false;
  if (!g_Display.window_shown) {
    int times = (g_Display.flags & kDisplayBorderless) ? 1 : 10;
    for (int i = 0; i < times && g_Display.window != nullptr; ++i) {
      g_Display.window->Show();
      if (waits.pumpMessages) waits.pumpMessages();
    }
    g_Display.window_shown = true;
  }
  GR_D3D_BlitScreenTexture();
  if (D().read_next_present) KeepPresentedFrame(device);
  g_Display.vblank_wait = 0;
  if (g_Display.displayResetCountdown != 1) {
    int sync;
    if (g_Display.unpaced) {
      sync = 0;
    } else if (g_Display.timing_method == TimingMethod::kSleep || g_Display.vsyncRevertedToSleep) {
      // Without an output to wait on, count-vsync pacing sleeps instead.
      if (g_Display.timing_method == TimingMethod::kCountVsyncs) GR_D3D_WaitVsyncTiming(waits);
      sync = g_Display.vsync ? 1 : 0;
    } else {
      int64_t t0 = platform::Clock_Microseconds();
      bool waited_none = GR_D3D_WaitVsyncTiming(waits);
      g_Display.vblank_wait = platform::Clock_Microseconds() - t0;
      sync = (!waited_none || g_Display.frameSyncCount != 0) ? 1 : 0;
    }
    gpu::Result r = device->Present(sync);
    if (r == gpu::Result::kDeviceRemoved || r == gpu::Result::kDeviceReset) {
      GR_D3D_RecreateDevice();
    } else if (r == gpu::Result::kOccluded) {
      if (g_Display.window != nullptr && g_Display.window->HasFocus()) {
        GR_D3D_ResizeSwapChain(g_Display.window, g_Display.swap_width, g_Display.swap_height,
                               g_Display.flags);
        GR_D3D_RecreateScreenTexture();
        platform::Clock_SleepMicroseconds(1000000);
      }
    } else {
      GR_D3D_CHECK(r, "");
    }
  }
  TrackRefreshRate();
  return true;
}

bool GR_D3D_WaitVsyncTiming(const FrameWaits& waits) {
  DisplayState& g = g_Display;
  int64_t frame_time = static_cast<int64_t>(1000000.0 / (g.target_frame_rate > 0 ? g.target_frame_rate : 60));
  float period = 1000000.0f / (g.effective_refresh_rate > 0 ? g.effective_refresh_rate : 60.0f);
  g.previous_frame_start = g.last_frame_start;
  int64_t now = platform::Clock_Microseconds();
  if (g.last_frame_start == -1) g.last_frame_start = now;
  bool answer;
  if (g.displayResetCountdown == 1) {
    answer = false;
  } else if (g.frameSyncCount < 1) {
    answer = true;
  } else if (now - g.last_frame_start - g.drift >= frame_time) {
    answer = true;
  } else {
    float budget_f = static_cast<float>(frame_time - 1500 - (now - g.last_frame_start) + g.drift);
    int64_t budget = static_cast<int64_t>(budget_f);
    if (budget < 0) budget = 0;
    if (budget > 1000000) budget = 1000000;
    if (waits.spendBudget) budget = waits.spendBudget(budget);
    platform::Clock_SleepMicroseconds(budget);
    answer = true;
    gpu::Device* device = GR_D3D_Device();
    if (!g.vsyncRevertedToSleep) {
      if (device == nullptr || gpu::Failed(device->GetContainingOutput())) {
        RevertToSleep(
            "Vsync timing not supported in this output configuration - reverting to sleep-based timing\n");
      } else {
        const int64_t t0 = platform::Clock_Microseconds();
        device->WaitForVBlank();
        GR_D3D_RecordVblankWait(platform::Clock_Microseconds() - t0);
      }
      answer = false;
    }
  }
  int64_t now2 = platform::Clock_Microseconds();
  g.last_frame_start = now2;
  if (g.previous_frame_start != -1) {
    int64_t p = static_cast<int64_t>(period);
    int64_t drift = g.drift + frame_time - (now2 - g.previous_frame_start);
    g.drift = drift < -p ? -p : (drift > p ? p : drift);
  }
  return answer;
}

void GR_D3D_RecordVblankWait(int64_t wait) {
  DisplayState& g = g_Display;
  const float period = 1000000.0f / (g.effective_refresh_rate > 0 ? g.effective_refresh_rate : 60.0f);
  const float threshold = 1.1f * period;
  const int next = (g.vblank_head + 1) % 60;
  if (next == g.vblank_tail) {
    if (static_cast<float>(g.vblank_ring[g.vblank_tail]) > threshold) --g.vblank_over_long;
    g.vblank_tail = (g.vblank_tail + 1) % 60;
  }
  g.vblank_ring[g.vblank_head] = wait;
  if (static_cast<float>(wait) > threshold) ++g.vblank_over_long;
  g.vblank_head = next;
  if (g.vblank_over_long >= 10)
    RevertToSleep("Vsync wait times out of bounds - reverting to sleep based timing\n");
}

void GR_D3D_RestoreStates() {
  if (GR_D3D_Device() == nullptr) return;
  GR_Batch_SetTextureStage(0);
  D3DStateCache_ResetValues();
  g_RenderStateManager.SetRenderState(kRS_BlendEnable, 1);
  GR_D3D_SetTexture(0, nullptr);
  GR_D3D_SetTextureFiltering(g_Display.interpolate);
  GR_Batch_Flush();
  g_RenderStateManager.Flush();
}

void GR_D3D_SetViewPort(int x, int y, int w, int h) {
  if (GR_D3D_Device() == nullptr) return;
  GR_Batch_Flush();
  int* r = D().requested_viewport;
  r[0] = x;
  r[1] = y;
  r[2] = w;
  r[3] = h;
  GR_D3D_SetD3DViewport(x, y, w, h);
}

void GR_D3D_GetViewPort(int* x, int* y, int* w, int* h) {
  const int* r = D().requested_viewport;
  *x = r[0];
  *y = r[1];
  *w = r[2];
  *h = r[3];
}

void GR_D3D_SetD3DViewport(int x, int y, int w, int h) {
  Transform_SetDeviceViewport(x, y, w, h);
  gpu::Device* device = GR_D3D_Device();
  if (device == nullptr) return;
  device->SetViewport({static_cast<float>(x), static_cast<float>(y), static_cast<float>(w),
                       static_cast<float>(h), 0.0f, 1.0f});
  device->SetScissorRect({x, y, x + w, y + h});
}

void GR_D3D_SetScissor(int x, int y, int w, int h) {
  if (gpu::Device* device = GR_D3D_Device()) device->SetScissorRect({x, y, x + w, y + h});
}

uint8_t* GR_D3D_Screen_ReadPixels(int x, int y, int* w, int* h, int* format) {
  GR_Batch_Flush();
  D3DTexture* target = GR_D3D_GetRenderTarget(0);
  if (format != nullptr) *format = target ? target->format : kSurfaceRGBA8;
  if (target == nullptr || w == nullptr || h == nullptr) return nullptr;
  return GR_Texture_ReadPixels(target, x, y, *w, *h);
}

bool GR_D3D_GetPixel(int x, int y, RValue* value) {
  int w = 1, h = 1, format = kSurfaceRGBA8;
  uint8_t* pixel = GR_D3D_Screen_ReadPixels(x, y, &w, &h, &format);
  const bool converted = pixel != nullptr && GR_Surface_PixelToValue(format, pixel, value);
  MemoryManager_Free(pixel);
  if (!converted) RValue_AssignReal(value, 0.0);
  return converted;
}

bool GR_D3D_FormatSupported(int surfaceFormat) {
  if (!GR_D3D_DeviceReady()) {
    switch (surfaceFormat) {
      case 6:
      case 9:
      case 10:
      case 12:
      case 13:
      case 14:
      case 15:
        return true;
      default:
        return false;
    }
  }
  gpu::Format f = GR_D3D_FormatToGpu(surfaceFormat);
  if (f == gpu::Format::kUnknown) return false;
  const uint32_t need =
      gpu::kSupportTexture2D | gpu::kSupportShaderSample | gpu::kSupportRenderTarget | gpu::kSupportBlendable;
  return (GR_D3D_Device()->CheckFormatSupport(f) & need) == need;
}

void GR_D3D_SetTextureFiltering(bool on) {
  for (int stage = 0; stage < kSamplerStageCount; ++stage) {
    g_RenderStateManager.SetSamplerState(stage, kSS_MagFilter, on ? 1 : 0);
    g_RenderStateManager.SetSamplerState(stage, kSS_MinFilter, on ? 1 : 0);
  }
}

bool GR_D3D_GetTextureFiltering() {
  return g_RenderStateManager.GetSamplerState(0, kSS_MagFilter) == 1;
}

int GR_Display_GetWidth() {
  return g_Display.display_width;
}
int GR_Display_GetHeight() {
  return g_Display.display_height;
}
int GR_Display_GetWindowWidth() {
  return g_Display.window_width;
}
int GR_Display_GetWindowHeight() {
  return g_Display.window_height;
}

void GR_Display_GetMonitorSize(int* width, int* height) {
  if (g_Display.window == nullptr || !g_Display.window->GetDisplaySize(width, height)) {
    *width = g_Display.window_width;
    *height = g_Display.window_height;
  }
}

int GR_Display_GetMouseX() {
  int32_t x = 0, y = 0;
  platform::SystemInput_CursorScreen(&x, &y);
  return x;
}

int GR_Display_GetMouseY() {
  int32_t x = 0, y = 0;
  platform::SystemInput_CursorScreen(&x, &y);
  return y;
}

void GR_Display_SetMouse(int x, int y) {
  if (g_Display.window != nullptr && g_Display.window->HasFocus()) g_Display.window->WarpMouseGlobal(x, y);
}
