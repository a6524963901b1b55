#include "motion_env.h"

#include "world/motion/path_table.h"

namespace {

// Instances collide as points: (x, y) meets a rectangle that holds it.
bool Hits(float x, float y, bool solidOnly) {
  ++MotionTest::PlaceTests();
  for (const SolidRect& r : MotionTest::Rects()) {
    if (solidOnly && !r.solid) continue;
    if (x >= r.x1 && x <= r.x2 && y >= r.y1 && y <= r.y2) return true;
  }
  return false;
}

}  // namespace

std::vector<SolidRect>& MotionTest::Rects() {
  static std::vector<SolidRect> rects;
  return rects;
}

int32_t& MotionTest::PlaceTests() {
  static int32_t count = 0;
  return count;
}

void MotionTest::SetUp() {
  EventTest::SetUp();
  Rects().clear();
  PlaceTests() = 0;
  Path_Init();
  Motion_Install();
  MotionHooks& h = Motion_Hooks();
  h = MotionHooks{};
  h.placeFree = [](CInstance*, float x, float y) { return !Hits(x, y, true); };
  h.placeEmpty = [](CInstance*, float x, float y) { return !Hits(x, y, false); };
  h.placeMeeting = [](CInstance*, float x, float y, int32_t) { return Hits(x, y, false); };
}

void MotionTest::TearDown() {
  Motion_Hooks() = MotionHooks{};
  Path_FreeAll();
  EventTest::TearDown();
}
