// Controllers and raw joysticks over SDL2's joystick and game-controller
// subsystems.
#include "platform/gamepad_devices.h"

#include <SDL.h>

#include <cstdio>
#include <map>

namespace platform {

namespace {

bool g_started = false;
std::map<int32_t, SDL_GameController*> g_controllers;
std::map<int32_t, SDL_Joystick*> g_raw;

SDL_GameController* Controller(int32_t instanceId) {
  auto it = g_controllers.find(instanceId);
  if (it != g_controllers.end()) {
    if (SDL_GameControllerGetAttached(it->second)) return it->second;
    SDL_GameControllerClose(it->second);
    g_controllers.erase(it);
    return nullptr;
  }
  for (int i = 0, n = SDL_NumJoysticks(); i < n; ++i) {
    if (SDL_JoystickGetDeviceInstanceID(i) != instanceId || !SDL_IsGameController(i)) continue;
    SDL_GameController* c = SDL_GameControllerOpen(i);
    if (c) g_controllers[instanceId] = c;
    return c;
  }
  return nullptr;
}

int16_t Flip(int16_t v) {
  return static_cast<int16_t>(v == -32768 ? 32767 : -v);
}

// SDL's triggers run 0..32767; the pad layout's 0..255.
uint8_t TriggerByte(int16_t v) {
  return static_cast<uint8_t>(v <= 0 ? 0 : v >> 7);
}

}  // namespace

bool Pads_Start() {
  if (!g_started) g_started = SDL_InitSubSystem(SDL_INIT_JOYSTICK | SDL_INIT_GAMECONTROLLER) == 0;
  return g_started;
}

bool Pads_Started() {
  return g_started;
}

void Pads_Stop() {
  for (auto& [id, c] : g_controllers) SDL_GameControllerClose(c);
  for (auto& [id, j] : g_raw) SDL_JoystickClose(j);
  g_controllers.clear();
  g_raw.clear();
  if (g_started) SDL_QuitSubSystem(SDL_INIT_JOYSTICK | SDL_INIT_GAMECONTROLLER);
  g_started = false;
}

void Pads_Refresh() {
  if (g_started) SDL_JoystickUpdate();
}

int32_t Pads_List(PadDeviceInfo* out, int32_t max) {
  if (!g_started) return 0;
  int32_t count = 0;
  for (int i = 0, n = SDL_NumJoysticks(); i < n && count < max; ++i) {
    PadDeviceInfo& d = out[count++];
    d.instanceId = SDL_JoystickGetDeviceInstanceID(i);
    d.vendor = SDL_JoystickGetDeviceVendor(i);
    d.product = SDL_JoystickGetDeviceProduct(i);
    d.isController = SDL_IsGameController(i) == SDL_TRUE;
    const char* name = SDL_JoystickNameForIndex(i);
    std::snprintf(d.name, sizeof d.name, "%s", name ? name : "");
  }
  return count;
}

bool Pads_IsAttached(int32_t instanceId) {
  for (int i = 0, n = g_started ? SDL_NumJoysticks() : 0; i < n; ++i)
    if (SDL_JoystickGetDeviceInstanceID(i) == instanceId) return true;
  return false;
}

bool Pad_Read(int32_t instanceId, PadState* out) {
  SDL_GameController* c = Controller(instanceId);
  if (!c) return false;
  static const SDL_GameControllerButton kBits[16] = {SDL_CONTROLLER_BUTTON_DPAD_UP,
                                                     SDL_CONTROLLER_BUTTON_DPAD_DOWN,
                                                     SDL_CONTROLLER_BUTTON_DPAD_LEFT,
                                                     SDL_CONTROLLER_BUTTON_DPAD_RIGHT,
                                                     SDL_CONTROLLER_BUTTON_START,
                                                     SDL_CONTROLLER_BUTTON_BACK,
                                                     SDL_CONTROLLER_BUTTON_LEFTSTICK,
                                                     SDL_CONTROLLER_BUTTON_RIGHTSTICK,
                                                     SDL_CONTROLLER_BUTTON_LEFTSHOULDER,
                                                     SDL_CONTROLLER_BUTTON_RIGHTSHOULDER,
                                                     SDL_CONTROLLER_BUTTON_INVALID,
                                                     SDL_CONTROLLER_BUTTON_INVALID,
                                                     SDL_CONTROLLER_BUTTON_A,
                                                     SDL_CONTROLLER_BUTTON_B,
                                                     SDL_CONTROLLER_BUTTON_X,
                                                     SDL_CONTROLLER_BUTTON_Y};
  out->buttons = 0;
  for (int bit = 0; bit < 16; ++bit)
    if (kBits[bit] != SDL_CONTROLLER_BUTTON_INVALID && SDL_GameControllerGetButton(c, kBits[bit]))
      out->buttons |= static_cast<uint16_t>(1u << bit);
  out->leftTrigger = TriggerByte(SDL_GameControllerGetAxis(c, SDL_CONTROLLER_AXIS_TRIGGERLEFT));
  out->rightTrigger = TriggerByte(SDL_GameControllerGetAxis(c, SDL_CONTROLLER_AXIS_TRIGGERRIGHT));
  out->thumbLX = SDL_GameControllerGetAxis(c, SDL_CONTROLLER_AXIS_LEFTX);
  out->thumbLY = Flip(SDL_GameControllerGetAxis(c, SDL_CONTROLLER_AXIS_LEFTY));
  out->thumbRX = SDL_GameControllerGetAxis(c, SDL_CONTROLLER_AXIS_RIGHTX);
  out->thumbRY = Flip(SDL_GameControllerGetAxis(c, SDL_CONTROLLER_AXIS_RIGHTY));
  return true;
}

int32_t Pad_Subtype(int32_t instanceId) {
  SDL_GameController* c = Controller(instanceId);
  if (!c) return 0;
  switch (SDL_JoystickGetType(SDL_GameControllerGetJoystick(c))) {
    case SDL_JOYSTICK_TYPE_GAMECONTROLLER:
      return 1;
    case SDL_JOYSTICK_TYPE_WHEEL:
      return 2;
    case SDL_JOYSTICK_TYPE_ARCADE_STICK:
      return 3;
    case SDL_JOYSTICK_TYPE_FLIGHT_STICK:
      return 4;
    case SDL_JOYSTICK_TYPE_DANCE_PAD:
      return 5;
    case SDL_JOYSTICK_TYPE_GUITAR:
      return 6;
    case SDL_JOYSTICK_TYPE_DRUM_KIT:
      return 8;
    case SDL_JOYSTICK_TYPE_ARCADE_PAD:
      return 19;
    default:
      return 0;
  }
}

void Pad_Rumble(int32_t instanceId, uint16_t low, uint16_t high) {
  // Re-sent every frame, so a short duration keeps it going until it stops.
  if (SDL_GameController* c = Controller(instanceId)) SDL_GameControllerRumble(c, low, high, 100);
}

bool RawPad_Open(int32_t instanceId, RawPadCaps* caps) {
  SDL_Joystick* j = nullptr;
  auto it = g_raw.find(instanceId);
  if (it != g_raw.end()) {
    j = it->second;
  } else {
    for (int i = 0, n = g_started ? SDL_NumJoysticks() : 0; i < n && !j; ++i)
      if (SDL_JoystickGetDeviceInstanceID(i) == instanceId) j = SDL_JoystickOpen(i);
    if (!j) return false;
    g_raw[instanceId] = j;
  }
  caps->axes = SDL_JoystickNumAxes(j);
  caps->buttons = SDL_JoystickNumButtons(j);
  caps->hats = SDL_JoystickNumHats(j);
  return true;
}

void RawPad_Close(int32_t instanceId) {
  auto it = g_raw.find(instanceId);
  if (it == g_raw.end()) return;
  SDL_JoystickClose(it->second);
  g_raw.erase(it);
}

bool RawPad_Read(int32_t instanceId, int16_t* axes, int32_t axisCount, uint8_t* buttons, int32_t buttonCount,
                 uint8_t* hats, int32_t hatCount) {
  auto it = g_raw.find(instanceId);
  if (it == g_raw.end() || !SDL_JoystickGetAttached(it->second)) return false;
  SDL_Joystick* j = it->second;
  for (int32_t i = 0; i < axisCount && i < SDL_JoystickNumAxes(j); ++i) axes[i] = SDL_JoystickGetAxis(j, i);
  for (int32_t i = 0; i < buttonCount && i < SDL_JoystickNumButtons(j); ++i)
    buttons[i] = SDL_JoystickGetButton(j, i);
  for (int32_t i = 0; i < hatCount && i < SDL_JoystickNumHats(j); ++i) hats[i] = SDL_JoystickGetHat(j, i);
  return true;
}

}  // namespace platform
