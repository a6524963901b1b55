#pragma once
// Test set-up for motion, paths and motion planning: the event set-up with
// the motion, path and planning builtins registered, and the real place
// tests over walls: the instances of the loaded objects collide as points
// (a one-pixel box mask at their origin) and a wall is an instance whose box
// covers a rectangle.
#include <optional>
#include <vector>

#include "event_env.h"
#include "world/motion/motion.h"

struct SolidRect {
  float x1, y1, x2, y2;  // inclusive
  bool solid = true;
};

class MotionTest : public EventTest {
 protected:
  void SetUp() override;
  void TearDown() override;

  // As EventTest's, every object masked by the one-pixel box.
  void Load(std::vector<std::optional<datafile::ObjectDef>> objects);
  // An instance of the object whose box is the rectangle, solid or not.
  CInstance* Wall(const SolidRect& rect, int32_t object = 0);
};
