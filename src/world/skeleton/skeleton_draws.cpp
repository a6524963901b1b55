// The skeleton draws of the world. A fresh skeleton is made for a pose the
// sprite shows without an owner; the instance's own is posed as the
// instance (with its animation update event) only where it is drawn as its
// sprite or searched for slots.
#include "world/skeleton/skeleton_draws.h"

#include <memory>

#include "core/values/operators.h"
#include "draw/graphics/graphics_builtins.h"
#include "draw/sprites/sprite.h"
#include "draw/sprites/sprite_table.h"
#include "ds/collections/ds_list.h"
#include "skeleton/skeleton.h"
#include "skeleton/skeleton_async.h"
#include "skeleton/skeleton_instance.h"
#include "skeleton/skeleton_sprite.h"
#include "skelkit/skin.h"
#include "world/instance.h"
#include "world/skeleton/skeleton_poses.h"

namespace {

// The drawing instance's own skeleton posed as the instance, else a pose
// of the sprite's.
void DrawForDrawingInstance(CSkeletonSprite* sprite, float frame, float x, float y, float xs, float ys,
                            float angle, uint32_t colour, float alpha) {
  skelkit::SetYDown(true);
  CInstance* instance = CurrentDrawInstance;
  CSkeletonInstance* k = instance ? instance->GetSkeletonInstance() : nullptr;
  if (k && k->skeleton) {
    Skeleton_PoseInstance(*k, frame, x, y, xs, ys, angle, instance);
    sprite->DrawPosed(*k, colour, alpha, angle);
    if (k->drawCollision && k->bounds) SkeletonBounds_Draw(*k->bounds);
    return;
  }
  SkeletonDraw_Animation(sprite, nullptr, nullptr, frame, x, y, xs, ys, angle, colour, alpha, nullptr);
}

// Poses at the game's rate (the pose has no sprite of its own), then
// delivers what it passed.
void Pose(CSkeletonInstance& k, float frame, float x, float y, float xs, float ys, float angle) {
  k.UpdatePose(frame, x, y, xs, ys, angle, Skeleton_GameFps());
  Skeleton_DeliverEvents(k);
}

}  // namespace

void SkeletonDraw_Sprite(CSprite* sprite, CInstance* instance, float frame, bool wrap, float x, float y,
                         float xs, float ys, float angle, uint32_t colour, float alpha) {
  CSkeletonSprite* k = sprite->skeleton;
  if (!k) return;
  if (instance) {
    CSkeletonInstance* own = instance->GetSkeletonInstance();
    if (wrap && own) frame = FmodPositive(frame, own->GetTrackFrameCount(Skeleton_RateOf(sprite), 0));
    CurrentDrawInstance = instance;
    DrawForDrawingInstance(k, frame, x, y, xs, ys, angle, colour, alpha);
    CurrentDrawInstance = nullptr;
    return;
  }
  if (wrap) {
    CInstance* drawing = CurrentDrawInstance;
    CSkeletonInstance* own = drawing ? drawing->GetSkeletonInstance() : nullptr;
    if (own) {
      frame =
          FmodPositive(frame, own->GetTrackFrameCount(Skeleton_RateOf(Sprite_Get(drawing->sprite_index)), 0));
    } else if (k->data && !k->data->animations.empty()) {
      frame = FmodPositive(frame, float(Skeleton_RateOf(sprite) * k->data->animations[0]->duration));
    }
  }
  DrawForDrawingInstance(k, frame, x, y, xs, ys, angle, colour, alpha);
}

void SkeletonDraw_Animation(CSkeletonSprite* sprite, const char* animation, const char* skin, float frame,
                            float x, float y, float xs, float ys, float angle, uint32_t colour, float alpha,
                            CInstance* owner) {
  skelkit::SetYDown(true);
  CSkeletonInstance* k = owner ? owner->GetSkeletonInstance() : nullptr;
  std::unique_ptr<CSkeletonInstance> temporary;
  if (!k) {
    temporary = std::make_unique<CSkeletonInstance>(sprite);
    k = temporary.get();
  }
  if (!k->skeleton) return;
  sprite->ChooseAnimation(*k, animation, skin);
  Pose(*k, frame, x, y, xs, ys, angle);
  sprite->DrawPosed(*k, colour, alpha, angle);
}

