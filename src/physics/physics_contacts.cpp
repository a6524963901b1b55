// The contact listener and filter, the contact stack (see
// physics_contact_stack.h) and the queries of the current contact.
#include "physics/physics_contacts.h"

#include <cstring>
#include <initializer_list>

#include "core/errors/console.h"
#include "core/memory/memory_manager.h"
#include "physics/physics_world.h"

void CRunnerContactListener::BeginContact(b2Contact* contact) {
  if (contact->GetFixtureA()->IsSensor() || contact->GetFixtureB()->IsSensor())
    world_->Contacts().Push(contact);
}

void CRunnerContactListener::PostSolve(b2Contact* contact, const b2ContactImpulse*) {
  world_->Contacts().Push(contact);
}

bool PhysicsCategoryFilter::ShouldCollide(b2Fixture* fixtureA, b2Fixture* fixtureB) {
  return PhysicsFilter_ShouldCollide(PhysicsFilter_Of(fixtureA), PhysicsFilter_Of(fixtureB));
}

uintptr_t PhysicsFilter_UserData(uint32_t category, uint32_t mask) {
  return (static_cast<uintptr_t>(category) << 32) | mask;
}

PhysicsFilter PhysicsFilter_Of(const b2Fixture* fixture) {
  const uintptr_t word = const_cast<b2Fixture*>(fixture)->GetUserData().pointer;
  return {static_cast<uint32_t>(word >> 32), static_cast<uint32_t>(word),
          fixture->GetFilterData().groupIndex};
}

bool PhysicsFilter_ShouldCollide(const PhysicsFilter& a, const PhysicsFilter& b) {
  if (a.group == b.group && a.group != 0) return a.group > 0;
  return (a.mask & b.category) != 0 && (b.mask & a.category) != 0;
}

namespace {

constexpr int32_t kInitialRecords = 10, kStackGrowth = 10;

bool SamePair(const PhysicsContactRecord& r, const b2Fixture* a, const b2Fixture* b) {
  return (r.fixtureA == a && r.fixtureB == b) || (r.fixtureA == b && r.fixtureB == a);
}

void Store(PhysicsContactRecord* r, int32_t slot, b2Contact* contact, const b2WorldManifold& world) {
  r->manifolds[slot] = *contact->GetManifold();
  r->points[slot] = {world.normal.x,    world.normal.y,    world.points[0].x,
                     world.points[0].y, world.points[1].x, world.points[1].y};
}

}  // namespace

PhysicsContactStack::PhysicsContactStack()
    : records_(static_cast<PhysicsContactRecord*>(KK_CALLOC(sizeof(PhysicsContactRecord) * kInitialRecords))),
      capacity_(kInitialRecords) {}

PhysicsContactStack::~PhysicsContactStack() {
  KK_FREE(records_);
}

int32_t PhysicsContactStack::Push(b2Contact* contact) {
  b2WorldManifold world;
  contact->GetWorldManifold(&world);
  b2Fixture* a = contact->GetFixtureA();
  b2Fixture* b = contact->GetFixtureB();
  for (int32_t i = 0; i < count_; ++i) {
    PhysicsContactRecord& r = records_[i];
    if (!SamePair(r, a, b)) continue;
    if (r.manifoldCount >= kContactManifolds) {
      DebugConsole->Output("WARNING: Too many manifolds in collision\n");
      return -1;
    }
    Store(&r, r.manifoldCount, contact, world);
    return r.manifoldCount++;
  }
  if (count_ == capacity_) {
    const int32_t capacity = capacity_ + kStackGrowth;
    auto* grown = static_cast<PhysicsContactRecord*>(KK_CALLOC(sizeof(PhysicsContactRecord) * capacity));
    if (count_ > 0) std::memcpy(grown, records_, sizeof(PhysicsContactRecord) * count_);
    KK_FREE(records_);
    records_ = grown;
    capacity_ = capacity;
  }
  PhysicsContactRecord& r = records_[count_++];
  r.manifoldCount = 1;
  r.fixtureA = a;
  r.fixtureB = b;
  Store(&r, 0, contact, world);
  return 0;
}

PhysicsContactRecord* PhysicsContactStack::Pop() {
  if (count_ == 0) return nullptr;
  return &records_[--count_];
}

namespace {

void ForgetIn(PhysicsContactRecord& r, const b2Fixture* fixture) {
  if (r.fixtureA == fixture) r.fixtureA = nullptr;
  if (r.fixtureB == fixture) r.fixtureB = nullptr;
}

}  // namespace

void PhysicsContactStack::Forget(const b2Fixture* fixture) {
  for (int32_t i = 0; i < count_; ++i) ForgetIn(records_[i], fixture);
}

// The record whose events are running was popped already; it forgets too,
// so that its queries never reach a fixture that is gone.
void CPhysicsWorld::ForgetFixture(const b2Fixture* fixture) {
  contacts_.Forget(fixture);
  if (currentContact_) ForgetIn(*currentContact_, fixture);
}

bool CPhysicsWorld::Involves(const CPhysicsObject* object) const {
  const PhysicsContactRecord* r = currentContact_;
  if (!r || !object || !object->body) return false;
  for (const b2Fixture* f : {r->fixtureA, r->fixtureB})
    if (f && f->GetBody() == object->body) return true;
  return false;
}

int32_t CPhysicsWorld::GetCollisionPointCount(const CPhysicsObject* object) const {
  if (!Involves(object)) return 0;
  int32_t count = 0;
  for (int32_t i = 0; i < currentContact_->manifoldCount; ++i)
    count += currentContact_->manifolds[i].pointCount;
  return count;
}

bool CPhysicsWorld::FindPoint(int32_t n, int32_t* slot, int32_t* point) const {
  if (n < 0) return false;
  int32_t before = 0;
  for (int32_t i = 0; i < currentContact_->manifoldCount; ++i) {
    const int32_t here = currentContact_->manifolds[i].pointCount;
    if (before + here > n) {
      *slot = i;
      *point = n - before;
      return true;
    }
    before += here;
  }
  return false;
}

bool CPhysicsWorld::GetCollisionPoint(const CPhysicsObject* object, int32_t n, float* x, float* y) const {
  int32_t slot = 0, point = 0;
  if (!Involves(object) || !FindPoint(n, &slot, &point)) return false;
  const PhysicsWorldPoints& p = currentContact_->points[slot];
  *x = (point == 0 ? p.x0 : p.x1) / scale_;
  *y = (point == 0 ? p.y0 : p.y1) / scale_;
  return true;
}

bool CPhysicsWorld::GetCollisionNormal(const CPhysicsObject* object, int32_t n, float* x, float* y) const {
  int32_t slot = 0, point = 0;
  if (!Involves(object) || !FindPoint(n, &slot, &point)) return false;
  *x = currentContact_->points[slot].normalX;
  *y = currentContact_->points[slot].normalY;
  return true;
}
