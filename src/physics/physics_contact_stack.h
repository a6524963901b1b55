#pragma once
// The world's contact stack: one record per pair of fixtures, holding up to
// eight manifolds gathered over the frame's sub-steps. It fills during the
// steps and empties in the same frame's collision events, so steady play
// allocates nothing once it has grown.
#include <box2d/box2d.h>

#include <cstdint>

constexpr int32_t kContactManifolds = 8;

// The world manifold of one report: normal and two points, metres.
struct PhysicsWorldPoints {
  float normalX, normalY;
  float x0, y0, x1, y1;
};

// One pair of fixtures that touched during the frame's steps, with up to
// eight manifolds gathered over them. A fixture removed meanwhile is null.
struct PhysicsContactRecord {
  int32_t manifoldCount;
  b2Fixture* fixtureA;
  b2Fixture* fixtureB;
  b2Manifold manifolds[kContactManifolds];
  PhysicsWorldPoints points[kContactManifolds];
};

class PhysicsContactStack {
 public:
  PhysicsContactStack();
  ~PhysicsContactStack();
  PhysicsContactStack(const PhysicsContactStack&) = delete;
  PhysicsContactStack& operator=(const PhysicsContactStack&) = delete;

  // Adds the contact's manifold to its pair's record (a new record on top
  // for a new pair): the slot used, or -1 after a warning when the record
  // holds eight already. Grows by ten records when full.
  int32_t Push(b2Contact* contact);
  // The record last pushed, or null when the stack is empty.
  PhysicsContactRecord* Pop();
  // The records still on the stack let go of a fixture that is removed.
  void Forget(const b2Fixture* fixture);

  int32_t Count() const { return count_; }
  int32_t Capacity() const { return capacity_; }
  const PhysicsContactRecord& At(int32_t i) const { return records_[i]; }

 private:
  PhysicsContactRecord* records_ = nullptr;
  int32_t count_ = 0;
  int32_t capacity_ = 0;
};
