#pragma once
// A physics world over Box2D: the pixel-to-metre scale, the update speed
// and iterations, the pause switch, the 32 collision categories, the
// contact stack that a step fills and the collision events empty, and the
// body records of the owners that take part. The world deals in records and
// owners it never looks into; the room that runs it (src/world/physics/)
// claims the categories from its objects' collision events, writes the
// bodies back to their instances after a step and runs the events.
//
// Units: the kit works in metres and radians, the room in pixels and
// degrees. metres = pixels × scale; the y axis is not flipped. A body made
// for an owner at angle a (degrees) gets the angle −a × π / 180; the
// write-back after a step turns −(body angle) × 180 / π into degrees again.
#include <box2d/box2d.h>

#include <cstdint>
#include <vector>

#include "core/objects/id_table.h"
#include "physics/physics_contact_stack.h"

class CPhysicsWorld;
class CPhysicsFixture;
class CPhysicsDebugRender;
struct CPhysicsJoint;
class CRunnerContactListener;
class PhysicsCategoryFilter;
class CPhysicsParticleSystem;
class CPhysicsParticleGroup;
struct PhysicsParticleGroupDef;

// The single-precision π that every physics angle conversion uses.
constexpr float kPhysicsPi = 3.1415927f;
constexpr int32_t kPhysicsCategoryCount = 32;

// One owner's part in the world: its body, the fixtures bound to it by id,
// and the offset between the body's origin and the owner's position
// (pixels, in the body's unrotated frame). prevX and prevY are the body's
// position (metres) before the last step. The body's user data points at
// its record; the owner frees the record (after Destroy).
struct CPhysicsObject {
  CPhysicsWorld* world = nullptr;  // the world that made the body
  b2Body* body = nullptr;
  void* owner = nullptr;  // the caller's (the room keeps the instance here)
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

// The record a body carries, or null (a body made straight on the kit).
CPhysicsObject* Physics_ObjectOf(const b2Body* body);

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

// What a binding's object asks of the categories: every object with
// collision events owns one of the 32 slots, and its mask holds the slots of
// exactly the objects it has collision events with. `object` is the object
// whose slot it shares (a child that adds no collision events shares its
// ancestor's), `partners` the objects it has collision events with (none:
// it takes no slot and touches nothing, unless a shared positive group says
// otherwise).
struct PhysicsCategoryClaim {
  int32_t object = -1;
  const char* objectName = "";  // for the report when no slot is left
  std::vector<int32_t> partners;
};

// Who a fixture is bound to: the owner's place and angle (pixels, degrees),
// its record when it has a body already, the name the reports give and the
// category its object claims.
struct PhysicsBinding {
  void* owner = nullptr;
  CPhysicsObject* existing = nullptr;
  float x = 0, y = 0;
  float angle = 0;
  const char* name = "";
  PhysicsCategoryClaim category;
};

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

  // One frame's steps at the game's frame rate `speed`: the bodies'
  // positions are remembered, the kit steps update speed / speed times (a
  // part step last), each step followed by the particles' and the check
  // for runaways, then the forces are cleared. Nothing for a speed below 1.
  void Step(int32_t speed);
  // The records of the bodies the last Step put back (see ContainRunaways),
  // once for each time.
  const std::vector<const CPhysicsObject*>& Runaways() const { return runaways_; }

  // Binds a fixture definition: the body on an owner's first binding (into
  // *made, which the caller keeps for the owner), a kit fixture on every
  // one. The fixture id, or -1.
  int32_t CreateBody(CPhysicsFixture* definition, const PhysicsBinding& binding, float offsetX, float offsetY,
                     bool offsetMovesBody, CPhysicsObject** made);
  // The category slot of the claim (0..31), -1 when it names no partners or
  // no slot is left (reported).
  int32_t AssignCollisionCategory(const PhysicsCategoryClaim& claim);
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

  // Queries of the current contact for the body of one of its two sides.
  int32_t GetCollisionPointCount(const CPhysicsObject* object) const;
  // Point n in pixels; false when the body is not part of the contact or n
  // is past its points.
  bool GetCollisionPoint(const CPhysicsObject* object, int32_t n, float* x, float* y) const;
  // Unit normal of the manifold holding point n, unscaled.
  bool GetCollisionNormal(const CPhysicsObject* object, int32_t n, float* x, float* y) const;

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
  void RememberPositions();
  void ContainRunaways();
  void RefreshFilters();
  bool Involves(const CPhysicsObject* object) const;
  // The slot of the manifold holding point n of the current contact, and
  // the point's number within it; false when there is none.
  bool FindPoint(int32_t n, int32_t* slot, int32_t* point) const;
  int32_t TakeCategory(const PhysicsCategoryClaim& claim, bool* failed);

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
  std::vector<const CPhysicsObject*> runaways_;
};
