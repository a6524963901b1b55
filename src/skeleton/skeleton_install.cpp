// Connecting skeleton sprites to the sprite table, instances and the sprite
// files, and the setup-pose sizes of new skeleton sprites.
#include "skeleton/skeleton.h"

#include <cfloat>
#include <cmath>
#include <vector>

#include "draw/sprite.h"
#include "draw/sprite_table.h"
#include "world/instance_hooks.h"
#include "skeleton/skeleton_async.h"
#include "skeleton/skeleton_instance.h"
#include "skeleton/skeleton_sprite.h"
#include "skelkit/skin.h"

namespace {

const CSkeletonSprite* SkeletonOf(int32_t sprite) {
  const CSprite* s = Sprite_Get(sprite);
  return s && s->type == SPRITE_TYPE_SKELETON ? s->skeleton : nullptr;
}

CSkeletonInstance* Create(int32_t sprite) { return new CSkeletonInstance(SkeletonOf(sprite)); }

CSkeletonInstance* Copy(const CSkeletonInstance* source) {
  auto* copy = new CSkeletonInstance(nullptr);
  copy->CopyFrom(*source);
  return copy;
}

void Destroy(CSkeletonInstance* skeleton) { delete skeleton; }

bool MadeFrom(const CSkeletonInstance* skeleton, int32_t sprite) {
  return skeleton->sprite != nullptr && skeleton->sprite == SkeletonOf(sprite);
}

float FrameCount(CSkeletonInstance* skeleton, int32_t sprite, int32_t track) {
  return skeleton->GetTrackFrameCount(Sprite_Get(sprite), track);
}

void ScaleFrame(CSkeletonInstance* skeleton, float factor) { skeleton->lastFrame *= factor; }

bool UpdateBounds(CSkeletonInstance* skeleton, float frame, float x, float y, float xs, float ys, float angle,
                  int32_t sprite) {
  return skeleton->UpdatePose(frame, x, y, xs, ys, angle, nullptr, Sprite_Get(sprite));
}

void DestroySprite(CSkeletonSprite* skeleton) { delete skeleton; }

void Extend(float box[4], float x, float y) {
  box[0] = std::trunc(std::min(box[0], x));
  box[1] = std::trunc(std::min(box[1], y));
  box[2] = std::trunc(std::max(box[2], x));
  box[3] = std::trunc(std::max(box[3], y));
}

}  // namespace

bool Skeleton_GetPoseBounds(skelkit::Skeleton* skeleton, float box[4]) {
  box[0] = box[1] = 2147483648.0f;
  box[2] = box[3] = -2147483648.0f;
  bool any = false;
  std::vector<float> world;
  for (skelkit::Slot& slot : skeleton->slots) {
    skelkit::Attachment* a = slot.attachment;
    if (!a) continue;
    if (a->kind == skelkit::AttachmentKind::Region) {
      world.resize(8);
      static_cast<skelkit::RegionAttachment*>(a)->ComputeWorldVertices(*slot.bone, world.data(), 0, 2);
    } else if (a->kind == skelkit::AttachmentKind::Mesh) {
      auto* mesh = static_cast<skelkit::MeshAttachment*>(a);
      world.resize(size_t(mesh->worldVerticesLength));
      mesh->ComputeWorldVertices(slot, 0, mesh->worldVerticesLength, world.data(), 0, 2);
    } else {
      continue;
    }
    for (size_t i = 0; i + 1 < world.size(); i += 2) Extend(box, world[i], world[i + 1]);
    any = true;
  }
  return any;
}

bool SkeletonSprite_GetSize(const CSkeletonSprite* sprite, int32_t* width, int32_t* height) {
  if (!sprite || !sprite->data) return false;
  CSkeletonInstance probe(sprite);
  skelkit::Skeleton& s = *probe.skeleton;
  float box[4];
  s.UpdateWorldTransform();
  bool found = Skeleton_GetPoseBounds(&s, box);
  for (size_t i = 0; !found && i < sprite->data->skins.size(); ++i) {
    s.SetSkin(sprite->data->skins[i].get());
    s.SetSlotsToSetupPose();
    s.UpdateWorldTransform();
    found = Skeleton_GetPoseBounds(&s, box);
  }
  if (!found) return false;
  *width = int32_t(box[2] - box[0] + 0.5f);
  *height = int32_t(box[3] - box[1] + 0.5f);
  return true;
}

bool SkeletonSprite_LoadFile(CSprite* sprite, const char* path) {
  auto* skeleton = new CSkeletonSprite();
  if (!skeleton->LoadFromFile(path, -1) || !skeleton->IsLoaded()) {
    delete skeleton;
    return false;
  }
  SkeletonSprite_Take(sprite, skeleton);
  return true;
}

void SkeletonSprite_Take(CSprite* sprite, CSkeletonSprite* skeleton) {
  const char* name = sprite->name;
  const int32_t index = sprite->spriteIndex;
  sprite->Free();
  sprite->name = name;
  sprite->spriteIndex = index;
  sprite->skeleton = skeleton;
  sprite->type = SPRITE_TYPE_SKELETON;
  sprite->frameCount = kSkeletonFrameCount;
  int32_t w = 0, h = 0;
  if (SkeletonSprite_GetSize(skeleton, &w, &h)) sprite->width = w, sprite->height = h;
}

void Skeleton_Install() {
  InstanceSkeletonHooks& h = Instance_Hooks().skeletons;
  h.create = Create;
  h.copy = Copy;
  h.destroy = Destroy;
  h.madeFrom = MadeFrom;
  h.animationFrameCount = FrameCount;
  h.scaleFrame = ScaleFrame;
  h.updateBounds = UpdateBounds;
  SpriteSkeletonHooks& s = Sprite_SkeletonHooks();
  s.loadBlock = SkeletonSprite_LoadBlock;
  s.loadFile = SkeletonSprite_LoadFile;
  s.destroy = DestroySprite;
  s.draw = SkeletonSprite_DrawSprite;
  s.describe = [](const CSkeletonSprite* skeleton, SpriteSkeletonInfo* out) { skeleton->Describe(out); };
  s.pageTextures = [](const CSkeletonSprite* skeleton) { return skeleton->GetAtlasPageTextures(); };
  Skeleton_InstallCollision();
  Skeleton_InstallAsync();
}
