// Lookups in a rig's data.
#include "skelkit/data.h"

#include <algorithm>

#include "skelkit/animation.h"
#include "skelkit/skin.h"

namespace skelkit {

void Color::Clamp() {
  r = std::clamp(r, 0.0f, 1.0f);
  g = std::clamp(g, 0.0f, 1.0f);
  b = std::clamp(b, 0.0f, 1.0f);
  a = std::clamp(a, 0.0f, 1.0f);
}

SkeletonData::SkeletonData() = default;
SkeletonData::~SkeletonData() = default;

namespace {

template <typename T>
T* FindNamed(const std::vector<std::unique_ptr<T>>& list, std::string_view name) {
  for (const auto& item : list) {
    if (item->name == name) return item.get();
  }
  return nullptr;
}

}  // namespace

BoneData* SkeletonData::FindBone(std::string_view name) const {
  return FindNamed(bones, name);
}
SlotData* SkeletonData::FindSlot(std::string_view name) const {
  return FindNamed(slots, name);
}
EventData* SkeletonData::FindEvent(std::string_view name) const {
  return FindNamed(events, name);
}
Animation* SkeletonData::FindAnimation(std::string_view name) const {
  return FindNamed(animations, name);
}

int SkeletonData::FindSlotIndex(std::string_view name) const {
  const SlotData* slot = FindSlot(name);
  return slot ? slot->index : -1;
}

Skin* SkeletonData::FindSkin(std::string_view name) const {
  for (const auto& skin : skins) {
    if (skin->Name() == name) return skin.get();
  }
  return nullptr;
}

}  // namespace skelkit
