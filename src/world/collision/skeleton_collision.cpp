// The skeleton tests of collision, over the skeleton's own polygon tests.
#include "world/collision/skeleton_collision.h"

#include "draw/graphics/graphics_builtins.h"
#include "draw/sprites/sprite.h"
#include "draw/sprites/sprite_table.h"
#include "skeleton/skeleton_instance.h"
#include "world/instance.h"
#include "world/skeleton/skeleton_poses.h"

namespace {

void Pose(const SkeletonPose& p, double rate) {
  p.skeleton->UpdatePose(p.frame, p.x, p.y, p.xscale, p.yscale, p.angle, rate);
  Skeleton_DeliverEvents(*p.skeleton);
}

void Pose(const SkeletonPose& p) {
  Pose(p, Skeleton_GameFps());
}

}  // namespace

bool SkeletonCollision_Bounds(const SkeletonPose& p, float box[4]) {
  const CSprite* drawn = CurrentDrawInstance ? Sprite_Get(CurrentDrawInstance->sprite_index) : nullptr;
  Pose(p, Skeleton_RateOf(drawn));
  return p.skeleton->PoseBounds(box);
}

bool SkeletonCollision_Point(const SkeletonPose& p, float x, float y) {
  Pose(p);
  return p.skeleton->HitsPoint(x, y);
}

bool SkeletonCollision_Rectangle(const SkeletonPose& p, float x1, float y1, float x2, float y2) {
  Pose(p);
  return p.skeleton->HitsRectangle(x1, y1, x2, y2);
}

bool SkeletonCollision_Ellipse(const SkeletonPose& p, float x1, float y1, float x2, float y2) {
  Pose(p);
  const float rect[4] = {x1, y1, x2, y2};
  return p.skeleton->HitsEllipse(p.x, p.y, p.xscale, p.yscale, p.angle, rect);
}

bool SkeletonCollision_Line(const SkeletonPose& p, float x1, float y1, float x2, float y2) {
  Pose(p);
  return p.skeleton->HitsLine(x1, y1, x2, y2);
}

bool SkeletonCollision_Skeletons(const SkeletonPose& a, const SkeletonPose& b) {
  Pose(a);
  Pose(b);
  return a.skeleton->HitsSkeleton(*b.skeleton);
}

bool SkeletonCollision_Mask(const SkeletonPose& a, const PlacedMask& b) {
  Pose(a);
  return a.skeleton->HitsMask(Sprite_Get(b.sprite), b.box, float(b.frame), b.x, b.y, b.xscale, b.yscale,
                              b.angle);
}
