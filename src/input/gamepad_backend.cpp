// The gamepad back end: controllers into slots 0 to 3, the other joysticks
// into the pooled slots 4 to 11, device changes and the per-frame poll.
//
// Pool invariant: pool record k always sits in slot 4 + k. A record is
// either on the free stack or held by exactly one device of the list; a
// device given back pushes its record on top, so the next new device takes
// the slot that was freed last.
#include "input/gamepad_backend.h"

#include <cstring>
#include <string>

#include "core/errors/console.h"
#include "input/gamepad.h"
#include "input/gamepad_mapping.h"
#include "input/legacy_joysticks.h"
#include "platform/gamepad_devices.h"

namespace {

constexpr int32_t kControllerSlots = 4;
constexpr int32_t kPadButtons = 16;
constexpr int32_t kPadAxes = 4;
constexpr uint64_t kFeatureControllers = 4;
// The result printed for a device that no longer answers.
constexpr uint32_t kInputLost = 0x8007001Eu;
constexpr int32_t kMaxDevices = 64;
// Mapped layout: 17 buttons (targets a..dpright, then back), 4 axes.
constexpr int32_t kMappedButtons = 17;
constexpr int32_t kMappedAxes = 4;
constexpr int32_t kBackTarget = 28;
constexpr int32_t kAxisTargets[kMappedAxes] = {16, 19, 22, 25};

struct DInputDevice {
  DInputDevice* next = nullptr;
  int32_t instanceId = -1;  // stays the same while the device stays attached
  uint8_t productGuid[16] = {};
  std::string productName;
  Gamepad* gamepad = nullptr;
  int32_t buttonCount = 0, hatCount = 0, axisCount = 0;
};

bool g_loaded = false;
bool g_reportedMissing = false;
int32_t g_controllerIds[kControllerSlots] = {-1, -1, -1, -1};
Gamepad* g_pool[GAMEPAD_POOL_SIZE] = {};
int32_t g_freeStack[GAMEPAD_POOL_SIZE] = {};
int32_t g_freeCount = 0;
DInputDevice* g_devices = nullptr;

GamepadOptions g_options;

bool DirectInputOff() {
  return g_options.noDirectInput;
}

bool ControllersEnabled() {
  return g_loaded && (g_options.featureFlags & kFeatureControllers) != 0;
}

const char* SubtypeText(int32_t subtype) {
  switch (subtype) {
    case 1:
      return "XInput STANDARD GAMEPAD";
    case 2:
      return "XInput WHEEL";
    case 3:
      return "XInput ARCADE STICK";
    case 4:
      return "XInput FLIGHT STICK";
    case 5:
      return "XInput DANCE PAD";
    case 6:
    case 7:
    case 11:
      return "XInput GUITAR";
    case 8:
      return "XInput DRUM KIT";
    case 19:
      return "XInput ARCADE PAD";
    default:
      return "XInput device";
  }
}

// Devices that are only ever served as controllers.
bool ControllerOnlyProduct(uint16_t vendor, uint16_t product) {
  return (vendor == 0x28DE && product == 0x11FF) || (vendor == 0x045E && product == 0x02A1) ||
         (vendor == 0x045E && product == 0x028E);
}

void MakeGuid(uint16_t vendor, uint16_t product, uint8_t guid[16]) {
  std::memset(guid, 0, 16);
  guid[0] = 3;
  guid[4] = static_cast<uint8_t>(vendor & 0xFF);
  guid[5] = static_cast<uint8_t>(vendor >> 8);
  guid[8] = static_cast<uint8_t>(product & 0xFF);
  guid[9] = static_cast<uint8_t>(product >> 8);
}

Gamepad* TakeFromPool() {
  if (g_freeCount == 0) return nullptr;
  return g_pool[g_freeStack[--g_freeCount]];
}

void GiveBack(Gamepad* gamepad) {
  for (int32_t k = 0; k < GAMEPAD_POOL_SIZE; ++k)
    if (g_pool[k] == gamepad && g_freeCount < GAMEPAD_POOL_SIZE) g_freeStack[g_freeCount++] = k;
}

void AttachGamepad(DInputDevice* d) {
  d->gamepad = TakeFromPool();
  if (!d->gamepad) return;  // more devices than records: this one is not served
  d->gamepad->SetGuid(d->productGuid);
  d->gamepad->SetDescription(d->gamepad->mapping ? d->gamepad->mapping->nameText.c_str()
                                                 : d->productName.c_str());
}

// The first n devices (newest first) take pooled gamepads, and the slots
// after the controllers' hold the pool.
void DInput_AssignGamepads(Gamepad** table, int32_t n) {
  int32_t given = 0;
  for (DInputDevice* d = g_devices; d && given < n; d = d->next, ++given) AttachGamepad(d);
  for (int32_t k = 0; k < n && k < GAMEPAD_POOL_SIZE; ++k) table[kControllerSlots + k] = g_pool[k];
}

// Opens a raw device; its counts are capped at the pool records' sizes.
DInputDevice* SetupDevice(const platform::PadDeviceInfo& info) {
  platform::RawPadCaps caps;
  if (!platform::RawPad_Open(info.instanceId, &caps)) return nullptr;
  auto* d = new DInputDevice;
  d->instanceId = info.instanceId;
  MakeGuid(info.vendor, info.product, d->productGuid);
  d->productName = info.name;
  d->buttonCount = caps.buttons < GAMEPAD_POOL_BUTTONS ? caps.buttons : GAMEPAD_POOL_BUTTONS;
  d->axisCount = caps.axes < GAMEPAD_POOL_AXES ? caps.axes : GAMEPAD_POOL_AXES;
  d->hatCount = caps.hats < GAMEPAD_MAX_HATS ? caps.hats : GAMEPAD_MAX_HATS;
  return d;
}

void ReleaseDevice(DInputDevice* d) {
  platform::RawPad_Close(d->instanceId);
  delete d;
}

// The raw devices attached now, in the platform's order.
int32_t ListRawDevices(platform::PadDeviceInfo* out) {
  platform::PadDeviceInfo all[kMaxDevices];
  int32_t n = platform::Pads_List(all, kMaxDevices), count = 0;
  for (int32_t i = 0; i < n; ++i)
    if (!all[i].isController && !ControllerOnlyProduct(all[i].vendor, all[i].product)) out[count++] = all[i];
  return count;
}

bool ControllerAssigned(int32_t instanceId) {
  for (int32_t id : g_controllerIds)
    if (id == instanceId) return true;
  return false;
}

void DInput_ApplyMapping(DInputDevice* d, const float* axes, const float* buttons, const int32_t* hats) {
  Gamepad* g = d->gamepad;
  const GamepadMapping* m = g->mapping;
  float outButtons[kMappedButtons + GAMEPAD_POOL_BUTTONS];
  float outAxes[kMappedAxes + GAMEPAD_POOL_AXES];
  auto value = [&](int32_t target) {
    return getMappedPadValueForMappingInput(m, target, axes, d->axisCount, buttons, d->buttonCount, hats,
                                            d->hatCount);
  };
  for (int32_t t = 0; t < 16; ++t) outButtons[t] = value(t);
  outButtons[16] = value(kBackTarget);
  for (int32_t a = 0; a < kMappedAxes; ++a) outAxes[a] = value(kAxisTargets[a]);
  uint8_t markedButtons[GAMEPAD_POOL_BUTTONS], markedAxes[GAMEPAD_POOL_AXES];
  GamepadMapping_MarkButtonSources(m, markedButtons, d->buttonCount);
  GamepadMapping_MarkAxisSources(m, markedAxes, d->axisCount);
  int32_t nButtons = kMappedButtons, nAxes = kMappedAxes;
  for (int32_t i = 0; i < d->buttonCount; ++i)
    if (!markedButtons[i]) outButtons[nButtons++] = buttons[i];
  for (int32_t i = 0; i < d->axisCount; ++i)
    if (!markedAxes[i]) outAxes[nAxes++] = axes[i];
  g->Resize(nButtons, nAxes);
  g->Update(outButtons, outAxes);
}

void PollDevice(DInputDevice* d) {
  int16_t rawAxes[GAMEPAD_POOL_AXES] = {};
  uint8_t rawButtons[GAMEPAD_POOL_BUTTONS] = {};
  uint8_t rawHats[GAMEPAD_MAX_HATS] = {};
  if (!platform::RawPad_Read(d->instanceId, rawAxes, d->axisCount, rawButtons, d->buttonCount, rawHats,
                             d->hatCount)) {
    if (d->gamepad) d->gamepad->SetConnected(false);
    DebugConsole->Output("Lost device -> %s - %08x\n", d->productName.c_str(), kInputLost);
    return;
  }
  if (!d->gamepad) return;
  float axes[GAMEPAD_POOL_AXES], buttons[GAMEPAD_POOL_BUTTONS];
  int32_t hats[GAMEPAD_MAX_HATS];
  for (int32_t i = 0; i < d->axisCount; ++i) {
    float v = static_cast<float>(rawAxes[i]) / 32767.0f;
    axes[i] = v < -1.0f ? -1.0f : v;
  }
  for (int32_t i = 0; i < d->buttonCount; ++i) buttons[i] = rawButtons[i] ? 1.0f : 0.0f;
  for (int32_t i = 0; i < d->hatCount; ++i) hats[i] = rawHats[i] & 0xF;
  if (d->gamepad->mapping) {
    DInput_ApplyMapping(d, axes, buttons, hats);
  } else {
    d->gamepad->ResizeWithHats(d->buttonCount, d->axisCount, d->hatCount);
    d->gamepad->UpdateWithHats(buttons, axes, hats);
  }
  d->gamepad->SetConnected(true);
}

void DInput_Poll() {
  for (DInputDevice* d = g_devices; d; d = d->next) PollDevice(d);
}

void PollController(int32_t slot, Gamepad* g) {
  platform::PadState s;
  if (g_controllerIds[slot] < 0 || !platform::Pad_Read(g_controllerIds[slot], &s)) {
    g_controllerIds[slot] = -1;
    g->SetDescription("");
    g->SetConnected(false);
    return;
  }
  float buttons[kPadButtons], axes[kPadAxes];
  for (int32_t b = 0; b < kPadButtons; ++b) buttons[b] = (s.buttons >> b) & 1 ? 1.0f : 0.0f;
  buttons[10] = static_cast<float>(s.leftTrigger) / 256.0f;
  buttons[11] = static_cast<float>(s.rightTrigger) / 256.0f;
  axes[0] = static_cast<float>(s.thumbLX) / 32768.0f;
  axes[1] = static_cast<float>(s.thumbLY) / 32768.0f;
  axes[2] = static_cast<float>(s.thumbRX) / 32768.0f;
  axes[3] = static_cast<float>(s.thumbRY) / 32768.0f;
  g->Update(buttons, axes);
  platform::Pad_Rumble(g_controllerIds[slot],
                       static_cast<uint16_t>(static_cast<int32_t>(g->leftMotorSpeed * 65535)),
                       static_cast<uint16_t>(static_cast<int32_t>(g->rightMotorSpeed * 65535)));
}

}  // namespace

