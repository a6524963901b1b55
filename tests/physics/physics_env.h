#pragma once
// Test set-up for the physics world: the event set-up of the instance tests
// with a real running room, the physics layer installed (its stage in the
// update pass, its instance hooks, its builtins), paths for the path pass,
// and helpers that make a world, bind boxes and circles, and run frames.
#include <string>
#include <vector>

#include "event_env.h"
#include "physics/physics_fixture.h"
#include "physics/physics_world.h"
#include "world/physics/physics_builtins.h"
#include "world/physics/room_physics.h"
#include "world/variables/instance_variables.h"

class PhysicsTest : public EventTest {
 protected:
  void SetUp() override;
  void TearDown() override;

  // The running room's world (replacing any); scale in metres per pixel.
  CPhysicsWorld* MakeWorld(float scale = 0.1f, int32_t updateSpeed = 60);
  CPhysicsWorld* World();
  // A definition: a box of half extents (pixels) or a circle, with a density.
  int32_t Box(float halfWidth, float halfHeight, float density);
  int32_t Circle(float radius, float density);
  // A new instance of the object with that definition bound to it.
  CInstance* Body(int32_t object, float x, float y, int32_t fixture);
  // Objects named o0, o1, ... with physics on (so that collision pairs are
  // made), each with collision events with the objects listed for it.
  void LoadObjects(const std::vector<std::vector<int32_t>>& collisionsWith,
                   std::vector<int32_t> parents = {});
  // Frames of the update pass's motion stage at the room speed.
  void Frames(int n, int32_t roomSpeed = 60);
  // Collision events run, as (instance id, other object) pairs.
  std::vector<std::pair<int32_t, int32_t>> Collisions() const;
  // What fn printed (the debug console writes to standard output).
  static std::string Printed(const std::function<void()>& fn);
  RValue CallOn(CInstance* self, const char* name, std::initializer_list<RValue> args);
};
