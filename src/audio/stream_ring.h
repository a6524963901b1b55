#pragma once
// The ring between the streaming thread, which decodes into it, and the
// mixer, which reads it: one writer, one reader, no lock. Frames are
// counted from the start of the stream; the ring holds [read, write).
#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "audio/ogg_decoder.h"

struct StreamRing {
  static constexpr uint64_t kCapacity = 16384;  // frames, about a third of a second

  StreamRing(std::unique_ptr<OggStream> source, bool looping);

  int32_t channels = 0;
  int32_t rate = 0;
  bool loop = false;
  std::vector<int16_t> data;
  std::atomic<uint64_t> write{0};     // advanced by the decoding side
  std::atomic<uint64_t> read{0};      // advanced by the mixer
  std::atomic<bool> finished{false};  // no frame follows `write`
  std::atomic<bool> failed{false};    // `error` says why
  std::atomic<bool> closed{false};    // its voice is gone: decoding stops
  std::string error;

  // The decoding side: fills the free space. Only one thread at a time.
  void Fill();
  // Skips the first frames (the play's offset) before anything is read.
  void SkipTo(int64_t frame);

  const int16_t* Frame(uint64_t frame) const {
    return &data[(frame % kCapacity) * static_cast<size_t>(channels)];
  }

 private:
  void Fail(const char* why);
  std::unique_ptr<OggStream> source_;
  bool readSinceRewind_ = false;
};
