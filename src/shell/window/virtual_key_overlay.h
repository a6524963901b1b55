#pragma once
// The virtual keys' overlay, drawn after the room and before the frame is
// presented: the shown keys as white rectangles in the debug overlay's
// screen space, over the GUI as the room's drawing sizes it.
void VirtualKey_DrawOverlay();
