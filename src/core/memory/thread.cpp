#include "core/memory/thread.h"

#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <exception>

#include "platform/clock.h"
#include "platform/console.h"

namespace {

constinit std::atomic<int> g_mainThreadSlot{-1};
// A copy of this thread's mark, read on hot paths (the value-slot pool).
constinit thread_local bool t_isMainThread = false;

// Linux counts priorities as nice values per thread; raising one needs a
// privilege this process usually lacks, so a failure is not an error. The
// step is taken from the nice value the thread inherited from the one that
// started it: in a process started with a nice value (a busy machine, a
// batch job), a thread below normal must stay below its starter, not be set
// to a fixed value above it.
void ApplyPriority(int priority) {
  int step;
  switch (priority) {
    case THREAD_PRIORITY_BELOW_NORMAL:
      step = 5;
      break;
    case THREAD_PRIORITY_NORMAL:
      return;
    case THREAD_PRIORITY_TIME_CRITICAL:
      step = -15;
      break;
    default:
      return;
  }
  auto tid = static_cast<id_t>(syscall(SYS_gettid));
  errno = 0;
  const int inherited = getpriority(PRIO_PROCESS, tid);
  if (inherited == -1 && errno != 0) return;
  (void)setpriority(PRIO_PROCESS, tid, std::clamp(inherited + step, -20, 19));
}

void ReportEscaped(const char* name, const char* what) {
  char text[256];
  std::snprintf(text, sizeof text, "Thread \"%s\" ended by an uncaught exception: %s\n", name ? name : "",
                what ? what : "");
  platform::Console_WriteError(text);
}

}  // namespace

Thread::Thread() = default;

Thread::~Thread() {
  if (joinable_) Stop();
}

bool Thread::Start(Routine routine, void* userData, const char* name, int priority) {
  if (joinable_) return false;  // one thread per object until it is joined
  name_ = name;
  userData_ = userData;
  routine_ = routine;
  priority_ = priority;
  running_.store(true, std::memory_order_release);
  int error = pthread_create(&handle_, nullptr, &Thread::Entry, this);
  if (error != 0) {
    errorCode_ = error;
    running_.store(false, std::memory_order_release);
    return false;
  }
  joinable_ = true;
  return true;
}

void* Thread::Entry(void* data) {
  auto* thread = static_cast<Thread*>(data);
  int slot = g_mainThreadSlot.load(std::memory_order_acquire);
  if (slot >= 0) Thread_TlsSetValue(slot, 0);
  t_isMainThread = false;
  ApplyPriority(thread->priority_);
  // Nothing may leave a thread's routine: an exception escaping here would
  // end the whole process through std::terminate.
  int result = -1;
  try {
    result = thread->routine_(thread);
  } catch (const std::exception& e) {
    ReportEscaped(thread->name_, e.what());
  } catch (...) {
    ReportEscaped(thread->name_, "unknown exception");
  }
  thread->running_.store(false, std::memory_order_release);
  return reinterpret_cast<void*>(static_cast<intptr_t>(result));
}

void Thread::Join() {
  if (!joinable_) return;
  pthread_join(handle_, nullptr);
  joinable_ = false;
}

void Thread::RequestStop() {
  {
    ScopedLock lock(&termMutex_);
    stopRequest_ = true;
  }
  if (waker_) waker_(wakerData_);
}

bool Thread::StopRequested() {
  ScopedLock lock(&termMutex_);
  return stopRequest_;
}

void Thread::Stop() {
  RequestStop();
  Join();
}

void Thread_Sleep(int milliseconds) {
  platform::Clock_SleepMicroseconds(int64_t{milliseconds} * 1000);
}

int Thread_TlsAlloc() {
  pthread_key_t key;
  if (pthread_key_create(&key, nullptr) != 0) return -1;
  return static_cast<int>(key);
}

void Thread_TlsSetValue(int slot, intptr_t value) {
  pthread_setspecific(static_cast<pthread_key_t>(slot), reinterpret_cast<void*>(value));
}

intptr_t Thread_TlsGetValue(int slot) {
  return reinterpret_cast<intptr_t>(pthread_getspecific(static_cast<pthread_key_t>(slot)));
}

void Thread_MarkMainThread() {
  int slot = g_mainThreadSlot.load(std::memory_order_acquire);
  if (slot < 0) {
    slot = Thread_TlsAlloc();
    g_mainThreadSlot.store(slot, std::memory_order_release);
  }
  Thread_TlsSetValue(slot, 1);
  t_isMainThread = true;
}

bool Thread_IsMainThread() {
  return t_isMainThread;
}

bool Thread_MainThreadMarked() {
  return g_mainThreadSlot.load(std::memory_order_acquire) >= 0;
}
