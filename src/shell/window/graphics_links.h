#pragma once
// Connects surfaces, backgrounds, the window mapping and the display changes
// to the rooms, cameras, collision and input above them.
void Graphics_InstallLinks();
