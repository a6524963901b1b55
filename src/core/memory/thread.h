#pragma once
// Threads with a cooperative stop request, and the main-thread mark.
#include <pthread.h>

#include <atomic>
#include <cstdint>

#include "core/memory/mutex.h"

enum ThreadPriority {
  THREAD_PRIORITY_BELOW_NORMAL = 0,
  THREAD_PRIORITY_NORMAL = 1,
  THREAD_PRIORITY_TIME_CRITICAL = 2,
};

// One started thread. Its routine polls StopRequested(); the owner stops it
// with Stop(), which sets the request and joins. Priorities are best effort:
// Linux lets an unprivileged process lower a thread's priority, not raise it.
class Thread {
 public:
  using Routine = int (*)(Thread* thread);

  Thread();
  ~Thread();  // stops and joins a thread still running
  Thread(const Thread&) = delete;
  Thread& operator=(const Thread&) = delete;

  // Returns false, keeping the system error code, when no thread could be
  // created. The name (a text that outlives the thread) names the thread in
  // the log line written when an exception escapes its routine.
  bool Start(Routine routine, void* userData, const char* name, int priority);
  // Waits without limit for the thread to end.
  void Join();
  // Sets the stop flag, then calls the stop waker, if any.
  void RequestStop();
  bool StopRequested();
  // A routine that sleeps on something of its own names how to wake it, so
  // a stop request reaches it at once.
  using Waker = void (*)(void* data);
  void SetStopWaker(Waker waker, void* data) {
    waker_ = waker;
    wakerData_ = data;
  }
  // RequestStop, then Join.
  void Stop();

  bool IsRunning() const { return running_.load(std::memory_order_acquire); }
  int ErrorCode() const { return errorCode_; }
  void* UserData() const { return userData_; }

 private:
  static void* Entry(void* thread);

  pthread_t handle_{};
  int errorCode_ = 0;
  bool stopRequest_ = false;  // under termMutex_
  std::atomic<bool> running_{false};
  void* userData_ = nullptr;
  Routine routine_ = nullptr;
  const char* name_ = nullptr;
  Waker waker_ = nullptr;
  void* wakerData_ = nullptr;
  Mutex termMutex_{"TermMutex"};
  int priority_ = THREAD_PRIORITY_NORMAL;
  bool joinable_ = false;
};

void Thread_Sleep(int milliseconds);

// Thread-local slots (the main-thread mark lives in one).
int Thread_TlsAlloc();
void Thread_TlsSetValue(int slot, intptr_t value);
intptr_t Thread_TlsGetValue(int slot);

// Start-up marks the main thread once; threads started through Thread::Start
// carry the mark 0, as does any thread never marked.
void Thread_MarkMainThread();
bool Thread_IsMainThread();
// Whether any thread was ever marked as the main one.
bool Thread_MainThreadMarked();
