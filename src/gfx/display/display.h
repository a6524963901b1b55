#pragma once
// The device, swap chain and frame: start-up of the display, frame start and
// end, the present with its pacing, device loss and the one check through
// which every failed GPU call is reported. Everything the game draws goes
// first into the screen texture; the present copies it onto the back buffer.
#include <cstdint>
#include <vector>

#include "platform/gpu/types.h"

struct RValue;
namespace gpu {
class Device;
enum class Backend;
}  // namespace gpu
namespace platform {
class Window;
}

enum DisplayCreationFlags : uint32_t {
  kDisplayFullscreen = 0x1,
  kDisplayVsync = 0x2,
  kDisplayInterpolate = 0x8,
  kDisplayKeepAspect = 0x10,
  kDisplayBorderless = 0x4000,
};

enum class TimingMethod { kSleep, kCountVsyncs };

struct DisplayState {
  gpu::Device* device = nullptr;
  platform::Window* window = nullptr;
  uint32_t flags = 0;
  int swap_width = 0, swap_height = 0;
  int window_width = 640, window_height = 480;
  int canvas_width = 0, canvas_height = 0;
  int display_width = 0, display_height = 0;
  int pending_window_width = -1, pending_window_height = -1;
  // The size the window was first given (0 until the display starts), the
  // windowed size saved while fullscreen (-1 none), and whether the next
  // mode change keeps the window where it is.
  int initial_window_width = 0, initial_window_height = 0;
  int saved_window_width = -1, saved_window_height = -1;
  bool keepWindowPosition = false;
  // The application surface as the window mapping sees it.
  int application_surface_width = 0, application_surface_height = 0;
  bool application_surface_enabled = true;
  bool vsync = true;
  int anti_aliasing = 0;
  uint32_t anti_aliasing_mask = 0;
  bool interpolate = false;
  bool keep_aspect = false;
  bool device_ready = false;
  bool device_lost = false;
  // The device was released or made again: every render target it held is
  // gone, so the surfaces go too (their owner reads and clears this).
  bool targets_lost = false;
  bool window_shown = false;
  bool frame_begun = false;
  bool fullscreen_requested = false, fullscreen_active = false;
  // Pacing (microseconds).
  int64_t last_frame_start = -1, previous_frame_start = -1;
  int64_t drift = 0;
  float dwm_refresh_rate = 60.0f, effective_refresh_rate = 60.0f;
  bool vsyncRevertedToSleep = false;
  // Input playback makes frames as fast as it can: no wait and no sync.
  bool unpaced = false;
  int64_t vblank_wait = 0;
  // The last 60 vblank waits: ten over-long ones among them revert to sleep.
  int64_t vblank_ring[60] = {};
  int vblank_head = 0, vblank_tail = 0, vblank_over_long = 0;
  int monitor = -1;          // the display the window was last on
  int64_t present_time = 0;  // the last present less its vblank wait
  // Shared with the frame loop.
  int displayResetCountdown = 0;
  TimingMethod timing_method = TimingMethod::kCountVsyncs;
  int target_frame_rate = 60;
  int frameSyncCount = 0;
};

extern DisplayState g_Display;

// The device while one exists, else null.
gpu::Device* GR_D3D_Device();
bool GR_D3D_DeviceReady();

// Reports a failed GPU call (nothing for success, nothing while the device-
// lost latch is set); the caller goes on.
void GR_D3D_CheckResult(gpu::Result result, const char* callText, const char* sourceFile, int line);
#define GR_D3D_CHECK(expr, call) GR_D3D_CheckResult((expr), (call), __FILE__, __LINE__)

// The back end GR_D3D_Init makes its device on (OpenGL unless a test asks
// for the no-op one, which needs no window).
void GR_D3D_SetBackend(gpu::Backend backend);

bool GR_D3D_Init(platform::Window* window, int width, int height, uint32_t flags);
bool GR_D3D_InitDisplay(platform::Window* window, int width, int height, uint32_t flags);
bool GR_D3D_CreateDevice();
void GR_D3D_ResizeSwapChain(platform::Window* window, int width, int height, uint32_t flags);
void GR_D3D_RecreateDevice();
void GR_D3D_ReleaseDevice();
void GR_D3D_Finish();

