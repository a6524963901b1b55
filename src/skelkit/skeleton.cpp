// Bones, slots and skeletons: setup pose, world transforms, skins.
#include "skelkit/skeleton.h"

#include <cmath>

#include "skelkit/skin.h"

namespace skelkit {

namespace {

bool gYDown = false;

constexpr float kDegToRad = 3.14159265358979323846f / 180.0f;
constexpr float kRadToDeg = 180.0f / 3.14159265358979323846f;

float Sign(float v) {
  return v < 0 ? -1.0f : 1.0f;
}

// Cosine and sine of an angle in degrees, exact at whole quarter turns, so
// that bones at 0, 90, 180 or 270 degrees keep exactly upright axes.
// Inside the range the whole-number test truncates (no floor call).
inline void CosSin(float degrees, float* c, float* s) {
  const float quarters = degrees / 90;
  if (std::fabs(quarters) < 1e6f && quarters == float(int(quarters))) {
    static const float kCos[4] = {1, 0, -1, 0}, kSin[4] = {0, 1, 0, -1};
    const int q = int(quarters) & 3;
    *c = kCos[q], *s = kSin[q];
    return;
  }
  *c = std::cos(degrees * kDegToRad);
  *s = std::sin(degrees * kDegToRad);
}

// What the roots hang off: the skeleton's position and axes, y flipped
// under the y-down switch.
struct RootFrame {
  float scaleX, scaleY, x, y;
};

RootFrame RootOf(const Skeleton& s) {
  return {s.scaleX, gYDown ? -s.scaleY : s.scaleY, s.x, s.y};
}

// The parent's world matrix as this bone inherits it: whole, without its
// scale (unit axes), without its rotation (axis lengths on the skeleton's
// axes) or neither (the skeleton's axes, keeping only its flips).
inline void UpdateWorld(Bone& bone, const RootFrame& root) {
  bone.appliedRotation = bone.rotation;
  float cx, sx, cy, sy;
  CosSin(bone.rotation + bone.shearX, &cx, &sx);
  CosSin(bone.rotation + 90 + bone.shearY, &cy, &sy);
  const float la = cx * bone.scaleX, lb = cy * bone.scaleY;
  const float lc = sx * bone.scaleX, ld = sy * bone.scaleY;

  float pa, pb, pc, pd, px, py;
  if (const Bone* parent = bone.parent) {
    pa = parent->a, pb = parent->b, pc = parent->c, pd = parent->d;
    px = parent->worldX, py = parent->worldY;
  } else {
    pa = root.scaleX, pb = 0, pc = 0, pd = root.scaleY;
    px = root.x, py = root.y;
  }
  bone.worldX = pa * bone.x + pb * bone.y + px;
  bone.worldY = pc * bone.x + pd * bone.y + py;

  const BoneData& data = *bone.data;
  if (!data.inheritRotation || !data.inheritScale) {
    const float flipX = Sign(root.scaleX), flipY = Sign(root.scaleY);
    const float lenX = std::sqrt(pa * pa + pc * pc), lenY = std::sqrt(pb * pb + pd * pd);
    if (data.inheritRotation) {
      if (lenX > 0) pa /= lenX, pc /= lenX;
      if (lenY > 0) pb /= lenY, pd /= lenY;
    } else if (data.inheritScale) {
      pa = lenX * flipX, pb = 0, pc = 0, pd = lenY * flipY;
    } else {
      pa = flipX, pb = 0, pc = 0, pd = flipY;
    }
  }
  bone.a = pa * la + pb * lc;
  bone.b = pa * lb + pb * ld;
  bone.c = pc * la + pd * lc;
  bone.d = pc * lb + pd * ld;
}

}  // namespace

void SetYDown(bool yDown) {
  gYDown = yDown;
}
bool YDown() {
  return gYDown;
}

Bone::Bone(BoneData* data, Skeleton* skeleton, Bone* parent)
    : data(data), skeleton(skeleton), parent(parent) {
  SetToSetupPose();
}

void Bone::SetToSetupPose() {
  x = data->x;
  y = data->y;
  rotation = data->rotation;
  scaleX = data->scaleX;
  scaleY = data->scaleY;
  shearX = data->shearX;
  shearY = data->shearY;
}

void Bone::UpdateWorldTransform() {
  UpdateWorld(*this, RootOf(*skeleton));
}

float Bone::WorldRotationX() const {
  return std::atan2(c, a) * kRadToDeg;
}
float Bone::WorldRotationY() const {
  return std::atan2(d, b) * kRadToDeg;
}
float Bone::WorldScaleX() const {
  return std::sqrt(a * a + c * c);
}
float Bone::WorldScaleY() const {
  return std::sqrt(b * b + d * d);
}

void Bone::WorldToLocal(float wx, float wy, float* lx, float* ly) const {
  const float det = a * d - b * c;
  if (det == 0 || !std::isfinite(det)) {
    *lx = 0, *ly = 0;
    return;
  }
  const float dx = wx - worldX, dy = wy - worldY;
  *lx = (dx * d - dy * b) / det;
  *ly = (dy * a - dx * c) / det;
}

Skeleton::Skeleton(SkeletonData* data) : data(data) {
  bones.reserve(data->bones.size());
  for (const auto& bd : data->bones) {
    Bone* parent = bd->parent ? &bones[size_t(bd->parent->index)] : nullptr;
    bones.emplace_back(bd.get(), this, parent);
  }
  slots.reserve(data->slots.size());
  for (const auto& sd : data->slots) slots.emplace_back(sd.get(), &bones[size_t(sd->bone->index)]);
  SetSlotsToSetupPose();
}

void Skeleton::UpdateWorldTransform() {
  const RootFrame root = RootOf(*this);
  for (Bone& bone : bones) UpdateWorld(bone, root);
}

void Skeleton::SetToSetupPose() {
  SetBonesToSetupPose();
  SetSlotsToSetupPose();
}

void Skeleton::SetBonesToSetupPose() {
  for (Bone& bone : bones) bone.SetToSetupPose();
}

void Skeleton::SetSlotsToSetupPose() {
  drawOrder.clear();
  for (Slot& slot : slots) {
    drawOrder.push_back(&slot);
    const SlotData& d = *slot.data;
    slot.color = d.color;
    slot.hasDark = d.hasDark;
    slot.dark = d.dark;
    slot.attachment = GetAttachment(d.index, d.attachmentName);
  }
}

Bone* Skeleton::FindBone(std::string_view name) {
  for (Bone& bone : bones) {
    if (bone.data->name == name) return &bone;
  }
  return nullptr;
}

Slot* Skeleton::FindSlot(std::string_view name) {
  for (Slot& slot : slots) {
    if (slot.data->name == name) return &slot;
  }
  return nullptr;
}

int Skeleton::FindSlotIndex(std::string_view name) const {
  return data->FindSlotIndex(name);
}

void Skeleton::SetSkin(Skin* newSkin) {
  if (newSkin == skin) return;
  if (newSkin) {
    if (skin) {
      for (const Skin::Entry& e : skin->Entries()) {
        if (e.slotIndex < 0 || size_t(e.slotIndex) >= slots.size()) continue;
        Slot& slot = slots[size_t(e.slotIndex)];
        if (slot.attachment != e.attachment.get()) continue;
        if (Attachment* other = newSkin->GetAttachment(e.slotIndex, e.name)) slot.attachment = other;
      }
    } else {
      for (Slot& slot : slots) {
        const std::string& name = slot.data->attachmentName;
        if (name.empty()) continue;
        if (Attachment* a = newSkin->GetAttachment(slot.data->index, name)) slot.attachment = a;
      }
    }
  }
  skin = newSkin;
}

bool Skeleton::SetSkinByName(std::string_view name) {
  Skin* found = data->FindSkin(name);
  if (!found) return false;
  SetSkin(found);
  return true;
}

Attachment* Skeleton::GetAttachment(int slotIndex, std::string_view name) const {
  if (name.empty()) return nullptr;
  if (skin) {
    if (Attachment* a = skin->GetAttachment(slotIndex, name)) return a;
  }
  return data->defaultSkin ? data->defaultSkin->GetAttachment(slotIndex, name) : nullptr;
}

}  // namespace skelkit
