// Bones and slots as ds_maps and ds_lists. Every map access holds DsMutex:
// the data-structure tables are shared with other threads.
#include <cmath>

#include "core/values/conversions.h"
#include "draw/sprites/sprite.h"
#include "ds/collections/ds_list.h"
#include "ds/collections/ds_map.h"
#include "ds/collections/ds_registry.h"
#include "skeleton/skeleton_instance.h"
#include "skeleton/skeleton_sprite.h"
#include "skelkit/animation.h"
#include "skelkit/skin.h"

namespace {

constexpr double kPi = 3.1415927410125732;

// Holds DsMutex for a scope.
struct DsLock {
  DsLock() { DsMutex_Lock(nullptr); }
  ~DsLock() { DsMutex_Unlock(); }
};

template <typename List, typename Name>
void AppendNames(int32_t list, const List& items, Name name) {
  CDS_List* l = DsList_Get(list);
  if (!l) return;
  for (const auto& item : items) {
    RValue text(name(*item).c_str());
    l->Add(&text);
  }
}

void AppendSlotMap(CDS_List* list, const std::string& name, const std::string& bone,
                   const std::string& attachment) {
  const int32_t map = DsMap_CreateWithValues(3, "name", 0.0, name.c_str(), "bone", 0.0, bone.c_str(),
                                             "attachment", 0.0, attachment.c_str());
  RValue index{double(map)};
  list->Add(&index);
}

// The bone's world position in room space: turned by the owner's angle
// about the skeleton's position.
void RoomPosition(const skelkit::Skeleton& s, const skelkit::Bone& bone, double angle, double* x, double* y) {
  const double a = -angle * kPi / 180, c = std::cos(a), sn = std::sin(a);
  const double dx = double(bone.worldX) - s.x, dy = double(bone.worldY) - s.y;
  *x = c * dx - sn * dy + s.x;
  *y = sn * dx + c * dy + s.y;
}

}  // namespace

bool DsMap_ReadFloatKey(int32_t map, const char* key, float* out) {
  CDS_Map* m = DsMap_Get(map);
  if (!m) return false;
  RValue k(key);
  const DsMapEntry* e = m->Find(&k);
  if (!e) return false;
  *out = float(RValue_AsReal(&e->value));
  return true;
}

void CSkeletonSprite::ListAnimations(int32_t list) const {
  if (data) AppendNames(list, data->animations, [](const skelkit::Animation& a) { return a.name; });
}
void CSkeletonSprite::ListSkins(int32_t list) const {
  if (data) AppendNames(list, data->skins, [](const skelkit::Skin& s) { return s.Name(); });
}
void CSkeletonSprite::ListBones(int32_t list) const {
  if (data) AppendNames(list, data->bones, [](const skelkit::BoneData& b) { return b.name; });
}
void CSkeletonSprite::ListSlots(int32_t list) const {
  if (data) AppendNames(list, data->slots, [](const skelkit::SlotData& s) { return s.name; });
}

void CSkeletonSprite::ListSlotMaps(int32_t list) const {
  CDS_List* l = DsList_Get(list);
  if (!l || !data) return;
  for (const auto& slot : data->slots) AppendSlotMap(l, slot->name, slot->bone->name, slot->attachmentName);
}

