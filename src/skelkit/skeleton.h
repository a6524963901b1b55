#pragma once
// A posed skeleton: bones with local values and world transforms, slots
// with colours and attachments, the draw order and the worn skin.
//
// World space: a skeleton's root bones hang off the skeleton's position and
// scale. With the y-down switch on (screens whose y grows downwards) the
// rig's y axis is flipped at the root, so a rig made with y up shows upright
// and its angles turn counter-clockwise on screen.
#include <string_view>
#include <vector>

#include "skelkit/data.h"

namespace skelkit {

class Attachment;
class Skeleton;
class Skin;

// Process-wide, main thread only.
void SetYDown(bool yDown);
bool YDown();

class Bone {
 public:
  Bone(BoneData* data, Skeleton* skeleton, Bone* parent);

  void SetToSetupPose();
  // From the parent's world transform (the skeleton's for a root) and the
  // local values; parents must be updated first.
  void UpdateWorldTransform();

  // Angles of the world x and y axes in degrees, lengths of the world axes.
  float WorldRotationX() const;
  float WorldRotationY() const;
  float WorldScaleX() const;
  float WorldScaleY() const;
  // A world point in this bone's space (the space its children's local
  // positions are given in). A degenerate transform gives (0, 0).
  void WorldToLocal(float worldX, float worldY, float* localX, float* localY) const;

  BoneData* data;
  Skeleton* skeleton;
  Bone* parent;
  float x = 0, y = 0, rotation = 0, scaleX = 1, scaleY = 1, shearX = 0, shearY = 0;
  float appliedRotation = 0;  // the rotation the last world transform used
  // World transform: x' = a*x + b*y + worldX, y' = c*x + d*y + worldY.
  float a = 1, b = 0, c = 0, d = 1, worldX = 0, worldY = 0;
};

class Slot {
 public:
  Slot(SlotData* data, Bone* bone) : data(data), bone(bone) {}

  SlotData* data;
  Bone* bone;
  Color color;
  bool hasDark = false;
  Color dark{0, 0, 0, 1};
  Attachment* attachment = nullptr;
};

class Skeleton {
 public:
  explicit Skeleton(SkeletonData* data);
  Skeleton(const Skeleton&) = delete;
  Skeleton& operator=(const Skeleton&) = delete;

  void UpdateWorldTransform();
  void SetToSetupPose();
  void SetBonesToSetupPose();
  // Colours, attachments (through the worn skin) and the draw order.
  void SetSlotsToSetupPose();

  Bone* FindBone(std::string_view name);
  Slot* FindSlot(std::string_view name);
  int FindSlotIndex(std::string_view name) const;

  // Putting on a skin: when another skin was worn, every slot that shows the
  // old skin's attachment of some name switches to the new skin's attachment
  // of that name, and keeps what it shows when the new skin has none. When no
  // skin was worn, every slot with a setup attachment shows the new skin's
  // attachment of that name when it has one. Null takes the skin off and
  // changes no slot.
  void SetSkin(Skin* skin);
  // False, and nothing changed, when the data has no skin of that name.
  bool SetSkinByName(std::string_view name);
  // The worn skin's attachment, else the data's default skin's; null for
  // none or an empty name.
  Attachment* GetAttachment(int slotIndex, std::string_view name) const;

  SkeletonData* data;
  std::vector<Bone> bones;  // data order
  std::vector<Slot> slots;  // data order
  std::vector<Slot*> drawOrder;
  Skin* skin = nullptr;
  Color color;
  float x = 0, y = 0, scaleX = 1, scaleY = 1;
};

}  // namespace skelkit
