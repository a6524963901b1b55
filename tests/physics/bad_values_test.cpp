// Values Box2D would assert on, or step into NaN, given by scripts and
// game data: each is refused before the kit sees it, the frames after it
// step, and every body stays a number.
#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>

#include "core/code/builtin_table.h"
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
      if (!b2IsValid(p.x) || !b2IsValid(p.y) || !b2IsValid(v.x) || !b2IsValid(v.y) ||
          !b2IsValid(b->GetAngle()))
        return false;
    }
    return true;
  }
  // A new instance with the definition bound, if it is taken.
  void Bind(int32_t object, float x, float y, int32_t fixture) {
    CInstance* i = room_->Add(object, x, y);
    ErrorOf([&] { CallOn(i, "physics_fixture_bind", {RValue(fixture), RValue(i->id)}); });
  }
  CInstance* Bind0() { return Body(0, 200, 100, Box(10, 10, 1)); }
  // Every body, for a failure message.
  std::string Bodies() {
    std::string out;
    char line[512];
    for (b2Body* b = World()->World().GetBodyList(); b; b = b->GetNext()) {
      std::snprintf(line, sizeof line,
                    "\n type %d at (%g, %g) angle %g v (%g, %g) w %g mass %g I %g damping %g %g fixed %d",
                    b->GetType(), b->GetPosition().x, b->GetPosition().y, b->GetAngle(),
                    b->GetLinearVelocity().x, b->GetLinearVelocity().y, b->GetAngularVelocity(), b->GetMass(),
                    b->GetInertia(), b->GetLinearDamping(), b->GetAngularDamping(), b->IsFixedRotation());
      out += line;
      for (b2Fixture* f = b->GetFixtureList(); f; f = f->GetNext()) {
        // A disabled body's fixtures have no boxes. b2Vec2's constructor
        // leaves its members unset, so braces alone would not zero them.
        b2AABB box;
        box.lowerBound.SetZero();
        box.upperBound.SetZero();
        if (b->IsEnabled()) box = f->GetAABB(0);
        std::snprintf(line, sizeof line,
                      "\n  shape %d radius %g density %g friction %g restitution %g box (%g %g)-(%g %g)",
                      f->GetType(), f->GetShape()->m_radius, f->GetDensity(), f->GetFriction(),
                      f->GetRestitution(), box.lowerBound.x, box.lowerBound.y, box.upperBound.x,
                      box.upperBound.y);
        out += line;
      }
      for (b2JointEdge* j = b->GetJointList(); j; j = j->next)
        out += " joint " + std::to_string(j->joint->GetType());
    }
    for (b2Joint* j = World()->World().GetJointList(); j; j = j->GetNext()) {
      const b2Vec2 a = j->GetAnchorA(), b = j->GetAnchorB();
      std::snprintf(line, sizeof line, "\n joint %d anchors (%g %g) (%g %g)", j->GetType(), a.x, a.y, b.x,
                    b.y);
      out += line;
      if (j->GetType() == e_distanceJoint) {
        auto* d = static_cast<b2DistanceJoint*>(j);
        std::snprintf(line, sizeof line, " length %g %g %g stiffness %g damping %g", d->GetLength(),
                      d->GetMinLength(), d->GetMaxLength(), d->GetStiffness(), d->GetDamping());
        out += line;
      } else if (j->GetType() == e_weldJoint) {
        auto* w = static_cast<b2WeldJoint*>(j);
        std::snprintf(line, sizeof line, " reference %g stiffness %g damping %g", w->GetReferenceAngle(),
                      w->GetStiffness(), w->GetDamping());
        out += line;
      }
    }
    return out;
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

// Through the builtin table, for argument lists built at run time.
void BadPhysicsValues::CallBuiltin(const char* name, CInstance* self, std::vector<RValue>& args,
                                   RValue* result) {
  int32_t index = -1;
  ASSERT_TRUE(Code_Function_Find(name, &index)) << name;
  *result = RValue(-1.0);
  ErrorOf(
      [&] { Code_Function_Call(index, *result, self, self, static_cast<int>(args.size()), args.data()); });
}

struct BadCase {
  const char* what;
  std::function<void()> run;
};

TEST_F(BadPhysicsValues, AreRefusedAndTheWorldStepsOn) {
  const BadCase cases[] = {
      {"density",
       [&] {
         for (double v : {kNaN, kInf, kHuge}) Bind(0, 100, 100, Material("physics_fixture_set_density", v));
       }},
      {"damping",
       [&] {
         for (double v : {-1.0, kNaN, kHuge}) {
           Bind(0, 100, 100, Material("physics_fixture_set_linear_damping", v));
           Bind(0, 100, 100, Material("physics_fixture_set_angular_damping", v));
         }
       }},
      {"friction and restitution",
       [&] {
         Bind(0, 100, 100, Material("physics_fixture_set_friction", kNaN));
         Bind(0, 100, 100, Material("physics_fixture_set_restitution", kInf));
       }},
      {"circle radius",
       [&] {
         for (double v : {kNaN, kHuge}) Bind(0, 100, 100, Circle(static_cast<float>(v), 1));
       }},
      {"box extents",
       [&] {
         Bind(0, 100, 100, Box(static_cast<float>(kHuge), 1, 1));
         Bind(0, 100, 100, Box(static_cast<float>(kNaN), 1, 1));
       }},
      {"an edge of no length under a ball",
       [&] {
         const int32_t f = Fixture();
         Call("physics_fixture_set_edge_shape",
              {RValue(f), RValue(0.0), RValue(0.0), RValue(0.0), RValue(0.0)});
         Bind(1, 260, 140, f);
       }},
      {"polygon points",
       [&] {
         for (double v : {kNaN, kHuge}) {
           const int32_t f = Fixture();
           Call("physics_fixture_set_density", {RValue(f), RValue(1.0)});
           Call("physics_fixture_set_polygon_shape", {RValue(f)});
           for (RValue x : {RValue(0.0), RValue(v), RValue(0.0)})
             ErrorOf([&] {
               Call("physics_fixture_add_point", {RValue(f), x, RValue(x.real == 0 ? 10.0 : 5.0)});
             });
           Bind(0, 100, 100, f);
         }
       }},
      {"chain points",
       [&] {
         const int32_t f = Fixture();
         Call("physics_fixture_set_chain_shape", {RValue(f), RValue(false)});
         for (double x : {0.0, kHuge, kNaN})
           Call("physics_fixture_add_point", {RValue(f), RValue(x), RValue(1.0)});
         Bind(1, 100, 100, f);
       }},
      {"offsets",
       [&] {
         for (double v : {kNaN, kHuge}) {
           CInstance* i = room_->Add(0, 100, 100);
           ErrorOf([&] {
             CallOn(i, "physics_fixture_bind_ext",
                    {RValue(Circle(5, 1)), RValue(i->id), RValue(v), RValue(0.0)});
           });
         }
       }},
      {"a tiny circle far from its body (no inertia left about the centre)",
       [&] {
         CInstance* i = room_->Add(0, 100, 100);
         ErrorOf([&] {
           CallOn(i, "physics_fixture_bind_ext",
                  {RValue(Circle(0.01f, 1)), RValue(i->id), RValue(100000.0), RValue(0.0)});
         });
       }},
      {"where the instance stands",
       [&] {
         for (double v : {kNaN, 1e30}) {
           CInstance* i = room_->Add(0, 100, 100);
           i->x = static_cast<float>(v);
           ErrorOf([&] { CallOn(i, "physics_fixture_bind", {RValue(Circle(5, 1)), RValue(i->id)}); });
           CInstance* j = room_->Add(0, 100, 100);
           j->image_angle = static_cast<float>(v);
           ErrorOf([&] { CallOn(j, "physics_fixture_bind", {RValue(Circle(5, 1)), RValue(j->id)}); });
         }
       }},
      {"body variables",
       [&] {
         for (const char* name :
              {"phy_position_x", "phy_position_y", "phy_rotation", "phy_speed_x", "phy_speed_y",
               "phy_angular_velocity", "phy_linear_velocity_x", "phy_linear_damping", "phy_angular_damping"})
           for (double v : {kNaN, kHuge, -kInf}) Set(box_, name, v);
         Set(box_, "phy_linear_damping", -1);
       }},
      {"forces, impulses and torque",
       [&] {
         for (double v : {kNaN, kHuge}) {
           for (const char* name : {"physics_apply_force", "physics_apply_impulse",
                                    "physics_apply_local_force", "physics_apply_local_impulse"}) {
             CallOn(box_, name, {RValue(200.0), RValue(100.0), RValue(v), RValue(0.0)});
             CallOn(box_, name, {RValue(v), RValue(100.0), RValue(1.0), RValue(0.0)});
           }
           CallOn(box_, "physics_apply_torque", {RValue(v)});
           CallOn(box_, "physics_apply_angular_impulse", {RValue(v)});
         }
       }},
      {"mass data",
       [&] {
         for (double v : {kNaN, kHuge})
           CallOn(box_, "physics_mass_properties", {RValue(1.0), RValue(v), RValue(0.0), RValue(1.0)});
         CallOn(box_, "physics_mass_properties", {RValue(1.0), RValue(0.0), RValue(0.0), RValue(kInf)});
         CallOn(box_, "physics_mass_properties", {RValue(1e-30), RValue(0.0), RValue(0.0), RValue(1.0)});
       }},
      {"fixture materials on a body",
       [&] {
         for (double v : {kNaN, kHuge}) {
           CallOn(box_, "physics_set_density", {RValue(0.0), RValue(v)});
           CallOn(box_, "physics_set_friction", {RValue(0.0), RValue(v)});
           CallOn(box_, "physics_set_restitution", {RValue(0.0), RValue(v)});
         }
         CallOn(box_, "physics_set_density", {RValue(0.0), RValue(1e-30)});
       }},
      {"world settings",
       [&] {
         for (double v : {kNaN, kHuge}) Call("physics_world_gravity", {RValue(v), RValue(10.0)});
         for (double v : {kNaN, 0.0, -1.0, kHuge}) Call("physics_world_create", {RValue(v)});
         Call("physics_world_update_speed", {RValue(1e9)});
         Call("physics_world_update_iterations", {RValue(1e9)});
       }},
      {"joints",
       [&] {
         Joint("physics_joint_distance_create",
               {RValue(kNaN), RValue(0.0), RValue(0.0), RValue(kHuge), RValue(false)});
         Joint("physics_joint_rope_create",
               {RValue(0.0), RValue(0.0), RValue(0.0), RValue(0.0), RValue(kInf), RValue(false)});
         Joint("physics_joint_revolute_create",
               {RValue(200.0), RValue(100.0), RValue(kNaN), RValue(45.0), RValue(true), RValue(kHuge),
                RValue(1.0), RValue(true), RValue(false)});
         Joint("physics_joint_prismatic_create",
               {RValue(200.0), RValue(100.0), RValue(1.0), RValue(0.0), RValue(kNaN), RValue(10.0),
                RValue(true), RValue(1.0), RValue(1.0), RValue(true), RValue(false)});
         Joint("physics_joint_pulley_create",
               {RValue(0.0), RValue(0.0), RValue(100.0), RValue(0.0), RValue(kHuge), RValue(0.0), RValue(0.0),
                RValue(0.0), RValue(kNaN), RValue(false)});
         Joint("physics_joint_wheel_create",
               {RValue(200.0), RValue(100.0), RValue(0.0), RValue(1.0), RValue(true), RValue(1.0),
                RValue(1.0), RValue(kHuge), RValue(1.0), RValue(false)});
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
      {"an overlap test",
       [&] {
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
  EXPECT_EQ(Printed([&] {
              CallOn(i, "physics_fixture_bind", {RValue(f), RValue(i->id)});
            }),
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

// Mixed at random, the same bad values meet each other: shapes, materials,
// body settings, forces and joints from the pool, with frames between.
TEST_F(BadPhysicsValues, RandomMixturesStepSoundly) {
  const double pool[] = {0,   1,   -1,  0.5,  1e-30, 1e-7, 0.001, 20,  1e3,
                         1e5, 1e6, 1e9, 1e12, 3e38,  kInf, -kInf, kNaN};
  uint32_t state = 0;
  auto next = [&](uint32_t n) {
    state = state * 1664525u + 1013904223u;
    return (state >> 8) % n;
  };
  std::string drawn;  // what the operation took, for the failure message
  auto value = [&] {
    const double v = next(4) == 0 ? -pool[next(std::size(pool))] : pool[next(std::size(pool))];
    // Appended in two steps: GCC 12 misreads a literal plus a string as an overflow.
    drawn += ' ';
    drawn += std::to_string(v);
    return RValue(v);
  };
  for (uint32_t seed : {1u, 2u, 5u, 7u, 12345u}) {
    state = seed;
    World()->SetGravity(0, 10);
    std::vector<CInstance*> bodies{Bind0(), Bind0()};
    for (int op = 0; op < 2000; ++op) {
      CInstance* who = bodies[next(static_cast<uint32_t>(bodies.size()))];
      const uint32_t kind = next(9);
      drawn.clear();
      ErrorOf([&] {
        switch (kind) {
          case 0: {  // a new body of a random shape and material
            const int32_t f = Fixture();
            switch (next(4)) {
              case 0:
                Call("physics_fixture_set_circle_shape", {RValue(f), value()});
                break;
              case 1:
                Call("physics_fixture_set_box_shape", {RValue(f), value(), value()});
                break;
              case 2:
                Call("physics_fixture_set_edge_shape", {RValue(f), value(), value(), value(), value()});
                break;
              default:
                Call(next(2) ? "physics_fixture_set_polygon_shape" : "physics_fixture_set_chain_shape",
                     {RValue(f), RValue(false)});
                for (uint32_t k = 0, n = 2 + next(5); k < n; ++k)
                  ErrorOf([&] { Call("physics_fixture_add_point", {RValue(f), value(), value()}); });
            }
            Call("physics_fixture_set_density", {RValue(f), value()});
            Call("physics_fixture_set_linear_damping", {RValue(f), next(2) ? value() : RValue(0.1)});
            CInstance* i = next(3) ? who : room_->Add(static_cast<int32_t>(next(2)), 200, 100);
            if (next(4) == 0) i->image_angle = static_cast<float>(value().real);
            CallOn(i, "physics_fixture_bind_ext", {RValue(f), RValue(i->id), value(), value()});
            if (i->physicsObject) bodies.push_back(i);
            break;
          }
          case 1: {
            static const char* const names[] = {
                "phy_position_x",       "phy_rotation",       "phy_speed_y",
                "phy_angular_velocity", "phy_linear_damping", "phy_angular_damping",
                "phy_fixed_rotation",   "phy_bullet",         "phy_active"};
            Set(who, names[next(std::size(names))], value().real);
            break;
          }
          case 2:
            CallOn(who, next(2) ? "physics_apply_force" : "physics_apply_local_impulse",
                   {value(), value(), value(), value()});
            break;
          case 3:
            CallOn(who, "physics_mass_properties", {value(), value(), value(), value()});
            break;
          case 4:
            CallOn(who, next(2) ? "physics_set_density" : "physics_set_restitution",
                   {RValue(static_cast<double>(next(3))), value()});
            break;
          case 5:
            CallOn(who, "physics_remove_fixture", {RValue(who->id), RValue(static_cast<double>(next(3)))});
            break;
          case 6: {
            CInstance* other = bodies[next(static_cast<uint32_t>(bodies.size()))];
            std::vector<RValue> args{RValue(who->id), RValue(other->id), value(), value(), value(), value()};
            const bool weld = next(2);
            args.push_back(weld ? value() : RValue(false));
            if (weld) args.push_back(RValue(false));
            RValue result;
            CallBuiltin(weld ? "physics_joint_weld_create" : "physics_joint_distance_create", who, args,
                        &result);
            if (result.real > 0)
              Call("physics_joint_set_value", {result, RValue(static_cast<double>(next(25))), value()});
            break;
          }
          case 7:
            Call("physics_world_gravity", {value(), value()});
            break;
          default:
            Frames(1 + static_cast<int>(next(3)));
        }
      });
      bodies.erase(
          std::remove_if(bodies.begin(), bodies.end(), [](CInstance* i) { return !i->physicsObject; }),
          bodies.end());
      if (bodies.empty()) bodies.push_back(Bind0());
      ASSERT_TRUE(AllBodiesFinite()) << "seed " << seed << ", after operation " << op << " of kind " << kind
                                     << ":" << drawn << Bodies();
    }
  }
}

// A body the kit itself throws out of range (here, by hand, a velocity no
// builtin would give) goes back where it was before the frame, stopped,
// and without the joint that could throw it again.
TEST_F(BadPhysicsValues, ABodyThrownOutOfRangeIsPutBack) {
  const int32_t joint = Joint("physics_joint_distance_create",
                              {RValue(200.0), RValue(100.0), RValue(260.0), RValue(100.0), RValue(false)});
  ASSERT_GT(joint, 0);
  Frames(1);
  const b2Vec2 was = box_->physicsObject->body->GetPosition();
  box_->physicsObject->body->SetLinearVelocity(b2Vec2(std::numeric_limits<float>::quiet_NaN(), 0));
  const std::string printed = Printed([&] { Frames(1); });
  EXPECT_NE(
      printed.find("Physics: the body of o0 left the range the kit can step; it is put back, stopped and "
                   "loses its joints\n"),
      std::string::npos)
      << printed;
  EXPECT_EQ(box_->physicsObject->body->GetPosition(), was);
  EXPECT_TRUE(AllBodiesFinite());
  EXPECT_EQ(ErrorOf([&] {
              Call("physics_joint_get_value", {RValue(joint), RValue(0.0)});
            }),
            "A joint does not exist");
  EXPECT_TRUE(std::isfinite(box_->x));
}

}  // namespace