void CSkeletonSprite::Describe(SpriteSkeletonInfo* out) const {
  out->pageTextures = GetAtlasPageTextures();
  out->premultiplied = premultiplied;
  out->hasRig = data != nullptr;
  if (!data) return;
  for (const auto& a : data->animations) out->animations.push_back(a->name);
  for (const auto& skin : data->skins) out->skins.push_back(skin->Name());
  for (const auto& b : data->bones) {
    SpriteSkeletonInfo::Bone& bone = out->bones.emplace_back();
    bone.name = b->name;
    bone.hasParent = b->parent != nullptr;
    if (b->parent) bone.parent = b->parent->name;
    bone.index = b->index;
    bone.length = b->length;
    bone.x = b->x, bone.y = b->y, bone.rotation = b->rotation;
    bone.scaleX = b->scaleX, bone.scaleY = b->scaleY, bone.shearX = b->shearX, bone.shearY = b->shearY;
    bone.transformMode = (b->inheritRotation ? 0 : 1) | (b->inheritScale ? 0 : 2);
  }
  for (const auto& s : data->slots) {
    SpriteSkeletonInfo::Slot& slot = out->slots.emplace_back();
    slot.name = s->name;
    slot.index = s->index;
    slot.bone = s->bone ? s->bone->name : "(none)";
    slot.attachment = s->attachmentName;
    slot.red = s->color.r, slot.green = s->color.g, slot.blue = s->color.b, slot.alpha = s->color.a;
    slot.blendMode = int32_t(s->blendMode);
    slot.hasDark = s->hasDark;
    if (s->hasDark) {
      slot.darkRed = s->dark.r, slot.darkGreen = s->dark.g;
      slot.darkBlue = s->dark.b, slot.darkAlpha = s->dark.a;
    }
    slot.attachments = GetSlotAttachmentNames(s->name.c_str());
  }
}

void CSkeletonInstance::ListSlotMaps(int32_t list) const {
  CDS_List* l = DsList_Get(list);
  if (!l || !skeleton) return;
  for (const skelkit::Slot& slot : skeleton->slots) {
    if (!slot.data) continue;
    AppendSlotMap(l, slot.data->name, slot.bone->data->name,
                  slot.attachment ? slot.attachment->name : "(none)");
  }
}

bool CSkeletonInstance::GetBoneData(const char* name, int32_t map) {
  const skelkit::Bone* bone = skeleton && name ? skeleton->FindBone(name) : nullptr;
  if (!bone) return false;
  DsLock lock;
  CDS_Map* m = DsMap_Get(map);
  if (!m) return false;
  const skelkit::BoneData& d = *bone->data;
  m->Clear();
  m->AddStringKey("length", d.length, nullptr);
  m->AddStringKey("x", d.x, nullptr);
  m->AddStringKey("y", d.y, nullptr);
  m->AddStringKey("angle", d.rotation, nullptr);
  m->AddStringKey("xscale", d.scaleX, nullptr);
  m->AddStringKey("yscale", d.scaleY, nullptr);
  m->AddStringKey("parent", 0, d.parent ? d.parent->name.c_str() : "");
  return true;
}

bool CSkeletonInstance::SetBoneData(const char* name, int32_t map) {
  skelkit::Bone* bone = skeleton && name ? skeleton->FindBone(name) : nullptr;
  if (!bone) return false;
  DsLock lock;
  if (!DsMap_Get(map)) return false;
  skelkit::BoneData& d = *bone->data;
  DsMap_ReadFloatKey(map, "length", &d.length);
  DsMap_ReadFloatKey(map, "x", &d.x);
  DsMap_ReadFloatKey(map, "y", &d.y);
  DsMap_ReadFloatKey(map, "angle", &d.rotation);
  DsMap_ReadFloatKey(map, "xscale", &d.scaleX);
  DsMap_ReadFloatKey(map, "yscale", &d.scaleY);
  return true;
}

