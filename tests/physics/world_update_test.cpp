// The world's per-frame update as the motion stage of a physics room:
// sub-steps from the update speed and the frame rate, pause, paths, bodies
// of deleted instances, and the write-back to the instances.
#include <cmath>

#include "physics_env.h"

namespace {

class WorldUpdate : public PhysicsTest {
 protected:
  void SetUp() override {
    PhysicsTest::SetUp();
    LoadObjects({{}, {}});
  }
  int32_t Line(float x1, float x2) {  // an open straight path
    const int32_t p = static_cast<int32_t>(Call("path_add", {}).real);
    Call("path_set_closed", {RValue(p), RValue(false)});
    Call("path_add_point", {RValue(p), RValue(x1), RValue(0.0), RValue(100.0)});
    Call("path_add_point", {RValue(p), RValue(x2), RValue(0.0), RValue(100.0)});
    return p;
  }
};

// Semi-implicit steps under gravity 10 from rest: after steps of lengths
// dt_k the speed is 10 Σ dt_k and the fall Σ v_k dt_k.
struct StepCase {
  int32_t updateSpeed, frameSpeed;
  std::vector<float> steps;  // seconds
};

TEST_F(WorldUpdate, SubStepsFollowUpdateSpeedOverFrameRate) {
  const StepCase cases[] = {
      {60, 30, {1 / 60.0f, 1 / 60.0f}},   // two steps a frame
      {30, 60, {0.5f / 30}},              // one step of half a kit step
      {60, 60, {1 / 60.0f}},              // one step
      {60, 45, {1 / 60.0f, 1 / 180.0f}},  // a whole step and a third of one
  };
  for (const StepCase& c : cases) {
    MakeWorld(0.1f, c.updateSpeed);
    CInstance* box = Body(0, 100, 50, Box(5, 5, 1));
    Frames(1, c.frameSpeed);
    float v = 0, fall = 0;
    for (float dt : c.steps) {
      v += 10 * dt;
      fall += v * dt;
    }
    const b2Body* body = box->physicsObject->body;
    EXPECT_NEAR(body->GetLinearVelocity().y, v, 1e-5) << c.updateSpeed << "/" << c.frameSpeed;
    EXPECT_NEAR(body->GetPosition().y, 5.0f + fall, 1e-5) << c.updateSpeed << "/" << c.frameSpeed;
    EXPECT_FLOAT_EQ(box->y, body->GetPosition().y / 0.1f);
    EXPECT_FLOAT_EQ(box->physicsObject->prevY, 5.0f);
  }
}

TEST_F(WorldUpdate, SpeedZeroDoesNothingNotEvenPaths) {
  MakeWorld();
  CInstance* box = Body(0, 100, 50, Box(5, 5, 1));
  CInstance* walker = room_->Add(1, 0, 0);
  CallOn(walker, "path_start", {RValue(Line(0, 100)), RValue(4.0), RValue(0.0), RValue(true)});
  Frames(1, 0);
  EXPECT_EQ(box->physicsObject->body->GetLinearVelocity().y, 0);
  EXPECT_EQ(walker->x, 0);
}

TEST_F(WorldUpdate, PausedWorldsFollowPathsCarryStillBodiesAndFireNothing) {
  MakeWorld();
  CInstance* falling = Body(0, 100, 50, Box(5, 5, 1));
  CInstance* wall = Body(1, 0, 0, Box(5, 5, 0));
  CInstance* walker = room_->Add(1, 0, 0);
  const int32_t path = Line(0, 100);
  CallOn(wall, "path_start", {RValue(path), RValue(4.0), RValue(0.0), RValue(true)});
  CallOn(walker, "path_start", {RValue(path), RValue(4.0), RValue(0.0), RValue(true)});
  World()->SetPaused(true);
  Frames(1);
  EXPECT_FLOAT_EQ(walker->x, 4);
  EXPECT_FLOAT_EQ(wall->x, 4);
  EXPECT_FLOAT_EQ(wall->physicsObject->body->GetPosition().x, 0.4f);
  EXPECT_EQ(falling->physicsObject->body->GetLinearVelocity().y, 0);
  Frames(25);  // 100 pixels at 4 a frame: the end of the path is reached
  EXPECT_EQ(IdsOf(EV_OTHER, EV_OTHER_END_OF_PATH), (std::vector<int32_t>{wall->id, walker->id}));
}

TEST_F(WorldUpdate, ADeletedInstanceLosesItsBodyBeforeTheStep) {
  MakeWorld();
  CInstance* gone = Body(0, 100, 50, Box(5, 5, 1));
  CInstance* kept = Body(0, 300, 50, Box(5, 5, 1));
  gone->SetFlag(INSTANCE_DELETED, true);
  Frames(1);
  EXPECT_EQ(gone->physicsObject, nullptr);
  EXPECT_FLOAT_EQ(gone->y, 50);
  EXPECT_EQ(World()->World().GetBodyCount(), 1);
  EXPECT_GT(kept->y, 50);
}

// The body angle is the negated image_angle; a rotation set through the
// body comes back negated.
TEST_F(WorldUpdate, RotationOfNinetyDegreesWritesBackImageAngleMinusNinety) {
  MakeWorld();
  World()->SetGravity(0, 0);
  CInstance* box = Body(0, 100, 50, Box(5, 5, 1));
  box->physicsObject->SetRotation(90);
  EXPECT_FLOAT_EQ(box->physicsObject->body->GetAngle(), kPhysicsPi / 2);
  Frames(1);
  EXPECT_NEAR(box->image_angle, -90, 1e-4);
  EXPECT_TRUE(box->Has(INSTANCE_BBOX_DIRTY));

  CInstance* tilted = room_->Add(0, 0, 0);
  tilted->SetImageAngle(30);
  Physics_BindFixture(tilted, tilted, Box(5, 5, 1), tilted->id, 0, 0);
  EXPECT_FLOAT_EQ(tilted->physicsObject->body->GetAngle(), -30 * kPhysicsPi / 180);
}

// Gravity wakes sleeping bodies only when it is not zero.
TEST_F(WorldUpdate, GravityWakesDynamicBodies) {
  MakeWorld();
  CInstance* box = Body(0, 100, 50, Box(5, 5, 1));
  box->physicsObject->body->SetAwake(false);
  World()->SetGravity(0, 0);
  EXPECT_FALSE(box->physicsObject->body->IsAwake());
  World()->SetGravity(1, 0);
  EXPECT_TRUE(box->physicsObject->body->IsAwake());
}

// The room start copy keeps the template's settings and gravity, nothing
// of its bodies or categories.
TEST_F(WorldUpdate, TheRoomStartCopyTakesSettingsAndGravity) {
  MakeWorld(0.25f, 45);
  World()->SetIterations(3);
  World()->SetGravity(2, -4);
  Body(0, 0, 0, Box(5, 5, 1));
  CPhysicsWorld copy(*World());
  EXPECT_EQ(copy.Scale(), 0.25f);
  EXPECT_EQ(copy.UpdateSpeed(), 45);
  EXPECT_EQ(copy.Iterations(), 3);
  EXPECT_EQ(copy.World().GetGravity(), b2Vec2(2, -4));
  EXPECT_EQ(copy.World().GetBodyCount(), 0);
  EXPECT_EQ(copy.Contacts().Capacity(), 10);
  EXPECT_EQ(copy.Category(0).object, -1);
}

}  // namespace
