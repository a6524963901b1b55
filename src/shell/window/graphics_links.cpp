#include "shell/window/graphics_links.h"

#include <cstring>

#include "draw/background.h"
#include "draw/builtin_font.h"
#include "draw/surface.h"
#include "draw/text.h"
#include "core/memory/memory_manager.h"
#include "gfx/batch.h"
#include "gfx/display_mode.h"
#include "gfx/display.h"
#include "gfx/state_cache.h"
#include "gfx/texture.h"
#include "draw/texture_quads.h"
#include "gfx/transform.h"
#include "draw/texture_table.h"
#include "gfx/window.h"
#include "input/io_state.h"
#include "io/buffer_files.h"
#include "world/collision/collision_hooks.h"
#include "world/instance_hooks.h"
#include "world/variables/global_variables.h"
#include "world/variables/room_display.h"
#include "world/room_hooks.h"
#include "world/rooms/camera_manager.h"
#include "world/rooms/room_draw.h"
#include "shell/loop/command_line.h"
#include "shell/loop/entry.h"
#include "shell/loop/frame_loop.h"
#include "shell/data/game_header.h"
#include "shell/data/game_options.h"
#include "shell/window/main_window.h"
#include "shell/window/shared_block.h"

namespace {

// Newer data files draw with the built-in font, older ones with the legacy font.
CFontTQ* MakeDefaultFont() {
  return Game_Header().NewFormatGame() ? Font_MakeBuiltin() : Font_MakeLegacy();
}

bool BackgroundSize(int32_t index, float* width, float* height) {
  const CBackground* b = Background_Get(index);
  if (b == nullptr) return false;
  *width = static_cast<float>(b->GetWidth());
  *height = static_cast<float>(b->GetHeight());
  return true;
}

// A surface's texture on the GPU, or null.
D3DTexture* SurfaceTexture(int32_t id) {
  Surface* s = GR_Surface_Get(id);
  return s != nullptr ? GR_Texture_GetD3D(s->textureId) : nullptr;
}

bool DescribeSurface(int32_t id, int32_t* width, int32_t* height, int32_t* bytesPerPixel) {
  D3DTexture* t = SurfaceTexture(id);
  if (t == nullptr) return false;
  *width = GR_Surface_GetWidth(id);
  *height = GR_Surface_GetHeight(id);
  *bytesPerPixel = Surface_FormatPixelSize(t->format);
  return *bytesPerPixel > 0;
}

// Whatever is queued for the surface is drawn before its pixels are read.
bool ReadSurface(int32_t id, uint8_t* out) {
  int32_t w = 0, h = 0, bpp = 0;
  if (!DescribeSurface(id, &w, &h, &bpp)) return false;
  GR_Batch_Flush();
  uint8_t* pixels = GR_Texture_ReadPixelsEx(SurfaceTexture(id), 0, 0, w, h, 0, 0);
  if (pixels == nullptr) return false;
  std::memcpy(out, pixels, static_cast<size_t>(w) * h * bpp);
  MemoryManager_Free(pixels);
  return true;
}

bool WriteSurface(int32_t id, const uint8_t* pixels) {
  int32_t w = 0, h = 0, bpp = 0;
  if (!DescribeSurface(id, &w, &h, &bpp)) return false;
  GR_Batch_Flush();
  GR_Texture_WritePixels(pixels, SurfaceTexture(id), 0, 0, w, h);
  return true;
}

}  // namespace

void Graphics_InstallBufferSurfaceLinks() {
  BufferSurfaceHooks buffers;
  buffers.exists = [](int32_t id) { return GR_Surface_Exists(id); };
  buffers.describe = DescribeSurface;
  buffers.read = ReadSurface;
  buffers.write = WriteSurface;
  BufferIO_SurfaceHooks() = buffers;
}

void Graphics_InstallLinks() {
  Graphics_InstallBufferSurfaceLinks();

  // A draw with no instance self reports the draw depth.
  Instance_Hooks().runner.drawDepth = GR_GetDepth;
  // Alt+Enter goes through the same request as window_set_fullscreen.
  Window_Hooks().setFullscreen = GR_Window_SetFullscreen;

  RoomDisplay_Hooks().backgroundSize = BackgroundSize;
  GR_Text_SetDefaultFontMaker(MakeDefaultFont);
}
