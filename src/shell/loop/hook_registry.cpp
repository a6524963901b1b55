#include "shell/loop/hook_registry.h"

#include "core/code/host_hooks.h"
#include "core/code/instance_model.h"
#include "core/vm/frames/vm_debug_hooks.h"
#include "debug/debug_console.h"
#include "draw/sprites/sprite.h"
#include "rollback/rollback_game.h"
#include "world/sequence_link.h"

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
  HookRegistry_Use("instance model", Instance_ModelHooks());
  HookRegistry_Use("sequence link", Sequence_Link());
  HookRegistry_Use("rollback frame stages", Rollback_FrameStages());
  HookRegistry_Use("debug console", DebugConsole_Links());
  HookRegistry_Use("sprite skeleton", Sprite_SkeletonHooks());
  HookRegistry_Use("host", Host_Hooks());
  HookRegistry_Use("vm debug", VM_DebugHooks());
}
