#include "core/memory/job_manager.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <thread>

#include "platform/clock.h"
#include "platform/console.h"

JobManager* g_pJobManager = nullptr;

namespace {

constinit std::atomic<int64_t> g_nextJobId{0};

// A worker thread has no script to raise an error into: token misuse is
// written to the error console.
void Report(const char* format, ...) __attribute__((format(printf, 1, 2)));
void Report(const char* format, ...) {
  char text[256];
  va_list args;
  va_start(args, format);
  std::vsnprintf(text, sizeof text, format, args);
  va_end(args);
  platform::Console_WriteError(text);
}

}  // namespace

// ---------------------------------------------------------------- JobWorker

JobWorker::JobWorker(JobManager* manager, int index, bool withThread) : index_(index), manager_(manager) {
  queue_ = new Job*[static_cast<size_t>(capacity_)];
  if (withThread) {
    thread_ = new Thread;
    thread_->SetStopWaker([](void* worker) { static_cast<JobWorker*>(worker)->Wake(); }, this);
  }
}

JobWorker::~JobWorker() {
  delete thread_;
  for (int32_t i = head_; i != tail_; i = (i + 1) % capacity_) {
    delete[] queue_[i]->dependencies;
    delete queue_[i];
  }
  delete[] queue_;
}

// Doubles the ring. Entries that had wrapped round to the front move to just
// past the old end, so the queue keeps its order.
void JobWorker::GrowQueue() {
  int32_t oldCapacity = capacity_;
  int32_t capacity = oldCapacity == 0 ? 2 : oldCapacity * 2;
  Job** grown = new Job*[static_cast<size_t>(capacity)];
  for (int32_t i = 0; i < oldCapacity; ++i) grown[i] = queue_[i];
  if (tail_ < head_) {
    for (int32_t i = 0; i < tail_; ++i) grown[oldCapacity + i] = queue_[i];
    tail_ += oldCapacity;
  }
  delete[] queue_;
  queue_ = grown;
  capacity_ = capacity;
}

int64_t JobWorker::PushJob(JobFunction function, int64_t tag, void* data, int32_t token,
                           const int32_t* dependencies, int32_t dependencyCount) {
  if (function == nullptr) return -1;
  auto* job = new Job;
  job->id = g_nextJobId.fetch_add(1, std::memory_order_relaxed);
  job->function = function;
  job->tag = tag;
  job->data = data;
  job->token = token;
  if (token >= 0) manager_->AcquireTaskToken(token);  // before, not inside, the queue's mutex
  if (dependencies != nullptr && dependencyCount > 0) {
    job->dependencies = new int32_t[static_cast<size_t>(dependencyCount)];
    for (int32_t i = 0; i < dependencyCount; ++i) job->dependencies[i] = dependencies[i];
    job->dependencyCount = dependencyCount;
  }
  const int64_t id = job->id;
  {
    ScopedLock lock(&mutex_);
    if (count_.load(std::memory_order_relaxed) >= capacity_ - 1) GrowQueue();
    queue_[tail_] = job;
    tail_ = (tail_ + 1) % capacity_;
    int32_t count = count_.fetch_add(1, std::memory_order_acq_rel) + 1;
    if (count > largestCount_) largestCount_ = count;
  }
  Wake();
  return id;
}

void JobWorker::Wake() {
  if (!thread_) return;
  std::lock_guard<std::mutex> lock(wakeMutex_);
  woken_ = true;
  wake_.notify_one();
}

void JobWorker::WaitForWork() {
  std::unique_lock<std::mutex> lock(wakeMutex_);
  wake_.wait(lock, [this] { return woken_; });
  woken_ = false;
}

bool JobWorker::CanRun(const Job* job) {
  for (int32_t i = 0; i < job->dependencyCount; ++i) {
    if (manager_->TokenHeld(job->dependencies[i])) return false;
  }
  return true;
}