void XInput_Load() {
  g_loaded = platform::Pads_Start();
}

bool XInput_IsLoaded() {
  return g_loaded;
}

void Gamepad_ReportNoXInput() {
  if (g_loaded || g_reportedMissing) return;
  g_reportedMissing = true;
  DebugConsole->Output("!!!!! %s not found. Gamepad support disabled", "xinput1_3.dll");
}

void Gamepad_CreatePool() {
  for (int32_t k = 0; k < GAMEPAD_POOL_SIZE; ++k) {
    if (!g_pool[k]) {
      g_pool[k] = new Gamepad;
      g_pool[k]->Init(GAMEPAD_POOL_BUTTONS, GAMEPAD_POOL_AXES);
    }
    g_freeStack[k] = GAMEPAD_POOL_SIZE - 1 - k;  // record 0 on top
  }
  g_freeCount = GAMEPAD_POOL_SIZE;
}

void Gamepad_CreateAll(int32_t n) {
  Gamepad_SetCount(n + kControllerSlots);
  Gamepad** table = Gamepad_Table();
  for (int32_t slot = 0; slot < kControllerSlots && slot < Gamepad_Count(); ++slot) {
    if (table[slot] && !GamepadBackend_IsPooled(table[slot])) {
      table[slot]->Free();
      delete table[slot];
    }
    table[slot] = new Gamepad;
    table[slot]->Init(kPadButtons, kPadAxes);
    g_controllerIds[slot] = -1;
  }
  if (!DirectInputOff()) DInput_AssignGamepads(table, n);
  XInput_Rescan();
}

