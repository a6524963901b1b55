#pragma once
// The physics world of a room over Box2D: the pixel-to-metre scale, the
// update speed and iterations, the pause switch, the 32 collision
// categories derived from the objects' collision events, the contact stack
// that a step fills and the frame's collision events empty, and the
// physics records of the instances that take part.
//
// Units: the kit works in metres and radians, the room in pixels and
// degrees. metres = pixels × scale; the y axis is not flipped. A body made
// for an instance gets the angle −image_angle × π / 180, and the write-back
// after a step sets image_angle to −(body angle) × 180 / π.
#include <box2d/box2d.h>

#include <cstdint>

#include "core/objects/id_table.h"
#include "physics/physics_contact_stack.h"

class CInstance;
class CPhysicsWorld;
class CPhysicsFixture;
class CPhysicsDebugRender;
struct CPhysicsJoint;
class CRunnerContactListener;
class PhysicsCategoryFilter;
class CPhysicsParticleSystem;
class CPhysicsParticleGroup;
struct PhysicsParticleGroupDef;
struct CRoom;

// The single-precision π that every physics angle conversion uses.
constexpr float kPhysicsPi = 3.1415927f;
constexpr int32_t kPhysicsCategoryCount = 32;

// One instance's part in the world: its body, the fixtures bound to it by
// id, and the offset between the body's origin and the instance's
// position (pixels, in the body's unrotated frame). prevX and prevY are the
// body's position (metres) before the last step.
struct CPhysicsObject {
  CPhysicsWorld* world = nullptr;  // the world that made the body
  b2Body* body = nullptr;
  float offsetX = 0, offsetY = 0;
  float prevX = 0, prevY = 0;
  int32_t category = -1;  // collision category slot, -1 none
  int32_t nextFixtureId = 0;
  CHash<b2Fixture> fixtures{16};

  // Takes the next id; the fixture enters the map when it is on the body
  // (or null). Ids are never reused.
  int32_t AddFixture(b2Fixture* fixture);
  b2Fixture* Fixture(int32_t id) const { return fixtures.Find(id); }
  // Gives the body (its registered joints first) back to its world and
  // empties the fixture map; the caller frees the record.
  void Destroy();

  // Metres, keeping the angle; wakes the body.
  void SetPosition(float x, float y);
  // Degrees to radians without a change of sign; wakes the body.
  void SetRotation(float degrees);
  // Metres per second. A static body given a speed becomes kinematic.
  void SetLinearVelocity(float x, float y);
  void SetAngularVelocity(float degreesPerSecond);
  // Linear or angular damping, at least 0.
  void SetDamping(bool angular, float value);
  void SetFixedRotation(bool fixed);
};

// Destroys and frees an instance's physics record and clears its member.
void Physics_ReleaseObject(CInstance* instance);
// The instance a body carries, or null.
CInstance* Physics_InstanceOf(const b2Body* body);

// A collision category slot: the object that owns it (-1 free), its bit
// and the bits of the categories it collides with.
struct PhysicsCategory {
  int32_t object = -1;
  uint32_t bits = 0;
  uint32_t mask = 0;
};

// The collision filter of a kit fixture. Box2D's own filter has 16-bit
// categories, so the 32-bit category and mask ride in the fixture's user
// data word and the group stays in Box2D's filter.
struct PhysicsFilter {
  uint32_t category = 0;
  uint32_t mask = 0;
  int16_t group = 0;
};
PhysicsFilter PhysicsFilter_Of(const b2Fixture* fixture);
uintptr_t PhysicsFilter_UserData(uint32_t category, uint32_t mask);
// Equal non-zero groups decide by their sign; otherwise each mask must
// hold a bit of the other's category.
bool PhysicsFilter_ShouldCollide(const PhysicsFilter& a, const PhysicsFilter& b);

class CPhysicsWorld {
 public:
  // scale: metres per pixel; updateSpeed: kit steps per second.
  explicit CPhysicsWorld(float scale, int32_t updateSpeed = 60);
  // The room start copy: scale, update speed, iterations and gravity of the
  // template; no categories, contacts or bodies.
  CPhysicsWorld(const CPhysicsWorld& tmpl);
  ~CPhysicsWorld();
  CPhysicsWorld& operator=(const CPhysicsWorld&) = delete;

  float Scale() const { return scale_; }
  void SetScale(float scale) { scale_ = scale; }
  int32_t UpdateSpeed() const { return updateSpeed_; }
  void SetUpdateSpeed(int32_t speed) { updateSpeed_ = speed; }
  int32_t Iterations() const { return iterations_; }
  void SetIterations(int32_t iterations) { iterations_ = iterations; }
  bool Paused() const { return paused_; }
  void SetPaused(bool paused) { paused_ = paused; }
  b2World& World() { return *world_; }

  // Unscaled; a non-zero gravity wakes every dynamic body.
  void SetGravity(float x, float y);

  // The motion stage of a physics room: speed is the game's frame rate,
  // pathsActive whether any active instance has a path assigned.
  void Update(int32_t speed, bool pathsActive);

