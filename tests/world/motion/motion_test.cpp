// The motion update and the motion and move builtins.
#include <cmath>

#include "ds/language/random.h"
#include "motion_env.h"
#include "world/events/event_stages.h"

namespace {

class Motion : public MotionTest {
 protected:
  void SetUp() override {
    MotionTest::SetUp();
    Load({Obj("a")});
  }
};

TEST_F(Motion, PolarAndCartesianFormsStayInStep) {
  CInstance* i = room_->Add(0);
  i->SetHSpeed(3);
  i->SetVSpeed(-4);
  EXPECT_FLOAT_EQ(i->speed, 5);
  EXPECT_NEAR(i->direction, 53.1301, 1e-4);
  Call("motion_set", {RValue(90.0), RValue(2.0)}, i);
  EXPECT_EQ(i->hspeed, 0.0f);  // snapped from about -8.7e-8
  EXPECT_EQ(i->vspeed, -2.0f);
  Call("motion_add", {RValue(270.0), RValue(2.0)}, i);
  EXPECT_EQ(i->speed, 0.0f);
  EXPECT_EQ(i->vspeed, 0.0f);
  Call("move_towards_point", {RValue(10.0), RValue(10.0), RValue(3.0)}, i);
  EXPECT_FLOAT_EQ(i->direction, 315);
  EXPECT_FLOAT_EQ(i->speed, 3);
}

TEST_F(Motion, FrictionStopsAtZeroAndActsBeforeGravity) {
  struct Case {
    float speed, friction, gravity;
    float speedAfter, vspeedAfter;
  };
  const Case cases[] = {
      {1, 3, 0, 0, 0},  {-1, 3, 0, 0, 0}, {0, 3, 0, 0, 0}, {5, 1, 0, 4, 0},
      {2, -1, 0, 3, 0}, {0, 0, 1, 1, 1},  {1, 3, 1, 1, 1},  // friction zeroes first, gravity then adds
  };
  for (const Case& c : cases) {
    CInstance* i = room_->Add(0);
    i->SetDirection(0);
    i->SetSpeed(c.speed);
    i->friction = c.friction;
    i->gravity = c.gravity;
    i->ApplyFrictionAndGravity();
    EXPECT_FLOAT_EQ(i->speed, c.speedAfter) << c.speed << " " << c.friction << " " << c.gravity;
    EXPECT_FLOAT_EQ(i->vspeed, c.vspeedAfter) << c.speed << " " << c.friction << " " << c.gravity;
  }
}

TEST_F(Motion, StageAppliesGravityThenMovesEveryActiveInstance) {
  CInstance* a = room_->Add(0, 10, 10);
  CInstance* b = room_->Add(0, 0, 0);
  a->gravity = 1;
  b->SetHSpeed(2);
  Run_MotionStage();
  Run_MotionStage();
  EXPECT_FLOAT_EQ(a->vspeed, 2);
  EXPECT_FLOAT_EQ(a->direction, 270);
  EXPECT_FLOAT_EQ(a->y, 13);  // 1 then 2
  EXPECT_FLOAT_EQ(b->x, 4);
}

// In the update pass motion runs after the step event: a speed set there
// moves the instance in the same frame.
TEST_F(Motion, UpdatePassMovesAfterTheStepEvent) {
  datafile::ObjectDef a = Obj("a");
  AddEvent(a, EV_STEP, 0, 1);
  Load({a});
  On(0, EV_STEP, 0, [](CInstance* self) { self->SetHSpeed(3); });
  CInstance* i = room_->Add(0, 10, 0);
  Run_UpdatePass();
  EXPECT_FLOAT_EQ(i->xprevious, 10);
  EXPECT_FLOAT_EQ(i->x, 13);
}

TEST_F(Motion, SnapRoundsHalvesToEven) {
  struct Case {
    float x, hsnap, expected;
  };
  const Case cases[] = {{24, 16, 32}, {40, 16, 32}, {7, 0, 7}, {7, -4, 7}, {-9, 4, -8}};
  for (const Case& c : cases) {
    CInstance* i = room_->Add(0, c.x, 5);
    Call("move_snap", {RValue(static_cast<double>(c.hsnap)), RValue(0.0)}, i);
    EXPECT_EQ(i->x, c.expected) << c.x << " / " << c.hsnap;
    EXPECT_EQ(i->y, 5.0f);
  }
}

TEST_F(Motion, WrapNeedsToPassTheMargin) {
  CInstance* left = room_->Add(0, -0.5f, 0);
  CInstance* edge = room_->Add(0, 640, 0);
  CInstance* margin = room_->Add(0, 0, -20);
  Call("move_wrap", {RValue(true), RValue(false), RValue(0.0)}, left);
  Call("move_wrap", {RValue(true), RValue(false), RValue(0.0)}, edge);
  Call("move_wrap", {RValue(false), RValue(true), RValue(20.0)}, margin);
  EXPECT_FLOAT_EQ(left->x, 639.5f);
  EXPECT_FLOAT_EQ(edge->x, 640);
  EXPECT_FLOAT_EQ(margin->y, -20);
  room_->SetRunning(false);
  left->x = -5;
  Call("move_wrap", {RValue(true), RValue(true), RValue(0.0)}, left);
  EXPECT_FLOAT_EQ(left->x, -5);
}

TEST_F(Motion, ContactWalksUpToTheObstacleOrTheLimit) {
  CInstance* free = room_->Add(0, 0, 0);
  Call("move_contact_solid", {RValue(0.0), RValue(0.0)}, free);
  EXPECT_FLOAT_EQ(free->x, 1000);
  Wall({50, -10, 60, 10});
  CInstance* walker = room_->Add(0, 0, 0);
  Call("move_contact_solid", {RValue(0.0), RValue(-1.0)}, walker);
  EXPECT_FLOAT_EQ(walker->x, 49);
  CInstance* limited = room_->Add(0, 0, 0);
  Call("move_contact_all", {RValue(0.0), RValue(10.4)}, limited);
  EXPECT_FLOAT_EQ(limited->x, 10);
  CInstance* inside = room_->Add(0, 55, 0);
  Call("move_contact_solid", {RValue(0.0), RValue(0.0)}, inside);
  EXPECT_FLOAT_EQ(inside->x, 55);
}

TEST_F(Motion, OutsideStepsUntilClearAndContactIgnoresNonSolidsUnlessAll) {
  Wall({50, -10, 60, 10, false});
  CInstance* inside = room_->Add(0, 55, 0);
  Call("move_outside_solid", {RValue(0.0), RValue(0.0)}, inside);
  EXPECT_FLOAT_EQ(inside->x, 55);  // not solid: already outside every solid
  Call("move_outside_all", {RValue(0.0), RValue(0.0)}, inside);
  EXPECT_FLOAT_EQ(inside->x, 61);
  CInstance* walker = room_->Add(0, 0, 0);
  Call("move_contact_solid", {RValue(0.0), RValue(100.0)}, walker);
  EXPECT_FLOAT_EQ(walker->x, 100);
}

TEST_F(Motion, SimpleBounceReversesTheBlockedComponents) {
  Wall({10, -100, 20, 100});  // a wall to the right
  CInstance* i = room_->Add(0, 8, 0);
  i->SetHSpeed(3);
  i->SetVSpeed(1);
  Call("move_bounce_solid", {RValue(false)}, i);
  EXPECT_FLOAT_EQ(i->hspeed, -3);
  EXPECT_FLOAT_EQ(i->vspeed, 1);
  // Started inside, the instance goes back to where the frame began (below
  // the first one, which move_bounce_all would count as in the way).
  CInstance* stuck = room_->Add(0, 12, 50);
  stuck->xprevious = 5;
  stuck->SetHSpeed(3);
  Call("move_bounce_all", {RValue(false)}, stuck);
  EXPECT_FLOAT_EQ(stuck->x, 5);
  EXPECT_FLOAT_EQ(stuck->hspeed, 3);  // from x = 5 the step to 8 is clear
}

TEST_F(Motion, AdvancedBounceTurnsAwayAndKeepsAFreeCourse) {
  CInstance* free = room_->Add(0, 0, 0);
  free->SetDirection(30);
  free->SetSpeed(4);
  Call("move_bounce_solid", {RValue(true)}, free);
  EXPECT_FLOAT_EQ(free->direction, 30);
  Wall({3, -100, 50, 100});  // a wall ahead: probes within 40 degrees of 0 reach it
  CInstance* i = room_->Add(0, 0, 0);
  i->SetDirection(0);
  i->SetSpeed(4);
  Call("move_bounce_solid", {RValue(true)}, i);
  // Clockwise the first free probe is -50, counter-clockwise 50: the new
  // direction is -50 + 50 + 180 - 0.
  EXPECT_FLOAT_EQ(i->direction, 180);
}

// move_random draws from the runtime's one generator: x then y, in the room.
TEST_F(Motion, RandomPlacesOnAFreeSnappedPointAndAnEmptyRangeUsesItsOneValue) {
  room_->settings.width = 640;
  room_->settings.height = 480;
  Random_SetSeed(12345);
  RandomState seeded;
  Random_SaveState(&seeded);
  const uint32_t drawnX = Random_IRandom(640), drawnY = Random_IRandom(480);
  Random_RestoreState(&seeded);
  CInstance* i = room_->Add(0, 1, 1);
  i->mask_index = -1;  // without a sprite or mask the range is the whole room
  Call("move_random", {RValue(10.0), RValue(0.0)}, i);
  EXPECT_FLOAT_EQ(i->x, static_cast<float>(drawnX / 10 * 10));
  EXPECT_FLOAT_EQ(i->y, static_cast<float>(drawnY));
  RandomState after;
  Random_SaveState(&after);
  Random_RestoreState(&seeded);
  Random_IRandom(640);
  Random_IRandom(480);
  RandomState twoDraws;
  Random_SaveState(&twoDraws);
  EXPECT_EQ(after.index, twoDraws.index);
  room_->settings.width = 0;
  room_->settings.height = 0;
  Call("move_random", {RValue(0.0), RValue(0.0)}, i);
  EXPECT_FLOAT_EQ(i->x, 0);
  EXPECT_FLOAT_EQ(i->y, 0);
  // No free place within 100 tries (two draws each): the instance stays.
  room_->settings.width = 10;
  room_->settings.height = 10;
  Wall({-1, -1, 11, 11});
  i->mask_index = kPointMask;  // a mask again, which meets the wall everywhere
  i->SetPosition(5, 5);
  Random_SaveState(&seeded);
  Call("move_random", {RValue(0.0), RValue(0.0)}, i);
  EXPECT_FLOAT_EQ(i->x, 5);
  EXPECT_FLOAT_EQ(i->y, 5);
  Random_SaveState(&after);
  Random_RestoreState(&seeded);
  for (int k = 0; k < 100; ++k) {
    Random_IRandom(10);
    Random_IRandom(10);
  }
  Random_SaveState(&twoDraws);
  EXPECT_EQ(after.index, twoDraws.index);
}

TEST_F(Motion, MoversNeedAnInstance) {
  for (const char* name : {"move_snap", "move_contact_solid", "move_outside_all"}) {
    EXPECT_EQ(ErrorOf([&] {
                Call(name, {RValue(1.0), RValue(1.0)}, nullptr);
              }),
              "current self is not an instance")
        << name;
  }
  EXPECT_EQ(ErrorOf([&] { Call("move_bounce_all", {RValue(true)}, nullptr); }),
            "current self is not an instance");
}

}  // namespace
