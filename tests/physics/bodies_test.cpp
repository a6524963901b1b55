// Binding fixture definitions to instances: bodies, fixture ids, offsets,
// the collision categories derived from collision events, and an object's
// own physics shape.
#include <cmath>

#include "physics_env.h"

namespace {

class Bodies : public PhysicsTest {
 protected:
  static PhysicsFilter FilterOf(CInstance* i, int32_t fixture = 0) {
    return PhysicsFilter_Of(i->physicsObject->Fixture(fixture));
  }
};

TEST_F(Bodies, TwoCollidingObjectsTakeSlotsAndAThirdPassesThrough) {
  LoadObjects({{1}, {}, {}});  // o0 has a collision event with o1; o2 has none
  MakeWorld();
  World()->SetGravity(0, 0);
  CInstance* a = Body(0, 100, 100, Box(5, 5, 1));
  CInstance* b = Body(1, 105, 100, Box(5, 5, 1));
  CInstance* c = Body(2, 100, 100, Box(5, 5, 1));
  EXPECT_EQ(a->physicsObject->category, 0);
  EXPECT_EQ(b->physicsObject->category, 1);
  EXPECT_EQ(c->physicsObject->category, -1);
  EXPECT_EQ(FilterOf(a).category, 1u);
  EXPECT_EQ(FilterOf(a).mask, 2u);  // refreshed when o1 took its slot
  EXPECT_EQ(FilterOf(b).category, 2u);
  EXPECT_EQ(FilterOf(b).mask, 1u);
  EXPECT_EQ(FilterOf(c).category, 0u);
  EXPECT_EQ(FilterOf(c).mask, 0u);
  Frames(1);
  const auto events = Collisions();
  ASSERT_EQ(events.size(), 1u);  // o0's event with o1; c passes through both
  EXPECT_EQ(events[0], std::make_pair(a->id, 1));
}

struct CategoryCase {
  const char* what;
  std::vector<std::vector<int32_t>> events;
  std::vector<int32_t> parents;
  int32_t object;
  int32_t slot;   // after binding o0 first, then `object`
  uint32_t mask;  // of that slot
};

TEST_F(Bodies, CategoriesFollowCollisionEventsAndParents) {
  const CategoryCase cases[] = {
      {"a collision event with itself", {{0}}, {}, 0, 0, 1u},
      {"a child with nothing of its own shares its parent's slot", {{2}, {}, {}}, {-1, 0}, 1, 0, 0u},
      {"a child with one more event gets its own", {{2}, {3}, {}, {}}, {-1, 0}, 1, 1, 0u},
      {"no collision events, no slot", {{}, {}}, {}, 1, -1, 0u},
  };
  for (const CategoryCase& c : cases) {
    LoadObjects(c.events, c.parents);
    MakeWorld();
    Body(0, 0, 0, Box(5, 5, 1));
    EXPECT_EQ(RoomPhysics_AssignCategory(World(), c.object), c.slot) << c.what;
    if (c.slot >= 0) {
      EXPECT_EQ(World()->Category(c.slot).mask, c.mask) << c.what;
    }
  }
}

TEST_F(Bodies, TheThirtyThirdObjectNeedingACategoryIsRefused) {
  std::vector<std::vector<int32_t>> events;
  for (int32_t k = 0; k < 33; ++k) events.push_back({k});
  LoadObjects(events);
  MakeWorld();
  const int32_t box = Box(5, 5, 1);
  for (int32_t k = 0; k < 32; ++k) Body(k, 0, 0, box);
  CInstance* last = room_->Add(32, 0, 0);
  EXPECT_EQ(
      ErrorOf([&] { Physics_BindFixture(last, last, box, last->id, 0, 0); }),
      "Unable to assign a collision category for object o32.\nConsider using parenting to reduce collision "
      "overheads where possible.");
  EXPECT_EQ(last->physicsObject, nullptr);
}

// The second fixture on one body is placed by its offset turned by
// -image_angle: (10, 0) at image_angle 90 lies 10 pixels above the body's
// origin in the body's frame.
TEST_F(Bodies, BindingTwiceGivesIdsZeroAndOneAndTurnsTheOffset) {
  LoadObjects({{}});
  MakeWorld(0.1f);
  CInstance* i = room_->Add(0, 100, 100);
  i->SetImageAngle(90);
  const int32_t circle = Circle(2, 1);
  EXPECT_EQ(CallOn(i, "physics_fixture_bind", {RValue(circle), RValue(i->id)}).real, 0);
  EXPECT_EQ(
      CallOn(i, "physics_fixture_bind_ext", {RValue(circle), RValue(i->id), RValue(10.0), RValue(0.0)}).real,
      1);
  const auto* first = static_cast<const b2CircleShape*>(i->physicsObject->Fixture(0)->GetShape());
  const auto* second = static_cast<const b2CircleShape*>(i->physicsObject->Fixture(1)->GetShape());
  EXPECT_EQ(first->m_p, b2Vec2_zero);
  EXPECT_NEAR(second->m_p.x / 0.1f, 0, 1e-4);
  EXPECT_NEAR(second->m_p.y / 0.1f, -10, 1e-4);
  EXPECT_EQ(i->physicsObject->offsetX, 0);
}

TEST_F(Bodies, BindingSelectsTargetsAndSkipsWhatIsOutOfPlay) {
  LoadObjects({{}, {}});
  MakeWorld();
  const int32_t box = Box(5, 5, 1);
  CInstance* a = room_->Add(0, 0, 0);
  CInstance* b = room_->Add(0, 50, 0);
  b->SetFlag(INSTANCE_DELETED, true);
  EXPECT_EQ(CallOn(a, "physics_fixture_bind", {RValue(box), RValue(0)}).real, 0);
  EXPECT_NE(a->physicsObject, nullptr);
  EXPECT_EQ(b->physicsObject, nullptr);
  EXPECT_EQ(CallOn(a, "physics_fixture_bind", {RValue(box), RValue(1)}).real, -1);  // no instance of o1
  EXPECT_EQ(ErrorOf([&] {
              CallOn(a, "physics_fixture_bind", {RValue(999), RValue(0)});
            }),
            "The physics fixture does not exist");
  RoomPhysics_DeleteWorld(room_->room->physicsWorld);
  room_->room->physicsWorld = nullptr;
  EXPECT_EQ(ErrorOf([&] {
              CallOn(a, "physics_fixture_bind", {RValue(box), RValue(0)});
            }),
            "Cannot bind a fixture if no physics world exists for the current room");
}

// Density above 0 makes a dynamic body, else the kinematic flag decides.
TEST_F(Bodies, BodyTypeAndSettingsComeFromTheDefinition) {
  LoadObjects({{}});
  MakeWorld();
  CPhysicsFixture* f = CPhysicsFixture::Create();
  f->SetBox(1, 1);
  f->linearDamping = 0.5f;
  f->awake = false;
  EXPECT_EQ(Body(0, 0, 0, f->id)->physicsObject->body->GetType(), b2_staticBody);
  f->kinematic = true;
  CInstance* k = Body(0, 0, 0, f->id);
  EXPECT_EQ(k->physicsObject->body->GetType(), b2_kinematicBody);
  EXPECT_FALSE(k->physicsObject->body->IsAwake());
  EXPECT_EQ(k->physicsObject->body->GetLinearDamping(), 0.5f);
  f->kit.density = 2;
  EXPECT_EQ(Body(0, 0, 0, f->id)->physicsObject->body->GetType(), b2_dynamicBody);
  // Deleting the definition leaves the bodies made from it.
  EXPECT_TRUE(CPhysicsFixture::Delete(f->id));
  EXPECT_EQ(k->physicsObject->body->GetFixtureList()->GetShape()->GetType(), b2Shape::e_polygon);
}

// An object's circle puts the body on the circle's centre; the instance
// keeps its position through the offset.
TEST_F(Bodies, AnObjectsOwnCircleMovesTheBodyToItsCentre) {
  datafile::ObjectDef ball = Obj("ball");
  ball.sprite = 3;
  ball.physics.enabled = true;
  ball.physics.shape = 0;
  ball.physics.density = 1;
  ball.physics.vertices = {{4, 2}, {8, 0}};  // centre (4, 2), radius 8
  Load({ball});
  TestSpriteInfo(3, SpriteInfo{1});
  MakeWorld(0.5f);
  World()->SetGravity(0, 0);
  CInstance* i = room_->Add(0, 100, 100);
  i->CreatePhysicsFixture(Run_Room());
  ASSERT_NE(i->physicsObject, nullptr);
  const b2Body* body = i->physicsObject->body;
  EXPECT_FLOAT_EQ(body->GetPosition().x, 104 * 0.5f);
  EXPECT_FLOAT_EQ(body->GetPosition().y, 102 * 0.5f);
  EXPECT_FLOAT_EQ(body->GetFixtureList()->GetShape()->m_radius, 4);
  Frames(1);
  EXPECT_FLOAT_EQ(i->x, 100);
  EXPECT_FLOAT_EQ(i->y, 100);
}

// A circle needs the same scale on both axes; the radius and the offset
// follow the scale.
TEST_F(Bodies, AnObjectsCircleNeedsEvenScales) {
  datafile::ObjectDef ball = Obj("ball");
  ball.sprite = 3;
  ball.physics.enabled = true;
  ball.physics.shape = 0;
  ball.physics.vertices = {{1, 2}, {8, 0}};
  Load({ball});
  TestSpriteInfo(3, SpriteInfo{1});
  CInstance* i = room_->Add(0, 100, 100);  // before the world: no body yet
  MakeWorld(0.5f);
  i->image_xscale = 2;
  i->image_yscale = 2.00001f;
  i->CreatePhysicsFixture(Run_Room());
  ASSERT_NE(i->physicsObject, nullptr);
  EXPECT_EQ(i->physicsObject->body->GetFixtureList()->GetShape()->m_radius, 0.5f * 8 * 2);
  EXPECT_EQ(i->physicsObject->offsetX, -2.0f);
  EXPECT_EQ(i->physicsObject->offsetY, -4.0f);
  const CPhysicsObject* first = i->physicsObject;
  i->image_yscale = 2.5f;
  EXPECT_EQ(ErrorOf([&] { i->CreatePhysicsFixture(Run_Room()); }),
            "Image scale for physics object using circle collision should not vary across axes: ball\n");
  EXPECT_EQ(i->physicsObject, first);
  EXPECT_EQ(World()->World().GetBodyCount(), 1);
}

// A mirrored instance takes the vertices in reverse order: the polygon
// stays clockwise, which binding requires.
TEST_F(Bodies, AMirroredObjectPolygonKeepsItsWinding) {
  datafile::ObjectDef box = Obj("box");
  box.sprite = 3;
  box.physics.enabled = true;
  box.physics.shape = 1;
  box.physics.vertices = {{0, 0}, {4, 0}, {4, 2}};
  Load({box});
  TestSpriteInfo(3, SpriteInfo{1});
  CInstance* i = room_->Add(0, 0, 0);  // before the world: no body yet
  MakeWorld(1);
  i->image_xscale = -1;
  EXPECT_EQ(ErrorOf([&] { i->CreatePhysicsFixture(Run_Room()); }), "");
  ASSERT_NE(i->physicsObject, nullptr);
  const auto* shape =
      static_cast<const b2PolygonShape*>(i->physicsObject->body->GetFixtureList()->GetShape());
  std::vector<std::pair<float, float>> points;
  for (int32_t k = 0; k < shape->m_count; ++k)
    points.emplace_back(shape->m_vertices[k].x, shape->m_vertices[k].y);
  std::sort(points.begin(), points.end());
  EXPECT_EQ(points, (std::vector<std::pair<float, float>>{{-4, 0}, {-4, 2}, {0, 0}}));
}

// A static body given a speed becomes kinematic and moves; a zero speed
// leaves it static.
TEST_F(Bodies, SpeedTurnsAStaticBodyKinematic) {
  LoadObjects({{}});
  MakeWorld(0.1f);
  CInstance* wall = Body(0, 0, 0, Box(5, 5, 0));
  wall->physicsObject->SetLinearVelocity(0, 0);
  EXPECT_EQ(wall->physicsObject->body->GetType(), b2_staticBody);
  wall->physicsObject->SetLinearVelocity(6, 0);
  EXPECT_EQ(wall->physicsObject->body->GetType(), b2_kinematicBody);
  Frames(1);
  EXPECT_NEAR(wall->x, 1, 1e-4);  // 6 m/s for 1/60 s at 10 pixels a metre
}

}  // namespace

namespace {

// Chains collide on one side: one laid left to right on screen holds what
// falls on it from above.
TEST_F(Bodies, AChainLaidLeftToRightHoldsAFallingBox) {
  LoadObjects({{1}, {0}});
  MakeWorld(0.1f);
  CPhysicsFixture* ground = CPhysicsFixture::Create();
  ground->SetChain(false);
  for (float x : {0.0f, 20.0f, 40.0f}) ground->AddPoint(x, 20);
  Body(1, 0, 0, ground->id);
  CInstance* box = Body(0, 200, 150, Box(5, 5, 1));
  Frames(120);
  EXPECT_NEAR(box->y, 195, 0.5);
  EXPECT_FALSE(Collisions().empty());
}

}  // namespace
