#pragma once
// Connects surfaces, backgrounds, the window mapping and the display changes
// to the rooms, cameras, collision and input above them.
void Graphics_InstallLinks();

// The buffer builtins' surface access (buffer_get_surface and
// buffer_set_surface): pixels read back from and uploaded to a surface's
// texture. Part of Graphics_InstallLinks; alone for tests that draw without
// a room.
void Graphics_InstallBufferSurfaceLinks();
