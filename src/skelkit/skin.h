#pragma once
// A skin: the attachments a skeleton can show, each under a slot index and a
// name. Attachments are shared between skins (a combined skin holds the same
// attachments as the skins it was made from).
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "skelkit/attachments.h"

namespace skelkit {

class Skin {
 public:
  struct Entry {
    int slotIndex;
    std::string name;
    std::shared_ptr<Attachment> attachment;
  };

  explicit Skin(std::string name) : name_(std::move(name)) {}

  const std::string& Name() const { return name_; }
  // Adds or replaces the attachment under (slot index, name).
  void SetAttachment(int slotIndex, const std::string& name, std::shared_ptr<Attachment> attachment);
  // Adds every entry of another skin, replacing entries of the same key.
  void AddSkin(const Skin& other);
  Attachment* GetAttachment(int slotIndex, std::string_view name) const;
  // In the order they were added.
  const std::vector<Entry>& Entries() const { return entries_; }

 private:
  std::string name_;
  std::vector<Entry> entries_;
  std::vector<std::vector<uint32_t>> bySlot_;  // entry indexes per slot index
};

}  // namespace skelkit
