// Legacy joysticks over SDL2. The subsystems are brought up on the first
// probe, shared with the gamepads; devices are opened on first read and kept.
#include "platform/joystick.h"

#include <SDL.h>

#include "platform/gamepad_devices.h"

namespace platform {

namespace {

SDL_Joystick* g_open[2] = {nullptr, nullptr};

bool EnsureSubsystem() {
  return Pads_Start();
}

uint32_t AxisToWord(Sint16 value) {
  return static_cast<uint32_t>(static_cast<int32_t>(value) + 32768);
}

SDL_Joystick* Open(int index) {
  if (g_open[index] && SDL_JoystickGetAttached(g_open[index])) return g_open[index];
  if (g_open[index]) SDL_JoystickClose(g_open[index]);
  g_open[index] = SDL_JoystickOpen(index);
  return g_open[index];
}

}  // namespace

bool Joystick_Probe(int index) {
  if (index < 0 || index > 1 || !EnsureSubsystem()) return false;
  SDL_JoystickUpdate();
  return index < SDL_NumJoysticks();
}

bool Joystick_Read(int index, JoystickState* out) {
  if (!Joystick_Probe(index)) return false;
  SDL_Joystick* joystick = Open(index);
  if (!joystick) return false;
  out->x = SDL_JoystickNumAxes(joystick) > 0 ? AxisToWord(SDL_JoystickGetAxis(joystick, 0)) : 32767;
  out->y = SDL_JoystickNumAxes(joystick) > 1 ? AxisToWord(SDL_JoystickGetAxis(joystick, 1)) : 32767;
  out->buttons = 0;
  int count = SDL_JoystickNumButtons(joystick);
  for (int b = 0; b < count && b < 32; ++b)
    if (SDL_JoystickGetButton(joystick, b)) out->buttons |= 1u << b;
  return true;
}

void Joystick_Shutdown() {
  for (SDL_Joystick*& j : g_open) {
    if (j) SDL_JoystickClose(j);
    j = nullptr;
  }
  Pads_Stop();
}

}  // namespace platform
