#pragma once
// Virtual keys: screen rectangles in GUI coordinates that act as keys or
// mouse buttons while a touch contact lies in them. Handles given to
// scripts are the record index plus 1.
#include <cstdint>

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
// snapshot become key and button flags of the frame state.
void VirtualKey_Update();
// Draws the shown keys as white rectangles over the window.
void VirtualKey_DrawOverlay();