  // Binds a fixture definition to an instance: the body on the first
  // binding, a kit fixture on every one. The fixture id, or -1.
  int32_t CreateBody(CPhysicsFixture* definition, CInstance* instance, float offsetX, float offsetY,
                     bool offsetMovesBody);
  // The category slot of an object (0..31), -1 when it has no collision
  // events or no slot is left (reported).
  int32_t AssignCollisionCategory(int32_t objectIndex);
  const PhysicsCategory& Category(int32_t slot) const { return categories_[slot]; }
  // The one way a body leaves the world: its registered joints are deleted,
  // the contact stack forgets its fixtures, then the kit destroys it.
  void DestroyBody(CPhysicsObject* object);
  // Removes one fixture of a body, forgotten by the contact stack first.
  void DestroyFixture(CPhysicsObject* object, int32_t fixtureId);

  // The contact stack.
  PhysicsContactStack& Contacts() { return contacts_; }
  const PhysicsContactStack& Contacts() const { return contacts_; }
  void ForgetFixture(const b2Fixture* fixture);
  // The contact whose collision events are running; null otherwise.
  const PhysicsContactRecord* CurrentContact() const { return currentContact_; }
  void SetCurrentContact(PhysicsContactRecord* record) { currentContact_ = record; }

  // Queries of the current contact for one of its two instances.
  int32_t GetCollisionPointCount(const CInstance* instance) const;
  // Point n in pixels; false when the instance is not part of the contact
  // or n is past its points.
  bool GetCollisionPoint(const CInstance* instance, int32_t n, float* x, float* y) const;
  // Unit normal of the manifold holding point n, unscaled.
  bool GetCollisionNormal(const CInstance* instance, int32_t n, float* x, float* y) const;

  // Joints of the joint registry. CreateJoint has the kit make the joint
  // and enters it under the next id, recorded as `type` (the definition's
  // own type when 0); null when the kit is in the middle of a step.
  CPhysicsJoint* CreateJoint(const b2JointDef& definition, int32_t type = 0);
  // False when the id is not registered. A joint of another world is
  // deleted in its own world. Gear joints over the joint go first: the kit
  // would step them over a joint that is gone.
  bool DeleteJoint(int32_t id);

  CPhysicsDebugRender* DebugRender() { return drawer_; }

  // The particle layer, stepped after every Box2D sub-step.
  CPhysicsParticleSystem& Particles() { return *particles_; }
  // The pending group definition of the group builtins.
  PhysicsParticleGroupDef& PendingGroup() { return *pendingGroup_; }
  // The group table: a group enters the first free slot, growing the table
  // (capacity × 3 + 3) / 2 when none is free. Null for a free or outside
  // slot.
  int32_t AddParticleGroup(CPhysicsParticleGroup* group);
  CPhysicsParticleGroup* ParticleGroup(int32_t slot) const;
  void FreeParticleGroupSlot(int32_t slot);
  // B's particles join A's run and B's slot becomes free; nothing unless
  // both name groups and differ.
  void JoinParticleGroups(int32_t slotA, int32_t slotB);
  int32_t ParticleGroupCapacity() const { return particleGroupCapacity_; }

 private:
  void SetUp();
  void FollowPaths();
  void DropDeletedAndRemember();
  void ContainRunaways();
  void WriteBack();
  void PerformCollisionEvents();
  void RefreshFilters();
  bool Involves(const CInstance* instance) const;
  // The slot of the manifold holding point n of the current contact, and
  // the point's number within it; false when there is none.
  bool FindPoint(int32_t n, int32_t* slot, int32_t* point) const;
  int32_t TakeCategory(int32_t objectIndex, bool* failed);

  PhysicsContactStack contacts_;
  PhysicsContactRecord* currentContact_ = nullptr;
  b2World* world_ = nullptr;
  CPhysicsParticleSystem* particles_ = nullptr;
  PhysicsParticleGroupDef* pendingGroup_ = nullptr;
  CPhysicsParticleGroup** particleGroups_ = nullptr;
  int32_t particleGroupCapacity_ = 0;
  CPhysicsDebugRender* drawer_ = nullptr;
  CRunnerContactListener* listener_ = nullptr;
  PhysicsCategoryFilter* filter_ = nullptr;
  int32_t updateSpeed_ = 0;
  int32_t iterations_ = 10;
  float scale_ = 0;
  bool paused_ = false;
  // A binding took a slot or grew a mask since the last filter refresh.
  bool filtersChanged_ = false;
  PhysicsCategory categories_[kPhysicsCategoryCount];
};

// What the physics layer needs of the rooms: the world of a room (null for
// a room without physics), and giving a room a world it then owns. The room
// module installs them.
struct PhysicsHooks {
  CPhysicsWorld* (*worldOf)(CRoom* room) = nullptr;
  void (*giveWorld)(CRoom* room, CPhysicsWorld* world) = nullptr;
};
PhysicsHooks& Physics_Hooks();
CPhysicsWorld* Physics_WorldOf(CRoom* room);
// The current room's world, or null.
CPhysicsWorld* Physics_CurrentWorld();
// The frame rate a world steps against: the game clock's frames per second
// when the game runs by game speed, else the room speed.
int32_t Physics_FrameSpeed();

// Installs body creation and destruction and the world scale into the
// instance hooks, the physics stage into the update pass, and the physics
// variable accessors.
void Physics_Install();
void PhysicsVariables_Install();
