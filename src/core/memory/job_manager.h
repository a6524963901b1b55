#pragma once
// The job system: background work spread over a few worker threads, work
// queued for the main thread's frame, and task tokens that jobs can wait on.
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>

#include "core/memory/mutex.h"
#include "core/memory/thread.h"
#include "core/values/hash.h"

using JobFunction = void (*)(void* data);

struct Job {
  int64_t id = -1;
  JobFunction function = nullptr;
  int64_t tag = 0;  // given at submission; nothing reads it
  void* data = nullptr;
  int32_t token = -1;               // released when the job has run
  int32_t* dependencies = nullptr;  // the job's own copy
  int32_t dependencyCount = 0;
};

class JobManager;

enum JobWorkerState { JOB_WORKER_BUSY = 1, JOB_WORKER_IDLE = 2 };

// A worker's queue is a ring of job pointers guarded by its "JobWorker"
// mutex. Invariants under that mutex: the queued jobs are the slots from
// head up to (not including) tail, modulo the capacity; count is their
// number and stays below the capacity (the ring grows when it would fill).
// The count is also read without the lock, to pick a worker and to decide
// whether to poll, so it changes atomically.
class JobWorker {
 public:
  JobWorker(JobManager* manager, int index, bool withThread);
  ~JobWorker();  // frees jobs never run; the thread must be stopped first
  JobWorker(const JobWorker&) = delete;
  JobWorker& operator=(const JobWorker&) = delete;

  // Returns the job id, or -1 (queuing nothing) without a function.
  int64_t PushJob(JobFunction function, int64_t tag, void* data, int32_t token, const int32_t* dependencies,
                  int32_t dependencyCount);
  // Runs the first job that may run; false when every queued job waits on a token.
  bool RunNextJob();

  int32_t QueuedCount() const { return count_.load(std::memory_order_acquire); }
  int32_t Capacity() const { return capacity_; }
  int32_t LargestCount() const { return largestCount_; }
  int Index() const { return index_; }
  int State() const { return state_.load(std::memory_order_acquire); }
  void SetState(int state) { state_.store(state, std::memory_order_release); }
  int64_t CurrentJobId() const { return currentJobId_.load(std::memory_order_acquire); }
  Thread* GetThread() { return thread_; }

  // The worker's thread sleeps in WaitForWork until Wake: a job was queued,
  // a token was released (a waiting job may now run) or it must stop (the
  // thread's stop waker). A wake
  // that comes before the wait is kept, so none is lost.
  void Wake();
  void WaitForWork();

 private:
  void GrowQueue();
  bool CanRun(const Job* job);

  Thread* thread_ = nullptr;
  Job** queue_ = nullptr;
  int32_t head_ = 0;
  int32_t tail_ = 0;
  std::atomic<int32_t> count_{0};
  int32_t capacity_ = 8;
  int32_t largestCount_ = 0;
  int index_;
  std::atomic<int> state_{JOB_WORKER_BUSY};
  std::atomic<int64_t> currentJobId_{-1};
  Mutex mutex_{"JobWorker"};
  JobManager* manager_;
  std::mutex wakeMutex_;
  std::condition_variable wake_;
  bool woken_ = false;  // under wakeMutex_
};

// The routine of every worker thread.
int JobWorker_ThreadMain(Thread* thread);

class JobManager {
 public:
  JobManager();
  ~JobManager();  // Shutdown

  // Worker count: the hardware threads less two, at least one.
  static int WorkerCountFor(int hardwareThreads);
  static int HardwareThreads();
  void Init(int hardwareThreads = HardwareThreads());
  void StartThreads();
  // Stops and joins every worker thread, so that exit never races static
  // destructors; jobs still queued are dropped.
  void Shutdown();

  // Returns the job id, or -1 when no worker can take the job.
  int64_t SubmitJob(JobFunction function, int64_t tag, void* data, int32_t token, const int32_t* dependencies,
                    int32_t dependencyCount, bool mainThread);
  int32_t CreateTaskToken();
  void ReleaseTaskToken(int32_t token);
  // Runs main-thread jobs until none is queued or the budget (microseconds)
  // is spent; returns what is left of it, never below 0.
  int64_t RunMainThreadJobs(int64_t budget);
  // Waits until every worker is idle with nothing queued, running the
  // main-thread jobs meanwhile, until none is left that may run: the work
  // submitted so far is done however fast the machine is (stepped
  // playback, where a frame must not see more or less of it by the clock).
  void Settle();

  int WorkerCount() const { return workerCount_; }
  JobWorker* Worker(int i) { return workers_[i]; }
  JobWorker* MainThreadWorker() { return mainThreadWorker_; }

  // Token bookkeeping for the workers, under this manager's mutex.
  void AcquireTaskToken(int32_t token);
  bool TokenHeld(int32_t token);
  int32_t TokenRefCount(int32_t token);

 private:
  JobWorker* ChooseWorker();
  bool DropTokenReference(int32_t token);  // under mutex_
  void WakeWorkers();

  JobWorker** workers_ = nullptr;
  int32_t workerCount_ = 0;
  JobWorker* mainThreadWorker_ = nullptr;
  std::atomic<int32_t> nextToken_{0};
  IntHashMap tokens_{128};  // token -> reference count
  Mutex mutex_{"JobManager"};
};

// The process's job manager, made at start-up.
extern JobManager* g_pJobManager;

// Start-up: marks the main thread, creates g_pJobManager, runs Init and
// starts the worker threads.
JobManager* JobManager_Startup(int hardwareThreads = JobManager::HardwareThreads());
// Shutdown: stops and joins the workers and deletes g_pJobManager.
void JobManager_Shutdown();
