#pragma once
// Test set-up for motion, paths and motion planning: the event set-up with
// the motion, path and planning builtins registered, and stand-in place
// tests in which solid rectangles block points.
#include <vector>

#include "event_env.h"
#include "world/motion/motion.h"

struct SolidRect {
  float x1, y1, x2, y2;  // inclusive
  bool solid = true;
};

class MotionTest : public EventTest {
 public:
  static std::vector<SolidRect>& Rects();
  static int32_t& PlaceTests();

 protected:
  void SetUp() override;
  void TearDown() override;
};
