// Physics particles as scripts use them: the group table and its slots,
// group shapes, joins and removal shifting runs, data export into buffers,
// flag changes by category, liquid settling in a container, groups that
// lose every particle, region removal and the errors of a missing world,
// buffer or list.
#include <cstring>

#include "core/buffers/value_buffer.h"
#include "ds/collections/ds_list.h"
#include "io/buffers/buffer_table.h"
#include "physics/physics_particles.h"
#include "physics_env.h"

namespace {

// A numeric argument from any number type.
struct Num {
  double v;
  Num(double d) : v(d) {}    // NOLINT(google-explicit-constructor)
  Num(int32_t d) : v(d) {}   // NOLINT(google-explicit-constructor)
  Num(uint32_t d) : v(d) {}  // NOLINT(google-explicit-constructor)
};

class PhysicsParticles : public PhysicsTest {
 protected:
  void SetUp() override {
    PhysicsTest::SetUp();
    LoadObjects({{}});
    MakeWorld(0.1f);
  }
  void TearDown() override {
    Buffer_FreeAll();
    PhysicsTest::TearDown();
  }
  RValue Call(const char* name, std::initializer_list<Num> args) {
    std::vector<RValue> values;
    for (Num n : args) values.emplace_back(n.v);
    return CallBuiltin(name, std::move(values));
  }
  double Real(const char* name, std::initializer_list<Num> args = {}) { return Call(name, args).real; }
  CPhysicsParticleSystem& Ps() { return World()->Particles(); }
  // A group of a box of half extents (pixels) at (x, y), with a category.
  int32_t BoxGroup(double x, double y, double hw, double hh, int32_t category = 0,
                   uint32_t colour = 0xFFFFFF) {
    Call("physics_particle_group_begin", {0, 0, x, y, 0, 0, 0, 0, colour, 1, 1, category});
    Call("physics_particle_group_box", {hw, hh});
    return static_cast<int32_t>(Real("physics_particle_group_end"));
  }
  // One step of the world at its own speed.
  void Step(int n = 1) {
    for (int k = 0; k < n; ++k) RoomPhysics_Update(World(), 60, false);
  }
};

TEST_F(PhysicsParticles, GroupsTakeTheFirstFreeSlotAndTheTableGrowsByHalf) {
  Call("physics_particle_set_radius", {5});  // 0.5 m: a diameter of 10 px
  EXPECT_EQ(BoxGroup(0, 0, 10, 10), 0);
  EXPECT_EQ(World()->ParticleGroupCapacity(), 1);
  EXPECT_EQ(BoxGroup(100, 0, 10, 10), 1);
  EXPECT_EQ(World()->ParticleGroupCapacity(), 3);
  Call("physics_particle_group_delete", {0});
  EXPECT_EQ(Real("physics_particle_group_count", {0}), 0);
  EXPECT_EQ(BoxGroup(200, 0, 10, 10), 0);
  EXPECT_EQ(BoxGroup(300, 0, 10, 10), 2);
  EXPECT_EQ(BoxGroup(400, 0, 10, 10), 3);
  EXPECT_EQ(World()->ParticleGroupCapacity(), 6);
}

TEST_F(PhysicsParticles, GroupShapesFromThePendingDefinition) {
  PhysicsParticleGroupDef& d = World()->PendingGroup();
  Call("physics_particle_group_begin", {1, 8, 10, 20, 90, 30, 40, 180, 0x3020FF, 0.5, 2, 7});
  EXPECT_EQ(d.flags, 1u);
  EXPECT_EQ(d.groupFlags, 8u);
  EXPECT_FLOAT_EQ(d.position.x, 1.0f);
  EXPECT_FLOAT_EQ(d.angle, -kPhysicsPi / 2);
  EXPECT_FLOAT_EQ(d.linearVelocity.y, 4.0f);
  EXPECT_FLOAT_EQ(d.angularVelocity, kPhysicsPi);
  EXPECT_EQ(d.colour.r, 0xFF);
  EXPECT_EQ(d.colour.b, 0x30);
  EXPECT_EQ(d.colour.a, 127);
  EXPECT_EQ(d.category, 7);
  Call("physics_particle_group_box", {0, 0});
  EXPECT_EQ(d.shape, PhysicsParticleGroupDef::kBox);
  EXPECT_FLOAT_EQ(d.halfExtents.x, 0.1f);  // 1 px half extent: a 2 by 2 px box
  EXPECT_FLOAT_EQ(d.halfExtents.y, 0.1f);
  Call("physics_particle_group_circle", {-30});
  EXPECT_FLOAT_EQ(d.radius, 3.0f);
  Call("physics_particle_group_add_point", {1, 1});  // not a polygon
  EXPECT_TRUE(d.points.empty());
  Call("physics_particle_group_polygon", {});
  for (int k = 0; k < 9; ++k) Call("physics_particle_group_add_point", {k * 10, k * k});
  ASSERT_EQ(d.points.size(), 8u);
  EXPECT_FLOAT_EQ(d.points[7].x, 7.0f);
}

TEST_F(PhysicsParticles, AGroupFillsItsShapeOnADiameterGridAndKeepsItsTransform) {
  Call("physics_particle_set_radius", {5});
  const int32_t g = BoxGroup(100, 50, 20, 10, 3, 0x0000FF);
  // 40 by 20 px on a 10 px grid, edges included: 5 by 3 points.
  EXPECT_EQ(Real("physics_particle_group_count", {g}), 15);
  EXPECT_EQ(Real("physics_particle_count"), 15);
  EXPECT_NEAR(Real("physics_particle_group_get_centre_x", {g}), 100, 1e-3);
  EXPECT_NEAR(Real("physics_particle_group_get_centre_y", {g}), 50, 1e-3);
  EXPECT_NEAR(Real("physics_particle_group_get_x", {g}), 100, 1e-3);
  EXPECT_NEAR(Real("physics_particle_group_get_mass", {g}), 15.0, 1e-5);  // density 1 × 1 m² each
  EXPECT_EQ(Ps().Categories()[0], 3);
  EXPECT_EQ(Ps().Colours()[0].r, 0xFF);
  // The definition stays: a second end makes the same group again.
  EXPECT_EQ(Real("physics_particle_group_end"), 1);
  EXPECT_EQ(Real("physics_particle_count"), 30);
}

TEST_F(PhysicsParticles, BrokenShapesAndSelfJoinsDoNothing) {
  Call("physics_particle_group_begin", {0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 0});
  EXPECT_EQ(Real("physics_particle_group_end"), 0);  // no shape: an empty group
  EXPECT_EQ(Real("physics_particle_group_count", {0}), 0);
  Call("physics_particle_group_polygon", {});
  Call("physics_particle_group_add_point", {0, 0});
  Call("physics_particle_group_add_point", {50, 50});
  Call("physics_particle_group_add_point", {100, 100});  // on one line
  EXPECT_EQ(Real("physics_particle_group_end"), 1);
  EXPECT_EQ(Real("physics_particle_count"), 0);
  Call("physics_particle_set_radius", {5});
  const int32_t g = BoxGroup(0, 0, 20, 20);
  const double n = Real("physics_particle_group_count", {g});
  Call("physics_particle_group_join", {g, g});
  EXPECT_EQ(Real("physics_particle_group_count", {g}), n);
  const int32_t list = DsList_Create();
  for (double v : {-100.0, -100.0, 100.0, 100.0}) {
    RValue r;
    RValue_AssignReal(&r, v);
    DsList_Get(list)->Add(&r);
  }
  Call("physics_particle_delete_region_poly", {list});  // two points
  Step();
  EXPECT_EQ(Real("physics_particle_count"), n);
}

TEST_F(PhysicsParticles, OutlandishSizesAndPlacesStaySound) {
  Call("physics_particle_group_begin", {0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 0});
  Call("physics_particle_group_circle", {1e30});
  EXPECT_EQ(Real("physics_particle_group_end"), 0);
  Call("physics_particle_set_radius", {1e-6});
  Call("physics_particle_group_box", {1e5, 1e5});
  EXPECT_EQ(Real("physics_particle_group_end"), 1);
  EXPECT_EQ(Real("physics_particle_count"), 0);
  Call("physics_particle_set_radius", {10});
  for (double x : {0.0, 5.0, 1e30, -1e30, 1e38}) Call("physics_particle_create", {0, x, 0, 0, 0, 0, 1, 0});
  Step(3);
  EXPECT_EQ(Real("physics_particle_count"), 5);
}

TEST_F(PhysicsParticles, JoinMovesTheRunAndFreesTheSlot) {
  Call("physics_particle_set_radius", {5});
  const int32_t a = BoxGroup(0, 0, 10, 10, 1);
  const int32_t b = BoxGroup(100, 0, 10, 10, 2);
  const int32_t c = BoxGroup(200, 0, 10, 10, 3);
  Call("physics_particle_create", {0, 500, 0, 0, 0, 0, 1, 4});
  Call("physics_particle_group_join", {b, a});  // A's particles follow B's
  EXPECT_EQ(Real("physics_particle_group_count", {a}), 0);
  EXPECT_EQ(Real("physics_particle_group_count", {b}), 18);
  std::vector<int32_t> want(9, 2);
  want.insert(want.end(), 9, 1);
  want.insert(want.end(), 9, 3);
  want.push_back(4);
  EXPECT_EQ(std::vector<int32_t>(Ps().Categories(), Ps().Categories() + Ps().Count()), want);
  const CPhysicsParticleGroup* gb = World()->ParticleGroup(b);
  const CPhysicsParticleGroup* gc = World()->ParticleGroup(c);
  EXPECT_EQ(gb->First(), 0);
  EXPECT_EQ(gc->First(), 18);
  EXPECT_EQ(gc->Last(), 27);
  EXPECT_EQ(BoxGroup(300, 0, 10, 10), a);  // the freed slot
}

TEST_F(PhysicsParticles, RemovalAtTheNextStepKeepsOrderAndShiftsLaterRuns) {
  Call("physics_world_gravity", {0, 0});
  Call("physics_particle_set_radius", {5});
  for (int k = 0; k < 4; ++k) Call("physics_particle_create", {0, k * 100, 0, 0, 0, 0, 1, k + 10});
  const int32_t g = BoxGroup(0, 300, 10, 10, 20);
  Call("physics_particle_delete", {1});
  Call("physics_particle_delete", {99});  // outside: nothing
  Call("physics_particle_set_flags", {2, 2});
  EXPECT_EQ(Real("physics_particle_count"), 13);  // marked, not yet gone
  Step();
  EXPECT_EQ(Real("physics_particle_count"), 11);
  std::vector<int32_t> want = {10, 13};
  want.insert(want.end(), 9, 20);
  EXPECT_EQ(std::vector<int32_t>(Ps().Categories(), Ps().Categories() + Ps().Count()), want);
  EXPECT_EQ(World()->ParticleGroup(g)->First(), 2);
  EXPECT_EQ(Real("physics_particle_group_count", {g}), 9);
}

TEST_F(PhysicsParticles, FixedParticlesStayAndOthersFallWithTheirGravityScale) {
  Call("physics_particle_create", {4, 0, 0, 0, 0, 0, 1, 0});
  Call("physics_particle_create", {0, 500, 0, 0, 0, 0, 1, 0});
  Call("physics_particle_set_gravity_scale", {2});
  Step(60);  // one second at gravity 10 m/s² × 2
  EXPECT_EQ(Ps().Positions()[0].y, 0);
  EXPECT_NEAR(Ps().Velocities()[1].y, 20, 0.01);
}

TEST_F(PhysicsParticles, MaxCountRefusesNewParticles) {
  Call("physics_particle_set_max_count", {2});
  EXPECT_EQ(Real("physics_particle_get_max_count"), 2);
  EXPECT_EQ(Real("physics_particle_create", {0, 0, 0, 0, 0, 0, 1, 0}), 0);
  EXPECT_EQ(Real("physics_particle_create", {0, 0, 0, 0, 0, 0, 1, 0}), 1);
  EXPECT_EQ(Real("physics_particle_create", {0, 0, 0, 0, 0, 0, 1, 0}), -1);
  EXPECT_EQ(BoxGroup(0, 0, 100, 100), 0);
  EXPECT_EQ(Real("physics_particle_group_count", {0}), 0);
}

TEST_F(PhysicsParticles, SettingsRoundTripWithTheRadiusInPixels) {
  EXPECT_EQ(Real("physics_particle_get_radius"), 10);  // 1 m at 0.1 m per px
  const std::pair<const char*, const char*> rows[] = {
      {"physics_particle_set_radius", "physics_particle_get_radius"},
      {"physics_particle_set_density", "physics_particle_get_density"},
      {"physics_particle_set_damping", "physics_particle_get_damping"},
      {"physics_particle_set_gravity_scale", "physics_particle_get_gravity_scale"},
  };
  for (auto [set, get] : rows) {
    Call(set, {0.5});
    EXPECT_NEAR(Real(get), 0.5, 1e-6) << get;
  }
}

TEST_F(PhysicsParticles, DataExportWritesTheChosenValuesAndLeavesThePosition) {
  Call("physics_particle_create", {0, 10, 20, 0, 0, 0x0000FF, 1, 0});
  Call("physics_particle_create", {5, 30, 40, 50, 60, 0x00FF00, 0.5, -9});
  const int32_t buffer = Buffer_Create(64, buffer_grow, 1);
  IBuffer* b = Buffer_Get(buffer);
  b->Seek(0, 4);
  Call("physics_particle_get_data", {buffer, 2 + 8});
  EXPECT_EQ(b->position, 4);
  float f[2];
  uint32_t colour;
  std::memcpy(f, b->data + 4, 8);
  std::memcpy(&colour, b->data + 12, 4);
  EXPECT_FLOAT_EQ(f[0], 10);
  EXPECT_FLOAT_EQ(f[1], 20);
  EXPECT_EQ(colour, 0xFFFF0000u);
  std::memcpy(f, b->data + 16, 8);
  std::memcpy(&colour, b->data + 24, 4);
  EXPECT_FLOAT_EQ(f[0], 30);
  EXPECT_EQ(colour, 0x7F00FF00u);
  Call("physics_particle_get_data_particle", {1, buffer, 1 + 4 + 16});
  uint32_t flags;
  int32_t category;
  std::memcpy(&flags, b->data + 4, 4);
  std::memcpy(f, b->data + 8, 8);
  std::memcpy(&category, b->data + 16, 4);
  EXPECT_EQ(flags, 5u);
  EXPECT_NEAR(f[1], 60, 1e-4);
  EXPECT_EQ(category, -9);
  // A fixed buffer takes what fits and no more.
  const int32_t small = Buffer_Create(6, buffer_fixed, 1);
  Call("physics_particle_get_data", {small, 2});
  EXPECT_EQ(Buffer_Get(small)->position, 0);
  std::memcpy(f, Buffer_Get(small)->data, 4);
  EXPECT_FLOAT_EQ(f[0], 10);
  EXPECT_EQ(ErrorOf([&] { Call("physics_particle_get_data", {99, 2}); }), "Illegal Buffer Index 99");
}

TEST_F(PhysicsParticles, CategoryFlagsChangeMatchingParticlesOrAllForZero) {
  for (int32_t c : {1, 2, 1}) Call("physics_particle_create", {0, 0, 0, 0, 0, 0, 1, c});
  Call("physics_particle_set_category_flags", {1, 8});
  EXPECT_EQ(std::vector<uint32_t>(Ps().Flags(), Ps().Flags() + 3), (std::vector<uint32_t>{8, 0, 8}));
  Call("physics_particle_set_category_flags", {0, 16});
  EXPECT_EQ(std::vector<uint32_t>(Ps().Flags(), Ps().Flags() + 3), (std::vector<uint32_t>{16, 16, 16}));
}

TEST_F(PhysicsParticles, RegionsMarkTheParticlesInsideThem) {
  Call("physics_world_gravity", {0, 0});
  for (int k = 0; k < 10; ++k) Call("physics_particle_create", {0, k * 10, 0, 0, 0, 0, 1, k});
  Call("physics_particle_delete_region_circle", {0, 0, 15});  // 0, 10
  Call("physics_particle_delete_region_box", {50, 0, 6, 1});  // 50
  const int32_t list = DsList_Create();
  for (double v : {65.0, -5.0, 85.0, -5.0, 85.0, 5.0, 65.0, 5.0}) {
    RValue r;
    RValue_AssignReal(&r, v);
    DsList_Get(list)->Add(&r);
  }
  Call("physics_particle_delete_region_poly", {list});  // 70, 80
  Step();
  const std::vector<int32_t> want = {2, 3, 4, 6, 9};
  EXPECT_EQ(std::vector<int32_t>(Ps().Categories(), Ps().Categories() + Ps().Count()), want);
  EXPECT_EQ(ErrorOf([&] { Call("physics_particle_delete_region_poly", {list + 100}); }),
            "Data structure with index does not exist.");
}

// Particles poured into an open static box rest inside it.
TEST_F(PhysicsParticles, LiquidDroppedIntoAContainerStaysInside) {
  b2BodyDef def;
  b2Body* container = World()->World().CreateBody(&def);
  b2PolygonShape wall;
  // Floor at y = 40 m, walls at x = 0 and 20 m (scale 0.1: 0..200 px).
  wall.SetAsBox(11, 0.5f, b2Vec2(10, 40.5f), 0);
  container->CreateFixture(&wall, 0);
  wall.SetAsBox(0.5f, 15, b2Vec2(-0.5f, 25), 0);
  container->CreateFixture(&wall, 0);
  wall.SetAsBox(0.5f, 15, b2Vec2(20.5f, 25), 0);
  container->CreateFixture(&wall, 0);
  Call("physics_particle_set_radius", {2});  // 0.2 m
  BoxGroup(100, 200, 60, 60);
  const int32_t n = Ps().Count();
  ASSERT_GT(n, 100);
  Step(300);
  EXPECT_EQ(Ps().Count(), n);
  int32_t outside = 0;
  float top = 40;
  for (int32_t i = 0; i < n; ++i) {
    const b2Vec2 p = Ps().Positions()[i];
    if (!(p.x >= 0 && p.x <= 20 && p.y <= 40)) ++outside;
    top = std::min(top, p.y);
  }
  EXPECT_EQ(outside, 0);
  EXPECT_GT(top, 30);  // it fell and settled near the floor
}

// The fault of the kit this replaces: an emptied group freed under its slot.
TEST_F(PhysicsParticles, AGroupThatLostEveryParticleAnswersAsEmptyUntilFreed) {
  Call("physics_world_gravity", {0, 0});
  Call("physics_particle_set_radius", {5});
  const int32_t g = BoxGroup(0, 0, 20, 20);
  const int32_t h = BoxGroup(500, 0, 10, 10);
  Call("physics_particle_delete_region_circle", {0, 0, 100});
  Step();
  EXPECT_EQ(Real("physics_particle_group_count", {g}), 0);
  EXPECT_EQ(Real("physics_particle_group_get_mass", {g}), 0);
  EXPECT_EQ(Real("physics_particle_group_get_centre_x", {g}), 0);
  EXPECT_EQ(Real("physics_particle_group_get_ang_vel", {g}), 0);
  EXPECT_NEAR(Real("physics_particle_group_get_x", {g}), 0, 1e-6);
  EXPECT_EQ(Real("physics_particle_group_count", {h}), 9);
  const int32_t buffer = Buffer_Create(16, buffer_grow, 1);
  Call("physics_particle_group_get_data", {g, buffer, 31});
  EXPECT_EQ(Buffer_Get(buffer)->position, 0);
  Call("physics_particle_group_join", {h, g});
  EXPECT_EQ(Real("physics_particle_group_count", {h}), 9);
  EXPECT_EQ(World()->ParticleGroup(g), nullptr);
}

TEST_F(PhysicsParticles, BadGroupIndicesAreIgnored) {
  for (double index : {-1.0, 0.0, 5.0}) {
    EXPECT_EQ(Real("physics_particle_group_count", {index}), 0);
    EXPECT_EQ(Real("physics_particle_get_group_flags", {index}), 0);
    EXPECT_EQ(Real("physics_particle_group_get_angle", {index}), 0);
    Call("physics_particle_group_delete", {index});
    Call("physics_particle_group_join", {index, index + 1});
    Call("physics_particle_set_group_flags", {index, 3});
  }
  const int32_t g = BoxGroup(0, 0, 10, 10);
  Call("physics_particle_set_group_flags", {g, 3});
  EXPECT_EQ(Real("physics_particle_get_group_flags", {g}), 3);
}

TEST_F(PhysicsParticles, WithoutAWorldTheBuiltinsNameThemselvesOrTheirStem) {
  RoomPhysics_DeleteWorld(room_->room->physicsWorld);
  room_->room->physicsWorld = nullptr;
  const std::pair<const char*, const char*> rows[] = {
      {"physics_particle_create", "physics_particle_create"},
      {"physics_particle_count", "physics_particle_count"},
      {"physics_particle_get_radius", "physics_particle_radius"},
      {"physics_particle_get_max_count", "physics_particle_max_count"},
      {"physics_particle_group_end", "physics_particle_group_end"},
      {"physics_particle_group_count", "physics_particle_group_count"},
  };
  for (const auto& row : rows) {
    const char* name = row.first;
    const char* stem = row.second;
    EXPECT_EQ(ErrorOf([&] {
                Real(name, {0, 0, 0, 0, 0, 0, 0, 0});
              }),
              std::string(stem).append("() The current room does not have a physics world representation"));
  }
  EXPECT_EQ(ErrorOf([&] {
              Call("physics_particle_get_data", {0, 0});
            }),
            "physics_particle_data() The current room does not have a physics world representation");
  EXPECT_EQ(ErrorOf([&] {
              Call("physics_particle_draw", {0, 0, 0, 0});
            }),
            "physics_particles_draw() The current room does not have a physics world representation");
}

TEST_F(PhysicsParticles, AWorldGoesWithItsGroupsAndParticles) {
  Call("physics_particle_set_radius", {5});
  BoxGroup(0, 0, 20, 20);
  BoxGroup(0, 100, 20, 20);
  Call("physics_particle_create", {0, 0, 0, 0, 0, 0, 1, 0});
  MakeWorld(0.1f);  // the old one is deleted here, under the sanitizer
  EXPECT_EQ(Real("physics_particle_count"), 0);
  EXPECT_EQ(World()->ParticleGroupCapacity(), 0);
}

}  // namespace
