// Skins: attachments under (slot index, name).
#include "skelkit/skin.h"

namespace skelkit {

void Skin::SetAttachment(int slotIndex, const std::string& name, std::shared_ptr<Attachment> attachment) {
  if (slotIndex < 0) return;
  if (size_t(slotIndex) >= bySlot_.size()) bySlot_.resize(size_t(slotIndex) + 1);
  for (uint32_t i : bySlot_[size_t(slotIndex)]) {
    if (entries_[i].name == name) {
      entries_[i].attachment = std::move(attachment);
      return;
    }
  }
  bySlot_[size_t(slotIndex)].push_back(uint32_t(entries_.size()));
  entries_.push_back(Entry{slotIndex, name, std::move(attachment)});
}

void Skin::AddSkin(const Skin& other) {
  if (&other == this) return;
  for (const Entry& e : other.entries_) SetAttachment(e.slotIndex, e.name, e.attachment);
}

Attachment* Skin::GetAttachment(int slotIndex, std::string_view name) const {
  if (slotIndex < 0 || size_t(slotIndex) >= bySlot_.size()) return nullptr;
  for (uint32_t i : bySlot_[size_t(slotIndex)]) {
    if (entries_[i].name == name) return entries_[i].attachment.get();
  }
  return nullptr;
}

}  // namespace skelkit
