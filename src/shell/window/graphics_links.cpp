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
#include "gfx/texture_quads.h"
#include "gfx/transform.h"
#include "gfx/texture_table.h"
#include "gfx/window.h"
#include "input/io_state.h"
#include "io/buffer_files.h"
#include "world/collision/collision_hooks.h"
#include "world/instance_hooks.h"
#include "world/variables/global_variables.h"
#include "world/variables/room_display.h"
#include "world/room_hooks.h"
#include "world/rooms/camera_manager.h"
#include "world/rooms/room.h"
#include "world/rooms/room_draw.h"
#include "shell/loop/command_line.h"
#include "shell/loop/entry.h"
#include "shell/loop/frame_loop.h"
#include "shell/data/game_header.h"
#include "shell/data/game_options.h"
#include "shell/window/main_window.h"
#include "shell/window/shared_block.h"

namespace {

bool NewerFormat() {
  return Runner_Globals().majorVersion >= 2;
}

bool RoomSize(int* width, int* height) {
  CRoom* room = Room_Current();
  RoomSettings* settings = room != nullptr ? Room_Settings(room) : nullptr;
  if (settings == nullptr) return false;
  *width = settings->width;
  *height = settings->height;
  return true;
}

bool ActiveCamera(int* id, float area[5], Matrix44* view, Matrix44* projection) {
  CCamera* c = Camera_Manager().GetActiveCamera();
  if (c == nullptr) return false;
  *id = c->GetID();
  area[0] = c->GetViewX(), area[1] = c->GetViewY(), area[2] = c->GetViewWidth(), area[3] = c->GetViewHeight();
  area[4] = c->GetViewAngle();
  c->GetViewMat(view);
  c->GetProjMat(projection);
  return true;
}

void RestoreCamera(int id, const Matrix44& view, const Matrix44& projection) {
  CCamera* c = Camera_Manager().GetCamera(id);
  if (c == nullptr) return;
  Camera_Manager().SetActiveCamera(id);
  c->SetViewMat(view);
  c->SetProjMat(projection);
  c->Apply();
}

void RestoreViewArea(const float area[5], const Matrix44& view, const Matrix44& projection) {
  CCamera* c = Camera_Manager().GetActiveCamera();
  if (c == nullptr) return;
  c->SetViewX(area[0]);
  c->SetViewY(area[1]);
  c->SetViewWidth(area[2]);
  c->SetViewHeight(area[3]);
  c->SetViewAngle(area[4]);
  c->SetViewMat(view);
  c->SetProjMat(projection);
  c->Apply();
}

// The camera of the view being drawn, else the default one.
void SetTargetView(int width, int height) {
  CCamera* c = Camera_Manager().GetCamera(Room_DrawingViewCamera());
  if (c == nullptr) c = Camera_Manager().GetDefaultCamera();
  if (c == nullptr) return;
  c->SetViewX(0);
  c->SetViewY(0);
  c->SetViewWidth(static_cast<float>(width));
  c->SetViewHeight(static_cast<float>(height));
  c->SetViewAngle(0);
  c->BuildOrthoView(width / 2.0f, height / 2.0f);
  Camera_Manager().SetActiveCamera(c->GetID());
  c->Apply();
}

bool ViewVisible(int index) {
  CRoom* room = Room_Current();
  RoomDisplay* d = room != nullptr ? &room->display : nullptr;
  return d != nullptr && index >= 0 && index < kRoomViewCount && d->views[index].visible;
}

bool CameraViewProjection(int id, float out[16]) {
  CCamera* c = Camera_Manager().GetCamera(id);
  if (c == nullptr) return false;
  Matrix44 m;
  c->GetViewProjMat(&m);
  for (int i = 0; i < 16; ++i) out[i] = m.data()[i];
  return true;
}

bool DeviceMouse(int device, int* x, int* y) {
  *x = IO_GetDeviceMouseXRaw(device);
  *y = IO_GetDeviceMouseYRaw(device);
  return true;
}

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
  GR_Surface_Init();
  SurfaceHooks surfaces;
  surfaces.newer_format = NewerFormat;
  surfaces.active_camera = ActiveCamera;
  surfaces.camera_exists = [](int id) { return Camera_Manager().GetCamera(id) != nullptr; };
  surfaces.restore_camera = RestoreCamera;
  surfaces.restore_view_area = RestoreViewArea;
  surfaces.set_target_view = SetTargetView;
  surfaces.room_size = RoomSize;
  surfaces.drawing_view_camera = Room_DrawingViewCamera;
  surfaces.drawing_through_application_surface = Room_DrawingThroughAppSurface;
  surfaces.restore_application_view = Room_SetAppSurfaceView;
  GR_Surface_SetHooks(surfaces);
  Graphics_InstallBufferSurfaceLinks();
  Camera_Hooks().surfaceForgetCamera = [](int32_t id) { GR_Surface_ForgetCamera(id); };

  WindowBackEndHooks window;
  window.newer_format = NewerFormat;
  window.room_size = RoomSize;
  window.view_visible = ViewVisible;
  window.camera_inverse_view_projection = Camera_InverseViewProjection;
  window.camera_view_projection = CameraViewProjection;
  window.device_mouse = DeviceMouse;
  window.device_mouse_delta = [](int* dx, int* dy) {
    *dx = IO_State().mouseDeltaX;
    *dy = IO_State().mouseDeltaY;
  };
  window.mouse_locked_changed = IO_SetMouseLocked;
  window.show_cursor = [] { return Game_Options().Flag(OPTION_SHOW_CURSOR); };
  window.wallpaper_mode = [] { return Runner_Options().wallpaper; };
  window.fullscreen_changed = [](bool requested, bool active) {
    Runner_Block().fullscreenWanted = requested ? 1 : 0;
    Runner_Block().fullscreenActive = active ? 1 : 0;
  };
  window.size_limits_changed = [](int minWidth, int minHeight, int maxWidth, int maxHeight) {
    SharedRunnerBlock& b = Runner_Block();
    b.minWidth = minWidth, b.minHeight = minHeight, b.maxWidth = maxWidth, b.maxHeight = maxHeight;
  };
  GR_Window_SetHooks(window);
  GR_Display_SetNewerFormatHook(NewerFormat);
  D3DStateCache_SetHeaderVersionSource([] { return static_cast<int>(Runner_Globals().majorVersion); });
  // A tiled page entry under a 3D camera draws one image.
  GR_Texture_SetPerspectiveCameraHook([] {
    CCamera* c = Camera_Manager().GetActiveCamera();
    return NewerFormat() && c != nullptr && !c->Is2D();
  });
  // The window's first showing pumps the queue; the vsync wait's budget
  // serves the deferred instance deletions first.
  DisplayHooks display = GR_D3D_GetHooks();
  display.process_messages = ProcessMessages;
  display.drain_pending_deletes = Run_DeleteDeferred;
  GR_D3D_SetHooks(display);
  // A draw with no instance self reports the draw depth.
  Instance_Hooks().runner.drawDepth = GR_GetDepth;

  Collision_Hooks().tilemaps.tileset = Background_TilesetView;
  RoomDisplay_Hooks().backgroundSize = BackgroundSize;
  GR_Text_SetDefaultFontMaker(MakeDefaultFont);
}
