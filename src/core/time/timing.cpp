// The clocks since start-up and of the calendar; sleeping, the pacing sleep
// margin and the scheduler resolution. There is no system timer period to
// raise here; the period is remembered for scheduler_resolution_get, and
// setting one lowers the sleep margin to it as a finer timer would allow.
#include "core/time/timing.h"

#include <algorithm>
#include <cmath>

#include "core/errors/console.h"
#include "platform/clock.h"

namespace {

constexpr int64_t kLongestSleep = 3000000;  // microseconds
constexpr int32_t kMinimumPeriod = 1;
constexpr int32_t kMaximumPeriod = 1000000;
constexpr int32_t kDefaultSleepMargin = 10;
int32_t g_resolution = -1;
int32_t g_sleepMargin = kDefaultSleepMargin;
int32_t g_savedSleepMargin = kDefaultSleepMargin;
bool g_useUtc = false;
}  // namespace

const int64_t Timing_StartCount = platform::Clock_Microseconds();

// In 64 bits, and clamped before the conversion, so large requests wait the
// longest sleep instead of wrapping to a short or negative wait.
void Timing_SleepMilliseconds(double milliseconds) {
  if (!(milliseconds > 0)) return;
  double micro = std::min(milliseconds * 1000.0, static_cast<double>(kLongestSleep));
  Timing_SleepHook()(static_cast<int64_t>(micro));
}

TimingSleepFn& Timing_SleepHook() {
  static TimingSleepFn sleep = platform::Clock_SleepMicroseconds;
  return sleep;
}

int32_t& Timing_SleepMargin() {
  return g_sleepMargin;
}

int32_t Timer_GetSchedulerResolution() {
  return g_resolution;
}

void Timer_SetSchedulerResolution(int32_t milliseconds) {
  if (g_resolution != -1) {
    DebugConsole->Output("Unsetting previous scheduler resolution of %d\n", g_resolution);
    g_resolution = -1;
    g_sleepMargin = g_savedSleepMargin;
  }
  if (milliseconds <= 0) return;
  g_resolution = std::clamp(milliseconds, kMinimumPeriod, kMaximumPeriod);
  DebugConsole->Output("Setting scheduler resolution to %d\n", g_resolution);
  g_savedSleepMargin = g_sleepMargin;
  // Compared unsigned: a negative margin counts as larger than any period.
  if (static_cast<uint32_t>(g_sleepMargin) > static_cast<uint32_t>(g_resolution))
    g_sleepMargin = g_resolution;
}

TimingClockFn& Timing_ClockHook() {
  static TimingClockFn clock = nullptr;
  return clock;
}

int64_t Timing_Time() {
  if (TimingClockFn clock = Timing_ClockHook()) return clock();
  return platform::Clock_Microseconds() - Timing_StartCount;
}

bool& Date_UseUtc() {
  return g_useUtc;
}

DateClockFn& Date_ClockHook() {
  static DateClockFn clock = nullptr;
  return clock;
}

std::time_t Date_Now() {
  if (DateClockFn clock = Date_ClockHook()) return clock();
  return std::time(nullptr);
}

std::tm Date_GetCurrentTm() {
  std::time_t now = Date_Now();
  std::tm out{};
  if (g_useUtc)
    gmtime_r(&now, &out);
  else
    localtime_r(&now, &out);
  return out;
}
