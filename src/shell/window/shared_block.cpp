#include "shell/window/shared_block.h"

#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/errors/console.h"
#include "gfx/display/display.h"
#include "gfx/display/window.h"
#include "platform/shared_memory.h"

namespace {

constexpr SharedRunnerBlock kDefaults = {640, 480, 640, 480, -1, -1, -1, -1, 1, 0, 0, {}, 0, 0, {}};
// Environment texts longer than this are not a handle of ours.
constexpr size_t kHandleTextLimit = 31;

SharedRunnerBlock g_private = kDefaults;
SharedRunnerBlock* g_block = &g_private;
platform::SharedMemory g_memory;
bool g_ownsWindow = true;

// A whole upper- or lower-case hexadecimal number and nothing else.
bool ParseHandle(const char* text, int* out) {
  if (!text[0] || std::strlen(text) > kHandleTextLimit) return false;
  char* end = nullptr;
  errno = 0;
  unsigned long long value = std::strtoull(text, &end, 16);
  if (errno != 0 || *end != '\0' || value > INT32_MAX) return false;
  *out = static_cast<int>(value);
  return true;
}

bool MapInherited(const char* text) {
  int descriptor = -1, error = EINVAL;
  if (!ParseHandle(text, &descriptor) ||
      !platform::SharedMemory_Map(descriptor, sizeof(SharedRunnerBlock), &g_memory, &error)) {
    OutputConsole->Output("Unable to map inherited SharedRunnerBlock (error %u)!\n",
                          static_cast<unsigned>(error));
    return false;
  }
  g_block = static_cast<SharedRunnerBlock*>(g_memory.memory);
  g_ownsWindow = false;
  return true;
}

void CreateBlock() {
  int error = 0;
  bool mapped = false;
  if (!platform::SharedMemory_Create(sizeof(SharedRunnerBlock), &g_memory, &error, &mapped)) {
    OutputConsole->Output(
        mapped ? "Unable to map SharedRunnerBlock (error %u), game_change() will be unavailable\n"
               : "Unable to create file mapping for SharedRunnerBlock (error %u), game_change() "
                 "will be unavailable\n",
        static_cast<unsigned>(error));
    return;
  }
  g_block = static_cast<SharedRunnerBlock*>(g_memory.memory);
  *g_block = kDefaults;
  char text[32];
  std::snprintf(text, sizeof text, "%llX", static_cast<unsigned long long>(g_memory.descriptor));
  setenv(kRunnerBlockVariable, text, 1);
}

}  // namespace

// Once per process: the entry's later cycles keep the block they have.
bool SharedRunnerBlock_Init() {
  if (g_memory.memory) return true;
  const char* inherited = std::getenv(kRunnerBlockVariable);
  if (inherited) return MapInherited(inherited);
  CreateBlock();
  return true;
}

SharedRunnerBlock& Runner_Block() {
  return *g_block;
}

bool SharedRunnerBlock_OwnsWindow() {
  return g_ownsWindow;
}

uint32_t SharedRunnerBlock_StartFlags(uint32_t infoFlags) {
  if (g_ownsWindow) return infoFlags;
  return g_block->fullscreenWanted ? infoFlags | 1u : infoFlags & ~1u;
}

void SharedRunnerBlock_MirrorWindow() {
  // Only what changed since the last mirror is written: the block keeps what
  // the runner before this one (or a child) left in the rest.
  static bool wanted = false, active = false;
  static int limits[4] = {0, 0, 0, 0};
  if (g_block == nullptr) return;
  if (g_Display.fullscreen_requested != wanted || g_Display.fullscreen_active != active) {
    wanted = g_Display.fullscreen_requested;
    active = g_Display.fullscreen_active;
    g_block->fullscreenWanted = wanted ? 1 : 0;
    g_block->fullscreenActive = active ? 1 : 0;
  }
  int now[4];
  GR_Window_GetSizeLimits(&now[0], &now[1], &now[2], &now[3]);
  if (std::memcmp(now, limits, sizeof(now)) != 0) {
    std::memcpy(limits, now, sizeof(now));
    g_block->minWidth = now[0], g_block->minHeight = now[1], g_block->maxWidth = now[2],
    g_block->maxHeight = now[3];
  }
}

bool SharedRunnerBlock_InheritByNextChild(bool inherit) {
  return platform::SharedMemory_Inherit(g_memory, inherit);
}
