#include "core/memory/thread.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <new>
#include <string>
#include <thread>
#include <vector>

#include "core/memory/mutex.h"

namespace {

TEST(Mutex, IsRecursiveAndExcludesOtherThreads) {
  Mutex mutex("TestMutex");
  mutex.Lock();
  mutex.Lock();  // the holder may take it again
  std::atomic<bool> entered{false};
  std::thread other([&] {
    ScopedLock lock(&mutex);
    entered = true;
  });
  mutex.Unlock();
  std::this_thread::sleep_for(std::chrono::milliseconds(5));
  EXPECT_FALSE(entered.load()) << "still held once";
  mutex.Unlock();
  other.join();
  EXPECT_TRUE(entered.load());
}

TEST(Mutex, SerialisesManyThreads) {
  Mutex mutex("TestMutex");
  int64_t total = 0;  // guarded by mutex only
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&] {
      for (int i = 0; i < 50000; ++i) {
        ScopedLock outer(&mutex);
        ScopedLock inner(&mutex);
        ++total;
      }
    });
  }
  for (auto& t : threads) t.join();
  EXPECT_EQ(total, 200000);
}

struct Probe {
  std::atomic<bool> wasMain{true};
  std::atomic<int> niceSeen{-100};
  std::atomic<int> loops{0};
};

int ProbeRoutine(Thread* thread) {
  auto* probe = static_cast<Probe*>(thread->UserData());
  probe->wasMain = Thread_IsMainThread();
  probe->niceSeen = getpriority(PRIO_PROCESS, static_cast<id_t>(syscall(SYS_gettid)));
  while (!thread->StopRequested()) {
    ++probe->loops;
    Thread_Sleep(1);
  }
  return 7;
}

TEST(Thread, RunsUntilStoppedAndCarriesNoMainMark) {
  Thread_MarkMainThread();
  EXPECT_TRUE(Thread_IsMainThread());
  Probe probe;
  Thread thread;
  ASSERT_TRUE(thread.Start(ProbeRoutine, &probe, "probe", THREAD_PRIORITY_BELOW_NORMAL));
  EXPECT_TRUE(thread.IsRunning());
  EXPECT_FALSE(thread.Start(ProbeRoutine, &probe, "again", THREAD_PRIORITY_NORMAL));
  while (probe.loops.load() < 2) std::this_thread::yield();
  thread.Stop();
  EXPECT_FALSE(thread.IsRunning());
  EXPECT_FALSE(probe.wasMain.load());
  // Lowering a thread's priority needs no privilege; the step is from the
  // starter's nice value, whatever the suite was started with.
  EXPECT_EQ(probe.niceSeen.load(), std::min(getpriority(PRIO_PROCESS, 0) + 5, 19));
  EXPECT_TRUE(Thread_IsMainThread());
}

// A thread below normal stays below the thread that starts it, here one that
// made itself nicer first (as a process started with a nice value is).
TEST(Thread, BelowNormalIsAStepBelowTheStartingThread) {
  Probe probe;
  std::atomic<int> starterNice{-100};
  std::thread starter([&] {
    const auto tid = static_cast<id_t>(syscall(SYS_gettid));
    setpriority(PRIO_PROCESS, tid, std::min(getpriority(PRIO_PROCESS, tid) + 3, 19));
    starterNice = getpriority(PRIO_PROCESS, tid);
    Thread thread;
    ASSERT_TRUE(thread.Start(ProbeRoutine, &probe, "probe", THREAD_PRIORITY_BELOW_NORMAL));
    while (probe.loops.load() < 1) std::this_thread::yield();
    thread.Stop();
  });
  starter.join();
  EXPECT_EQ(probe.niceSeen.load(), std::min(starterNice.load() + 5, 19));
}

TEST(Thread, OtherThreadsAreNotMain) {
  Thread_MarkMainThread();
  bool main = true;
  std::thread([&] { main = Thread_IsMainThread(); }).join();
  EXPECT_FALSE(main);
}

TEST(Thread, DestroyingARunningThreadStopsAndJoinsIt) {
  Probe probe;
  {
    Thread thread;
    ASSERT_TRUE(thread.Start(ProbeRoutine, &probe, "probe", THREAD_PRIORITY_NORMAL));
  }
  int loops = probe.loops.load();
  Thread_Sleep(3);
  EXPECT_EQ(probe.loops.load(), loops);
}

// An exception that leaves a thread's routine is logged with the thread's
// name and ends only that thread, never the process.
TEST(Thread, AnEscapingExceptionIsLoggedAndEndsOnlyTheThread) {
  const struct {
    const char* name;
    Thread::Routine routine;
    const char* logged;
  } cases[] = {
      {"allocating", [](Thread*) -> int { throw std::bad_alloc(); }, "std::bad_alloc"},
      {"odd", [](Thread*) -> int { throw 42; }, "unknown exception"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    testing::internal::CaptureStderr();
    Thread thread;
    ASSERT_TRUE(thread.Start(c.routine, nullptr, c.name, THREAD_PRIORITY_NORMAL));
    thread.Join();
    std::string log = testing::internal::GetCapturedStderr();
    EXPECT_FALSE(thread.IsRunning());
    EXPECT_NE(log.find(std::string("Thread \"") + c.name + "\" ended by an uncaught exception"),
              std::string::npos)
        << log;
    EXPECT_NE(log.find(c.logged), std::string::npos) << log;
  }
}

}  // namespace
