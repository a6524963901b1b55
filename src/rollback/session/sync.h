#pragma once
// The frame synchroniser: a ring of the last 22 saved frame states, saved
// and loaded through the listener and checksummed.
#include <cstdint>

class SessionListener;

// Fletcher-32 over little-endian signed 16-bit words (an odd last byte
// added unsigned); an empty blob gives 0xFFFFFFFF.
uint32_t Rollback_Checksum(const uint8_t* bytes, int32_t length);

struct SavedFrame {
  uint8_t* state = nullptr;
  int32_t size = 0;
  int32_t* instances = nullptr;
  int32_t instancesLength = 0;
  int32_t frame = -1;
  int32_t reserved = 0;
  int32_t checksum = 0;
};

struct SyncConfig {
  SessionListener* listener = nullptr;
  int32_t predictionFrames = 0;
  int32_t players = 0;
  int32_t inputSize = 0;
};

class Sync {
 public:
  static constexpr int32_t kSavedFrames = 22;
  explicit Sync(SessionListener* listener) : listener_(listener) {}
  ~Sync();
  Sync(const Sync&) = delete;
  Sync& operator=(const Sync&) = delete;

  void Init(const SyncConfig& config);
  void SaveCurrentFrame();
  // Fatal when the frame is no longer in the ring or was saved empty.
  void LoadFrame(int32_t frame);
  void IncrementFrame();
  const SavedFrame& GetLastSavedFrame() const;
  int32_t FrameCount() const { return frameCount_; }

 private:
  void FreeSlot(SavedFrame* slot);
  SessionListener* listener_;
  SavedFrame frames_[kSavedFrames];
  int32_t lastSavedFrame_ = -1;
  SyncConfig config_;
  int32_t frameCount_ = 0;
  int32_t reserved_ = 0;
};
