#pragma once
// The surface stack with the cameras. With newer-format data, pushing slot
// 0 saves the active camera (id, view rectangle and angle, matrices) and
// gives the new target the view 0, 0, w, h on the camera of the view being
// drawn (else the default camera), which becomes active; popping makes the
// saved camera active again and applies it while it still exists, and
// otherwise rebuilds the saved rectangle on the active camera. Without
// cameras both go through the 2D view area. When the stack empties while
// the room draws through the application surface, that surface's view comes
// back instead.

bool GR_Surface_SetTarget(int slot, int id);
bool GR_Surface_ResetTarget();
// Surface_SetTarget of compiled scripts: slot 0.
bool Surface_SetTarget(int id);
// Copies a rectangle of the source into the destination at (x, y),
// replacing the destination's pixels (the destination set as the target
// meanwhile).
bool GR_Surface_Copy(int dest, int x, int y, int source, int sx, int sy, int sw, int sh);

// surface_set_target(_ext), surface_reset_target, draw_surface_tiled(_ext)
// (which tile over the current room) and surface_copy(_part), in their
// places of the graphics table.
void SurfaceTargets_RegisterBuiltins();
