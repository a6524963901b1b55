#pragma once
// Named recursive locks shared by every thread of the runner.
#include <atomic>
#include <cstdint>

// A recursive lock: the thread that holds it may take it again and must
// release it as often. The name labels the lock at its creation site only;
// it is not stored. The lock's state lives in a small block from the system
// heap (never from the memory manager, which is itself built on these locks).
//
// The state is a futex word (0 free, 1 held, 2 held with sleepers) plus the
// owning thread and its depth. Only the owner writes the depth; other threads
// read the owner word only to learn that they are not it. Taking a free lock
// and releasing one nobody waits for cost one atomic exchange each; a waiter
// spins briefly (the runner's sections are short) before it sleeps.
class Mutex {
 public:
  explicit Mutex(const char* name);
  ~Mutex();
  Mutex(const Mutex&) = delete;
  Mutex& operator=(const Mutex&) = delete;

  // Creates the lock's state again; returns 0 on success (an errno value
  // when the system heap is exhausted).
  int Init(const char* name);

  bool Lock() {
    Section& s = *section_;
    const uintptr_t self = CurrentThreadTag();
    if (s.owner.load(std::memory_order_relaxed) == self) {
      ++s.depth;
      return true;
    }
    uint32_t expected = 0;
    if (!s.state.compare_exchange_strong(expected, 1, std::memory_order_acquire)) LockContended();
    s.owner.store(self, std::memory_order_relaxed);
    s.depth = 1;
    return true;
  }

  void Unlock() {
    Section& s = *section_;
    if (--s.depth != 0) return;
    s.owner.store(0, std::memory_order_relaxed);
    if (s.state.exchange(0, std::memory_order_release) == 2) WakeOne();
  }

 private:
  struct Section {
    std::atomic<uint32_t> state{0};
    std::atomic<uintptr_t> owner{0};
    uint32_t depth = 0;
  };

  static uintptr_t CurrentThreadTag() {
    static thread_local char tag;
    return reinterpret_cast<uintptr_t>(&tag);
  }
  void LockContended();
  void WakeOne();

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
