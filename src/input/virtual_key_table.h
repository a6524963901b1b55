#pragma once
// Virtual keys: screen rectangles in GUI coordinates that act as keys or
// mouse buttons while a touch contact lies in them. Handles given to
// scripts are the record index plus 1.
#include <cstdint>
#include <vector>

// The 128-record table, each record holding its own index (IO_Init), and
// its release (IO_Quit).
void VirtualKey_CreateTable();
void VirtualKey_FreeTable();
// Lowest free record first: the handle, or -1 when all are in use.
int32_t VirtualKey_Add(int32_t x, int32_t y, int32_t width, int32_t height, int32_t key);
// False for a handle whose index lies outside the table (the caller reports
// it); a free record is accepted.
bool VirtualKey_Delete(int32_t handle);
bool VirtualKey_SetShown(int32_t handle, bool shown);
// Every record freed (room end).
void VirtualKey_ClearAll();
// Once per frame after the pending input was copied: touches of the frame
// snapshot, through the window-to-GUI matrix (IO_Update's), become key and
// button flags of the frame state.
void VirtualKey_Update(const float* windowToGui);

// The overlay's vertex: position, colour, texture coordinates (24 bytes).
struct OverlayVertex {
  float x, y, z;
  uint32_t colour;
  float u, v;
};
static_assert(sizeof(OverlayVertex) == 24);

// Where the overlay is drawn: the GUI size (-1: unset, the back buffer's),
// the back buffer, and the top-left corner of the application surface in it
// (the surface is centred: the same margin lies on the far sides).
struct VirtualKeyView {
  int32_t guiWidth = -1, guiHeight = -1;
  int32_t backWidth = 0, backHeight = 0;
  float surfaceX = 0, surfaceY = 0;
};
// The shown keys as white rectangles over the window, two triangles each
// (in use or not); empty when none is shown or the GUI has no size yet.
std::vector<OverlayVertex> VirtualKey_OverlayVertices(const VirtualKeyView& view);
