#pragma once
// Surfaces: off-screen render targets that scripts create, draw into, draw
// with and read back. The table is keyed by surface id; ids come from a
// counter that only moves forward. The four target slots say which surface
// each render target draws into; slot 0 changes go through the surface stack
// (17 entries), which saves the viewport and view so a reset can put them
// back, and the GPU render-target stack is pushed only when slot 0 changes.
#include <cstdint>

#include "gfx/pipeline/matrix.h"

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

// The view a pushed slot-0 target saves for its reset: the active camera's
// id, view rectangle (x, y, w, h, angle) and matrices, or camera -1 with the
// 2D view area and the matrices (no active camera, or game data without
// cameras).
struct SurfaceSavedView {
  int camera = kStackNoCamera;
  float area[5] = {0, 0, 0, 0, 0};
  Matrix44 view, projection;
};
// The 2D view area and the matrices as they are now (camera -1).
SurfaceSavedView GR_Surface_CurrentView();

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

// The surface stack below the cameras (GR_Surface_SetTarget and
// GR_Surface_ResetTarget, world/rooms/surface_targets.h, add the cameras).
// A push binds slots 1..3 alone; slot 0 pushes an entry saving the viewport,
// `saved`, the culling switch and the four slots and, when the target
// changes, pushes the render targets and binds the surface with its
// viewport 0, 0, w, h; the caller then sets the new target's view. Refused
// after raising the error (a missing surface, a full stack).
enum class SurfacePush { kRefused, kOtherSlot, kSameTarget, kNewTarget };
SurfacePush GR_Surface_PushTarget(int slot, int id, const SurfaceSavedView& saved);
// Pops the top entry: its slots and culling switch come back, the render
// targets are popped when they differ (`changed`). False after raising the
// error when the stack is empty.
bool GR_Surface_PopTarget(SurfaceStackEntry* popped, bool* changed);
// Both with the 2D view area alone, as game data without cameras has them.
bool GR_Surface_SetTargetNoCamera(int slot, int id);
bool GR_Surface_ResetTargetNoCamera();

// A read-back pixel value as a colour: a number keeps its low 24 bits, an
// array its first three elements (the getpixel builtins without _ext).
struct RValue;
void GR_Pixel_KeepColour(RValue* value);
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

// Registers the surface builtins (the target and tiled ones, which the
// rooms own, as the graphics table's stubs in their places).
void Surface_InitFunctions();
