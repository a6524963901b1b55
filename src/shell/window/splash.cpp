#include "shell/window/splash.h"

#include "core/errors/console.h"
#include "core/memory/memory_manager.h"
#include "gfx/display/display.h"
#include "gfx/images/image_decode.h"
#include "gfx/images/texture.h"
#include "gfx/pipeline/batch.h"
#include "gfx/pipeline/transform.h"
#include "io/buffers/load_save.h"
#include "platform/clock.h"
#include "shell/loop/entry.h"
#include "shell/loop/frame_services.h"

namespace {

constexpr const char* kSplashFile = "splash.png";
constexpr int kFrames = 5;
constexpr int64_t kWaitMicroseconds = 500000;
constexpr uint32_t kOpaqueBlack = 0xFF000000u;

struct SplashState {
  uint8_t* data = nullptr;
  int32_t size = 0;
  D3DTexture* texture = nullptr;
  int imageWidth = 0, imageHeight = 0;
  int calls = 0;
};
SplashState g_splash;
int g_drawn = 0;

void Free() {
  if (g_splash.texture) {
    GR_Batch_ForgetTexture(g_splash.texture);
    GR_D3D_FreeTexture(g_splash.texture);
  }
  MemoryManager_Free(g_splash.data);
  g_splash = SplashState{};
}

// A file that cannot be read or decoded gives no texture: nothing is drawn.
void Load() {
  g_splash.data = LoadSave_ReadBundleFile(kSplashFile, &g_splash.size);
  if (!g_splash.data) return;
  int width = 0, height = 0;
  uint8_t* pixels = ReadPNG(g_splash.data, g_splash.size, &width, &height, false);
  if (!pixels) {
    DebugConsole->Output("splash.png could not be decoded\n");
    return;
  }
  size_t bytes = static_cast<size_t>(width) * static_cast<size_t>(height) * 4;
  g_splash.texture = GR_D3D_CreateTextureFromPixels(pixels, bytes, width, height, nullptr, kSurfaceRGBA8);
  g_splash.imageWidth = width;
  g_splash.imageHeight = height;
  ReadPNG_FreeCache();
}

void Draw() {
  if (!g_splash.texture) return;
  ++g_drawn;
  int width = GR_Display_GetWindowWidth(), height = GR_Display_GetWindowHeight();
  GR_D3D_SetViewArea(0, 0, static_cast<float>(width), static_cast<float>(height), 0);
  SplashQuad q = Splash_Fit(width, height, g_splash.imageWidth, g_splash.imageHeight);
  const float xs[4] = {q.x0, q.x1, q.x1, q.x0}, ys[4] = {q.y0, q.y0, q.y1, q.y1};
  const uint32_t white[4] = {0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu};
  GR_Batch_WriteQuad(g_splash.texture, xs, ys, 0.0f, 0, 0, 1, 1, white);
}

}  // namespace

SplashQuad Splash_Fit(int windowWidth, int windowHeight, int imageWidth, int imageHeight) {
  float w = static_cast<float>(windowWidth), h = static_cast<float>(windowHeight);
  SplashQuad full{0, 0, w, h};
  if (windowWidth <= 0 || windowHeight <= 0 || imageWidth <= 0 || imageHeight <= 0) return full;
  float imageAspect = static_cast<float>(imageWidth) / static_cast<float>(imageHeight);
  float windowAspect = w / h;
  if (windowAspect > imageAspect) {
    float band = (1.0f - imageAspect / windowAspect) / 2.0f;
    return {w * band, 0, w * (1.0f - band), h};
  }
  float band = (1.0f - windowAspect / imageAspect) / 2.0f;
  return {0, h * band, w, h * (1.0f - band)};
}

bool Splash_IsAvailable() {
  return LoadSave_BundleFileExists(kSplashFile);
}

void Splash_Show(int index) {
  if (index < 0) {
    Free();
    return;
  }
  if (g_splash.calls == 0) {
    g_drawn = 0;
    Load();
  }
  if (g_splash.calls > 0) platform::Clock_SleepMicroseconds(kWaitMicroseconds);
  ++g_splash.calls;
  Draw();
}

int Splash_ShownCount() {
  return g_drawn;
}

void Splash_Run() {
  bool filtering = GR_D3D_GetTextureFiltering();
  GR_D3D_SetTextureFiltering(true);
  for (int i = 0; i < kFrames; ++i) {
    FrameServices_StartFrame();
    GR_D3D_Clear(kOpaqueBlack, 1.0f, 0, 7);
    Splash_Show(i);
    FrameServices_EndFrame(true);
    ProcessMessages();
    GR_Batch_Flush();
  }
  GR_D3D_SetTextureFiltering(filtering);
  Splash_Show(-1);
}
