// The two debug-drawing builtins, meant for draw events: the whole world
// as Box2D draws it, or self's own fixtures and joints.
#include "core/code/builtin_args.h"
#include "core/objects/object_base.h"
#include "physics/physics_debug_draw.h"
#include "physics/physics_world.h"
#include "world/physics/physics_builtin_parts.h"

// The flags hold only for this draw.
PHYSICS_BUILTIN(F_PhysicsWorldDrawDebug) {
  CPhysicsWorld* world = PhysicsBuiltin_World();
  if (!world) return;
  CPhysicsDebugRender* drawer = world->DebugRender();
  drawer->SetFlags(PhysicsDebug_KitFlags(Arg_GetUInt32(args, 0)));
  world->World().DebugDraw();
  drawer->SetFlags(0);
}

PHYSICS_BUILTIN(F_PhysicsDrawDebug) {
  CPhysicsWorld* world = PhysicsBuiltin_World();
  if (!world || !self || self->objectKind != OBJECT_KIND_INSTANCE) return;
  if (const CPhysicsObject* o = self->physicsObject) PhysicsDebug_DrawObject(*o, world->Scale());
}
