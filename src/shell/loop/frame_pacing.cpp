// Pacing: the frame rate in force, the wait, the vertical-sync decision, the
// frames-per-second count, the sleep and the deletions done in the wait.
#include <algorithm>
#include <cmath>

#include "core/memory/mutex.h"
#include "shell/loop/entry.h"
#include "shell/loop/frame_loop.h"
#include "shell/loop/playback_clock.h"
#include "world/room_hooks.h"
#include "world/run/game_builtins.h"
#include "world/variables/global_variables.h"

namespace {

constexpr int64_t kLongestSleep = 3000000;
constexpr int64_t kLongestWait = 1000000;
constexpr int32_t kDefaultRate = 60;
constexpr int32_t kDeletionsPerCheck = 8;
constexpr float kVSyncTolerance = 0.1f;
constexpr int32_t kLargestSwapInterval = 5;

FrameTiming g_timing;
DeferredDeletion* g_deletions[kDeferredDeletionKinds] = {};

}  // namespace

FrameTiming& Frame_Timing() {
  return g_timing;
}

int32_t Frame_Rate(bool* vsyncAllowed, bool* realTime) {
  *vsyncAllowed = true;
  *realTime = false;
  RunnerGlobals& g = Runner_Globals();
  int32_t rate = kDefaultRate;
  if (g.majorVersion >= 2) {
    GameClock_Tick(&g.clock);
    if (g.clock.fixedFps > 0) {
      rate = static_cast<int32_t>(GameClock_GetFPS(&g.clock));
    } else {
      *vsyncAllowed = false;
      *realTime = true;
    }
  } else if (CRoom* room = Run_Room()) {
    RoomSettings* settings = Room_Settings(room);
    if (settings) {
      if (settings->speed <= 0) settings->speed = 1;
      rate = settings->speed;
    }
  }
  return rate;
}

int64_t Frame_Wait(int32_t rate, int64_t elapsed, bool realTime) {
  if (realTime || rate <= 0) return 0;
  float wait = 1000000.0f / static_cast<float>(rate) - static_cast<float>(elapsed);
  if (wait < 0) wait = 0;
  return std::min(static_cast<int64_t>(wait), kLongestWait);
}

void Frame_VSyncDecision(float refreshRate, int32_t rate, int32_t* swapInterval, int64_t* wait) {
  if (rate <= 0) return;
  float ratio = refreshRate / static_cast<float>(rate);
  float n = std::floor(ratio);
  float frac = ratio - n;
  if (frac > 1.0f - frac) {
    n = std::ceil(ratio);
    frac = 1.0f - frac;
  }
  if (frac < kVSyncTolerance && n < kLargestSwapInterval) {
    *swapInterval = std::max(*swapInterval, static_cast<int32_t>(n));
    *wait = 0;
  }
}

void Frame_CountFps(int64_t now) {
  FrameTiming& t = g_timing;
  if (now < t.secondStart) t.secondStart = now;
  if (now / 1000000 > t.secondStart / 1000000) {
    Runner_Globals().fps = t.framesThisSecond;
    t.framesThisSecond = 0;
    t.secondStart = now;
  }
  ++t.framesThisSecond;
}

TimingPumpFn& Timing_PumpHook() {
  static TimingPumpFn pump = ProcessMessages;
  return pump;
}

void Timing_Sleep(int64_t us, bool precise) {
  // The playback clock does not move inside a frame: there is nothing to
  // wait for.
  if (us <= 0 || PlaybackClock_On()) return;
  us = std::min(us, kLongestSleep);
  if (!precise) {
    Timing_SleepHook()(us);
    return;
  }
  int64_t start = Timing_Time();
  int64_t ms = std::max<int64_t>(0, (us - static_cast<int64_t>(Timing_SleepMargin()) * 1000) / 1000);
  if (ms != 0) Timing_SleepHook()(ms * 1000);
  for (;;) {
    if (TimingPumpFn pump = Timing_PumpHook()) pump();
    int64_t now = Timing_Time();
    if (now < start || now >= start + us) break;
  }
}

void Timing_SleepThunk(int64_t us, bool precise) {
  Timing_Sleep(us, precise);
}

void Run_QueueDeletion(int32_t kind, DeferredDeletion* object) {
  if (kind < 0 || kind >= kDeferredDeletionKinds || !object) return;
  object->deletionPrev = nullptr;
  object->deletionNext = g_deletions[kind];
  if (g_deletions[kind]) g_deletions[kind]->deletionPrev = object;
  g_deletions[kind] = object;
}

int64_t Run_DeleteDeferred(int64_t budget) {
  int64_t start = Timing_Time();
  for (DeferredDeletion*& head : g_deletions) {
    int32_t deleted = 0;
    while (head) {
      DeferredDeletion* next = head->deletionNext;
      delete head;
      head = next;
      if (head) head->deletionPrev = nullptr;
      if (++deleted % kDeletionsPerCheck == 0 && Timing_Time() - start > budget) return 0;
    }
  }
  return std::max<int64_t>(0, budget - (Timing_Time() - start));
}

void Run_DeleteAllDeferred() {
  for (DeferredDeletion*& head : g_deletions)
    while (head) {
      DeferredDeletion* next = head->deletionNext;
      delete head;
      head = next;
    }
}

Mutex* Run_FrameLock() {
  static Mutex* lock = new Mutex("FrameLock");
  return lock;
}
