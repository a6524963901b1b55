#pragma once
// Surfaces: off-screen render targets that scripts create, draw into, draw
// with and read back. The table is keyed by surface id; ids come from a
// counter that only moves forward. The four target slots say which surface
// each render target draws into; slot 0 changes go through the surface stack
// (17 entries), which saves the viewport and view so a reset can put them
// back, and the GPU render-target stack is pushed only when slot 0 changes.
#include <cstdint>

#include "gfx/matrix.h"

struct RValue;
class TBitmap;

struct Surface {
  int id;
  int textureId;
  int width, height;
};

constexpr int kNoApplicationSurface = static_cast<int>(0xFEEEDEADu);
constexpr int kSurfaceSlots = 4;
constexpr int kSurfaceStackSize = 17;
// Saved camera ids: none, and a camera destroyed since it was saved.
constexpr int kStackNoCamera = -1;
constexpr int kStackCameraGone = -2;

struct SurfaceStackEntry {
  int viewportX, viewportY, viewportW, viewportH;
  float viewX, viewY, viewW, viewH, viewAngle;
  Matrix44 view, projection;
  int camera;
  uint8_t cullingOff;
  int targets[kSurfaceSlots];
};

// What surfaces need of the rooms and cameras above them; each answers
// "nothing there" until registered.
struct SurfaceHooks {
  // Game data of the newer format (views driven by cameras).
  bool (*newer_format)() = nullptr;
  // The active camera: its id, view rectangle (x, y, w, h, angle) and
  // matrices; false when none is active.
  bool (*active_camera)(int* id, float area[5], Matrix44* view, Matrix44* projection) = nullptr;
  bool (*camera_exists)(int id) = nullptr;
  // The camera becomes active, takes the matrices and is applied.
  void (*restore_camera)(int id, const Matrix44& view, const Matrix44& projection) = nullptr;
  // The view area goes on the active camera, which takes the matrices and is
  // applied when there is one.
  void (*restore_view_area)(const float area[5], const Matrix44& view, const Matrix44& projection) = nullptr;
  // The camera of the view being drawn (else the default one), made active
  // with the view area (0, 0, w, h, angle 0).
  void (*set_target_view)(int width, int height) = nullptr;
  // The camera of the view being drawn, -1 none.
  int (*drawing_view_camera)() = nullptr;
  // The room renderer draws through the application surface; when the stack
  // empties it sets that surface's view up again.
  bool (*drawing_through_application_surface)() = nullptr;
  void (*restore_application_view)() = nullptr;
  void (*mark_view_changed)() = nullptr;
  // The current room's size; false without a room.
  bool (*room_size)(int* width, int* height) = nullptr;
  // The debugger's message channel (category, text) and its quiet switch.
  void (*debug_message)(int category, const char* text) = nullptr;
  bool (*output_quiet)() = nullptr;
};
void GR_Surface_SetHooks(const SurfaceHooks& hooks);
const SurfaceHooks& GR_Surface_GetHooks();

// The display's life as surfaces see it: their targets belong to the
// display. The reset countdown (GR_Display_CountdownStep) with every surface
// freed before the reset; and, after a frame ended, every surface freed when
// the device was released or made again since.
bool GR_Surface_DisplayCountdownStep();
void GR_Surface_AfterDeviceChange();
// Every texture went (the texture table was freed): the records go without
// touching textures.
void GR_Surface_ForgetRecords();

int GR_Surface_Create(int width, int height, int id, int format);
bool GR_Surface_Exists(int id);
Surface* GR_Surface_Get(int id);
int GR_Surface_GetWidth(int id);
int GR_Surface_GetHeight(int id);
int GR_Surface_GetTexture(int id);
int GR_Surface_GetFormat(int id);
bool GR_Surface_IsValidFormat(int format);
const char* GR_Surface_FormatName(int format);
void GR_Surface_Free(int id, bool force);
void GR_Surface_FreeAll();
Surface* GR_Surface_ReleaseTexture(int id);
bool GR_Surface_Resize(int id, int width, int height);
bool GR_Surface_IsOnStack(int id);
int GR_Surface_Count();

bool GR_Surface_SetTarget(int slot, int id);
// Surface_SetTarget of compiled scripts: slot 0.
bool Surface_SetTarget(int id);

// A read-back pixel value as a colour: a number keeps its low 24 bits, an
// array its first three elements (the getpixel builtins without _ext).
struct RValue;
void GR_Pixel_KeepColour(RValue* value);
bool GR_Surface_ResetTarget();
int GR_Surface_GetTarget();
int GR_Surface_GetTargetExt(int slot);
int GR_Surface_StackDepth();
const SurfaceStackEntry* GR_Surface_StackEntry(int index);
void GR_Surface_ForgetCamera(int camera);

// The application surface: its id (kNoApplicationSurface when none), its
// stored size, and the size surface_resize asks for.
int& GR_Surface_ApplicationId();
void GR_Surface_ApplicationSize(int* width, int* height);
void GR_Surface_RequestApplicationResize(int width, int height);
bool GR_Surface_TakeApplicationResize(int* width, int* height);
bool& SurfaceDepthEnabled();

// A new 32-bit bitmap of the rectangle, or null (also for a width or height
// of 0 or less).
TBitmap* GR_Surface_Screenshot_Part(int id, int x, int y, int w, int h);

bool GR_Surface_DrawSimple(int id, float x, float y);
bool GR_Surface_Draw(int id, float x, float y, float xscale, float yscale, float angle, uint32_t colour,
                     float alpha);
bool GR_Surface_DrawStretched(int id, float x, float y, float w, float h, uint32_t colour, float alpha);
bool GR_Surface_DrawPart(int id, float left, float top, float w, float h, float x, float y, float xscale,
                         float yscale, uint32_t colour, float alpha);
bool GR_Surface_DrawGeneral(int id, float left, float top, float w, float h, float x, float y, float xscale,
                            float yscale, float angle, uint32_t c1, uint32_t c2, uint32_t c3, uint32_t c4,
                            float alpha);
bool GR_Surface_DrawTiled(int id, float x, float y, float xscale, float yscale, bool tileX, bool tileY,
                          float left, float top, float width, float height, uint32_t colour, float alpha);
// Copies a rectangle of the source into the destination at (x, y),
// replacing the destination's pixels.
bool GR_Surface_Copy(int dest, int x, int y, int source, int sx, int sy, int sw, int sh);

// Registers the surface builtins.
void Surface_InitFunctions();
