// The collision query builtins through the builtin table, and the geometric
// predicates' builtins.
#include "world/collision/collision_builtins.h"

#include <cmath>
#include <initializer_list>

#include "collision_env.h"
#include "core/code/builtin_table.h"
#include "core/code/script_interface.h"
#include "core/code/variables.h"
#include "core/objects/array.h"
#include "ds/collections/ds_list.h"
#include "world/collision/collision_queries.h"

namespace {

class CollisionBuiltins : public CollisionTest {
 protected:
  void SetUp() override {
    CollisionTest::SetUp();
    RegisterCollisionBuiltinsOnce();
    LoadCollisionObjects();
  }

  static RValue Ref(uint32_t type, int32_t index) {
    RValue v;
    RValue_ConstructRefTyped(&v, type, index);
    return v;
  }
  static int32_t IdOf(const RValue& v) {
    EXPECT_EQ(v.Kind(), VALUE_REF);
    return v.i32;
  }
  static bool IsNoOne(const RValue& v) { return v.Kind() == VALUE_REAL && v.real == -4; }
  static RValue R(double d) { return RValue(d); }
  RValue Bool(bool b) { return RValue(b); }
};

TEST_F(CollisionBuiltins, RegisteredWithTheirArgumentCounts) {
  const std::pair<const char*, int32_t> expected[] = {
      {"collision_point", 5},
      {"collision_point_list", 7},
      {"collision_rectangle", 7},
      {"collision_rectangle_list", 9},
      {"collision_circle", 6},
      {"collision_circle_list", 8},
      {"collision_ellipse", 7},
      {"collision_ellipse_list", 9},
      {"collision_line", 7},
      {"collision_line_list", 9},
      {"instance_position", 3},
      {"instance_position_list", 5},
      {"instance_place", 3},
      {"instance_place_list", 5},
      {"position_empty", 2},
      {"position_meeting", 3},
      {"place_empty", 2},
      {"place_free", 2},
      {"place_meeting", 3},
      {"place_snapped", 2},
      {"distance_to_point", 2},
      {"distance_to_object", 1},
      {"point_in_rectangle", 6},
      {"point_in_triangle", 8},
      {"point_in_circle", 5},
      {"rectangle_in_rectangle", 8},
      {"rectangle_in_triangle", 10},
      {"rectangle_in_circle", 7},
  };
  for (auto [name, count] : expected) {
    const int32_t index = Code_Function_FindBuiltin(name);
    ASSERT_GE(index, 0) << name;
    EXPECT_EQ(g_BuiltinFunctions[index].argumentCount, count) << name;
  }
}

TEST_F(CollisionBuiltins, ShapeQueriesReturnTheFirstHitOrNoOne) {
  CInstance* a = Place(0, 100, 100);
  CInstance* b = Place(1, 200, 100);
  EXPECT_EQ(IdOf(CallBuiltin("collision_point", {R(100), R(100), R(0), Bool(false), Bool(false)})), a->id);
  EXPECT_TRUE(IsNoOne(CallBuiltin("collision_point", {R(100), R(100), R(1), Bool(false), Bool(false)})));
  EXPECT_EQ(IdOf(CallBuiltin("collision_rectangle",
                             {R(190), R(90), R(210), R(110), R(-3), Bool(false), Bool(false)})),
            b->id);
  EXPECT_EQ(
      IdOf(CallBuiltin("collision_line", {R(0), R(100), R(150), R(100), R(-3), Bool(false), Bool(false)})),
      a->id);
  EXPECT_EQ(IdOf(CallBuiltin("collision_circle", {R(200), R(130), R(20), R(1), Bool(false), Bool(false)})),
            b->id);
  EXPECT_EQ(IdOf(CallBuiltin("collision_ellipse",
                             {R(80), R(80), R(120), R(90), R(a->id), Bool(false), Bool(false)})),
            a->id);
  EXPECT_EQ(IdOf(CallBuiltin("instance_position", {R(200), R(100), R(-3)})), b->id);
}

TEST_F(CollisionBuiltins, TheTreesSearchOrderDecidesTheFirstHit) {
  std::vector<CInstance*> placed;
  for (int k = 0; k < 20; ++k) placed.push_back(Place(k % 2, 10.0f * static_cast<float>(k), 100));
  const RValue hit =
      CallBuiltin("collision_rectangle", {R(0), R(90), R(200), R(110), R(-3), Bool(false), Bool(false)});
  CInstance* first = nullptr;
  g_CollisionTree->Search(0, 90, 200, 110, [&first](CInstance* i) {
    first = i;
    return false;
  });
  ASSERT_NE(first, nullptr);
  EXPECT_GT(g_CollisionTree->RootLevel(), 0);  // the tree has split, so the order is its own
  EXPECT_EQ(IdOf(hit), first->id);
}

TEST_F(CollisionBuiltins, NotMeAndSelfTargets) {
  CInstance* a = Place(0, 100, 100);
  EXPECT_TRUE(IsNoOne(CallBuiltin("collision_point", {R(100), R(100), R(0), Bool(false), Bool(true)}, a)));
  EXPECT_TRUE(IsNoOne(CallBuiltin("collision_point", {R(100), R(100), R(-1), Bool(false), Bool(false)}, a)));
  EXPECT_EQ(CallBuiltin("place_meeting", {R(100), R(100), R(-1)}, a).real, 0);  // never meets itself
  EXPECT_EQ(CallBuiltin("position_meeting", {R(100), R(100), R(-1)}, a).real, 1);
}

TEST_F(CollisionBuiltins, ArrayTargetsTryEachElement) {
  CInstance* b = Place(1, 200, 100);
  RValue targets;
  RValue_NewArray(&targets, 2);
  RValue_ConstructFromReal(RValue_ArrayElement(&targets, 0), 0);
  RValue_ConstructFromReal(RValue_ArrayElement(&targets, 1), 1);
  EXPECT_EQ(IdOf(CallBuiltin("collision_circle", {R(200), R(100), R(5), targets, Bool(false), Bool(false)})),
            b->id);
  EXPECT_TRUE(
      IsNoOne(CallBuiltin("collision_circle", {R(500), R(500), R(5), targets, Bool(false), Bool(false)})));
}

TEST_F(CollisionBuiltins, OtherRefTypesAreReported) {
  Place(0, 100, 100);
  const std::string message = ErrorOf([&] {
    CallBuiltin("collision_point", {R(100), R(100), Ref(REF_SPRITE, 0), Bool(false), Bool(false)});
  });
  EXPECT_EQ(message,
            "collision_point being called with handle that isn't a tilemap, instance or object 16777217\n");
  // Suppressed, the report still runs no query: sprite 0 is not object 0.
  ErrorSuppressGuard quiet;
  EXPECT_TRUE(IsNoOne(
      CallBuiltin("collision_point", {R(100), R(100), Ref(REF_SPRITE, 0), Bool(false), Bool(false)})));
}

TEST_F(CollisionBuiltins, PlaceQueriesMoveTheCallerOnlyForTheTest) {
  CInstance* a = Place(0, 100, 100);
  CInstance* b = Place(1, 200, 100);
  EXPECT_EQ(IdOf(CallBuiltin("instance_place", {R(190), R(100), R(1)}, a)), b->id);
  EXPECT_FLOAT_EQ(a->x, 100);
  EXPECT_FLOAT_EQ(a->bbox_left, 84);
  EXPECT_TRUE(IsNoOne(CallBuiltin("instance_place", {R(100), R(100), R(1)}, a)));
  EXPECT_EQ(CallBuiltin("place_meeting", {R(190), R(100), R(1)}, a).real, 1);
  EXPECT_EQ(CallBuiltin("place_empty", {R(190), R(100)}, a).real, 0);
  EXPECT_EQ(CallBuiltin("place_empty", {R(190), R(100), R(2)}, a).real, 1);
  EXPECT_EQ(CallBuiltin("place_free", {R(190), R(100)}, a).real, 1);  // b is not solid
  b->SetFlag(INSTANCE_SOLID, true);
  b->MarkBoundsDirty();
  EXPECT_EQ(CallBuiltin("place_free", {R(190), R(100)}, a).real, 0);
  EXPECT_FLOAT_EQ(a->x, 100);
}

TEST_F(CollisionBuiltins, PlaceQueriesNeedAnInstanceAsSelf) {
  EXPECT_EQ(ErrorOf([&] {
              CallBuiltin("place_meeting", {R(0), R(0), R(-3)});
            }),
            "current self is not an instance");
  EXPECT_EQ(ErrorOf([&] { CallBuiltin("place_free", {R(0), R(0)}); }), "current self is not an instance");
  g_RollbackGameActive = true;
  EXPECT_EQ(ErrorOf([&] { CallBuiltin("place_free", {R(0), R(0)}); }), "current self is not an instance");
  g_RollbackGameActive = false;
  const int32_t list = DsList_Create();
  EXPECT_EQ(ErrorOf([&] {
              RValue tilemap;
              RValue_ConstructRefTyped(&tilemap, REF_BACKGROUND, 5);
              CallBuiltin("instance_place_list", {R(0), R(0), tilemap, R(list), Bool(false)});
            }),
            "");  // no instance to place: nothing hits
  EXPECT_EQ(DsList_Get(list)->Size(), 0);
  DsList_Destroy(list);
}

TEST_F(CollisionBuiltins, ListsCollectEveryHitSortedOnRequest) {
  CInstance* far = Place(0, 200, 100);
  CInstance* near = Place(1, 100, 100);
  const int32_t index = DsList_Create();
  const RValue count = CallBuiltin("collision_line_list", {R(0), R(100), R(300), R(100), R(-3), Bool(false),
                                                           Bool(false), R(index), Bool(true)});
  EXPECT_EQ(count.real, 2);
  CDS_List* list = DsList_Get(index);
  ASSERT_EQ(list->Size(), 2);
  EXPECT_EQ(IdOf(*list->GetItem(0)), near->id);
  EXPECT_EQ(IdOf(*list->GetItem(1)), far->id);
  DsList_Destroy(index);
  EXPECT_EQ(ErrorOf([&] {
              CallBuiltin("collision_point_list",
                          {R(0), R(0), R(-3), Bool(false), Bool(false), R(index), Bool(false)});
            }),
            "Data structure with index does not exist.");
}

TEST_F(CollisionBuiltins, SnappedAndDistances) {
  EXPECT_TRUE(Collision_PlaceSnapped(32.0004, 0, 16, 0));
  EXPECT_FALSE(Collision_PlaceSnapped(32.002, 0, 16, 0));
  EXPECT_TRUE(Collision_PlaceSnapped(5, 7, 0, -1));  // no grid to check
  // Cell counts outside 32 bits are never on the grid and never converted
  // out of range; a position that is no number is never "off" it.
  const struct {
    double p;
    bool snapped;
  } far[] = {{1e12, false}, {-1e12, false}, {HUGE_VAL, false}, {std::nan(""), true}};
  for (const auto& c : far) {
    EXPECT_EQ(Collision_PlaceSnapped(c.p, 0, 1, 0), c.snapped) << c.p;
    EXPECT_EQ(Collision_PlaceSnapped(0, c.p, 0, 1), c.snapped) << c.p;
  }
  CInstance* a = Place(0, 100, 100);  // 84..116
  Place(1, 200, 100);                 // 184..216
  EXPECT_EQ(CallBuiltin("distance_to_point", {R(100), R(110)}, a).real, 0);
  EXPECT_DOUBLE_EQ(CallBuiltin("distance_to_point", {R(119), R(120)}, a).real, 5);
  EXPECT_FLOAT_EQ(static_cast<float>(CallBuiltin("distance_to_object", {R(1)}, a).real), 68);
  EXPECT_EQ(CallBuiltin("distance_to_object", {R(-4)}, a).real, 1000000);
  EXPECT_EQ(CallBuiltin("distance_to_object", {R(0)}, a).real, 1000000);  // only itself
}

TEST_F(CollisionBuiltins, GeometricPredicates) {
  EXPECT_EQ(CallBuiltin("point_in_rectangle", {R(5), R(5), R(10), R(0), R(0), R(10)}).real, 0);
  EXPECT_EQ(CallBuiltin("point_in_rectangle", {R(10), R(10), R(0), R(0), R(10), R(10)}).real, 1);
  EXPECT_EQ(CallBuiltin("point_in_circle", {R(3), R(4), R(0), R(0), R(5)}).real, 1);
  EXPECT_EQ(CallBuiltin("point_in_triangle", {R(5), R(0), R(0), R(0), R(10), R(0), R(0), R(10)}).real, 1);
  EXPECT_EQ(CallBuiltin("rectangle_in_rectangle", {R(10), R(0), R(20), R(10), R(0), R(0), R(10), R(10)}).real,
            2);
  EXPECT_EQ(CallBuiltin("rectangle_in_circle", {R(-1), R(-1), R(1), R(1), R(0), R(0), R(5)}).real, 1);
  EXPECT_EQ(CallBuiltin("rectangle_in_triangle",
                        {R(0), R(0), R(100), R(100), R(40), R(40), R(60), R(40), R(50), R(60)})
                .real,
            2);
}

}  // namespace
