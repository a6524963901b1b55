#pragma once
// What an X server shows of a window, read from the server: the picture a
// player sees, where reading the GL back buffer shows only what was drawn.
#include <cstdint>

struct SDL_Window;

namespace gputest {

// The pixel at (x, y), row 0 at the top, as 0xRRGGBB; false where the window
// is not an X window (or not yet mapped) or the tests were built without X.
bool ShownPixel(SDL_Window* window, int x, int y, uint32_t* rgb);

}  // namespace gputest