int32_t Gamepad_InitDevices() {
  if (DirectInputOff()) {
    Gamepad_CreateAll(0);
    return -1;
  }
  if (!g_loaded) {
    Gamepad_CreateAll(GAMEPAD_POOL_SIZE);
    return -1;
  }
  platform::Pads_Refresh();
  platform::PadDeviceInfo found[kMaxDevices];
  int32_t n = ListRawDevices(found), count = 0;
  for (int32_t i = 0; i < n; ++i) {
    DInputDevice* d = SetupDevice(found[i]);
    if (!d) continue;
    d->next = g_devices;  // newest first
    g_devices = d;
    ++count;
  }
  Gamepad_CreateAll(GAMEPAD_POOL_SIZE);
  return count;
}

void Gamepad_WindowCreated() {
  Gamepad_LoadUserMappings();
  Gamepad_CreatePool();
  Gamepad_InitDevices();
}

GamepadOptions& Gamepad_Options() {
  return g_options;
}

void Gamepad_Poll(bool windowActive) {
  platform::Pads_Refresh();
  if (!DirectInputOff()) DInput_Poll();
  if (!ControllersEnabled() || !windowActive) return;
  for (int32_t slot = 0; slot < kControllerSlots && slot < Gamepad_Count(); ++slot) {
    Gamepad* g = Gamepad_Table()[slot];
    if (g && g->connected) PollController(slot, g);
  }
}