bool JobWorker::RunNextJob() {
  if (QueuedCount() == 0) return true;
  Job* job;
  {
    ScopedLock lock(&mutex_);
    int32_t slot = head_;
    while (slot != tail_ && !CanRun(queue_[slot])) slot = (slot + 1) % capacity_;
    if (slot == tail_) return false;
    // Take the job out: the head's job fills its slot and the head advances.
    job = queue_[slot];
    queue_[slot] = queue_[head_];
    head_ = (head_ + 1) % capacity_;
    count_.fetch_sub(1, std::memory_order_acq_rel);
  }
  currentJobId_.store(job->id, std::memory_order_release);
  job->function(job->data);  // no job-system lock is held here
  if (job->token >= 0) manager_->ReleaseTaskToken(job->token);
  currentJobId_.store(-1, std::memory_order_release);
  delete[] job->dependencies;
  delete job;
  return true;
}

int JobWorker_ThreadMain(Thread* thread) {
  auto* worker = static_cast<JobWorker*>(thread->UserData());
  while (!thread->StopRequested()) {
    if (worker->QueuedCount() > 0) {
      worker->SetState(JOB_WORKER_BUSY);
      if (worker->RunNextJob()) continue;
    } else {
      worker->SetState(JOB_WORKER_IDLE);
    }
    worker->WaitForWork();
  }
  return 0;
}

// ---------------------------------------------------------------- JobManager

JobManager::JobManager() = default;

JobManager::~JobManager() {
  Shutdown();
}

int JobManager::WorkerCountFor(int hardwareThreads) {
  return hardwareThreads - 2 < 1 ? 1 : hardwareThreads - 2;
}

int JobManager::HardwareThreads() {
  return static_cast<int>(std::thread::hardware_concurrency());
}

void JobManager::Init(int hardwareThreads) {
  Shutdown();
  workerCount_ = WorkerCountFor(hardwareThreads);
  workers_ = new JobWorker*[static_cast<size_t>(workerCount_)];
  for (int i = 0; i < workerCount_; ++i) workers_[i] = new JobWorker(this, i, true);
  mainThreadWorker_ = new JobWorker(this, -1, false);
  nextToken_.store(0, std::memory_order_relaxed);
  ScopedLock lock(&mutex_);
  tokens_.Clear();
}

void JobManager::StartThreads() {
  for (int i = 0; i < workerCount_; ++i) {
    JobWorker* worker = workers_[i];
    worker->GetThread()->Start(JobWorker_ThreadMain, worker, "Job Worker Thread", THREAD_PRIORITY_NORMAL);
  }
}

void JobManager::Shutdown() {
  for (int i = 0; i < workerCount_; ++i) workers_[i]->GetThread()->Stop();
  for (int i = 0; i < workerCount_; ++i) delete workers_[i];
  delete[] workers_;
  delete mainThreadWorker_;
  workers_ = nullptr;
  workerCount_ = 0;
  mainThreadWorker_ = nullptr;
}

// Looks at up to 8 workers (all of them in turn when there are no more than
// 8, else 8 picked at random) and takes the first idle one, else the one with
// the shortest queue seen first.
JobWorker* JobManager::ChooseWorker() {
  static thread_local std::minstd_rand random(static_cast<uint32_t>(platform::Clock_Microseconds()));
  const int looks = workerCount_ < 8 ? workerCount_ : 8;
  JobWorker* best = nullptr;
  for (int i = 0; i < looks; ++i) {
    JobWorker* worker = workerCount_ <= 8
                            ? workers_[i]
                            : workers_[static_cast<int>(random() % static_cast<uint32_t>(workerCount_))];
    int32_t queued = worker->QueuedCount();
    if (queued == 0) return worker;
    if (best == nullptr || queued < best->QueuedCount()) best = worker;
  }
  return best;
}

int64_t JobManager::SubmitJob(JobFunction function, int64_t tag, void* data, int32_t token,
                              const int32_t* dependencies, int32_t dependencyCount, bool mainThread) {
  JobWorker* worker = (workerCount_ == 0 || mainThread) ? mainThreadWorker_ : ChooseWorker();
  if (worker == nullptr) return -1;
  return worker->PushJob(function, tag, data, token, dependencies, dependencyCount);
}

