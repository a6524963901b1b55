// World creation, gravity, update speed, iterations and pause, on the
// current room's world, looked up at each call.
#include "core/code/builtin_args.h"
#include "core/errors/error.h"
#include "core/objects/object_base.h"
#include "physics/physics_kit.h"
#include "physics/physics_world.h"
#include "world/physics/physics_builtin_parts.h"
#include "world/physics/room_physics.h"
#include "world/room_hooks.h"
#include "world/rooms/room.h"

const char* const kPhysicsNoWorld = "The current room does not have a physics world representation";
const char* const kPhysicsNoRoom = "No room is available to create a physics world for";
const char* const kPhysicsNoObject = "The instance does not have an associated physics representation";

CPhysicsWorld* PhysicsBuiltin_World() {
  CPhysicsWorld* world = Physics_CurrentWorld();
  if (!world) Error_ReportText(kPhysicsNoWorld);
  return world;
}

CPhysicsObject* PhysicsBuiltin_Self(CInstance* self) {
  CPhysicsObject* o = self && self->objectKind == OBJECT_KIND_INSTANCE ? self->physicsObject : nullptr;
  if (!o || !o->body) {
    Error_ReportText(kPhysicsNoObject);
    return nullptr;
  }
  return o;
}

void PhysicsBuiltin_Real(RValue& result, double value) {
  RValue_AssignReal(&result, value);
}

namespace {

// The room first, then its world.
CPhysicsWorld* RoomWorld() {
  if (!Run_Room()) {
    Error_ReportText(kPhysicsNoRoom);
    return nullptr;
  }
  return PhysicsBuiltin_World();
}

}  // namespace

// A room with a world keeps it: only the scale and update speed of later
// work change (bodies, shapes and joints keep their metres).
PHYSICS_BUILTIN(F_PhysicsWorldCreate) {
  CRoom* room = Run_Room();
  if (!room) {
    Error_ReportText(kPhysicsNoRoom);
    return;
  }
  const float scale = Arg_GetFloat(args, 0);
  // Every position is divided by the scale on the way back to pixels.
  if (!(scale > 0) || scale > kPhysicsMaxScale) {
    Physics_Refuse("physics_world_create: the pixel-to-metre factor must be a number above 0, at most 1000");
    return;
  }
  const int32_t speed = Physics_FrameSpeed();
  if (CPhysicsWorld* world = Physics_WorldOf(room)) {
    world->SetScale(scale);
    world->SetUpdateSpeed(speed);
    return;
  }
  room->physicsWorld = new CPhysicsWorld(scale, speed);
}

PHYSICS_BUILTIN(F_PhysicsWorldGravity) {
  CPhysicsWorld* world = RoomWorld();
  if (!world) return;
  const float x = Arg_GetFloat(args, 0), y = Arg_GetFloat(args, 1);
  if (!Physics_Within({x, y}, kPhysicsMaxAmount)) {
    Physics_Refuse("physics_world_gravity: the gravity is out of range");
    return;
  }
  world->SetGravity(x, y);
}

// Each frame steps the kit update speed / frame rate times, each step
// iterating as often as asked: past the bounds a frame would never end.
namespace {

void SetCount(const RValue* args, int32_t limit, const char* refusal, void (CPhysicsWorld::*set)(int32_t)) {
  CPhysicsWorld* world = RoomWorld();
  if (!world) return;
  const int32_t count = Arg_GetInt32(args, 0);
  if (count > limit) {
    Physics_Refuse(refusal);
    return;
  }
  (world->*set)(count);
}

}  // namespace

PHYSICS_BUILTIN(F_PhysicsWorldUpdateSpeed) {
  SetCount(args, kPhysicsMaxUpdateSpeed, "physics_world_update_speed: at most 10000 steps a second",
           &CPhysicsWorld::SetUpdateSpeed);
}

PHYSICS_BUILTIN(F_PhysicsWorldUpdateIterations) {
  SetCount(args, kPhysicsMaxIterations, "physics_world_update_iterations: at most 1000 iterations",
           &CPhysicsWorld::SetIterations);
}

PHYSICS_BUILTIN(F_PhysicsPauseEnable) {
  CPhysicsWorld* world = Physics_CurrentWorld();
  if (!world) {
    Error_ReportText("physics_pause_enable() The current room does not have a physics world representation");
    return;
  }
  world->SetPaused(Arg_GetBool(args, 0));
}
