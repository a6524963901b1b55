#include "gamepad_env.h"

#include <SDL.h>

#include <algorithm>

#include "ds/collections/ds_map.h"
#include "ds/collections/ds_registry.h"
#include "input/gamepad_backend.h"
#include "input/gamepad_mapping.h"
#include "platform/gamepad_devices.h"

namespace {

// SDL's own virtual devices keep their handles open while values are set.
std::vector<std::pair<int, SDL_Joystick*>> g_handles;

SDL_Joystick* Handle(int deviceIndex) {
  for (auto& [index, j] : g_handles)
    if (index == deviceIndex) return j;
  return nullptr;
}

}  // namespace

RumbleSeen& LastRumble() {
  static RumbleSeen seen;
  return seen;
}

void GamepadTest::SetUp() {
  LastRumble() = RumbleSeen{};
  EventTest::SetUp();
  static const bool registered = (Gamepad_RegisterBuiltins(), true);
  (void)registered;
  ASSERT_TRUE(XInput_IsLoaded()) << SDL_GetError();
  Gamepad_Options() = GamepadOptions{~0ull, false};  // a game that takes controllers
  windowActive_ = true;
  datafile::ObjectDef watcher = Obj("watcher");
  AddEvent(watcher, EV_OTHER, GAMEPAD_EVENT_NUMBER, 1);
  Load({watcher});
  room_->Add(0);
  On(0, EV_OTHER, GAMEPAD_EVENT_NUMBER, [this](CInstance*) {
    CDS_Map* map = DsMap_Get(Event_AsyncLoad());
    RValue typeKey("event_type"), padKey("pad_index");
    DsMapEntry* type = map ? map->Find(&typeKey) : nullptr;
    DsMapEntry* pad = map ? map->Find(&padKey) : nullptr;
    events_.push_back({type ? type->value.Text() : "<none>", pad ? pad->value.real : -99});
  });
  Gamepad_WindowCreated();
}

void GamepadTest::TearDown() {
  for (int i = static_cast<int>(attached_.size()) - 1; i >= 0; --i) Detach(attached_[i]);
  Gamepad_QuitAll();
  Run_AsyncEvents();
  Gamepad_Options() = GamepadOptions{};
  DS_FreeAll();
  EventTest::TearDown();
}

int GamepadTest::Attach(const VirtualPad& pad) {
  SDL_VirtualJoystickDesc d;
  SDL_zero(d);
  d.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
  d.type = pad.controller ? SDL_JOYSTICK_TYPE_GAMECONTROLLER : SDL_JOYSTICK_TYPE_UNKNOWN;
  d.naxes = static_cast<Uint16>(pad.axes);
  d.nbuttons = static_cast<Uint16>(pad.buttons);
  d.nhats = static_cast<Uint16>(pad.hats);
  d.vendor_id = pad.vendor;
  d.product_id = pad.product;
  d.name = pad.name;
  d.Rumble = [](void*, Uint16 low, Uint16 high) {
    LastRumble() = {low, high};
    return 0;
  };
  int index = SDL_JoystickAttachVirtualEx(&d);
  EXPECT_GE(index, 0) << SDL_GetError();
  g_handles.push_back({index, SDL_JoystickOpen(index)});
  attached_.push_back(index);
  return index;
}

void GamepadTest::Detach(int deviceIndex) {
  SDL_Joystick* j = Handle(deviceIndex);
  SDL_JoystickID id = SDL_JoystickInstanceID(j);
  for (int i = 0; i < SDL_NumJoysticks(); ++i)
    if (SDL_JoystickGetDeviceInstanceID(i) == id) SDL_JoystickDetachVirtual(i);
  SDL_JoystickClose(j);
  g_handles.erase(
      std::remove_if(g_handles.begin(), g_handles.end(), [&](auto& h) { return h.first == deviceIndex; }),
      g_handles.end());
  attached_.erase(std::remove(attached_.begin(), attached_.end(), deviceIndex), attached_.end());
  // Device indices after it move down by one.
  for (auto& h : g_handles)
    if (h.first > deviceIndex) --h.first;
  for (int& a : attached_)
    if (a > deviceIndex) --a;
}

void GamepadTest::SetAxis(int deviceIndex, int axis, int value) {
  SDL_JoystickSetVirtualAxis(Handle(deviceIndex), axis, static_cast<Sint16>(value));
}

void GamepadTest::SetButton(int deviceIndex, int button, bool down) {
  SDL_JoystickSetVirtualButton(Handle(deviceIndex), button, down ? 1 : 0);
}

void GamepadTest::SetHat(int deviceIndex, int hat, int mask) {
  SDL_JoystickSetVirtualHat(Handle(deviceIndex), hat, static_cast<Uint8>(mask));
}

void GamepadTest::DeviceChange() {
  Gamepad_DeviceChange();
}

void GamepadTest::Frame() {
  Gamepad_Poll(windowActive_);
}

std::vector<PadEvent> GamepadTest::Events() {
  Run_AsyncEvents();
  std::vector<PadEvent> seen;
  seen.swap(events_);
  return seen;
}

double GamepadTest::Real(const char* name, std::initializer_list<RValue> args) {
  RValue r = Call(name, args);
  EXPECT_EQ(r.Kind(), VALUE_REAL) << name;
  return r.real;
}

std::string GamepadTest::Text(const char* name, std::initializer_list<RValue> args) {
  RValue r = Call(name, args);
  EXPECT_EQ(r.Kind(), VALUE_STRING) << name;
  return r.Kind() == VALUE_STRING ? r.Text() : "";
}
