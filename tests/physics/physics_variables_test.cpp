// The builtin physics variables over Box2D bodies of a room's world.
#include <cmath>
#include <memory>

#include "core/objects/array.h"
#include "physics_env.h"

namespace {

class PhysicsVariables : public PhysicsTest {
 protected:
  void SetUp() override {
    PhysicsTest::SetUp();
    EventTest::Load({Obj("obj_crate")});
    world_ = MakeWorld(0.1f);
  }
  CInstance* WithBody(float x, float y, float density) {
    CInstance* i = room_->Add(0, x, y);
    CPhysicsFixture* f = CPhysicsFixture::Create();
    f->SetPolygon();
    const float box[] = {-1, -1, 1, -1, 1, 1, -1, 1};
    for (int k = 0; k < 4; ++k) f->AddPoint(box[2 * k], box[2 * k + 1]);
    f->kit.density = density;
    f->awake = true;
    EXPECT_GE(RoomPhysics_Bind(world_, f, i, 0, 0, true), 0);
    CPhysicsFixture::Delete(f->id);
    return i;
  }
  const InstanceVariableEntry& Entry(const char* name) {
    return InstanceVariables_Table()[InstanceVariables_Find(name)];
  }
  RValue Get(CInstance* i, const char* name, int32_t index = kNoArrayIndex) {
    RValue out;
    RValue_ConstructUnset(&out);
    EXPECT_TRUE(Entry(name).getter(i, index, &out)) << name;
    return out;
  }
  void Set(CInstance* i, const char* name, double value) {
    RValue v(value);
    EXPECT_TRUE(Entry(name).setter(i, kNoArrayIndex, &v)) << name;
  }

