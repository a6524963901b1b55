// The physics builtins as scripts call them: the table, fixture
// definitions and their shapes, world settings, object operations and the
// errors of a missing room, world, definition or body.
#include <cstdio>
#include <set>

#include "core/code/builtin_table.h"
#include "physics/physics_kit.h"
#include "physics_env.h"

namespace {

class PhysicsBuiltins : public PhysicsTest {
 protected:
  void SetUp() override {
    PhysicsTest::SetUp();
    LoadObjects({{1}, {0}});
    MakeWorld(0.1f);
  }
  int32_t Fixture() { return static_cast<int32_t>(Call("physics_fixture_create", {}).real); }
  CPhysicsFixture* Def(int32_t id) { return CPhysicsFixture::Find(id); }
  // The error of a call, "" when none.
  std::string Fails(const char* name, std::initializer_list<RValue> args, CInstance* self = nullptr) {
    return ErrorOf([&] { CallOn(self, name, args); });
  }
};

TEST_F(PhysicsBuiltins, NinetyEightNamesOnceEachWithTheirCounts) {
  EXPECT_EQ(Physics_BuiltinCount(), 98);
  std::set<std::string> names;
  for (int32_t i = 0; i < g_BuiltinCount; ++i)
    if (std::string(g_BuiltinFunctions[i].name).rfind("physics_", 0) == 0) {
      EXPECT_TRUE(names.insert(g_BuiltinFunctions[i].name).second) << g_BuiltinFunctions[i].name;
    }
  EXPECT_EQ(names.size(), 98u);
  const std::pair<const char*, int32_t> counts[] = {
      {"physics_world_create", 1},          {"physics_fixture_set_edge_shape", 5},
      {"physics_fixture_bind_ext", 4},      {"physics_joint_prismatic_create", 13},
      {"physics_particle_draw_ext", 9},     {"physics_particle_get_data_particle", 3},
      {"physics_particle_group_circle", 2}, {"physics_particle_set_gravity_scale", 1},
  };
  for (auto [name, count] : counts) {
    const int32_t index = Code_Function_FindBuiltin(name);
    ASSERT_GE(index, 0) << name;
    EXPECT_EQ(g_BuiltinFunctions[index].argumentCount, count) << name;
  }
  EXPECT_EQ(Code_Function_FindBuiltin("physics_world_create") + 97,
            Code_Function_FindBuiltin("physics_particle_set_gravity_scale"));
}

TEST_F(PhysicsBuiltins, FixtureIdsStartAtOneAndAreNeverReused) {
  const int32_t first = Fixture();
  Call("physics_fixture_delete", {RValue(first)});
  Call("physics_fixture_delete", {RValue(first)});  // no error for an unknown id
  EXPECT_EQ(Fixture(), first + 1);
  EXPECT_EQ(Fails("physics_fixture_set_density", {RValue(first), RValue(1.0)}),
            "The physics fixture does not exist");
}

TEST_F(PhysicsBuiltins, FixtureSettersStoreTheirValues) {
  const int32_t f = Fixture();
  EXPECT_EQ(Def(f)->kit.friction, 0.2f);
  EXPECT_EQ(Def(f)->maskBits, 0xFFFFu);
  Call("physics_fixture_set_friction", {RValue(f), RValue(-1.0)});
  Call("physics_fixture_set_collision_group", {RValue(f), RValue(40000.0)});
  Call("physics_fixture_set_sensor", {RValue(f), RValue(true)});
  Call("physics_fixture_set_kinematic", {RValue(f)});
  Call("physics_fixture_set_awake", {RValue(f), RValue(false)});
  Call("physics_fixture_set_circle_shape", {RValue(f), RValue(20.0)});
  EXPECT_EQ(Def(f)->kit.friction, 0);
  EXPECT_EQ(Def(f)->kit.filter.groupIndex, static_cast<int16_t>(40000));
  EXPECT_TRUE(Def(f)->kit.isSensor);
  EXPECT_TRUE(Def(f)->kinematic);
  EXPECT_FALSE(Def(f)->awake);
  EXPECT_FLOAT_EQ(Def(f)->Shape()->m_radius, 2);
  RoomPhysics_DeleteWorld(room_->room->physicsWorld);
  room_->room->physicsWorld = nullptr;
  EXPECT_EQ(Fails("physics_fixture_set_box_shape", {RValue(f), RValue(1.0), RValue(1.0)}),
            "The current room does not have a physics world representation");
}

struct PointCase {
  const char* what;
  bool chain;
  std::vector<b2Vec2> points;  // pixels at scale 0.1
  int32_t accepted;            // points accepted before the first refusal
  const char* error;
};

// Clockwise as seen on the y-down screen is accepted.
TEST_F(PhysicsBuiltins, PolygonAndChainPoints) {
  const PointCase cases[] = {
      {"three clockwise points", false, {{0, 0}, {10, 0}, {10, 10}}, 3, ""},
      {"three anti-clockwise points",
       false,
       {{0, 0}, {10, 10}, {10, 0}},
       2,
       "ERROR: The polygon shape for fixture %d is concave or ordered anti-clockwise"},
      {"collinear points pass", false, {{0, 0}, {5, 0}, {10, 0}}, 3, ""},
      {"a ninth point",
       false,
       {{0, 0}, {10, 0}, {20, 5}, {25, 15}, {20, 25}, {10, 30}, {0, 30}, {-5, 15}, {-4, 5}},
       8,
       "The fixture must be a polygon shape, convex, ordered clockwise and have no more than 8 points"},
      {"twenty chain points", true, std::vector<b2Vec2>(20, b2Vec2(1, 1)), 20, ""},
  };
  for (const PointCase& c : cases) {
    const int32_t f = Fixture();
    if (c.chain)
      Call("physics_fixture_set_chain_shape", {RValue(f), RValue(false)});
    else
      Call("physics_fixture_set_polygon_shape", {RValue(f)});
    std::string error;
    int32_t accepted = 0;
    for (const b2Vec2& p : c.points) {
      error = Fails("physics_fixture_add_point", {RValue(f), RValue(p.x), RValue(p.y)});
      if (!error.empty()) break;
      ++accepted;
    }
    char expected[160];
    std::snprintf(expected, sizeof expected, c.error, f);
    EXPECT_EQ(error, expected) << c.what;
    EXPECT_EQ(accepted, c.accepted) << c.what;
    const int32_t kept = std::string(c.error).find("concave") != std::string::npos ? accepted + 1 : accepted;
    EXPECT_EQ(Def(f)->pointCount, kept) << c.what;
    if (c.chain) {
      EXPECT_EQ(Def(f)->pointCapacity, 27) << c.what;  // 8, 12, 18, 27
    }
  }
}

TEST_F(PhysicsBuiltins, ShapesThatTakeNoPointsRefuseThem) {
  const int32_t f = Fixture();
  EXPECT_EQ(Fails("physics_fixture_add_point", {RValue(f), RValue(1.0), RValue(1.0)}),
            "physics_fixture_add_point called without shape having been set");
  Call("physics_fixture_set_edge_shape", {RValue(f), RValue(0.0), RValue(0.0), RValue(10.0), RValue(0.0)});
  EXPECT_EQ(Def(f)->pointCount, 2);
  Call("physics_fixture_set_polygon_shape", {RValue(f)});
  EXPECT_EQ(Def(f)->pointCount, 0);  // a new shape starts a new point list
  Call("physics_fixture_set_box_shape", {RValue(f), RValue(5.0), RValue(5.0)});
  EXPECT_EQ(Fails("physics_fixture_add_point", {RValue(f), RValue(1.0), RValue(1.0)}),
            "The fixture must be a polygon shape, convex, ordered clockwise and have no more than 8 points");
}

// Shapes the kit cannot make give no fixture: too few polygon points, all
// points on one line, fewer than two distinct chain points.
TEST_F(PhysicsBuiltins, ShapesTheKitCannotMakeAreNotBound) {
  CInstance* i = room_->Add(0, 0, 0);
  auto bindError = [&](const std::function<void(CPhysicsFixture*)>& shape) {
    CPhysicsFixture* f = CPhysicsFixture::Create();
    shape(f);
    return ErrorOf([&] { CallOn(i, "physics_fixture_bind", {RValue(f->id), RValue(i->id)}); });
  };
  EXPECT_EQ(bindError([](CPhysicsFixture* f) {
              f->SetPolygon();
              f->AddPoint(0, 0);
              f->AddPoint(1, 0);
            }),
            "Too few vertices in polygon shape fixture for o0");
  const std::string noShape = "No fixture shape data present for o0\n";
  EXPECT_EQ(bindError([](CPhysicsFixture*) {}), noShape);
  EXPECT_EQ(bindError([](CPhysicsFixture* f) {
              f->SetPolygon();
              for (float x : {0.0f, 1.0f, 2.0f}) f->AddPoint(x, 0);
            }),
            noShape);
  EXPECT_EQ(bindError([](CPhysicsFixture* f) {
              f->SetChain(false);
              f->AddPoint(1, 1);
              f->AddPoint(1, 1.001f);
            }),
            noShape);
  EXPECT_EQ(bindError([](CPhysicsFixture* f) { f->SetBox(0, 1); }), noShape);
  EXPECT_EQ(i->physicsObject, nullptr);
  EXPECT_EQ(bindError([](CPhysicsFixture* f) {
              f->SetChain(true);
              for (b2Vec2 p : {b2Vec2(0, 0), b2Vec2(1, 0), b2Vec2(1, 1), b2Vec2(0, 0)}) f->AddPoint(p.x, p.y);
            }),
            "");
  EXPECT_EQ(i->physicsObject->body->GetFixtureList()->GetShape()->GetChildCount(), 3);
}

TEST_F(PhysicsBuiltins, WorldBuiltinsActOnTheCurrentRoomsWorld) {
  Call("physics_world_update_speed", {RValue(30.0)});
  Call("physics_world_update_iterations", {RValue(4.0)});
  Call("physics_world_gravity", {RValue(1.0), RValue(2.0)});
  Call("physics_pause_enable", {RValue(true)});
  EXPECT_EQ(World()->UpdateSpeed(), 30);
  EXPECT_EQ(World()->Iterations(), 4);
  EXPECT_EQ(World()->World().GetGravity(), b2Vec2(1, 2));
  EXPECT_TRUE(World()->Paused());
  room_->settings.speed = 45;
  CPhysicsWorld* before = World();
  Call("physics_world_create", {RValue(0.5)});
  EXPECT_EQ(World(), before);  // rescaled, never a second world
  EXPECT_EQ(World()->Scale(), 0.5f);
  EXPECT_EQ(World()->UpdateSpeed(), 45);
  RoomPhysics_DeleteWorld(room_->room->physicsWorld);
  room_->room->physicsWorld = nullptr;
  EXPECT_EQ(Fails("physics_world_gravity", {RValue(1.0), RValue(2.0)}),
            "The current room does not have a physics world representation");
  EXPECT_EQ(Fails("physics_pause_enable", {RValue(true)}),
            "physics_pause_enable() The current room does not have a physics world representation");
  Call("physics_world_create", {RValue(0.2)});
  ASSERT_NE(World(), nullptr);
  EXPECT_EQ(World()->Scale(), 0.2f);
  room_->SetRunning(false);
  EXPECT_EQ(Fails("physics_world_create", {RValue(0.2)}),
            "No room is available to create a physics world for");
  EXPECT_EQ(Fails("physics_world_update_speed", {RValue(1.0)}),
            "No room is available to create a physics world for");
  room_->SetRunning(true);
}

TEST_F(PhysicsBuiltins, ObjectOperationsNeedABodyAndAWorld) {
  CInstance* plain = room_->Add(0, 0, 0);
  const std::string noObject = "The instance does not have an associated physics representation";
  EXPECT_EQ(Fails("physics_apply_torque", {RValue(1.0)}, plain), noObject);
  EXPECT_EQ(Fails("physics_apply_force", {RValue(0.0), RValue(0.0), RValue(1.0), RValue(1.0)}, plain),
            noObject);
  EXPECT_EQ(Fails("physics_get_density", {RValue(0.0)}, plain), noObject);
  CInstance* box = Body(0, 100, 100, Box(5, 5, 1));
  EXPECT_EQ(CallOn(box, "physics_get_friction", {RValue(7.0)}).real, 0);  // an id it never had
  CallOn(box, "physics_set_friction", {RValue(0.0), RValue(-3.0)});
  EXPECT_EQ(CallOn(box, "physics_get_friction", {RValue(0.0)}).real, 0);
  const float mass = box->physicsObject->body->GetMass();
  CallOn(box, "physics_set_density", {RValue(0.0), RValue(2.0)});
  EXPECT_FLOAT_EQ(box->physicsObject->body->GetMass(), 2 * mass);
  EXPECT_EQ(Printed([&] {
              CallOn(box, "physics_set_density", {RValue(0.0), RValue(-1.0)});
            }),
            "physics_set_density: the density must be a number from 0 to 1e9\n");
  Physics_InitGlobals();
  EXPECT_EQ(Fails("physics_set_density", {RValue(0.0), RValue(-1.0)}, box),
            "physics_set_density: the density must be a number from 0 to 1e9 ");
  EXPECT_FLOAT_EQ(box->physicsObject->body->GetMass(), 2 * mass);
  RoomPhysics_DeleteWorld(room_->room->physicsWorld);
  room_->room->physicsWorld = nullptr;
  EXPECT_EQ(box->physicsObject, nullptr);
  EXPECT_EQ(Fails("physics_remove_fixture", {RValue(box->id), RValue(0.0)}, box),
            "The current room does not have a physics world representation");
}

TEST_F(PhysicsBuiltins, ForcesMoveOnlyDynamicBodies) {
  World()->SetGravity(0, 0);
  CInstance* box = Body(0, 100, 100, Box(5, 5, 1));
  CInstance* wall = Body(1, 300, 100, Box(5, 5, 0));
  wall->physicsObject->body->SetAwake(false);
  CallOn(wall, "physics_apply_force", {RValue(300.0), RValue(100.0), RValue(10.0), RValue(0.0)});
  EXPECT_FALSE(wall->physicsObject->body->IsAwake());
  CallOn(box, "physics_apply_impulse", {RValue(100.0), RValue(100.0), RValue(1.0), RValue(0.0)});
  EXPECT_FLOAT_EQ(box->physicsObject->body->GetLinearVelocity().x, 1 / box->physicsObject->body->GetMass());
  box->physicsObject->SetRotation(90);
  box->physicsObject->body->SetLinearVelocity(b2Vec2_zero);
  CallOn(box, "physics_apply_local_impulse", {RValue(0.0), RValue(0.0), RValue(1.0), RValue(0.0)});
  EXPECT_NEAR(box->physicsObject->body->GetLinearVelocity().y, 1 / box->physicsObject->body->GetMass(), 1e-5);
  CallOn(box, "physics_apply_force", {RValue(100.0), RValue(100.0), RValue(60.0), RValue(0.0)});
  Frames(1);
  // The force acts in the step and is cleared after it.
  EXPECT_FLOAT_EQ(box->physicsObject->body->GetLinearVelocity().x, 1 / box->physicsObject->body->GetMass());
  EXPECT_EQ(Printed([&] {
              CallOn(box, "physics_mass_properties", {RValue(1.0), RValue(50.0), RValue(0.0), RValue(1.0)});
            }),
            "physics_mass_properties: the inertia must exceed the mass times the squared centre distance\n");
  CallOn(box, "physics_mass_properties", {RValue(3.0), RValue(0.0), RValue(0.0), RValue(1.0)});
  EXPECT_EQ(box->physicsObject->body->GetMass(), 3);
}

TEST_F(PhysicsBuiltins, RemovingAFixtureTwiceFindsItOnce) {
  CInstance* box = Body(0, 100, 100, Box(5, 5, 1));
  EXPECT_EQ(CallOn(box, "physics_remove_fixture", {RValue(box->id), RValue(0.0)}).real, 1);
  EXPECT_EQ(CallOn(box, "physics_remove_fixture", {RValue(box->id), RValue(0.0)}).real, 0);
  EXPECT_EQ(box->physicsObject->body->GetFixtureList(), nullptr);
  CInstance* plain = room_->Add(1, 0, 0);
  EXPECT_EQ(CallOn(box, "physics_remove_fixture", {RValue(plain->id), RValue(0.0)}).real, -1);
  // A new fixture takes the next id.
  EXPECT_EQ(Physics_BindFixture(box, box, Box(5, 5, 1), box->id, 0, 0), 1);
}

TEST_F(PhysicsBuiltins, OverlapTestsSelfAtATrialPlace) {
  CInstance* a = Body(0, 100, 100, Box(5, 5, 1));
  CInstance* b = Body(1, 120, 100, Box(5, 5, 1));
  auto overlap = [&](double x, double object) {
    return CallOn(a, "physics_test_overlap", {RValue(x), RValue(100.0), RValue(0.0), RValue(object)}).real;
  };
  EXPECT_EQ(overlap(100, 1), 0);
  EXPECT_EQ(overlap(115, 1), 1);
  EXPECT_EQ(overlap(115, b->id), 1);
  EXPECT_EQ(overlap(300, -1), 0);  // self at the trial place against itself
  EXPECT_EQ(overlap(105, -1), 1);
}

}  // namespace
