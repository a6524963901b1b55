// Joints as scripts make them: ids, the create builtins and their errors,
// the value table by kind, motors, springs kept as frequency and damping
// ratio, ropes as distance joints, gear joints, and deletion with a body,
// a world or a gear's joint.
#include <cfloat>
#include <cmath>

#include "physics/physics_joints.h"
#include "physics/physics_kit.h"
#include "physics_env.h"
#include "world/physics/physics_builtin_parts.h"

namespace {

class Joints : public PhysicsTest {
 protected:
  void SetUp() override {
    PhysicsTest::SetUp();
    LoadObjects({{}, {}, {}}, {-1, -1, 1});  // o2 is a child of o1
    MakeWorld(0.1f);
    World()->SetGravity(0, 0);
    a_ = Body(0, 100, 100, Box(5, 5, 1));
    b_ = Body(1, 200, 100, Box(5, 5, 1));
  }
  static RValue R(double v) { return RValue(v); }
  double Distance(CInstance* a, CInstance* b, bool collide = false) {
    return Call("physics_joint_distance_create",
                {R(a->id), R(b->id), R(a->x), R(a->y), R(b->x), R(b->y), RValue(collide)})
        .real;
  }
  double Revolute(CInstance* a, CInstance* b, double lower = 0, double upper = 0, bool limit = false) {
    return Call("physics_joint_revolute_create", {R(a->id), R(b->id), R(150), R(100), R(lower), R(upper),
                                                  RValue(limit), R(0), R(0), RValue(false), RValue(false)})
        .real;
  }
  double Prismatic(CInstance* a, CInstance* b, double lower = -10, double upper = 10) {
    return Call("physics_joint_prismatic_create",
                {R(a->id), R(b->id), R(150), R(100), R(1), R(0), R(lower), R(upper), RValue(true), R(5), R(1),
                 RValue(false), RValue(false)})
        .real;
  }
  double Rope(CInstance* a, CInstance* b, double maxLength) {
    return Call("physics_joint_rope_create",
                {R(a->id), R(b->id), R(a->x), R(a->y), R(b->x), R(b->y), R(maxLength), RValue(false)})
        .real;
  }
  double Weld(CInstance* a, CInstance* b, double angle, double frequency = 0, double damping = 0) {
    return Call("physics_joint_weld_create",
                {R(a->id), R(b->id), R(150), R(100), R(angle), R(frequency), R(damping), RValue(false)})
        .real;
  }
  double Wheel(CInstance* a, CInstance* b, double frequency, double damping) {
    return Call("physics_joint_wheel_create", {R(a->id), R(b->id), R(200), R(100), R(0), R(1), RValue(false),
                                               R(10), R(0), R(frequency), R(damping), RValue(false)})
        .real;
  }
  double Friction(CInstance* a, CInstance* b, double force, double torque) {
    return Call("physics_joint_friction_create",
                {R(a->id), R(b->id), R(150), R(100), R(force), R(torque), RValue(false)})
        .real;
  }
  double Pulley(CInstance* a, CInstance* b, double ratio) {
    return Call("physics_joint_pulley_create", {R(a->id), R(b->id), R(100), R(0), R(200), R(0), R(0), R(0),
                                                R(0), R(0), R(ratio), RValue(false)})
        .real;
  }
  double Gear(CInstance* a, CInstance* b, double j1, double j2, double ratio = 1) {
    return Call("physics_joint_gear_create", {R(a->id), R(b->id), R(j1), R(j2), R(ratio)}).real;
  }
  double Get(double joint, int kind) { return Call("physics_joint_get_value", {R(joint), R(kind)}).real; }
  void Set(double joint, int kind, double value) {
    Call("physics_joint_set_value", {R(joint), R(kind), R(value)});
  }
  std::string Fails(const char* name, std::initializer_list<RValue> args) {
    return ErrorOf([&] { Call(name, args); });
  }
  b2Joint* Kit(double id) { return Joint_Find(static_cast<int32_t>(id))->joint; }

