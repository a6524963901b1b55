// Contacts gathered during the steps and the collision events performed
// from them after the steps, with the queries the contact variables read.
#include "physics_env.h"

namespace {

class Contacts : public PhysicsTest {
 protected:
  void SetUp() override {
    PhysicsTest::SetUp();
    LoadObjects({{1}, {0, 2}, {1}});  // o1 collides with o0 and o2
    MakeWorld(0.1f, 60);
  }
  // A floor of o0 and a dynamic box of o1 resting on it.
  void FloorAndBox() {
    floor_ = Body(0, 100, 100, Box(50, 5, 0));
    box_ = Body(1, 100, 90, Box(5, 5, 1));
  }
  CInstance* floor_ = nullptr;
  CInstance* box_ = nullptr;
};

TEST_F(Contacts, TwoSubStepsGiveOneRecordOfTwoManifoldsAndOneEventEach) {
  FloorAndBox();
  std::vector<int32_t> seen;
  On(0, EV_COLLISION, 1, [&](CInstance*) { seen.push_back(World()->CurrentContact()->manifoldCount); });
  Frames(1, 30);
  EXPECT_EQ(seen, (std::vector<int32_t>{2}));
  const auto events = Collisions();
  ASSERT_EQ(events.size(), 2u);
  EXPECT_EQ(events[0], std::make_pair(floor_->id, 1));
  EXPECT_EQ(events[1], std::make_pair(box_->id, 0));
  EXPECT_EQ(World()->Contacts().Count(), 0);
  EXPECT_EQ(World()->CurrentContact(), nullptr);
}

TEST_F(Contacts, NineReportsWarnOnceAndKeepEight) {
  FloorAndBox();
  World()->SetUpdateSpeed(540);  // nine steps a frame at 60
  std::vector<int32_t> seen;
  On(0, EV_COLLISION, 1, [&](CInstance*) { seen.push_back(World()->CurrentContact()->manifoldCount); });
  const std::string out = Printed([&] { Frames(1, 60); });
  size_t warnings = 0;
  for (size_t at = out.find("WARNING: Too many manifolds in collision\n"); at != std::string::npos;
       at = out.find("WARNING: Too many manifolds in collision\n", at + 1))
    ++warnings;
  EXPECT_EQ(warnings, 1u);
  EXPECT_EQ(seen, (std::vector<int32_t>{8}));
}

// Points count over the manifolds in slot order; normals come from the
// manifold that holds the point.
TEST_F(Contacts, PointTwoComesFromTheSecondManifold) {
  FloorAndBox();
  Frames(1);
  b2Contact* contact = World()->World().GetContactList();
  ASSERT_NE(contact, nullptr);
  ASSERT_EQ(contact->GetManifold()->pointCount, 2);
  EXPECT_EQ(World()->Contacts().Push(contact), 0);
  box_->physicsObject->body->SetTransform(box_->physicsObject->body->GetPosition() + b2Vec2(1, 0), 0);
  EXPECT_EQ(World()->Contacts().Push(contact), 1);
  PhysicsContactRecord* r = World()->Contacts().Pop();
  World()->SetCurrentContact(r);
  EXPECT_EQ(World()->GetCollisionPointCount(box_->physicsObject), 4);
  float x0 = 0, y0 = 0, x2 = 0, y2 = 0, nx = 0, ny = 0;
  ASSERT_TRUE(World()->GetCollisionPoint(box_->physicsObject, 0, &x0, &y0));
  ASSERT_TRUE(World()->GetCollisionPoint(floor_->physicsObject, 2, &x2, &y2));
  EXPECT_FLOAT_EQ(x2, r->points[1].x0 / 0.1f);
  EXPECT_FLOAT_EQ(x0, r->points[0].x0 / 0.1f);
  EXPECT_NE(x0, x2);
  ASSERT_TRUE(World()->GetCollisionNormal(box_->physicsObject, 3, &nx, &ny));
  EXPECT_EQ(nx, r->points[1].normalX);
  EXPECT_EQ(ny, r->points[1].normalY);
  EXPECT_FALSE(World()->GetCollisionPoint(box_->physicsObject, 4, &x0, &y0));
  CInstance* outsider = Body(2, 500, 500, Box(5, 5, 0));
  EXPECT_EQ(World()->GetCollisionPointCount(outsider->physicsObject), 0);
  EXPECT_FALSE(World()->GetCollisionNormal(outsider->physicsObject, 0, &nx, &ny));
  World()->SetCurrentContact(nullptr);
}

TEST_F(Contacts, TheStackGrowsByTenAndPopsLastFirst) {
  const int32_t wall = Box(500, 5, 0);
  for (int k = 0; k < 11; ++k) Body(1, 40.0f * k, 95, Box(5, 5, 1));
  Body(0, 200, 100, wall);
  World()->SetGravity(0, 0);
  Frames(1);
  EXPECT_EQ(World()->Contacts().Capacity(), 20);
  EXPECT_EQ(Collisions().size(), 22u);
}

TEST_F(Contacts, ASensorReportsInItsFirstFrameOnly) {
  CPhysicsFixture* sensor = CPhysicsFixture::Create();
  sensor->SetBox(2, 2);
  sensor->kit.isSensor = true;
  Body(0, 100, 100, sensor->id);
  Body(1, 100, 100, Box(5, 5, 1));
  World()->SetGravity(0, 0);
  Frames(1);
  EXPECT_EQ(Collisions().size(), 2u);
  Frames(3);
  EXPECT_EQ(Collisions().size(), 2u);
}

// instance_change in a collision event takes the body at once: the records
// still to come forget its fixtures and are dropped, and the running one
// answers its queries without the body.
TEST_F(Contacts, ChangingObjectInACollisionEventDropsLaterRecords) {
  floor_ = Body(0, 100, 100, Box(50, 5, 0));
  CInstance* left = Body(1, 80, 90, Box(5, 5, 1));
  CInstance* right = Body(1, 120, 90, Box(5, 5, 1));
  int32_t pointsSeenAfterChange = -1;
  On(0, EV_COLLISION, 1, [&](CInstance* self) { self->ChangeObject(2); });
  // The changed instance is of o2 when its partner's event runs.
  On(1, EV_COLLISION, 2, [&](CInstance* self) {
    pointsSeenAfterChange = World()->GetCollisionPointCount(self->physicsObject);
    float x = 0, y = 0;
    World()->GetCollisionPoint(self->physicsObject, 0, &x, &y);
  });
  Frames(1, 30);
  EXPECT_EQ(floor_->physicsObject, nullptr);
  const auto events = Collisions();
  ASSERT_EQ(events.size(), 2u);
  EXPECT_EQ(events[0].first, floor_->id);
  EXPECT_TRUE(events[1].first == left->id || events[1].first == right->id);
  EXPECT_EQ(pointsSeenAfterChange, 4);
  Frames(1);
  EXPECT_EQ(Collisions().size(), 2u);
}

}  // namespace