int64_t JobManager::RunMainThreadJobs(int64_t budget) {
  JobWorker* worker = mainThreadWorker_;
  if (worker == nullptr || worker->QueuedCount() == 0) return budget < 0 ? 0 : budget;
  const int64_t deadline = platform::Clock_Microseconds() + budget;
  // The first attempt is made even with no budget left. Jobs waiting on a
  // token are retried until the deadline: a worker may release it meanwhile,
  // and this thread has nothing to sleep on.
  do {
    if (worker->QueuedCount() == 0) break;
    worker->SetState(JOB_WORKER_BUSY);
    worker->RunNextJob();
  } while (platform::Clock_Microseconds() < deadline);
  int64_t left = deadline - platform::Clock_Microseconds();
  return left < 0 ? 0 : left;
}

void JobManager::Settle() {
  for (;;) {
    bool busy = false;
    for (int32_t i = 0; i < workerCount_; ++i) {
      JobWorker* w = workers_[i];
      // A worker with a thread says idle only with its queue empty and no
      // job running; without threads (never started) its jobs stay queued.
      if (w->GetThread() != nullptr && (w->QueuedCount() > 0 || w->State() != JOB_WORKER_IDLE)) busy = true;
    }
    JobWorker* main = mainThreadWorker_;
    bool ran = false;
    while (main != nullptr && main->QueuedCount() > 0) {
      main->SetState(JOB_WORKER_BUSY);
      if (!main->RunNextJob()) break;  // what is left waits on a token
      ran = true;
    }
    if (!busy && !ran) return;
    if (busy) std::this_thread::yield();
  }
}

// ---------------------------------------------------------------- task tokens

int32_t JobManager::CreateTaskToken() {
  ScopedLock lock(&mutex_);
  int32_t token = nextToken_.fetch_add(1, std::memory_order_relaxed);
  if (nextToken_.load(std::memory_order_relaxed) < 0) nextToken_.store(0, std::memory_order_relaxed);
  tokens_.Insert(token, 1);
  return token;
}

void JobManager::AcquireTaskToken(int32_t token) {
  ScopedLock lock(&mutex_);
  int32_t* count = tokens_.FindValue(token);
  if (count == nullptr) {
    Report("JobManager::AcquireTaskToken() - token %d doesn't exist\n", token);
    return;
  }
  ++*count;
}

void JobManager::ReleaseTaskToken(int32_t token) {
  bool wakeAll = false;
  {
    ScopedLock lock(&mutex_);
    wakeAll = DropTokenReference(token);
  }
  if (wakeAll) WakeWorkers();
}

// True when the token is gone, so jobs waiting on it may run.
bool JobManager::DropTokenReference(int32_t token) {
  bool wakeAll = false;
  int32_t* count = tokens_.FindValue(token);
  if (count == nullptr) {
    Report("JobManager::ReleaseTaskToken() - token %d doesn't exist\n", token);
  } else if (*count == 1) {
    tokens_.Remove(token);
    wakeAll = true;  // jobs waiting on it may now run
  } else if (*count <= 0) {
    Report(
        "JobManager::ReleaseTaskToken() - token %d has invalid refcount %d - have you missed an acquire?\n",
        token, *count - 1);
  } else {
    --*count;
  }
  return wakeAll;
}

void JobManager::WakeWorkers() {
  for (int i = 0; i < workerCount_; ++i) workers_[i]->Wake();
}

bool JobManager::TokenHeld(int32_t token) {
  ScopedLock lock(&mutex_);
  return tokens_.FindIndex(token) >= 0;
}

int32_t JobManager::TokenRefCount(int32_t token) {
  ScopedLock lock(&mutex_);
  int32_t* count = tokens_.FindValue(token);
  return count == nullptr ? 0 : *count;
}

// ---------------------------------------------------------------- lifecycle

JobManager* JobManager_Startup(int hardwareThreads) {
  Thread_MarkMainThread();
  JobManager_Shutdown();
  g_pJobManager = new JobManager;
  g_pJobManager->Init(hardwareThreads);
  g_pJobManager->StartThreads();
  // Shutdown stops the workers explicitly; this covers any other way out,
  // so no worker runs on into the static destructors.
  static bool atExitRegistered = false;
  if (!atExitRegistered) {
    atExitRegistered = true;
    std::atexit(JobManager_Shutdown);
  }
  return g_pJobManager;
}

void JobManager_Shutdown() {
  delete g_pJobManager;
  g_pJobManager = nullptr;
}
