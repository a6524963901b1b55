#include "core/memory/mutex.h"

#include <linux/futex.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <new>

namespace {

constexpr int kSpinCount = 1024;

uint32_t* FutexWord(std::atomic<uint32_t>* word) {
  return reinterpret_cast<uint32_t*>(word);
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

void Mutex::LockContended() {
  std::atomic<uint32_t>& state = section_->state;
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
  while (state.exchange(2, std::memory_order_acquire) != 0) {
    syscall(SYS_futex, FutexWord(&state), FUTEX_WAIT_PRIVATE, 2, nullptr, nullptr, 0);
  }
}

void Mutex::WakeOne() {
  syscall(SYS_futex, FutexWord(&section_->state), FUTEX_WAKE_PRIVATE, 1, nullptr, nullptr, 0);
}