void SkeletonDraw_Time(CSkeletonSprite* sprite, const char* animation, const char* skin, float seconds,
                       float x, float y, float xs, float ys, float angle, uint32_t colour, float alpha) {
  skelkit::SetYDown(true);
  CSkeletonInstance k(sprite);
  if (!k.skeleton) return;
  const float frame = sprite->ChooseTime(k, animation, skin, seconds, Skeleton_GameFps());
  Pose(k, frame, x, y, xs, ys, angle);
  sprite->DrawPosed(k, colour, alpha, angle);
}

void SkeletonDraw_Instance(CSkeletonSprite* sprite, CSkeletonInstance* source, const char* animation,
                           const char* skin, float frame, float x, float y, float xs, float ys, float angle,
                           uint32_t colour, float alpha) {
  skelkit::SetYDown(true);
  CSkeletonInstance copy(nullptr);
  copy.CopyFrom(*source, Skeleton_GameFps());
  Skeleton_DeliverEvents(copy);
  sprite->ChooseCopy(copy, animation, skin);
  Pose(copy, frame, x, y, xs, ys, angle);
  sprite->ShowAttachmentsOf(copy, *source);
  sprite->DrawPosed(copy, colour, alpha, angle);
}

void SkeletonDraw_Collision(CSkeletonSprite* sprite, const char* animation, float frame, float x, float y,
                            float xs, float ys, float angle, const CSprite* rateSprite) {
  skelkit::SetYDown(true);
  CSkeletonInstance k(sprite);
  if (!k.skeleton) return;
  k.SetAnimation(animation, true);
  k.UpdatePose(frame, x, y, xs, ys, angle, Skeleton_RateOf(rateSprite));
  Skeleton_DeliverEvents(k);
  if (k.bounds) SkeletonBounds_Draw(*k.bounds);
}

void SkeletonDraw_FindSlots(CSkeletonSprite* sprite, CInstance* instance, const char* animation,
                            const char* skin, float frame, float x, float y, float xs, float ys, float angle,
                            float px, float py, int32_t list) {
  CDS_List* out = DsList_Get(list);
  if (!out) return;
  out->Clear();
  skelkit::SetYDown(true);
  CSkeletonInstance* k = instance ? instance->GetSkeletonInstance() : nullptr;
  std::unique_ptr<CSkeletonInstance> temporary;
  if (k) {
    if (animation) k->SetAnimation(animation, true);
    if (skin) k->SetSkinByName(skin);
  } else {
    temporary = std::make_unique<CSkeletonInstance>(sprite);
    k = temporary.get();
    k->SetAnimation(animation, true);
    k->SetSkinByName(skin);
  }
  if (!k->skeleton) return;
  if (instance)
    Skeleton_PoseInstance(*k, frame, x, y, xs, ys, angle, instance);
  else
    Pose(*k, frame, x, y, xs, ys, angle);
  Skeleton_ListSlotsAt(*k, px, py, list);
}

void SkeletonSprites_Install() {
  SpriteSkeletonHooks& s = Sprite_SkeletonHooks();
  s.loadBlock = SkeletonSprite_LoadBlock;
  s.loadFile = SkeletonSprite_LoadFile;
  s.destroy = SkeletonSprite_Destroy;
  s.loadFileAsync = SkeletonLoad_Start;
  s.readPages = SkeletonLoad_ReadPages;
  s.decodePages = SkeletonLoad_DecodePages;
  s.finishRequest = SkeletonLoad_Finish;
  s.draw = SkeletonDraw_Sprite;
  s.describe = SkeletonSprite_Describe;
  s.pageTextures = SkeletonSprite_PageTextures;
}
