#include "shell/loop/hook_registry.h"

#include "core/code/host_hooks.h"
#include "core/code/instance_model.h"
#include "core/vm/vm_debug_hooks.h"
#include "debug/debug_console.h"
#include "debug/debug_overlay.h"
#include "debug/debugger_link.h"
#include "draw/sprite.h"
#include "draw/surface.h"
#include "gfx/display.h"
#include "core/events/async_queue.h"
#include "world/events/event_stages.h"
#include "world/instance_hooks.h"
#include "world/motion/motion.h"
#include "world/room_hooks.h"
#include "world/variables/global_variables.h"
#include "world/variables/room_display.h"
#include "io/buffer_files.h"
#include "io/buffer_table.h"
#include "io/file_system.h"
#include "physics/physics_world.h"
#include "rollback/rollback_game.h"
#include "world/rooms/camera_manager.h"
#include "world/rooms/layer.h"
#include "world/sequence_link.h"
#include "world/rooms/room_draw.h"
#include "world/rooms/room_table.h"
#include "shell/data/texture_pages.h"
#include "shell/loop/entry.h"
#include "shell/loop/frame_loop.h"
#include "shell/window/main_window.h"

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
  HookRegistry_Use("room display", RoomDisplay_Hooks());
  HookRegistry_Use("buffer surface", BufferIO_SurfaceHooks());
  HookRegistry_Use("buffer vertex", Buffer_VertexHooks());
  HookRegistry_Use("camera", Camera_Hooks());
  HookRegistry_Use("instance model", Instance_ModelHooks());
  HookRegistry_Use("sequence link", Sequence_Link());
  HookRegistry_Use("rollback frame stages", Rollback_FrameStages());
  HookRegistry_Use("debug console", DebugConsole_Links());
  HookRegistry_Use("room draw", RoomDraw_Hooks());
  HookRegistry_Use("sprite skeleton", Sprite_SkeletonHooks());
  HookRegistry_Use("texture page", TexturePage_Hooks());
  InstanceHooks& instance = Instance_Hooks();
  HookRegistry_Use("instance sprites", instance.sprites);
  HookRegistry_Use("instance collision", instance.collision);
  HookRegistry_Use("instance runner", instance.runner);
  HookRegistry_Use("display", GR_D3D_GetHooks());
  HookRegistry_Use("surface", GR_Surface_GetHooks());
  HookRegistry_Use("host", Host_Hooks());
  HookRegistry_Use("vm debug", VM_DebugHooks());
  HookRegistry_Use("motion", Motion_Hooks());
}
