// Motion over the real collision queries: the contact search and
// move_and_collide.
#include <initializer_list>

#include "collision_env.h"
#include "core/code/builtin_table.h"
#include "core/code/script_interface.h"
#include "core/objects/array.h"
#include "world/motion/motion.h"

namespace {

class MotionCollision : public CollisionTest {
 protected:
  void SetUp() override {
    CollisionTest::SetUp();
    RegisterCollisionBuiltinsOnce();
    if (Code_Function_FindBuiltin("move_and_collide") < 0) MotionBuiltins_Register();
    LoadCollisionObjects();
  }
  static int32_t Length(const RValue& v) { return v.Kind() == VALUE_ARRAY ? v.array->length : -1; }
};

TEST_F(MotionCollision, ContactStopsAgainstAnyInstanceWithAll) {
  Place(1, 100, 0);  // box 84..115
  CInstance* mover = Place(0, 0, 0);
  CallBuiltin("move_contact_all", {RValue(0.0), RValue(0.0)}, mover);
  EXPECT_FLOAT_EQ(mover->x, 68);  // its box 52..83 would reach 84 one step further
}

TEST_F(MotionCollision, MoveAndCollideSlidesPastAnObstacleAndListsItOnce) {
  CInstance* wall = Place(1, 100, 0);
  CInstance* mover = Place(0, 0, 0);
  RValue hits = CallBuiltin("move_and_collide", {RValue(200.0), RValue(0.0), RValue(1)}, mover);
  ASSERT_EQ(Length(hits), 1);
  EXPECT_EQ(hits.array->items[0].i32, wall->id);
  EXPECT_GT(mover->x, 50);
  EXPECT_NE(mover->y, 0);  // it went round
}

TEST_F(MotionCollision, MoveAndCollideStaysWhenThereIsNothingToDo) {
  Place(1, 100, 0);
  CInstance* mover = Place(0, 0, 0);
  struct Case {
    double dx, dy;
    int iterations;
  };
  for (const Case& c : {Case{50, 0, 0}, Case{0.000001, 0.000001, 4}}) {
    RValue hits =
        CallBuiltin("move_and_collide", {RValue(c.dx), RValue(c.dy), RValue(1), RValue(c.iterations)}, mover);
    EXPECT_EQ(Length(hits), 0);
    EXPECT_FLOAT_EQ(mover->x, 0);
  }
  CInstance* inside = Place(0, 100, 0);
  EXPECT_EQ(Length(CallBuiltin("move_and_collide", {RValue(50.0), RValue(0.0), RValue(1)}, inside)), 0);
  EXPECT_FLOAT_EQ(inside->x, 100);
  RValue limited = CallBuiltin(
      "move_and_collide",
      {RValue(50.0), RValue(0.0), RValue(-3), RValue(4), RValue(0.0), RValue(0.0), RValue(10.0)}, mover);
  EXPECT_FLOAT_EQ(mover->x, 10);
  EXPECT_EQ(Length(CallBuiltin("move_and_collide", {RValue(50.0), RValue(0.0), RValue(-4)}, mover)), 0);
  EXPECT_FLOAT_EQ(mover->x, 10);
  EXPECT_EQ(ErrorOf([&] {
              CallBuiltin("move_and_collide", {RValue(1.0), RValue(1.0), RValue(1)}, nullptr);
            }),
            "Error:: move_and_collide::current self is not an instance");
}

}  // namespace