  CPhysicsWorld* world_ = nullptr;
};

TEST_F(PhysicsVariables, WithoutABodyGettersAreUndefinedAndSettersReport) {
  CInstance* i = room_->Add(0);
  for (const char* name : {"phy_rotation", "phy_mass", "phy_position_x", "phy_speed", "phy_sleeping"}) {
    EXPECT_EQ(Get(i, name).Kind(), VALUE_UNDEFINED) << name;
  }
  EXPECT_EQ(Get(i, "phy_collision_points").real, 0);
  const char* noBody =
      "Can not set the physics property for object \"obj_crate\", as physics have not been enabled for this "
      "object.";
  EXPECT_EQ(ErrorOf([&] { Set(i, "phy_rotation", 1); }), noBody);
  EXPECT_EQ(ErrorOf([&] { Set(i, "phy_position_x", 1); }), noBody);
  RoomPhysics_DeleteWorld(room_->room->physicsWorld);
  room_->room->physicsWorld = nullptr;
  EXPECT_EQ(ErrorOf([&] { Set(i, "phy_speed_x", 1); }),
            "Can not set any physics properties as physics has not been in this room.");
  world_ = MakeWorld(0.1f);
  RValue out;
  EXPECT_EQ(ErrorOf([&] { Entry("phy_collision_x").getter(i, kNoArrayIndex, &out); }),
            "Invalid index passed to phy_collision_x -2147483648");
  room_->SetRunning(false);
  EXPECT_EQ(ErrorOf([&] { Set(i, "phy_position_x", 1); }), "");
  EXPECT_EQ(ErrorOf([&] { Set(i, "phy_bullet", 1); }), noBody);
}

TEST_F(PhysicsVariables, BodyStateReadsAndWritesInRoomUnitsAndDegrees) {
  CInstance* i = WithBody(50, 20, 1);
  EXPECT_FLOAT_EQ(Get(i, "phy_position_x").real, 50);
  EXPECT_EQ(Get(i, "phy_dynamic").real, 1);
  EXPECT_GT(Get(i, "phy_mass").real, 0);
  Set(i, "phy_rotation", 90);
  EXPECT_NEAR(Get(i, "phy_rotation").real, 90, 1e-4);
  Set(i, "phy_position_y", 30);
  EXPECT_NEAR(Get(i, "phy_position_y").real, 30, 1e-4);
  EXPECT_NEAR(Get(i, "phy_position_x").real, 50, 1e-4);
  Set(i, "phy_bullet", 0.51);
  EXPECT_EQ(Get(i, "phy_bullet").real, 1);
  Set(i, "phy_bullet", 0.5);
  EXPECT_EQ(Get(i, "phy_bullet").real, 0);
  Set(i, "phy_active", 0);
  EXPECT_EQ(Get(i, "phy_active").real, 0);
  i->physicsObject->body->SetAwake(false);
  EXPECT_EQ(Get(i, "phy_sleeping").real, 1);
  CInstance* wall = WithBody(0, 0, 0);
  EXPECT_EQ(Get(wall, "phy_dynamic").real, 0);
  Set(wall, "phy_angular_velocity", 90);
  EXPECT_EQ(Get(wall, "phy_angular_velocity").real, 0);  // static bodies do not turn
}

TEST_F(PhysicsVariables, SpeedsPerFrameFollowTheSpeedReference) {
  CInstance* i = WithBody(0, 0, 1);
  i->physicsObject->body->SetLinearVelocity(b2Vec2(2, 0));
  Object_GameData().headerVersion = 1;
  room_->settings.speed = 60;
  EXPECT_DOUBLE_EQ(Get(i, "phy_speed_x").real, static_cast<double>(2 / 0.1f / 60.0f));
  EXPECT_FLOAT_EQ(static_cast<float>(Get(i, "phy_speed").real), 2 / 0.1f / 60.0f);
  Set(i, "phy_speed_y", 1);
  EXPECT_FLOAT_EQ(i->physicsObject->body->GetLinearVelocity().y, 0.1f * 60);
  EXPECT_NEAR(Get(i, "phy_linear_velocity_y").real, 60, 1e-4);
}

TEST_F(PhysicsVariables, ContactPointsOfTheRunningCollision) {
  CInstance* a = WithBody(0, 0, 1);
  CInstance* b = WithBody(10, 0, 1);
  CInstance* outsider = WithBody(20, 0, 1);
  EXPECT_EQ(ErrorOf([&] { Get(a, "phy_collision_x"); }),
            "Invalid index passed to phy_collision_x -2147483648");
  EXPECT_EQ(ErrorOf([&] { Get(a, "phy_col_normal_y", -1); }), "Invalid index passed to phy_col_normal_y -1");
  // A record of one manifold with two points, from a toward b.
  PhysicsContactRecord contact{};
  contact.manifoldCount = 1;
  contact.fixtureA = a->physicsObject->body->GetFixtureList();
  contact.fixtureB = b->physicsObject->body->GetFixtureList();
  contact.manifolds[0].pointCount = 2;
  contact.points[0] = {1, 0, 0.5f, 0.2f, 0.5f, -0.2f};
  world_->SetCurrentContact(&contact);
  EXPECT_EQ(Get(b, "phy_collision_points").real, 2);
  EXPECT_EQ(Get(outsider, "phy_collision_points").real, 0);
  EXPECT_FLOAT_EQ(Get(a, "phy_collision_y", 1).real, -2);
  EXPECT_EQ(Get(b, "phy_col_normal_x", 0).real, 1);
  EXPECT_EQ(Get(outsider, "phy_col_normal_x", 0).Kind(), VALUE_UNSET);
  EXPECT_EQ(Get(a, "phy_collision_x", 2).Kind(), VALUE_UNSET);
  world_->SetCurrentContact(nullptr);
}

// A body goes through the world that made it, whichever world is current.
TEST_F(PhysicsVariables, BodiesGoOnlyThroughTheWorldThatMadeThem) {
  CInstance* i = WithBody(0, 0, 1);
  CPhysicsWorld* made = room_->room->physicsWorld;
  room_->room->physicsWorld = new CPhysicsWorld(0.1f, 60);
  room_->Forget(i);
  Free(i);
  EXPECT_EQ(made->World().GetBodyCount(), 0);
  delete made;
}

// A world that goes first takes the records of the instances whose bodies
// it held.
TEST_F(PhysicsVariables, AWorldThatGoesReleasesItsInstancesRecords) {
  CInstance* i = WithBody(0, 0, 1);
  RoomPhysics_DeleteWorld(room_->room->physicsWorld);
  room_->room->physicsWorld = nullptr;
  EXPECT_EQ(i->physicsObject, nullptr);
}

}  // namespace
