#include "core/mutex.h"

#include <linux/futex.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <new>

// The section is a three-state futex word (0 free, 1 held, 2 held with
// sleepers) plus the owning thread and its depth. Only the owner writes the
// depth; other threads read the owner word to learn that they are not it.
// A waiter spins briefly (critical sections here are short) before sleeping.
struct Mutex::Section {
  std::atomic<uint32_t> state{0};
  std::atomic<uintptr_t> owner{0};
  uint32_t depth = 0;
};

namespace {

constexpr int kSpinCount = 1024;

uintptr_t CurrentThreadTag() {
  static thread_local char tag;
  return reinterpret_cast<uintptr_t>(&tag);
}

void FutexWait(std::atomic<uint32_t>* word, uint32_t expected) {
  syscall(SYS_futex, reinterpret_cast<uint32_t*>(word), FUTEX_WAIT_PRIVATE, expected, nullptr, nullptr, 0);
}

void FutexWakeOne(std::atomic<uint32_t>* word) {
  syscall(SYS_futex, reinterpret_cast<uint32_t*>(word), FUTEX_WAKE_PRIVATE, 1, nullptr, nullptr, 0);
}

void AcquireContended(std::atomic<uint32_t>& state) {
  for (int i = 0; i < kSpinCount; ++i) {
    uint32_t expected = 0;
    if (state.load(std::memory_order_relaxed) == 0 &&
        state.compare_exchange_weak(expected, 1, std::memory_order_acquire)) {
      return;
    }
    __builtin_ia32_pause();
  }
  // Taking the word as "held with sleepers" may cost one needless wake-up
  // later, never a lost one.
  while (state.exchange(2, std::memory_order_acquire) != 0) FutexWait(&state, 2);
}

}  // namespace

Mutex::Mutex(const char* name) {
  Init(name);
}

Mutex::~Mutex() {
  if (section_ != nullptr) {
    section_->~Section();
    std::free(section_);
  }
}

int Mutex::Init(const char* /*name*/) {
  void* memory = std::malloc(sizeof(Section));
  if (memory == nullptr) return ENOMEM;
  if (section_ != nullptr) {
    section_->~Section();
    std::free(section_);
  }
  section_ = new (memory) Section();
  return 0;
}

bool Mutex::Lock() {
  Section& s = *section_;
  const uintptr_t self = CurrentThreadTag();
  if (s.owner.load(std::memory_order_relaxed) == self) {
    ++s.depth;
    return true;
  }
  uint32_t expected = 0;
  if (!s.state.compare_exchange_strong(expected, 1, std::memory_order_acquire)) AcquireContended(s.state);
  s.owner.store(self, std::memory_order_relaxed);
  s.depth = 1;
  return true;
}

void Mutex::Unlock() {
  Section& s = *section_;
  if (--s.depth != 0) return;
  s.owner.store(0, std::memory_order_relaxed);
  if (s.state.exchange(0, std::memory_order_release) == 2) FutexWakeOne(&s.state);
}
