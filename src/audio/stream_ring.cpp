#include "audio/stream_ring.h"

#include <algorithm>

StreamRing::StreamRing(std::unique_ptr<OggStream> source, bool looping)
    : channels(source->Channels()), rate(source->Rate()), loop(looping), source_(std::move(source)) {
  data.resize(kCapacity * static_cast<size_t>(channels));
}

void StreamRing::Fail(const char* why) {
  error = why;
  failed.store(true, std::memory_order_release);
}

void StreamRing::SkipTo(int64_t frame) {
  if (frame > 0 && !source_->Seek(frame)) Fail("the stream cannot seek to the offset");
}

void StreamRing::Fill() {
  if (failed.load(std::memory_order_relaxed) || finished.load(std::memory_order_relaxed)) return;
  uint64_t w = write.load(std::memory_order_relaxed);
  for (;;) {
    uint64_t space = kCapacity - (w - read.load(std::memory_order_acquire));
    if (space == 0) break;
    uint64_t run = std::min(space, kCapacity - w % kCapacity);
    long n = source_->Read(&data[(w % kCapacity) * static_cast<size_t>(channels)], static_cast<long>(run));
    if (n < 0) {
      Fail("the stream is damaged");
      return;
    }
    if (n == 0) {
      // A looping stream starts again; one that gives nothing between two
      // rewinds would spin, so it ends instead.
      if (loop && readSinceRewind_) {
        readSinceRewind_ = false;
        if (!source_->Seek(0)) {
          Fail("the stream cannot return to its start");
          return;
        }
        continue;
      }
      write.store(w, std::memory_order_release);
      finished.store(true, std::memory_order_release);
      return;
    }
    readSinceRewind_ = true;
    w += static_cast<uint64_t>(n);
    write.store(w, std::memory_order_release);
  }
}
