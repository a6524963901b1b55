#pragma once
// Named recursive locks shared by every thread of the runner.
#include <atomic>
#include <cstdint>

// A recursive lock: the thread that holds it may take it again and must
// release it as often. The name labels the lock at its creation site only;
// it is not stored. The lock's state lives in a small block from the system
// heap (never from the memory manager, which is itself built on these locks).
class Mutex {
 public:
  explicit Mutex(const char* name);
  ~Mutex();
  Mutex(const Mutex&) = delete;
  Mutex& operator=(const Mutex&) = delete;

  // Creates the lock's state again; returns 0 on success (an errno value
  // when the system heap is exhausted).
  int Init(const char* name);

  bool Lock();
  void Unlock();

 private:
  struct Section;
  Section* section_ = nullptr;
};

// Holds a lock for the enclosing scope.
class ScopedLock {
 public:
  explicit ScopedLock(Mutex* mutex) : mutex_(mutex) { mutex_->Lock(); }
  ~ScopedLock() { mutex_->Unlock(); }
  ScopedLock(const ScopedLock&) = delete;
  ScopedLock& operator=(const ScopedLock&) = delete;

 private:
  Mutex* mutex_;
};
