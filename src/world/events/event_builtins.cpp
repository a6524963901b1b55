// The event builtins, and the start-up wiring of the instance model into
// the script runtime.
#include "core/code/builtin_table.h"
#include "core/errors/error.h"
#include "core/errors/error_context.h"
#include "world/collision/collision_builtins.h"
#include "world/events/event_dispatch.h"
#include "world/instance.h"
#include "world/instance_ids.h"
#include "world/instance_install.h"
#include "world/instance_lifecycle.h"
#include "world/motion/motion.h"
#include "world/motion/mp_builtins.h"
#include "world/motion/path_builtins.h"
#include "world/object.h"
#include "world/run/game_builtins.h"
#include "world/timelines/timeline.h"
#include "world/variables/room_display.h"

// Without a parent nothing happens; the event of the parent of the object
// that defines the running event, so a grandparent's event is reached in
// turn.
void Event_Inherited(CInstance* self, CInstance* other) {
  CObjectTQ* current = Object_Get(Event_Current().object);
  if (!current) {
    Error_Report("Attempt to dispatch event on non-instance object");
    return;
  }
  if (current->parentIndex < 0) return;
  PerformEvent(self, other, current->parentIndex, Event_Current().type, Event_Current().number);
}

void Events_Install() {
  Instance_InstallHooks();
}

void Events_RegisterBuiltins() {
  InstanceBuiltins_Register();
  GameBuiltins_Register();
  CollisionBuiltins_Register();
  GeometryBuiltins_Register();
  MotionBuiltins_Register();
  PathBuiltins_RegisterMotion();
  MPBuiltins_Register();
}
