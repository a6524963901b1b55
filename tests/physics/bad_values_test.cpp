// Values Box2D would assert on, or step into NaN, given by scripts and
// game data: each is refused before the kit sees it, the frames after it
// step, and every body stays a number.
#include <cmath>
#include <functional>
#include <limits>

#include "core/objects/array.h"
#include "physics/physics_kit.h"
#include "physics_env.h"

namespace {

const double kNaN = std::numeric_limits<double>::quiet_NaN();
const double kInf = std::numeric_limits<double>::infinity();
const double kHuge = 3e38;

class BadPhysicsValues : public PhysicsTest {
 protected:
  void SetUp() override {
    PhysicsTest::SetUp();
    LoadObjects({{1}, {0}});
    MakeWorld(0.1f);
    floor_ = Body(1, 200, 300, Box(200, 10, 0));
    box_ = Body(0, 200, 100, Box(10, 10, 1));
    ball_ = Body(0, 260, 100, Circle(8, 1));
  }
  void Set(CInstance* i, const char* name, double value) {
    RValue v(value);
    InstanceVariables_Table()[InstanceVariables_Find(name)].setter(i, kNoArrayIndex, &v);
  }
  int32_t Joint(const char* name, std::initializer_list<RValue> rest) {
    std::vector<RValue> args{RValue(box_->id), RValue(ball_->id)};
    args.insert(args.end(), rest);
    RValue result;
    CallBuiltin(name, ball_, args, &result);
    return static_cast<int32_t>(result.real);
  }
  void CallBuiltin(const char* name, CInstance* self, std::vector<RValue>& args, RValue* result);
  bool AllBodiesFinite() {
    for (b2Body* b = World()->World().GetBodyList(); b; b = b->GetNext()) {
      const b2Vec2 p = b->GetPosition(), v = b->GetLinearVelocity();
      if (!b2IsValid(p.x) || !b2IsValid(p.y) || !b2IsValid(v.x) || !b2IsValid(v.y) || !b2IsValid(b->GetAngle()))
        return false;
    }
    return true;
  }
  // A new instance with the definition bound, if it is taken.
  void Bind(int32_t object, float x, float y, int32_t fixture) {
    CInstance* i = room_->Add(object, x, y);
    ErrorOf([&] { CallOn(i, "physics_fixture_bind", {RValue(fixture), RValue(i->id)}); });
  }
  int32_t Fixture() { return static_cast<int32_t>(Call("physics_fixture_create", {}).real); }
  // A definition with the setter's bad value and a sound shape.
  int32_t Material(const char* setter, double value) {
    const int32_t f = Circle(5, 1);
    Call(setter, {RValue(f), RValue(value)});
    return f;
  }