void XInput_Rescan() {
  if (!ControllersEnabled()) return;
  platform::Pads_Refresh();
  platform::PadDeviceInfo all[kMaxDevices];
  int32_t n = platform::Pads_List(all, kMaxDevices);
  for (int32_t slot = 0; slot < kControllerSlots && slot < Gamepad_Count(); ++slot) {
    Gamepad* g = Gamepad_Table()[slot];
    platform::PadState state;
    if (g_controllerIds[slot] >= 0 && !platform::Pad_Read(g_controllerIds[slot], &state)) {
      g_controllerIds[slot] = -1;
      if (g->connected) g->SetDescription("");
      g->SetConnected(false);
    }
    for (int32_t i = 0; i < n && g_controllerIds[slot] < 0; ++i)
      if (all[i].isController && !ControllerAssigned(all[i].instanceId) &&
          platform::Pad_Read(all[i].instanceId, &state))
        g_controllerIds[slot] = all[i].instanceId;
    if (g_controllerIds[slot] < 0 || g->connected) continue;
    g->SetConnected(true);
    g->SetDescription(SubtypeText(platform::Pad_Subtype(g_controllerIds[slot])));
  }
}

void DInput_Rescan() {
  if (!g_loaded) return;
  platform::Pads_Refresh();
  platform::PadDeviceInfo found[kMaxDevices];
  int32_t n = ListRawDevices(found);
  DInputDevice* old = g_devices;
  g_devices = nullptr;
  for (int32_t i = 0; i < n; ++i) {
    DInputDevice** link = &old;
    while (*link && (*link)->instanceId != found[i].instanceId) link = &(*link)->next;
    DInputDevice* d = *link;
    if (d) {
      *link = d->next;  // still attached: keeps its record and state
    } else {
      d = SetupDevice(found[i]);
      if (!d) continue;
      AttachGamepad(d);
    }
    d->next = g_devices;
    g_devices = d;
  }
  while (old) {
    DInputDevice* gone = old;
    old = old->next;
    if (gone->gamepad) {
      gone->gamepad->SetConnected(false);
      gone->gamepad->SetDescription("");
      GiveBack(gone->gamepad);
    }
    ReleaseDevice(gone);
  }
}

void Gamepad_DeviceChange() {
  Joystick_CheckPresence();
  XInput_Rescan();
  if (!DirectInputOff()) DInput_Rescan();
}

void DInput_Shutdown() {
  while (g_devices) {
    DInputDevice* next = g_devices->next;
    ReleaseDevice(g_devices);
    g_devices = next;
  }
}

bool GamepadBackend_IsPooled(const Gamepad* gamepad) {
  for (Gamepad* g : g_pool)
    if (g && g == gamepad) return true;
  return false;
}

void GamepadBackend_Shutdown() {
  if (!DirectInputOff()) DInput_Shutdown();
  for (Gamepad*& g : g_pool) {
    if (!g) continue;
    g->Free();
    delete g;
    g = nullptr;
  }
  g_freeCount = 0;
  for (int32_t& id : g_controllerIds) id = -1;
}
