#pragma once
// The streamed-audio record: the rings of the voices that decode while they
// play, and the thread that fills them every 16 ms. The mixer never takes
// its lock; only the main thread (adding) and the streaming thread do.
#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "audio/stream_ring.h"

class COggAudio {
 public:
  // Empty: no rings, no thread.
  COggAudio();
  ~COggAudio();

  void StartThread();
  void StopThread();
  void Add(std::shared_ptr<StreamRing> ring);
  // Fills every ring; forgets those whose voice is gone or whose stream ended.
  void Pass();
  // Forgets every ring (threads stopped).
  void Clear();

 private:
  std::mutex mutex_;
  std::condition_variable wake_;
  std::vector<std::shared_ptr<StreamRing>> rings_;
  std::thread thread_;
  bool running_ = false;
};

// The global record, zeroed by static construction.
COggAudio& OggAudio();
