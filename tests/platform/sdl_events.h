#pragma once
// SDL events as the system would queue them, for the tests that push them
// and read what the platform layer and the window made of them.
#include <SDL2/SDL.h>

#include <cstdint>

namespace sdltest {

inline SDL_Event Key(uint32_t type, SDL_Scancode scancode, uint16_t mod = 0, bool repeat = false) {
  SDL_Event e{};
  e.type = type;
  e.key.keysym.scancode = scancode;
  e.key.keysym.mod = mod;
  e.key.repeat = repeat ? 1 : 0;
  return e;
}

inline SDL_Event Button(uint32_t type, uint8_t button, int x, int y) {
  SDL_Event e{};
  e.type = type;
  e.button.button = button;
  e.button.x = x;
  e.button.y = y;
  return e;
}

}  // namespace sdltest
