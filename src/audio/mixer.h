#pragma once
// The mixer: up to kSlots voices summed, through the buses and the final
// limiter, into 16-bit stereo at kRate.
// Scripts' work reaches it as commands, taken at the start of a block only
// when the queue is free at that moment, so the device thread never waits.
// A voice that ends is reported through its slot's ended id.
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "audio/effects.h"
#include "audio/limiter.h"
#include "audio/pcm.h"
#include "audio/stream_ring.h"

constexpr int32_t kMixRate = 48000;
constexpr int32_t kMixSlots = 128;

struct MixCommand {
  enum Kind : uint8_t { Play, Stop, Pause, Resume, Gain, StopAll, Place, Effects, Seek } kind = Play;
  int32_t slot = 0;
  int32_t id = 0;
  // Play
  std::shared_ptr<const PcmSound> pcm;
  std::shared_ptr<StreamRing> ring;
  bool loop = false;
  double pitch = 1;
  int64_t offsetFrames = 0;  // into an in-memory sound
  // Play and Gain
  float gain = 1;
  int32_t rampFrames = 0;
  // Play and Place: each channel's share from the voice's position, and the
  // bus it goes through (0, the main bus, for none).
  float panLeft = 1, panRight = 1;
  int32_t bus = 0;
  // Effects: the bus's chain (slot names the bus).
  std::vector<EffectParams> effects;
};

// A block of the 16-bit mix, kept while capture is on.
struct AudioMixCapture {
  std::vector<int16_t> data;
  int32_t samples = 0;  // per channel
  int32_t channels = 2;
  int32_t bytesPerSample = 2;
};

class Mixer {
 public:
  // Main thread: hands over commands in order (clears the vector).
  void Submit(std::vector<MixCommand>* commands);
  // Device thread: takes the queue when free, then mixes `frames` frames.
  void Render(int16_t* out, int32_t frames);
  // Id of the last voice that ended in the slot (0 for none).
  int32_t EndedId(int32_t slot) const { return ended_[slot].load(std::memory_order_acquire); }
  // Drops every voice and queued command (device stopped).
  void Reset();
  // The voice's play position in source frames, as of the last block.
  uint64_t Position(int32_t slot) const { return position_[slot].load(std::memory_order_acquire); }
  // While on, each mixed block is kept; Captures hands them over.
  void SetCapture(bool on);
  std::vector<AudioMixCapture> Captures();

  struct Voice {
    int32_t id = 0;  // 0: free
    std::shared_ptr<const PcmSound> pcm;
    std::shared_ptr<StreamRing> ring;
    int32_t channels = 0;
    uint64_t pos = 0;   // source frames, 32.32 fixed point
    uint64_t step = 0;  // per output frame
    bool loop = false;
    bool paused = false;
    float gain = 1;
    float gainTarget = 1;
    float gainStep = 0;
    int32_t rampLeft = 0;
    int32_t rate = 0;
    float panLeft = 1, panRight = 1;
    int32_t bus = 0;
  };

 private:
  void Apply(MixCommand& c);
  void End(Voice& v, int32_t slot);
  // Adds the voice into acc; false when it ended.
  bool MixVoice(Voice& v, float* acc, int32_t frames);

  std::mutex queueMutex_;
  std::vector<MixCommand> queue_;
  std::vector<MixCommand> taken_;
  Voice voices_[kMixSlots];
  std::atomic<int32_t> ended_[kMixSlots] = {};
  std::atomic<uint64_t> position_[kMixSlots] = {};
  // Per bus: its chain and its block; bus 0 is the main bus.
  std::vector<EffectChain> chains_;
  std::vector<std::vector<float>> busAcc_;
  Limiter limiter_{kMixRate};
  std::atomic<bool> capture_{false};
  std::mutex captureMutex_;
  std::vector<AudioMixCapture> captures_;
};

// Fixed-point step for a source rate and pitch.
uint64_t Mixer_Step(int32_t rate, double pitch);
