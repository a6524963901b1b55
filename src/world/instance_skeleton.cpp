// Skeletal sprites on instances: the drawn sprite's skeleton instance, the
// mask's collision skeleton, and the frame queries that depend on them.
#include "draw/sprites/sprite.h"
#include "draw/sprites/sprite_table.h"
#include "gfx/pipeline/transform.h"
#include "skeleton/skeleton_instance.h"
#include "world/instance.h"
#include "world/skeleton/skeleton_poses.h"

namespace {

void DestroySkeleton(CSkeletonInstance*& skeleton) {
  delete skeleton;
  skeleton = nullptr;
}

// The copy is posed as its source was: what that pose passes reaches the
// drawing instance.
CSkeletonInstance* CopySkeleton(const CSkeletonInstance* source) {
  if (!source) return nullptr;
  auto* copy = new CSkeletonInstance(nullptr);
  copy->CopyFrom(*source, Skeleton_GameFps());
  Skeleton_DeliverEvents(*copy);
  return copy;
}

// The skeleton data of a skeleton sprite; null for any other sprite.
const CSkeletonSprite* SkeletonOf(int32_t sprite) {
  const CSprite* s = Sprite_Get(sprite);
  return s && s->type == SPRITE_TYPE_SKELETON ? s->skeleton : nullptr;
}

// The collision kind of a sprite; -1 when no sprite has that index.
int32_t CollisionKind(int32_t sprite) {
  SpriteInfo info;
  return Sprite_GetInfo(sprite, &info) ? info.collisionKind : -1;
}

}  // namespace

void CInstance::DeleteSkeletons() {
  DestroySkeleton(skeleton);
  DestroySkeleton(collisionSkeleton);
}

void CInstance::CopySkeletons(const CInstance* source) {
  if (source->skeleton) {
    DestroySkeleton(skeleton);
    skeleton = CopySkeleton(source->skeleton);
  }
  DestroySkeleton(collisionSkeleton);
  collisionSkeleton = CopySkeleton(source->collisionSkeleton);
}

// Keeps the skeleton instance only while the drawn sprite is a skeleton
// sprite.
bool CInstance::ReleaseSkeleton() {
  if (!skeleton) return false;
  SpriteInfo info;
  if (Sprite_GetInfo(sprite_index, &info) && info.kind == SPRITE_KIND_SKELETON) return true;
  DestroySkeleton(skeleton);
  return false;
}

CSkeletonInstance* CInstance::GetSkeletonInstance() {
  ReleaseSkeleton();
  SpriteInfo info;
  if (!skeleton && Sprite_GetInfo(sprite_index, &info) && info.kind == SPRITE_KIND_SKELETON) {
    skeleton = new CSkeletonInstance(SkeletonOf(sprite_index));
  }
  return skeleton;
}

CSkeletonInstance* CInstance::GetMaskSkeleton() {
  bool wanted = mask_index >= 0 && CollisionKind(mask_index) == SPRITE_COLLISION_SKELETON;
  if (collisionSkeleton) {
    const CSkeletonSprite* made = collisionSkeleton->sprite;
    bool stale = !wanted || made == nullptr || made != SkeletonOf(mask_index);
    if (stale) {
      DestroySkeleton(collisionSkeleton);
      MarkBoundsDirty();
    }
  }
  if (wanted && !collisionSkeleton) {
    collisionSkeleton = new CSkeletonInstance(SkeletonOf(mask_index));
    MarkBoundsDirty();
  }
  return collisionSkeleton;
}

CSkeletonInstance* CInstance::GetCollisionSkeleton() {
  if (mask_index >= 0) return GetMaskSkeleton();
  CSkeletonInstance* s = GetSkeletonInstance();
  return CollisionKind(sprite_index) == SPRITE_COLLISION_SKELETON ? s : nullptr;
}

bool CInstance::UsesSkeletonCollision() {
  if (mask_index >= 0) return CollisionKind(mask_index) == SPRITE_COLLISION_SKELETON;
  return ReleaseSkeleton() && CollisionKind(sprite_index) == SPRITE_COLLISION_SKELETON;
}

void CInstance::UpdateSkeletonCollision(bool force) {
  GetMaskSkeleton();
  if (Has(INSTANCE_BBOX_DIRTY)) {
    ComputeBoundingBox(force);
    return;
  }
  if (!UsesSkeletonCollision()) return;
  CSkeletonInstance* s = GetCollisionSkeleton();
  if (!s) return;
  const bool moved = s->UpdatePose(GetCollisionFrame(), x, y, image_xscale, image_yscale, image_angle,
                                   Skeleton_RateOf(Sprite_Get(sprite_index)));
  Skeleton_DeliverEvents(*s);
  if (moved) ComputeBoundingBox(force);
}

float CInstance::GetImageNumber() {
  SpriteInfo info;
  if (!Sprite_GetInfo(sprite_index, &info)) return 0;
  if (info.kind == SPRITE_KIND_SKELETON) {
    CSkeletonInstance* s = GetSkeletonInstance();
    return s ? s->GetTrackFrameCount(Skeleton_RateOf(Sprite_Get(sprite_index)), 0) : 0;
  }
  return static_cast<float>(info.frameCount);
}

// A skeleton animation switched to one of a different length keeps its
// relative progress.
float CInstance::GetImageIndex() {
  if (objectKind != OBJECT_KIND_INSTANCE) return 0;
  SpriteInfo info;
  if (skeleton && ReleaseSkeleton() && Sprite_GetInfo(sprite_index, &info)) {
    float n = GetImageNumber();
    if (n > 0) {
      if (lastFrameCount <= 0) {
        lastFrameCount = n;
      } else if (n != lastFrameCount) {
        float factor = n / lastFrameCount;
        image_index *= factor;
        skeleton->lastFrame *= factor;
        lastFrameCount = n;
      }
    }
  }
  return image_index;
}

float CInstance::GetCollisionFrame() const {
  if (mask_index >= 0 && CollisionKind(mask_index) == SPRITE_COLLISION_SKELETON) return 0;
  return image_index;
}

float CInstance::GetDepth() const {
  if (objectKind == OBJECT_KIND_INSTANCE) return depth;
  return GR_GetDepth();
}
