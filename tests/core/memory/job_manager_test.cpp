#include "core/memory/job_manager.h"

#include <dirent.h>
#include <gtest/gtest.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "core/gc/collector_thread.h"

namespace {

// What the job system reports goes to standard error: each test reads it
// from there.
class JobReports : public testing::Test {
 protected:
  void SetUp() override { testing::internal::CaptureStderr(); }
  void TearDown() override {
    if (!taken_) testing::internal::GetCapturedStderr();
  }
  std::string Reports() {
    taken_ = true;
    return testing::internal::GetCapturedStderr();
  }

 private:
  bool taken_ = false;
};

struct Order {
  std::vector<int> ran;
};
struct Step {
  Order* order;
  int value;
};
void RecordStep(void* data) {
  auto* step = static_cast<Step*>(data);
  step->order->ran.push_back(step->value);
}

TEST(JobManager, WorkerCountIsHardwareThreadsLessTwoAtLeastOne) {
  struct Case {
    int hardware, workers;
  } cases[] = {{1, 1}, {2, 1}, {3, 1}, {4, 2}, {8, 6}, {16, 14}};
  for (const Case& c : cases) EXPECT_EQ(JobManager::WorkerCountFor(c.hardware), c.workers) << c.hardware;
  JobManager manager;
  manager.Init(4);
  EXPECT_EQ(manager.WorkerCount(), 2);
  EXPECT_EQ(manager.MainThreadWorker()->Index(), -1);
}

TEST_F(JobReports, WaitingJobIsPassedOverUntilItsTokenIsReleased) {
  JobManager manager;
  manager.Init(4);  // threads not started: this test runs the queue by hand
  JobWorker& worker = *manager.MainThreadWorker();
  Order order;
  Step a{&order, 1}, b{&order, 2};
  int32_t token = manager.CreateTaskToken();
  EXPECT_EQ(manager.TokenRefCount(token), 1);
  worker.PushJob(RecordStep, 0, &a, -1, &token, 1);
  worker.PushJob(RecordStep, 0, &b, -1, nullptr, 0);
  EXPECT_TRUE(worker.RunNextJob());
  EXPECT_EQ(order.ran, (std::vector<int>{2}));
  EXPECT_FALSE(worker.RunNextJob()) << "the only job left waits";
  manager.ReleaseTaskToken(token);
  EXPECT_TRUE(worker.RunNextJob());
  EXPECT_EQ(order.ran, (std::vector<int>{2, 1}));
  EXPECT_EQ(Reports(), "");
}

TEST_F(JobReports, TokenCarriedByAJobIsReleasedWhenItRuns) {
  JobManager manager;
  manager.Init(4);
  JobWorker& worker = *manager.MainThreadWorker();
  Order order;
  Step carrier{&order, 1}, dependent{&order, 2};
  int32_t token = manager.CreateTaskToken();
  worker.PushJob(RecordStep, 0, &dependent, -1, &token, 1);
  worker.PushJob(RecordStep, 0, &carrier, token, nullptr, 0);
  EXPECT_EQ(manager.TokenRefCount(token), 2);
  manager.ReleaseTaskToken(token);   // the submitter's own reference
  EXPECT_TRUE(worker.RunNextJob());  // the carrier; the token leaves the map
  EXPECT_FALSE(manager.TokenHeld(token));
  EXPECT_TRUE(worker.RunNextJob());
  EXPECT_EQ(order.ran, (std::vector<int>{1, 2}));

  manager.ReleaseTaskToken(token);
  worker.PushJob(RecordStep, 0, &carrier, 999, nullptr, 0);
  EXPECT_EQ(Reports(), "JobManager::ReleaseTaskToken() - token " + std::to_string(token) +
                           " doesn't exist\nJobManager::AcquireTaskToken() - token 999 doesn't exist\n");
  EXPECT_EQ(worker.PushJob(nullptr, 0, nullptr, -1, nullptr, 0), -1);
}

TEST(JobManager, QueueGrowthKeepsWrappedEntriesInOrder) {
  JobManager manager;
  manager.Init(4);
  JobWorker& worker = *manager.MainThreadWorker();
  Order order;
  std::vector<Step> steps;
  steps.reserve(20);
  for (int i = 0; i < 20; ++i) steps.push_back({&order, i});
  for (int i = 0; i < 4; ++i) worker.PushJob(RecordStep, 0, &steps[i], -1, nullptr, 0);
  for (int i = 0; i < 4; ++i) worker.RunNextJob();
  for (int i = 4; i < 11; ++i) worker.PushJob(RecordStep, 0, &steps[i], -1, nullptr, 0);  // wraps round
  EXPECT_EQ(worker.Capacity(), 8);
  EXPECT_EQ(worker.QueuedCount(), 7);
  worker.PushJob(RecordStep, 0, &steps[11], -1, nullptr, 0);
  EXPECT_EQ(worker.Capacity(), 16);
  EXPECT_EQ(worker.LargestCount(), 8);
  while (worker.QueuedCount() > 0) worker.RunNextJob();
  std::vector<int> expected;
  for (int i = 0; i < 12; ++i) expected.push_back(i);
  EXPECT_EQ(order.ran, expected);
}

TEST(JobManager, MainThreadJobsRunOnlyInsideTheFrame) {
  JobManager manager;
  manager.Init(4);
  manager.StartThreads();
  Order order;
  Step first{&order, 1}, second{&order, 2};
  manager.SubmitJob(RecordStep, 0, &first, -1, nullptr, 0, true);
  manager.SubmitJob(RecordStep, 0, &second, -1, nullptr, 0, true);
  std::this_thread::sleep_for(std::chrono::milliseconds(3));
  EXPECT_TRUE(order.ran.empty()) << "idle workers leave main-thread jobs alone";
  EXPECT_EQ(manager.RunMainThreadJobs(0), 0);
  EXPECT_EQ(order.ran, (std::vector<int>{1})) << "a spent budget still runs one job";
  EXPECT_GT(manager.RunMainThreadJobs(1000000), 0);
  EXPECT_EQ(order.ran, (std::vector<int>{1, 2}));
  EXPECT_EQ(manager.RunMainThreadJobs(-5), 0);
}

// Settling returns only once a slow worker job and the main-thread job it
// queued have both run, as a replayed frame needs; a main-thread job that
// waits on a token nobody will release is left queued, without a hang.
TEST(JobManager, SettleWaitsForWorkersAndTheMainThreadJobsTheyQueue) {
  JobManager manager;
  manager.Init(4);
  manager.StartThreads();
  struct Chain {
    JobManager* manager;
    Order order;
    Step done{&order, 2};
  } chain{&manager, {}};
  manager.SubmitJob(
      [](void* data) {
        auto* c = static_cast<Chain*>(data);
        std::this_thread::sleep_for(std::chrono::milliseconds(30));
        c->manager->SubmitJob(RecordStep, 0, &c->done, -1, nullptr, 0, true);
      },
      0, &chain, -1, nullptr, 0, false);
  const int32_t held = manager.CreateTaskToken();
  Step waiting{&chain.order, 9};
  manager.SubmitJob(RecordStep, 0, &waiting, -1, &held, 1, true);
  manager.Settle();
  EXPECT_EQ(chain.order.ran, (std::vector<int>{2}));
  EXPECT_EQ(manager.MainThreadWorker()->QueuedCount(), 1);
  manager.ReleaseTaskToken(held);
  manager.Settle();
  EXPECT_EQ(chain.order.ran, (std::vector<int>{2, 9}));
  manager.Shutdown();
}

TEST(JobManager, WorkersRunEveryJobOnceAndStopAtShutdown) {
  JobManager manager;
  manager.Init(6);
  manager.StartThreads();
  for (int i = 0; i < manager.WorkerCount(); ++i) EXPECT_TRUE(manager.Worker(i)->GetThread()->IsRunning());
  static std::atomic<int> runs[200];
  for (auto& r : runs) r = 0;
  int32_t token = manager.CreateTaskToken();
  for (int i = 0; i < 200; ++i) {
    manager.SubmitJob([](void* data) { ++*static_cast<std::atomic<int>*>(data); }, 0, &runs[i], token,
                      nullptr, 0, false);
  }
  manager.ReleaseTaskToken(token);
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (manager.TokenHeld(token) && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  EXPECT_FALSE(manager.TokenHeld(token)) << "every carrier ran and released the token";
  for (auto& r : runs) EXPECT_EQ(r.load(), 1);
  Thread* first = manager.Worker(0)->GetThread();
  first->Stop();
  EXPECT_FALSE(first->IsRunning());
  manager.Shutdown();
  EXPECT_EQ(manager.WorkerCount(), 0);
}

TEST(JobManager, StartupAndShutdownOfTheProcessManager) {
  JobManager* manager = JobManager_Startup(3);
  EXPECT_EQ(manager, g_pJobManager);
  EXPECT_TRUE(Thread_IsMainThread());
  ASSERT_EQ(manager->WorkerCount(), 1);
  std::atomic<bool> ran{false};
  manager->SubmitJob([](void* flag) { *static_cast<std::atomic<bool>*>(flag) = true; }, 0, &ran, -1, nullptr,
                     0, false);
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (!ran && std::chrono::steady_clock::now() < deadline) std::this_thread::yield();
  EXPECT_TRUE(ran.load());
  JobManager_Shutdown();
  EXPECT_EQ(g_pJobManager, nullptr);
}

TEST(JobManager, ManyWorkersShareJobsByShortestQueue) {
  JobManager manager;
  manager.Init(14);  // 12 workers, never started: the queues only fill
  ASSERT_EQ(manager.WorkerCount(), 12);
  int data = 0;
  for (int i = 0; i < 120; ++i) {
    manager.SubmitJob([](void*) {}, 0, &data, -1, nullptr, 0, false);
  }
  int total = 0, longest = 0;
  for (int i = 0; i < 12; ++i) {
    total += manager.Worker(i)->QueuedCount();
    longest = std::max(longest, manager.Worker(i)->QueuedCount());
  }
  EXPECT_EQ(total, 120);
  EXPECT_LE(longest, 20) << "sampling 8 of 12 keeps the queues close to the average of 10";
}

// Times the other threads of this process gave up the processor of their
// own accord. A thread asleep on a condition variable adds nothing; one that
// polls adds one per poll.
int64_t OtherThreadsWakeUps() {
  const std::string self = std::to_string(syscall(SYS_gettid));
  int64_t total = 0;
  DIR* dir = opendir("/proc/self/task");
  if (!dir) return -1;
  while (dirent* entry = readdir(dir)) {
    std::string tid = entry->d_name;
    if (tid == "." || tid == ".." || tid == self) continue;
    std::ifstream status("/proc/self/task/" + tid + "/status");
    std::string line;
    while (std::getline(status, line)) {
      if (line.rfind("voluntary_ctxt_switches:", 0) == 0) total += std::stoll(line.substr(24));
    }
  }
  closedir(dir);
  return total;
}

// An idle runner's workers and collector thread sleep until there is work:
// over a quiet spell they wake no more than a handful of times.
TEST(JobManager, IdleThreadsSleepUntilWorkArrives) {
  JobManager manager;
  manager.Init(6);
  manager.StartThreads();
  GC_StartThread();
  std::atomic<int> ran{0};
  for (int i = 0; i < manager.WorkerCount(); ++i) {
    manager.SubmitJob([](void* n) { ++*static_cast<std::atomic<int>*>(n); }, 0, &ran, -1, nullptr, 0, false);
  }
  while (ran.load() < manager.WorkerCount()) std::this_thread::yield();
  std::this_thread::sleep_for(std::chrono::milliseconds(20));  // let them settle into their waits
  const int64_t before = OtherThreadsWakeUps();
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  const int64_t after = OtherThreadsWakeUps();
  ASSERT_GE(before, 0);
  EXPECT_LT(after - before, 10) << "threads poll while idle";
  // Still awake to work after the quiet spell.
  manager.SubmitJob([](void* n) { ++*static_cast<std::atomic<int>*>(n); }, 0, &ran, -1, nullptr, 0, false);
  while (ran.load() < manager.WorkerCount() + 1) std::this_thread::yield();
  GC_StopThread();
  manager.Shutdown();
}

}  // namespace