  CInstance* floor_ = nullptr;
  CInstance* box_ = nullptr;
  CInstance* ball_ = nullptr;
};

void BadPhysicsValues::CallBuiltin(const char* name, CInstance* self, std::vector<RValue>& args, RValue* result) {
  *result = RValue(-1.0);
  ErrorOf([&] {
    switch (args.size()) {
      case 7: *result = CallOn(self, name, {args[0], args[1], args[2], args[3], args[4], args[5], args[6]}); break;
      case 8: *result = CallOn(self, name, {args[0], args[1], args[2], args[3], args[4], args[5], args[6], args[7]}); break;
      case 11:
        *result = CallOn(self, name, {args[0], args[1], args[2], args[3], args[4], args[5], args[6], args[7], args[8],
                                      args[9], args[10]});
        break;
      case 12:
        *result = CallOn(self, name, {args[0], args[1], args[2], args[3], args[4], args[5], args[6], args[7], args[8],
                                      args[9], args[10], args[11]});
        break;
      case 13:
        *result = CallOn(self, name, {args[0], args[1], args[2], args[3], args[4], args[5], args[6], args[7], args[8],
                                      args[9], args[10], args[11], args[12]});
        break;
      default: FAIL() << name << " with " << args.size() << " arguments";
    }
  });
}

struct BadCase {
  const char* what;
  std::function<void()> run;
};

TEST_F(BadPhysicsValues, AreRefusedAndTheWorldStepsOn) {
  const BadCase cases[] = {
      {"density", [&] {
         for (double v : {kNaN, kInf, kHuge}) Bind(0, 100, 100, Material("physics_fixture_set_density", v));
       }},
      {"damping", [&] {
         for (double v : {-1.0, kNaN, kHuge}) {
           Bind(0, 100, 100, Material("physics_fixture_set_linear_damping", v));
           Bind(0, 100, 100, Material("physics_fixture_set_angular_damping", v));
         }
       }},
      {"friction and restitution", [&] {
         Bind(0, 100, 100, Material("physics_fixture_set_friction", kNaN));
         Bind(0, 100, 100, Material("physics_fixture_set_restitution", kInf));
       }},
      {"circle radius", [&] {
         for (double v : {kNaN, kHuge}) Bind(0, 100, 100, Circle(static_cast<float>(v), 1));
       }},
      {"box extents", [&] {
         Bind(0, 100, 100, Box(static_cast<float>(kHuge), 1, 1));
         Bind(0, 100, 100, Box(static_cast<float>(kNaN), 1, 1));
       }},
      {"an edge of no length under a ball", [&] {
         const int32_t f = Fixture();
         Call("physics_fixture_set_edge_shape", {RValue(f), RValue(0.0), RValue(0.0), RValue(0.0), RValue(0.0)});
         Bind(1, 260, 140, f);
       }},
      {"polygon points", [&] {
         for (double v : {kNaN, kHuge}) {
           const int32_t f = Fixture();
           Call("physics_fixture_set_density", {RValue(f), RValue(1.0)});
           Call("physics_fixture_set_polygon_shape", {RValue(f)});
           for (RValue x : {RValue(0.0), RValue(v), RValue(0.0)}) ErrorOf([&] {
               Call("physics_fixture_add_point", {RValue(f), x, RValue(x.real == 0 ? 10.0 : 5.0)});
             });
           Bind(0, 100, 100, f);
         }
       }},
      {"chain points", [&] {
         const int32_t f = Fixture();
         Call("physics_fixture_set_chain_shape", {RValue(f), RValue(false)});
         for (double x : {0.0, kHuge, kNaN}) Call("physics_fixture_add_point", {RValue(f), RValue(x), RValue(1.0)});
         Bind(1, 100, 100, f);
       }},
      {"offsets", [&] {
         for (double v : {kNaN, kHuge}) {
           CInstance* i = room_->Add(0, 100, 100);
           ErrorOf([&] {
             CallOn(i, "physics_fixture_bind_ext", {RValue(Circle(5, 1)), RValue(i->id), RValue(v), RValue(0.0)});
           });
         }
       }},
      {"a tiny circle far from its body (no inertia left about the centre)", [&] {
         CInstance* i = room_->Add(0, 100, 100);
         ErrorOf([&] {
           CallOn(i, "physics_fixture_bind_ext",
                    {RValue(Circle(0.01f, 1)), RValue(i->id), RValue(100000.0), RValue(0.0)});
         });
       }},
      {"where the instance stands", [&] {
         for (double v : {kNaN, 1e30}) {
           CInstance* i = room_->Add(0, 100, 100);
           i->x = static_cast<float>(v);
           ErrorOf([&] { CallOn(i, "physics_fixture_bind", {RValue(Circle(5, 1)), RValue(i->id)}); });
           CInstance* j = room_->Add(0, 100, 100);
           j->image_angle = static_cast<float>(v);
           ErrorOf([&] { CallOn(j, "physics_fixture_bind", {RValue(Circle(5, 1)), RValue(j->id)}); });
         }
       }},
      {"body variables", [&] {
         for (const char* name : {"phy_position_x", "phy_position_y", "phy_rotation", "phy_speed_x", "phy_speed_y",
                                  "phy_angular_velocity", "phy_linear_velocity_x", "phy_linear_damping",
                                  "phy_angular_damping"})
           for (double v : {kNaN, kHuge, -kInf}) Set(box_, name, v);
         Set(box_, "phy_linear_damping", -1);
       }},
      {"forces, impulses and torque", [&] {
         for (double v : {kNaN, kHuge}) {
           for (const char* name : {"physics_apply_force", "physics_apply_impulse", "physics_apply_local_force",
                                    "physics_apply_local_impulse"}) {
             CallOn(box_, name, {RValue(200.0), RValue(100.0), RValue(v), RValue(0.0)});
             CallOn(box_, name, {RValue(v), RValue(100.0), RValue(1.0), RValue(0.0)});
           }
           CallOn(box_, "physics_apply_torque", {RValue(v)});
           CallOn(box_, "physics_apply_angular_impulse", {RValue(v)});
         }
       }},
      {"mass data", [&] {
         for (double v : {kNaN, kHuge})
           CallOn(box_, "physics_mass_properties", {RValue(1.0), RValue(v), RValue(0.0), RValue(1.0)});
         CallOn(box_, "physics_mass_properties", {RValue(1.0), RValue(0.0), RValue(0.0), RValue(kInf)});
         CallOn(box_, "physics_mass_properties", {RValue(1e-30), RValue(0.0), RValue(0.0), RValue(1.0)});
       }},
      {"fixture materials on a body", [&] {
         for (double v : {kNaN, kHuge}) {
           CallOn(box_, "physics_set_density", {RValue(0.0), RValue(v)});
           CallOn(box_, "physics_set_friction", {RValue(0.0), RValue(v)});
           CallOn(box_, "physics_set_restitution", {RValue(0.0), RValue(v)});
         }
         CallOn(box_, "physics_set_density", {RValue(0.0), RValue(1e-30)});
       }},
      {"world settings", [&] {
         for (double v : {kNaN, kHuge}) Call("physics_world_gravity", {RValue(v), RValue(10.0)});
         for (double v : {kNaN, 0.0, -1.0, kHuge}) Call("physics_world_create", {RValue(v)});
         Call("physics_world_update_speed", {RValue(1e9)});
         Call("physics_world_update_iterations", {RValue(1e9)});
       }},
      {"joints", [&] {
         Joint("physics_joint_distance_create", {RValue(kNaN), RValue(0.0), RValue(0.0), RValue(kHuge), RValue(false)});
         Joint("physics_joint_rope_create",
                 {RValue(0.0), RValue(0.0), RValue(0.0), RValue(0.0), RValue(kInf), RValue(false)});
         Joint("physics_joint_revolute_create", {RValue(200.0), RValue(100.0), RValue(kNaN), RValue(45.0),
                                                   RValue(true), RValue(kHuge), RValue(1.0), RValue(true),
                                                   RValue(false)});
         Joint("physics_joint_prismatic_create",
                 {RValue(200.0), RValue(100.0), RValue(1.0), RValue(0.0), RValue(kNaN), RValue(10.0), RValue(true),
                  RValue(1.0), RValue(1.0), RValue(true), RValue(false)});
         Joint("physics_joint_pulley_create", {RValue(0.0), RValue(0.0), RValue(100.0), RValue(0.0), RValue(kHuge),
                                                 RValue(0.0), RValue(0.0), RValue(0.0), RValue(kNaN), RValue(false)});
         Joint("physics_joint_wheel_create", {RValue(200.0), RValue(100.0), RValue(0.0), RValue(1.0), RValue(true),
                                                RValue(1.0), RValue(1.0), RValue(kHuge), RValue(1.0), RValue(false)});
         Joint("physics_joint_weld_create",
                 {RValue(200.0), RValue(100.0), RValue(0.0), RValue(1e9), RValue(1e9), RValue(false)});
         Joint("physics_joint_friction_create",
                 {RValue(200.0), RValue(100.0), RValue(kNaN), RValue(1.0), RValue(false)});
         const int32_t joint = Joint("physics_joint_revolute_create",
                                       {RValue(230.0), RValue(100.0), RValue(-45.0), RValue(45.0), RValue(true),
                                        RValue(1.0), RValue(1.0), RValue(true), RValue(false)});
         ASSERT_GT(joint, 0);
         for (int32_t kind = 0; kind <= 24; ++kind)
           for (double v : {kNaN, kHuge})
             Call("physics_joint_set_value", {RValue(joint), RValue(kind), RValue(v)});
       }},
      {"an overlap test", [&] {
         CallOn(box_, "physics_test_overlap", {RValue(kNaN), RValue(0.0), RValue(0.0), RValue(1.0)});
         CallOn(box_, "physics_test_overlap", {RValue(0.0), RValue(0.0), RValue(kHuge), RValue(1.0)});
       }},
  };
  for (const BadCase& c : cases) {
    SCOPED_TRACE(c.what);
    ErrorOf([&] { c.run(); });
    Frames(20);
    EXPECT_TRUE(AllBodiesFinite());
    EXPECT_EQ(World()->Scale(), 0.1f);
    EXPECT_EQ(World()->UpdateSpeed(), 60);
  }
}

// Refusals are said on the debug console and, in debug mode, are the
// script's error; a refused binding makes no body.
TEST_F(BadPhysicsValues, RefusalsAreSaidAndMakeNothing) {
  CInstance* i = room_->Add(0, 100, 100);
  const int32_t f = Material("physics_fixture_set_linear_damping", -1);
  EXPECT_EQ(Printed([&] { CallOn(i, "physics_fixture_bind", {RValue(f), RValue(i->id)}); }),
            "The fixture's material for o0 is out of range (damping from 0 to 1e9)\n");
  EXPECT_EQ(i->physicsObject, nullptr);
  Physics_InitGlobals();
  // A circle whose inertia about the centre of mass rounds away.
  EXPECT_EQ(ErrorOf([&] {
              CallOn(i, "physics_fixture_bind_ext",
                     {RValue(Circle(0.01f, 1)), RValue(i->id), RValue(100000.0), RValue(0.0)});
            }),
            "The fixture for o0 would give its body a mass or inertia out of range ");
  EXPECT_EQ(i->physicsObject, nullptr);
  EXPECT_EQ(ErrorOf([&] { Call("physics_world_update_speed", {RValue(20000.0)}); }),
            "physics_world_update_speed: at most 10000 steps a second ");
}

}  // namespace
