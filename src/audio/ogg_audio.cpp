#include "audio/ogg_audio.h"

#include <algorithm>
#include <chrono>

namespace {

COggAudio g_OggAudio;

bool Done(const std::shared_ptr<StreamRing>& r) {
  return r->closed.load(std::memory_order_acquire) || r->failed.load(std::memory_order_acquire) ||
         r->finished.load(std::memory_order_acquire);
}

}  // namespace

COggAudio& OggAudio() {
  return g_OggAudio;
}

COggAudio::COggAudio() = default;

COggAudio::~COggAudio() {
  StopThread();
}

void COggAudio::StartThread() {
  std::lock_guard<std::mutex> lock(mutex_);
  if (running_) return;
  running_ = true;
  thread_ = std::thread([this] {
    std::unique_lock<std::mutex> lock(mutex_);
    while (running_) {
      lock.unlock();
      Pass();
      lock.lock();
      wake_.wait_for(lock, std::chrono::milliseconds(16), [this] { return !running_; });
    }
  });
}

void COggAudio::StopThread() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (!running_) return;
    running_ = false;
  }
  wake_.notify_all();
  thread_.join();
}

void COggAudio::Add(std::shared_ptr<StreamRing> ring) {
  std::lock_guard<std::mutex> lock(mutex_);
  rings_.push_back(std::move(ring));
}

// Decoding runs outside the lock, so that adding a ring never waits on it.
void COggAudio::Pass() {
  std::vector<std::shared_ptr<StreamRing>> work;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    rings_.erase(std::remove_if(rings_.begin(), rings_.end(), Done), rings_.end());
    work = rings_;
  }
  for (auto& ring : work) ring->Fill();
}

void COggAudio::Clear() {
  std::lock_guard<std::mutex> lock(mutex_);
  rings_.clear();
}
