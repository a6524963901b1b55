// Instance against instance, and the skeleton variant of it.
#include <cmath>

#include "core/errors/debug_counters.h"
#include "world/collision/collision_tests.h"
#include "world/instance.h"

namespace {

constexpr uint32_t kGoneFlags = INSTANCE_DELETED | INSTANCE_DESTROY_DEFERRED;

bool LoadSprite(const CInstance* i, CollisionSprite* s) {
  return Collision_GetSprite(Collision_SpriteIndex(i), s) && s->frameCount > 0;
}

bool Rotated(const CInstance* i) {
  return !(i->image_angle == 0.0f);  // NaN counts as rotated
}

bool BoxesApart(const CInstance* a, const CInstance* b, float m) {
  return b->bbox_left >= a->bbox_right + m || a->bbox_left >= b->bbox_right + m ||
         b->bbox_top >= a->bbox_bottom + m || a->bbox_top >= b->bbox_bottom + m;
}

// The profiler's runner sections of instance collisions.
constexpr int32_t kRunnerSection = 6, kSectionInstance = 1, kSectionPrecise = 3;

bool MasksMeet(const CInstance* a, const CInstance* b) {
  ProfilerScope section(kRunnerSection, kSectionPrecise);
  float boxA[4], boxB[4];
  Collision_InstanceBox(a, boxA);
  Collision_InstanceBox(b, boxB);
  return Sprite_CollideMasks(Collision_PlacedMask(a, Collision_SpriteIndex(a), boxA, false),
                             Collision_PlacedMask(b, Collision_SpriteIndex(b), boxB, false),
                             g_IntegerCollisionBounds);
}

}  // namespace

bool CInstance::CollisionInstance(CInstance* b, bool refresh) {
  CInstance* a = this;
  if (a == b || a->Has(kGoneFlags) || b->Has(kGoneFlags)) return false;
  ProfilerScope section(kRunnerSection, kSectionInstance);
  if (a->UsesSkeletonCollision()) return a->CollisionSkeleton(b, true);
  if (b->UsesSkeletonCollision()) return b->CollisionSkeleton(a, true);
  if (refresh) {
    if (b->Has(INSTANCE_BBOX_DIRTY)) b->ComputeBoundingBox(true);
    if (a->Has(INSTANCE_BBOX_DIRTY)) a->ComputeBoundingBox(true);
  }
  if (BoxesApart(a, b, Collision_AreaMargin())) return false;
  CollisionSprite sa, sb;
  if (!LoadSprite(a, &sa) || !LoadSprite(b, &sb)) return false;
  const bool precise =
      sa.collisionKind == COLLISION_KIND_PRECISE || sb.collisionKind == COLLISION_KIND_PRECISE;
  const bool rotatedRect =
      sa.collisionKind == COLLISION_KIND_ROTATED_RECT || sb.collisionKind == COLLISION_KIND_ROTATED_RECT;
  if (rotatedRect || (precise && (Rotated(b) || Rotated(a)))) {
    OrientedBox oa, ob;
    a->GetOrientedBox(&oa);
    b->GetOrientedBox(&ob);
    if (!oa.IntersectsBox(ob)) return false;
  }
  if (precise) return MasksMeet(a, b);
  if (g_IntegerCollisionBounds) return true;
  float boxA[4], boxB[4];
  Collision_InstanceBox(a, boxA);
  Collision_InstanceBox(b, boxB);
  return Collision_OverlapCoversPixelCentre(boxA, boxB);
}

bool CInstance::CollisionSkeleton(CInstance* o, bool precise) {
  CInstance* s = this;
  s->UpdateSkeletonCollision(true);
  o->UpdateSkeletonCollision(true);
  const float m = Collision_PointMargin();
  if (o->bbox_left >= s->bbox_right + m || s->bbox_left >= o->bbox_right + 1 ||
      o->bbox_top >= s->bbox_bottom + m || s->bbox_top >= o->bbox_bottom + 1)
    return false;
  CollisionSprite os;
  if (!LoadSprite(o, &os)) return false;
  if (!precise) return true;
  CSkeletonInstance* mine = s->GetCollisionSkeleton();
  if (!mine) return false;
  if (o->UsesSkeletonCollision()) {
    CSkeletonInstance* theirs = o->GetCollisionSkeleton();
    return theirs &&
           SkeletonCollision_Skeletons(Collision_SkeletonPose(s, mine), Collision_SkeletonPose(o, theirs));
  }
  if (os.collisionKind != COLLISION_KIND_PRECISE) return true;
  float box[4];
  Collision_InstanceBox(o, box);
  PlacedMask placed = Collision_PlacedMask(o, Collision_SpriteIndex(o), box, false);
  placed.frame = static_cast<int32_t>(std::trunc(o->GetCollisionFrame()));
  return SkeletonCollision_Mask(Collision_SkeletonPose(s, mine), placed);
}
