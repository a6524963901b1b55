#include "shell/loop/hook_registry.h"

#include "input/input_hooks.h"
#include "instance/variables/room_display.h"
#include "shell/loop/entry.h"
#include "shell/loop/frame_loop.h"

namespace {

std::vector<HookTable>& Tables() {
  static std::vector<HookTable> tables;
  return tables;
}

}  // namespace

void HookRegistry_Add(const char* name, const void* table, size_t size) {
  for (const HookTable& t : Tables())
    if (t.table == table) return;
  Tables().push_back({name, table, size});
}

const std::vector<HookTable>& HookRegistry_Tables() {
  return Tables();
}

void HookRegistry_RegisterRunnerTables() {
  HookRegistry_Use("entry", Entry_Hooks());
  HookRegistry_Use("input", Input_Hooks());
  HookRegistry_Use("frame", Frame_Hooks());
  HookRegistry_Use("room display", RoomDisplay_Hooks());
}
