#include "motion_env.h"

#include "collision_env.h"
#include "world/motion/path_table.h"

void MotionTest::SetUp() {
  EventTest::SetUp();
  Path_Init();
  Motion_Hooks() = MotionHooks{};
  CollisionTest_UsePointMasks();
}

void MotionTest::TearDown() {
  Motion_Hooks() = MotionHooks{};
  Path_FreeAll();
  EventTest::TearDown();
  CollisionTest_ReleasePointMasks();
}

void MotionTest::Load(std::vector<std::optional<datafile::ObjectDef>> objects) {
  for (std::optional<datafile::ObjectDef>& o : objects)
    if (o) o->mask = kPointMask;
  EventTest::Load(objects);
}

CInstance* MotionTest::Wall(const SolidRect& rect, int32_t object) {
  CInstance* wall = room_->Add(object, rect.x1, rect.y1);
  wall->image_xscale = rect.x2 - rect.x1 + 1;
  wall->image_yscale = rect.y2 - rect.y1 + 1;
  wall->SetFlag(INSTANCE_SOLID, rect.solid);
  wall->ComputeBoundingBox(true);
  wall->QueueCollisionUpdate();
  return wall;
}