bool GR_D3D_Start_Frame();
// The frame's own start and end: the screen texture bound as the target,
// and at the end the batch flushed. Each does nothing when the frame is
// already in that state or there is no device.
void GR_Display_BeginFrame();
void GR_Display_EndFrame();
// What a presenting frame lets its caller do while it waits: pump the
// window's messages while the window first shows, and spend the pacing
// budget (microseconds) on its own work before the sleep, answering what is
// left of it. Either may be null.
struct FrameWaits {
  void (*pumpMessages)() = nullptr;
  int64_t (*spendBudget)(int64_t budget) = nullptr;
};
bool GR_D3D_End_Frame(bool present, const FrameWaits& waits = {});
bool GR_D3D_Present(const FrameWaits& waits = {});
bool GR_D3D_WaitVsyncTiming(const FrameWaits& waits = {});
// Adds one vblank wait (microseconds) to the ring of the last 60.
void GR_D3D_RecordVblankWait(int64_t wait);
void GR_D3D_BlitScreenTexture();
// The next present keeps a copy of the frame as the window shows it: the
// back buffer after the screen texture's copy into it (through whatever
// shader the game left set for that copy), before the swap.
void GR_D3D_ReadNextPresent();
// Hands over the frame kept (RGBA8, rows from the top) once; false while
// none is waiting.
bool GR_D3D_TakePresentedFrame(std::vector<uint8_t>* pixels, int* width, int* height);
void GR_D3D_RestoreStates();

void GR_D3D_SetViewPort(int x, int y, int w, int h);
void GR_D3D_SetD3DViewport(int x, int y, int w, int h);
void GR_D3D_SetScissor(int x, int y, int w, int h);
// The viewport last asked for (the surface stack saves and restores it).
void GR_D3D_GetViewPort(int* x, int* y, int* w, int* h);
// Pixels of a rectangle of render target 0 as a new block (the caller frees
// it with MemoryManager_Free); w and h may be cut to the target.
uint8_t* GR_D3D_Screen_ReadPixels(int x, int y, int* w, int* h, int* format);

// One pixel of render target 0 as a script value; false (value 0) when it
// cannot be read or its format has no conversion.
bool GR_D3D_GetPixel(int x, int y, RValue* value);
bool GR_D3D_FormatSupported(int surfaceFormat);
void GR_D3D_SetTextureFiltering(bool on);
bool GR_D3D_GetTextureFiltering();

int GR_Display_GetWidth();
int GR_Display_GetHeight();
int GR_Display_GetWindowWidth();
int GR_Display_GetWindowHeight();
void GR_Display_GetMonitorSize(int* width, int* height);
// The system cursor in screen coordinates; setting it works only while the
// window has the focus.
int GR_Display_GetMouseX();
int GR_Display_GetMouseY();
void GR_Display_SetMouse(int x, int y);

// Sets no user shader and answers the one that was current (-1 none).
int GR_D3D_SuspendShader();
void GR_D3D_ResumeShader(int shader);
// The record untextured primitives draw with (1 x 1 opaque white).
struct D3DTexture* GR_D3D_WhiteTexture();

// Clears the bound targets (flags bit 0 colour, bit 1 depth and stencil):
// wholly when the viewport covers the target, else by drawing over the
// viewport only.
void GR_D3D_Clear(uint32_t colour, float depth, uint32_t stencil, uint32_t flags);
// Draws the whole of `source` stretched over (x, y, w, h) in the current view
// as a clear of the bound target, when that is the same picture: the source
// holds only the colour of its last clear, the rectangle covers the whole
// target and nothing (blend, alpha test, fog, a user shader, a write mask)
// changes the texels on the way. A clear waits on nothing, where sampling a
// texture a software rasteriser still draws into waits for it. Answers
// whether it drew.
bool GR_D3D_DrawAsClear(struct D3DTexture* source, float x, float y, float w, float h);
// Whether drawing the whole of `source` over (x, y, w, h) in the current
// view would leave every pixel of the bound target the texel under it: the
// same size, texel onto pixel upright, nothing on the way changing texels.
bool GR_D3D_CopyIsIdentity(struct D3DTexture* source, float x, float y, float w, float h);
