// Virtual keys: the table, the per-frame touch test and the overlay.
#include <cstring>

#include "core/memory/memory_manager.h"
#include "input/io_state.h"
#include "input/virtual_key_table.h"

namespace {

// Only records 0..31 can register a touch: the mask of touched records is
// 32 bits wide, and records are handed out lowest first, so the first 32
// keys alive at one time work.
constexpr int32_t kMaskBits = 32;

VirtualKey* Record(int32_t handle) {
  IOState& s = IO_State();
  int32_t index = handle - 1;
  if (!s.virtualKeys || index < 0 || index >= s.virtualKeyCount) return nullptr;
  return &s.virtualKeys[index];
}

// Sets one flag of a key code 1..255, or of button 1..5 of device 0.
void Touch(const VirtualKey& k, bool held, bool changed) {
  IOState& s = IO_State();
  uint8_t* flags = nullptr;
  int32_t slot = 0;
  if (k.key >= 1 && k.key < IO_KEY_COUNT) {
    slot = k.key;
    flags = held ? (changed ? s.keyPressed : s.keyDown) : s.keyReleased;
  } else if (k.key == 0 && k.button >= 1 && k.button <= IO_BUTTON_COUNT) {
    slot = IO_ButtonIndex(0, k.button);
    flags = held ? (changed ? s.buttonPressed : s.buttonDown) : s.buttonReleased;
  }
  if (flags && (held || changed)) flags[slot] = 1;
}

}  // namespace

void VirtualKey_CreateTable() {
  IOState& s = IO_State();
  VirtualKey_FreeTable();
  s.virtualKeyCount = IO_VIRTUAL_KEY_COUNT;
  s.virtualKeys = static_cast<VirtualKey*>(
      MemoryManager_Allocate(sizeof(VirtualKey) * IO_VIRTUAL_KEY_COUNT, __FILE__, __LINE__, true));
  for (int32_t i = 0; i < IO_VIRTUAL_KEY_COUNT; ++i) s.virtualKeys[i].index = static_cast<int16_t>(i);
  s.virtualKeyMask = 0;
}

void VirtualKey_FreeTable() {
  IOState& s = IO_State();
  MemoryManager_Free(s.virtualKeys);
  s.virtualKeys = nullptr;
  s.virtualKeyCount = 0;
}

int32_t VirtualKey_Add(int32_t x, int32_t y, int32_t width, int32_t height, int32_t key) {
  IOState& s = IO_State();
  for (int32_t i = 0; i < s.virtualKeyCount && s.virtualKeys; ++i) {
    VirtualKey& k = s.virtualKeys[i];
    if (k.flags & VIRTUAL_KEY_IN_USE) continue;
    k.x = x;
    k.y = y;
    k.width = width;
    k.height = height;
    k.right = x + width;
    k.bottom = y + height;
    k.key = key;
    k.spare[0] = k.spare[1] = 0;
    k.button = 0;
    k.flags = VIRTUAL_KEY_IN_USE;
    return i + 1;
  }
  return -1;
}

bool VirtualKey_Delete(int32_t handle) {
  VirtualKey* k = Record(handle);
  if (k) k->flags = 0;
  return k != nullptr;
}

bool VirtualKey_SetShown(int32_t handle, bool shown) {
  VirtualKey* k = Record(handle);
  if (!k) return false;
  k->flags = static_cast<uint16_t>(shown ? (k->flags | VIRTUAL_KEY_SHOWN) : (k->flags & ~VIRTUAL_KEY_SHOWN));
  return true;
}

void VirtualKey_ClearAll() {
  IOState& s = IO_State();
  for (int32_t i = 0; i < s.virtualKeyCount && s.virtualKeys; ++i) s.virtualKeys[i].flags = 0;
}

void VirtualKey_Update(const float* windowToGui) {
  IOState& s = IO_State();
  if (!s.virtualKeys) return;
  uint32_t mask = 0;
  TouchPoint* touches = IO_TouchSnapshot();
  int32_t inMask = s.virtualKeyCount < kMaskBits ? s.virtualKeyCount : kMaskBits;
  for (int32_t t = 0; t < IO_TOUCH_COUNT; ++t) {
    if ((touches[t].state & 0x80000000u) == 0) continue;
    float fx = 0, fy = 0;
    IO_WindowToGUI(windowToGui, static_cast<float>(touches[t].x), static_cast<float>(touches[t].y), &fx, &fy);
    int32_t gx = static_cast<int32_t>(fx), gy = static_cast<int32_t>(fy);
    for (int32_t i = 0; i < inMask; ++i) {
      const VirtualKey& k = s.virtualKeys[i];
      if ((k.flags & VIRTUAL_KEY_IN_USE) && k.x <= gx && gx < k.right && k.y <= gy && gy < k.bottom)
        mask |= 1u << i;
    }
    touches[t].state = 0;
  }
  uint32_t changed = mask ^ s.virtualKeyMask;
  for (int32_t i = 0; i < inMask; ++i) {
    const VirtualKey& k = s.virtualKeys[i];
    if (k.flags & VIRTUAL_KEY_IN_USE) Touch(k, (mask >> i) & 1, (changed >> i) & 1);
  }
  s.virtualKeyMask = mask;
}

std::vector<OverlayVertex> VirtualKey_OverlayVertices(const VirtualKeyView& view) {
  std::vector<OverlayVertex> out;
  IOState& s = IO_State();
  int32_t shown = 0;
  for (int32_t i = 0; i < s.virtualKeyCount && s.virtualKeys; ++i)
    shown += (s.virtualKeys[i].flags & VIRTUAL_KEY_SHOWN) != 0;
  if (shown == 0) return out;
  const int32_t guiW = view.guiWidth == -1 ? view.backWidth : view.guiWidth;
  const int32_t guiH = view.guiHeight == -1 ? view.backHeight : view.guiHeight;
  if (guiW <= 0 || guiH <= 0) return out;  // nothing to draw into yet
  out.resize(static_cast<size_t>(shown) * 6);
  OverlayVertex* v = out.data();
  const float ax = view.surfaceX, ay = view.surfaceY;
  float spanX = static_cast<float>(view.backWidth) - 2 * ax,
        spanY = static_cast<float>(view.backHeight) - 2 * ay;
  for (int32_t i = 0; i < s.virtualKeyCount; ++i) {
    const VirtualKey& k = s.virtualKeys[i];
    if (!(k.flags & VIRTUAL_KEY_SHOWN)) continue;
    float left = static_cast<float>(k.x) / static_cast<float>(guiW) * spanX + ax;
    float right = static_cast<float>(k.right) / static_cast<float>(guiW) * spanX + ax;
    float top = static_cast<float>(k.y) / static_cast<float>(guiH) * spanY + ay;
    float bottom = static_cast<float>(k.bottom) / static_cast<float>(guiH) * spanY + ay;
    const float corners[6][2] = {{left, top},     {right, top},   {right, bottom},
                                 {right, bottom}, {left, bottom}, {left, top}};
    for (const auto& c : corners) *v++ = OverlayVertex{c[0], c[1], 0.5f, 0xFFFFFFFFu, 0, 0};
  }
  return out;
}
