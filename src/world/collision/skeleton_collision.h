#pragma once
// Instances that collide by skeleton: the pose of the instance's collision
// skeleton and the tests on it. Each test poses the skeleton first (the
// user events it passes reach the drawing instance), then tests its
// bounding-box polygons.
#include "world/collision/collision_hooks.h"

class CInstance;
struct CSkeletonInstance;

// Where and how a skeleton instance is posed for a test.
struct SkeletonPose {
  CSkeletonInstance* skeleton;
  float frame, x, y, xscale, yscale, angle;
};

// The attachments' box; false when the skeleton yields none. The pose's
// frame counts at the drawing instance's sprite's rate, the others' at the
// game's.
bool SkeletonCollision_Bounds(const SkeletonPose& pose, float box[4]);
bool SkeletonCollision_Point(const SkeletonPose& pose, float x, float y);
bool SkeletonCollision_Rectangle(const SkeletonPose& pose, float x1, float y1, float x2, float y2);
bool SkeletonCollision_Ellipse(const SkeletonPose& pose, float x1, float y1, float x2, float y2);
bool SkeletonCollision_Line(const SkeletonPose& pose, float x1, float y1, float x2, float y2);
bool SkeletonCollision_Skeletons(const SkeletonPose& a, const SkeletonPose& b);
bool SkeletonCollision_Mask(const SkeletonPose& a, const PlacedMask& b);
