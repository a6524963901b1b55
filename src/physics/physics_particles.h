#pragma once
// Liquid-like particles of a physics world, our own layer beside Box2D
// (which has none): one particle system per world and the groups made
// from shapes.
//
// The model, kept small on purpose:
// - A particle is a point of the particle radius with flags, position and
//   velocity (metres), colour bytes, a script category (int32) and the
//   group whose run holds it. Particles live in parallel buffers indexed
//   0..count-1; removal compacts them keeping their order, so indices and
//   group runs shift after a step that removed any.
// - Flag kParticleZombie marks a particle for removal at the next step,
//   kParticleFixed keeps it where it is (it still pushes the others). Other
//   bits are stored and reported unchanged.
// - A step, after each Box2D sub-step with the same time: removal, gravity
//   × gravity scale, pressure between particles closer than a diameter
//   (found through a grid of diameter-sized cells) with damping of their
//   approaching speed, then motion. Motion casts each particle's path
//   against the world's non-sensor fixtures; a particle that meets one
//   stops at the surface and loses its speed into it. Bodies are not
//   pushed back.
// - A group is a contiguous run of particles with its own flags, the
//   transform it was made at and the destroy-automatically switch. A group
//   record lives until its owner destroys it: one that lost every particle
//   answers as empty.
#include <box2d/box2d.h>

#include <cstdint>
#include <memory>
#include <vector>

class CPhysicsDebugRender;

constexpr uint32_t kParticleZombie = 2;
constexpr uint32_t kParticleFixed = 4;
constexpr int32_t kParticleGroupPolygonPoints = 8;

struct PhysicsParticleColour {
  uint8_t r = 0, g = 0, b = 0, a = 0;
};

class CPhysicsParticleGroup {
 public:
  int32_t First() const { return first_; }
  // One past the last particle.
  int32_t Last() const { return last_; }
  int32_t Count() const { return last_ - first_; }
  uint32_t Flags() const { return flags_; }
  void SetFlags(uint32_t flags) { flags_ = flags; }
  const b2Transform& Transform() const { return transform_; }
  bool DestroyAutomatically() const { return destroyAutomatically_; }

 private:
  friend class CPhysicsParticleSystem;
  int32_t first_ = 0, last_ = 0;
  uint32_t flags_ = 0;
  b2Transform transform_;
  bool destroyAutomatically_ = true;
};

// What a group is made from: the pending definition of the group builtins.
struct PhysicsParticleGroupDef {
  enum Shape { kNone, kCircle, kBox, kPolygon };
  uint32_t flags = 0;
  uint32_t groupFlags = 0;
  b2Vec2 position{0, 0};
  float angle = 0;
  b2Vec2 linearVelocity{0, 0};
  float angularVelocity = 0;
  PhysicsParticleColour colour;
  float strength = 1;
  bool destroyAutomatically = true;
  int32_t category = 0;
  Shape shape = kNone;
  float radius = 0;            // circle
  b2Vec2 halfExtents{0, 0};    // box
  std::vector<b2Vec2> points;  // polygon, at most 8
};

// The shape of a definition as Box2D polygon, false when there is none or
// its points make no area (fewer than three apart, or all on one line).
bool PhysicsParticle_Polygon(const std::vector<b2Vec2>& points, b2PolygonShape* out);

class CPhysicsParticleSystem {
 public:
  explicit CPhysicsParticleSystem(b2World* world) : world_(world) {}

  int32_t Count() const { return static_cast<int32_t>(flags_.size()); }
  bool Valid(int32_t index) const { return index >= 0 && index < Count(); }

  // Settings. Radius in metres; a max count of 0 means no limit.
  float Radius() const { return radius_; }
  void SetRadius(float radius) { radius_ = radius; }
  float Density() const { return density_; }
  void SetDensity(float density) { density_ = density; }
  float Damping() const { return damping_; }
  void SetDamping(float damping) { damping_ = damping; }
  float GravityScale() const { return gravityScale_; }
  void SetGravityScale(float scale) { gravityScale_ = scale; }
  int32_t MaxCount() const { return maxCount_; }
  void SetMaxCount(int32_t count) { maxCount_ = count < 0 ? 0 : count; }

  // A particle at the end of the buffers, outside every group; -1 past
  // the max count.
  int32_t Create(uint32_t flags, b2Vec2 position, b2Vec2 velocity, PhysicsParticleColour colour,
                 int32_t category);
  // A group filling the definition's shape at its transform on a grid of
  // diameter spacing, as one run at the end of the buffers (as many as the
  // max count allows). A definition without a shape, or one whose grid
  // would exceed 2^24 points, makes an empty group.
  CPhysicsParticleGroup* CreateGroup(const PhysicsParticleGroupDef& def);
  // B's run is moved to follow A's and B's record destroyed.
  void JoinGroups(CPhysicsParticleGroup* a, CPhysicsParticleGroup* b);
  // Marks the group's particles for removal and destroys its record.
  void DestroyGroup(CPhysicsParticleGroup* group);

  // Marks for removal every particle inside the shape at the transform.
  void DestroyInShape(const b2Shape& shape, const b2Transform& transform);

  void Step(float dt);

  // Buffers, Count() long.
  uint32_t* Flags() { return flags_.data(); }
  b2Vec2* Positions() { return positions_.data(); }
  b2Vec2* Velocities() { return velocities_.data(); }
  PhysicsParticleColour* Colours() { return colours_.data(); }
  int32_t* Categories() { return categories_.data(); }
  const uint32_t* Flags() const { return flags_.data(); }
  const b2Vec2* Positions() const { return positions_.data(); }
  const b2Vec2* Velocities() const { return velocities_.data(); }
  const PhysicsParticleColour* Colours() const { return colours_.data(); }
  const int32_t* Categories() const { return categories_.data(); }

  // Group properties from its particles (0 for an empty one): mass is
  // density × diameter² per particle; the centre and linear velocity are
  // the means; inertia is about the centre.
  float GroupMass(const CPhysicsParticleGroup& g) const;
  float GroupInertia(const CPhysicsParticleGroup& g) const;
  b2Vec2 GroupCentre(const CPhysicsParticleGroup& g) const;
  b2Vec2 GroupLinearVelocity(const CPhysicsParticleGroup& g) const;
  float GroupAngularVelocity(const CPhysicsParticleGroup& g) const;

  // Each particle as an outlined circle in its colour.
  void DebugDraw(CPhysicsDebugRender* drawer) const;

 private:
  bool Full() const { return maxCount_ > 0 && Count() >= maxCount_; }
  void Append(uint32_t flags, b2Vec2 position, b2Vec2 velocity, PhysicsParticleColour colour,
              int32_t category);
  // Rearranges every buffer so that new index i holds old index order[i];
  // particles not listed are dropped. Group runs follow their particles.
  void Reorder(const std::vector<int32_t>& order);
  void RemoveZombies();
  void Pressure(float dt);
  void Move(float dt);

  b2World* world_;
  float radius_ = 1;
  float density_ = 1;
  float damping_ = 1;
  float gravityScale_ = 1;
  int32_t maxCount_ = 0;
  std::vector<uint32_t> flags_;
  std::vector<b2Vec2> positions_;
  std::vector<b2Vec2> velocities_;
  std::vector<PhysicsParticleColour> colours_;
  std::vector<int32_t> categories_;
  std::vector<std::unique_ptr<CPhysicsParticleGroup>> groups_;
  // Scratch of the pressure pass, kept between steps.
  std::vector<int32_t> cellOf_, cellStart_, sorted_;
};