bool CSkeletonInstance::GetBoneState(double angle, const char* name, int32_t map) {
  const skelkit::Bone* bone = skeleton && name ? skeleton->FindBone(name) : nullptr;
  if (!bone) return false;
  DsLock lock;
  CDS_Map* m = DsMap_Get(map);
  if (!m) return false;
  double wx = 0, wy = 0;
  RoomPosition(*skeleton, *bone, angle, &wx, &wy);
  m->Clear();
  m->AddStringKey("x", bone->x, nullptr);
  m->AddStringKey("y", bone->y, nullptr);
  m->AddStringKey("angle", bone->rotation, nullptr);
  m->AddStringKey("xscale", bone->scaleX, nullptr);
  m->AddStringKey("yscale", bone->scaleY, nullptr);
  if (bone->parent) m->AddStringKey("parent", 0, bone->parent->data->name.c_str());
  m->AddStringKey("worldX", wx, nullptr);
  m->AddStringKey("worldY", wy, nullptr);
  m->AddStringKey("worldAngleX", bone->WorldRotationX() - angle, nullptr);
  m->AddStringKey("worldAngleY", bone->WorldRotationY() - angle, nullptr);
  m->AddStringKey("worldScaleX", bone->WorldScaleX(), nullptr);
  m->AddStringKey("worldScaleY", bone->WorldScaleY(), nullptr);
  m->AddStringKey("appliedAngle", bone->appliedRotation, nullptr);
  return true;
}

bool CSkeletonInstance::SetBoneState(double angle, const char* name, int32_t map) {
  skelkit::Bone* bone = skeleton && name ? skeleton->FindBone(name) : nullptr;
  if (!bone) return false;
  DsLock lock;
  if (!DsMap_Get(map)) return false;
  DsMap_ReadFloatKey(map, "angle", &bone->rotation);
  DsMap_ReadFloatKey(map, "xscale", &bone->scaleX);
  DsMap_ReadFloatKey(map, "yscale", &bone->scaleY);
  double rx = 0, ry = 0;
  RoomPosition(*skeleton, *bone, angle, &rx, &ry);
  float worldX = float(rx), worldY = float(ry);
  DsMap_ReadFloatKey(map, "worldX", &worldX);
  DsMap_ReadFloatKey(map, "worldY", &worldY);
  // Back into the skeleton's unturned space.
  const double a = angle * kPi / 180, c = std::cos(a), sn = std::sin(a);
  const double dx = double(worldX) - skeleton->x, dy = double(worldY) - skeleton->y;
  const float x = float(c * dx - sn * dy + skeleton->x), y = float(sn * dx + c * dy + skeleton->y);
  if (std::fabs(x - bone->worldX) <= 0.01f && std::fabs(y - bone->worldY) <= 0.01f) {
    DsMap_ReadFloatKey(map, "x", &bone->x);
    DsMap_ReadFloatKey(map, "y", &bone->y);
  } else {
    const skelkit::Bone* space = bone->parent ? bone->parent : bone;
    space->WorldToLocal(x, y, &bone->x, &bone->y);
  }
  return true;
}

float CSkeletonInstance::GetSlotAlpha(const char* name) const {
  const skelkit::Slot* slot = skeleton && name ? skeleton->FindSlot(name) : nullptr;
  return slot ? slot->color.a : 1;
}

uint32_t CSkeletonInstance::GetSlotColour(const char* name) const {
  const skelkit::Slot* slot = skeleton && name ? skeleton->FindSlot(name) : nullptr;
  if (!slot) return 0xFFFFFFFFu;
  skelkit::Color c = slot->color;
  c.Clamp();
  return uint32_t(int32_t(c.r * 255)) | uint32_t(int32_t(c.g * 255)) << 8 |
         uint32_t(int32_t(c.b * 255)) << 16 | 0xFF000000u;
}

void CSkeletonInstance::SetSlotAlpha(const char* name, float alpha) {
  skelkit::Slot* slot = skeleton && name ? skeleton->FindSlot(name) : nullptr;
  if (slot) slot->color.a = alpha;
}

void CSkeletonInstance::SetSlotColour(const char* name, uint32_t colour) {
  skelkit::Slot* slot = skeleton && name ? skeleton->FindSlot(name) : nullptr;
  if (!slot) return;
  slot->color.r = float(colour & 0xFF) / 255;
  slot->color.g = float((colour >> 8) & 0xFF) / 255;
  slot->color.b = float((colour >> 16) & 0xFF) / 255;
}
