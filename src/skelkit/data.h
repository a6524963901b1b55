#pragma once
// The shared, read-only-at-run-time description of a rig: bones, slots,
// skins, events and animations, as the reader builds it. Skeletons posed from
// it keep references into it, so it outlives them.
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace skelkit {

class Animation;
class Skin;

struct Color {
  float r = 1, g = 1, b = 1, a = 1;
  // Each component into [0, 1].
  void Clamp();
};

enum class BlendMode { Normal, Additive, Multiply, Screen };

struct BoneData {
  int index = 0;
  std::string name;
  BoneData* parent = nullptr;  // null for a root
  float length = 0;
  float x = 0, y = 0, rotation = 0;  // rotation in degrees, counter-clockwise
  float scaleX = 1, scaleY = 1, shearX = 0, shearY = 0;
  bool inheritRotation = true, inheritScale = true;
};

struct SlotData {
  int index = 0;
  std::string name;
  BoneData* bone = nullptr;
  Color color;
  bool hasDark = false;
  Color dark{0, 0, 0, 1};
  std::string attachmentName;  // empty: the slot shows nothing in the setup pose
  BlendMode blendMode = BlendMode::Normal;
};

struct EventData {
  std::string name;
  int intValue = 0;
  float floatValue = 0;
  std::string stringValue;
};

class SkeletonData {
 public:
  SkeletonData();
  ~SkeletonData();
  SkeletonData(const SkeletonData&) = delete;
  SkeletonData& operator=(const SkeletonData&) = delete;

  // Lookups by exact name; null (or -1) when there is none.
  BoneData* FindBone(std::string_view name) const;
  SlotData* FindSlot(std::string_view name) const;
  int FindSlotIndex(std::string_view name) const;
  Skin* FindSkin(std::string_view name) const;
  EventData* FindEvent(std::string_view name) const;
  Animation* FindAnimation(std::string_view name) const;

  // In data order: bones parent before child, slots in setup draw order.
  std::vector<std::unique_ptr<BoneData>> bones;
  std::vector<std::unique_ptr<SlotData>> slots;
  std::vector<std::unique_ptr<Skin>> skins;
  std::vector<std::unique_ptr<EventData>> events;
  std::vector<std::unique_ptr<Animation>> animations;
  Skin* defaultSkin = nullptr;  // one of skins, or null
};

}  // namespace skelkit
