#include "rollback/session/sync.h"

#include "rollback/session/session_listener.h"
#include "rollback/session/session_log.h"

namespace {
constexpr const char* kFile = "multiplayer/lib/sync";

int32_t SlotOf(int32_t frame) {
  const int32_t slot = frame % Sync::kSavedFrames;
  return slot < 0 ? slot + Sync::kSavedFrames : slot;
}
}  // namespace

uint32_t Rollback_Checksum(const uint8_t* bytes, int32_t length) {
  int32_t a = 65535, b = 65535;
  int32_t words = length > 0 ? length / 2 : 0;
  const uint8_t* p = bytes;
  while (words > 0) {
    const int32_t block = words > 360 ? 360 : words;
    words -= block;
    for (int32_t k = 0; k < block; ++k, p += 2) {
      const auto w = static_cast<int16_t>(static_cast<uint16_t>(p[0] | (p[1] << 8)));
      a += w;
      b += a;
    }
    a = (a & 65535) + (a >> 16);
    b = (b & 65535) + (b >> 16);
  }
  if (length > 0 && (length & 1)) {
    a += bytes[length - 1];
    b += a;
  }
  const uint32_t high = static_cast<uint32_t>((b >> 16) + (b & 65535));
  const uint32_t low = static_cast<uint32_t>((a >> 16) + (a & 65535));
  return (high << 16) | low;
}

Sync::~Sync() {
  for (SavedFrame& slot : frames_) FreeSlot(&slot);
}

void Sync::FreeSlot(SavedFrame* slot) {
  if (slot->state) listener_->FreeBuffer(slot->state);
  if (slot->instances) listener_->FreeBuffer(slot->instances);
  slot->state = nullptr;
  slot->instances = nullptr;
  slot->size = 0;
  slot->instancesLength = 0;
}

void Sync::Init(const SyncConfig& config) {
  config_ = config;
  frameCount_ = 0;
}

void Sync::SaveCurrentFrame() {
  SavedFrame* slot = &frames_[SlotOf(frameCount_)];
  FreeSlot(slot);
  slot->frame = frameCount_;
  slot->reserved = reserved_;
  listener_->SaveGameState(&slot->state, &slot->size, &slot->instances, &slot->instancesLength);
  slot->checksum = static_cast<int32_t>(Rollback_Checksum(slot->state, slot->state ? slot->size : 0));
  Rollback_Log("=== Saved frame info %d (size: %d  checksum: %08x).\n", slot->frame, slot->size,
               static_cast<uint32_t>(slot->checksum));
  lastSavedFrame_ = frameCount_;
}

void Sync::LoadFrame(int32_t frame) {
  SavedFrame* slot = &frames_[SlotOf(frame)];
  if (slot->frame != frame) Rollback_Assert("state->frame == frame", kFile, 273);
  Rollback_Log("=== Loading frame info %d (size: %d  checksum: %08x).\n", slot->frame, slot->size,
               static_cast<uint32_t>(slot->checksum));
  if (!slot->state || !slot->size) Rollback_Assert("state->state && state->state_size", kFile, 277);
  listener_->LoadGameState(slot->state, slot->size, slot->instances, slot->instancesLength);
  frameCount_ = slot->frame;
  lastSavedFrame_ = slot->frame;
}

void Sync::IncrementFrame() {
  ++frameCount_;
  SaveCurrentFrame();
}

const SavedFrame& Sync::GetLastSavedFrame() const {
  return frames_[SlotOf(lastSavedFrame_ < 0 ? 0 : lastSavedFrame_)];
}
