// Sleeping and the scheduler resolution. There is no system timer period to
// raise here; the resolution is remembered for scheduler_resolution_get and
// its messages are kept.
#include <algorithm>
#include <cmath>

#include "core/console.h"
#include "instance/game_builtins.h"
#include "platform/clock.h"

namespace {

constexpr int64_t kLongestSleep = 3000000;  // microseconds
constexpr int32_t kMinimumPeriod = 1;
constexpr int32_t kMaximumPeriod = 1000000;
int32_t g_resolution = -1;

}  // namespace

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

int32_t Timing_GetSchedulerResolution() {
  return g_resolution;
}

void Timing_SetSchedulerResolution(int32_t milliseconds) {
  if (g_resolution != -1) {
    DebugConsole->Output("Unsetting previous scheduler resolution of %d\n", g_resolution);
    g_resolution = -1;
  }
  if (milliseconds <= 0) return;
  g_resolution = std::clamp(milliseconds, kMinimumPeriod, kMaximumPeriod);
  DebugConsole->Output("Setting scheduler resolution to %d\n", g_resolution);
}
