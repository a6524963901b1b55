#pragma once
// A skin made by scripts from other skins (skeleton_skin_create): a
// collected struct (object kind 23) that stays in the keep-alive container
// while some skeleton instance wears it.
#include <cstdint>
#include <memory>

#include "core/objects/object_base.h"
#include "skelkit/skin.h"

constexpr int32_t OBJECT_KIND_SKELETON_SKIN = 23;

class CSkeletonSkin : public KKObjectBase {
 public:
  CSkeletonSkin();
  ~CSkeletonSkin() override;
  void Free() override;
  void FreeDeferred(GCDeferredList* list) override;
  // The base's, then the skin goes with the struct when it owns it.
  void ClearWeakRefs() override;

  std::unique_ptr<skelkit::Skin> skin;
  bool ownsSkin = false;
  int32_t useCount = 0;
};
