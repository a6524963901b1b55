// Skeleton sprites as sprites see them: loading a rig file into a sprite,
// taking over a sprite, freeing and describing, and the setup-pose sizes of
// new skeleton sprites.
#include "skeleton/skeleton.h"

#include <cfloat>
#include <cmath>
#include <vector>

#include "draw/sprites/sprite.h"
#include "skeleton/skeleton_instance.h"
#include "skeleton/skeleton_sprite.h"
#include "skelkit/skin.h"

namespace {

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

bool CSprite::GetSkeletonSize(const CSkeletonSprite* sprite, int32_t* width, int32_t* height) {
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
  if (CSprite::GetSkeletonSize(skeleton, &w, &h)) sprite->width = w, sprite->height = h;
}

void SkeletonSprite_Destroy(CSkeletonSprite* skeleton) {
  delete skeleton;
}

void SkeletonSprite_Describe(const CSkeletonSprite* skeleton, SpriteSkeletonInfo* out) {
  skeleton->Describe(out);
}

std::vector<int32_t> SkeletonSprite_PageTextures(const CSkeletonSprite* skeleton) {
  return skeleton->GetAtlasPageTextures();
}