  CInstance* a_ = nullptr;
  CInstance* b_ = nullptr;
};

// Ids run on across worlds: the registry belongs to the process.
TEST_F(Joints, TheFirstJointIsOneAndTheNextTwoInAnotherRoomsWorld) {
  EXPECT_EQ(Distance(a_, b_), 1);
  MakeWorld(0.1f);  // the old world goes, with its joint
  EXPECT_EQ(Joint_Find(1), nullptr);
  CInstance* c = Body(0, 100, 100, Box(5, 5, 1));
  CInstance* d = Body(1, 200, 100, Box(5, 5, 1));
  EXPECT_EQ(Distance(c, d), 2);
  EXPECT_EQ(Joint_Find(2)->world, World());
}

TEST_F(Joints, RevoluteLimitsReadBackInDegreesAndRefuseToCross) {
  const double j = Revolute(a_, b_, -45, 45, true);
  EXPECT_NEAR(Get(j, 19), -45, 1e-4);
  EXPECT_NEAR(Get(j, 20), 45, 1e-4);
  EXPECT_EQ(Get(j, 21), 1);
  Set(j, 21, 0.4);
  EXPECT_EQ(Get(j, 21), 0);
  Set(j, 20, 30);
  EXPECT_NEAR(Get(j, 20), 30, 1e-4);
  EXPECT_NEAR(Get(j, 19), -45, 1e-4);
  // A lower limit above the upper one would stop Box2D: refused.
  EXPECT_EQ(Printed([&] { Set(j, 19, 60); }),
            "physics_joint_set_value: the lower angle limit must not exceed the upper one\n");
  EXPECT_NEAR(Get(j, 19), -45, 1e-4);
  EXPECT_NEAR(Get(j, 0), 150, 1e-3);  // anchors in pixels
  EXPECT_NEAR(Get(j, 3), 100, 1e-3);
}

TEST_F(Joints, ValuesByKindAndType) {
  const double distance = Distance(a_, b_);
  EXPECT_NEAR(Get(distance, 15), 100, 1e-3);
  Set(distance, 15, 2);  // metres, read back in pixels
  EXPECT_NEAR(Get(distance, 15), 20, 1e-4);
  // Rigid at the new length.
  auto* kit = static_cast<b2DistanceJoint*>(Kit(distance));
  EXPECT_FLOAT_EQ(kit->GetMinLength(), 2);
  EXPECT_FLOAT_EQ(kit->GetMaxLength(), 2);

  const double weld = Weld(a_, b_, 90);
  EXPECT_NEAR(Get(weld, 8), -1.5707963, 1e-6);

  const double rope = Rope(a_, b_, 150);
  EXPECT_NEAR(Get(rope, 22), 150, 1e-3);
  EXPECT_EQ(Get(rope, 15), 0);  // a rope is no distance joint to scripts
  Set(rope, 22, 20);
  EXPECT_NEAR(Get(rope, 22), 200, 1e-3);

  const double friction = Friction(a_, b_, 3, 4);
  EXPECT_EQ(Get(friction, 24), 3);
  EXPECT_EQ(Get(friction, 23), 4);
  Set(friction, 24, 7);
  EXPECT_EQ(Get(friction, 24), 7);
  EXPECT_EQ(Printed([&] { Set(friction, 23, -1); }),
            "physics_joint_set_value: the friction limit must be a number of at least 0\n");
  EXPECT_EQ(Get(friction, 23), 4);

  const double prismatic = Prismatic(a_, b_);
  EXPECT_EQ(Get(prismatic, 14), 5);
  EXPECT_EQ(Get(prismatic, 7), 1);
  Set(prismatic, 7, 3);
  EXPECT_EQ(Get(prismatic, 7), 3);

  // Kinds outside the table, and kinds a type does not have, read 0 and
  // write nothing.
  for (int kind : {30, -1, 25}) EXPECT_EQ(Get(distance, kind), 0) << kind;
  EXPECT_EQ(Get(distance, 19), 0);
  Set(distance, 19, 10);
  Set(weld, 15, 5);
  Set(distance, 30, 5);
  EXPECT_NEAR(Get(distance, 15), 20, 1e-4);
  EXPECT_EQ(Get(friction, 7), 0);
}

// Box2D's springs take stiffness and damping; the record gives back what
// the script set and hands the kit its conversion.
TEST_F(Joints, FrequencyAndDampingRatioReadBackAsSet) {
  const double distance = Distance(a_, b_), wheel = Wheel(a_, b_, 4, 0.7), weld = Weld(a_, b_, 0, 2, 0.3);
  EXPECT_FLOAT_EQ(Get(wheel, 18), 4);
  EXPECT_FLOAT_EQ(Get(wheel, 17), 0.7);
  EXPECT_FLOAT_EQ(Get(weld, 18), 2);
  EXPECT_FLOAT_EQ(Get(weld, 17), 0.3);
  EXPECT_GT(static_cast<b2WheelJoint*>(Kit(wheel))->GetStiffness(), 0);
  EXPECT_GT(static_cast<b2WeldJoint*>(Kit(weld))->GetStiffness(), 0);

  auto* kit = static_cast<b2DistanceJoint*>(Kit(distance));
  Set(distance, 18, 5);
  Set(distance, 17, 0.5);
  EXPECT_FLOAT_EQ(Get(distance, 18), 5);
  EXPECT_FLOAT_EQ(Get(distance, 17), 0.5);
  float stiffness = 0, damping = 0;
  b2LinearStiffness(stiffness, damping, 5, 0.5, a_->physicsObject->body, b_->physicsObject->body);
  EXPECT_FLOAT_EQ(kit->GetStiffness(), stiffness);
  EXPECT_FLOAT_EQ(kit->GetDamping(), damping);
  EXPECT_EQ(kit->GetMaxLength(), FLT_MAX);  // a spring of its length
  Set(distance, 18, 0);
  EXPECT_EQ(kit->GetStiffness(), 0);
  EXPECT_FLOAT_EQ(kit->GetMaxLength(), kit->GetLength());  // rigid again
  EXPECT_FLOAT_EQ(kit->GetMinLength(), kit->GetLength());
}

TEST_F(Joints, RopesHoldTheirMaximumLength) {
  const double rope = Rope(a_, b_, 150);
  b_->physicsObject->body->SetLinearVelocity(b2Vec2(20, 0));
  Frames(30);
  const float apart =
      b2Distance(a_->physicsObject->body->GetPosition(), b_->physicsObject->body->GetPosition());
  EXPECT_LT(apart, 15.2f);
  EXPECT_GT(apart, 14);
  EXPECT_GT(Get(rope, 0), 100);  // body A was pulled along
}

TEST_F(Joints, MotorsSwitchOnlyOnJointsWithOne) {
  const double revolute = Revolute(a_, b_), distance = Distance(a_, b_);
  a_->physicsObject->body->SetAwake(false);
  b_->physicsObject->body->SetAwake(false);
  Call("physics_joint_enable_motor", {R(distance), RValue(true)});
  EXPECT_FALSE(a_->physicsObject->body->IsAwake());
  Call("physics_joint_enable_motor", {R(revolute), RValue(true)});
  EXPECT_TRUE(static_cast<b2RevoluteJoint*>(Kit(revolute))->IsMotorEnabled());
  EXPECT_TRUE(a_->physicsObject->body->IsAwake());
  EXPECT_TRUE(b_->physicsObject->body->IsAwake());
  Set(revolute, 10, 50);
  Set(revolute, 7, 2);
  EXPECT_EQ(Get(revolute, 10), 50);
  EXPECT_EQ(Get(revolute, 7), 2);
  Frames(10);
  EXPECT_GT(Get(revolute, 8), 0.01);  // the motor turned body B
  EXPECT_NE(Get(revolute, 9), 0);
}

TEST_F(Joints, GearsNeedRevoluteOrPrismaticJoints) {
  CInstance* c = Body(0, 300, 100, Box(5, 5, 1));
  const double revolute = Revolute(a_, b_), distance = Distance(b_, c), prismatic = Prismatic(b_, c);
  EXPECT_EQ(Gear(a_, c, revolute, distance), -1);
  EXPECT_EQ(Fails("physics_joint_gear_create", {R(a_->id), R(c->id), R(revolute), R(99), R(1)}),
            "A joint does not exist");
  const double gear = Gear(a_, c, revolute, prismatic, 2);
  EXPECT_GT(gear, prismatic);
  EXPECT_EQ(Kit(gear)->GetType(), e_gearJoint);
}

// Box2D leaves a gear pointing at a joint deleted under it and steps it;
// the gear goes first, whichever way its joint goes.
TEST_F(Joints, DeletingAGearsJointDeletesTheGearFirst) {
  CInstance* c = Body(0, 300, 100, Box(5, 5, 1));
  const double revolute = Revolute(a_, b_), prismatic = Prismatic(b_, c);
  const double gear = Gear(a_, c, revolute, prismatic);
  Call("physics_joint_delete", {R(revolute)});
  EXPECT_EQ(Joint_Find(static_cast<int32_t>(gear)), nullptr);
  EXPECT_EQ(World()->World().GetJointCount(), 1);
  Frames(3);

  // With a body: a's body is the revolute joint's first body, not the gear's.
  const double again = Revolute(a_, b_);
  const double second = Gear(a_, c, again, prismatic);
  a_->SetFlag(INSTANCE_DELETED, true);
  Frames(3);
  EXPECT_EQ(Joint_Find(static_cast<int32_t>(again)), nullptr);
  EXPECT_EQ(Joint_Find(static_cast<int32_t>(second)), nullptr);
  EXPECT_EQ(World()->World().GetJointCount(), 1);
}

TEST_F(Joints, DestroyingAnInstanceRemovesItsJoints) {
  const double j = Distance(a_, b_);
  b_->SetFlag(INSTANCE_DELETED, true);
  Frames(1);
  EXPECT_EQ(Joint_Find(static_cast<int32_t>(j)), nullptr);
  RValue result = R(42);
  EXPECT_EQ(ErrorOf([&] {
              result = Call("physics_joint_get_value", {R(j), R(15)});
            }),
            "A joint does not exist");
  EXPECT_EQ(Fails("physics_joint_set_value", {R(j), R(15), R(1)}), "A joint does not exist");
  EXPECT_EQ(Fails("physics_joint_enable_motor", {R(j), RValue(true)}), "A joint does not exist");
  Call("physics_joint_delete", {R(j)});  // an unregistered id does nothing
}

TEST_F(Joints, CreateErrorsInTheirOrder) {
  CInstance* plain = room_->Add(0, 0, 0);
  EXPECT_EQ(
      Fails("physics_joint_weld_create", {R(123456), R(b_->id), R(0), R(0), R(0), R(0), R(0), RValue(false)}),
      "Unable to find instance: 123456");
  EXPECT_EQ(
      Fails("physics_joint_weld_create", {R(a_->id), R(-4), R(0), R(0), R(0), R(0), R(0), RValue(false)}),
      "Unable to find instance: -4");
  EXPECT_EQ(Fails("physics_joint_distance_create",
                  {R(a_->id), R(plain->id), R(0), R(0), R(0), R(0), RValue(false)}),
            "physics_joint_distance_create: An instance does not have an associated physics representation");
  CPhysicsWorld* world = room_->room->physicsWorld;
  room_->room->physicsWorld = nullptr;
  EXPECT_EQ(Fails("physics_joint_distance_create",
                  {R(a_->id), R(plain->id), R(0), R(0), R(0), R(0), RValue(false)}),
            "The current room does not have a physics world representation");
  EXPECT_EQ(
      Fails("physics_joint_distance_create", {R(a_->id), R(b_->id), R(0), R(0), R(0), R(0), RValue(false)}),
      "The current room does not have a physics world representation");
  EXPECT_EQ(Fails("physics_joint_delete", {R(1)}),
            "The current room does not have a physics world representation");
  room_->room->physicsWorld = world;
}

// What Box2D would stop the process for is refused with -1, said on the
// debug console, and in debug mode raised.
TEST_F(Joints, DefinitionsBox2DWouldRefuseGiveMinusOne) {
  struct Case {
    const char* what;
    std::function<double()> make;
    const char* text;
  };
  const Case cases[] = {
      {"the same body twice", [&] { return Weld(a_, a_, 0); },
       "physics_joint_weld_create: the two bodies must differ"},
      {"a negative rope length", [&] { return Rope(a_, b_, -5); },
       "physics_joint_rope_create: the maximum length must be at least 0"},
      {"a pulley ratio of 0", [&] { return Pulley(a_, b_, 0); },
       "physics_joint_pulley_create: the ratio must be a number above 0"},
      {"reversed prismatic limits", [&] { return Prismatic(a_, b_, 10, -10); },
       "physics_joint_prismatic_create: the lower translation must not exceed the upper one"},
      {"a negative friction force", [&] { return Friction(a_, b_, -1, 0); },
       "physics_joint_friction_create: the maximum force and torque must be numbers of at least 0"},
  };
  for (const Case& c : cases) {
    double result = 0;
    EXPECT_EQ(Printed([&] { result = c.make(); }), std::string(c.text) + "\n") << c.what;
    EXPECT_EQ(result, -1) << c.what;
  }
  EXPECT_EQ(World()->World().GetJointCount(), 0);
  Physics_InitGlobals();
  EXPECT_EQ(ErrorOf([&] { Weld(a_, a_, 0); }), "physics_joint_weld_create: the two bodies must differ ");
  EXPECT_GT(Pulley(a_, b_, 1), 0);
}

TEST_F(Joints, InstancesByIdObjectSelfAndOther) {
  CInstance* child = Body(2, 300, 100, Box(5, 5, 1));
  EXPECT_EQ(Physics_FindInstance(-1, a_, b_), a_);
  EXPECT_EQ(Physics_FindInstance(-2, a_, b_), b_);
  EXPECT_EQ(Physics_FindInstance(-3, a_, b_), nullptr);
  EXPECT_EQ(Physics_FindInstance(b_->id, nullptr, nullptr), b_);
  EXPECT_EQ(Physics_FindInstance(1, nullptr, nullptr), b_);  // o1 before its child's instance
  EXPECT_EQ(Physics_FindInstance(2, nullptr, nullptr), child);
  b_->SetFlag(INSTANCE_DELETED, true);
  EXPECT_EQ(Physics_FindInstance(1, nullptr, nullptr), child);
  b_->SetFlag(INSTANCE_DELETED, false);
  const double j =
      Call("physics_joint_distance_create", {R(-1), R(2), R(0), R(0), R(0), R(0), RValue(false)}, a_).real;
  EXPECT_EQ(Kit(j)->GetBodyB(), child->physicsObject->body);
}

// A joint of another room's world is deleted in that world, never in the
// current one.
TEST_F(Joints, DeletingAJointOfAnotherWorldDeletesItThere) {
  const double j = Distance(a_, b_);
  CPhysicsWorld* kept = room_->room->physicsWorld;
  room_->room->physicsWorld = new CPhysicsWorld(0.1f);
  Call("physics_joint_delete", {R(j)});
  EXPECT_EQ(Joint_Find(static_cast<int32_t>(j)), nullptr);
  EXPECT_EQ(kept->World().GetJointCount(), 0);
  EXPECT_EQ(World()->World().GetJointCount(), 0);
  RoomPhysics_DeleteWorld(room_->room->physicsWorld);
  room_->room->physicsWorld = kept;
}

}  // namespace
