#include "shell/loop/playback_clock.h"

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <vector>

#include "audio/audio.h"
#include "audio/mixer.h"
#include "core/gc/collector.h"
#include "gfx/display/display.h"
#include "world/variables/global_variables.h"

namespace {

// The collector's slice while the clock runs: about what its default budget
// covers on a quick machine.
constexpr int32_t kReplaySliceObjects = 16384;

struct PlaybackClock {
  bool on = false;
  int64_t now = 0;
  // The calendar moment the replay starts at: local noon of a fixed day,
  // so that what a game shows by the hour is the same at any hour.
  std::time_t dateStart = 0;
  int64_t frame = 0;
  // Mixer samples owed, in millionths of a sample: no frame rate loses a
  // fraction of one.
  int64_t owedSamples = 0;
  std::vector<int16_t> mix;
  // KK_MIX_TAP names a file that receives every mixed sample, 16-bit stereo
  // at the mixer's rate: the replayed route's sound, for tests to hear.
  std::FILE* tap = nullptr;
};
PlaybackClock g_clock;

int64_t Read() {
  return g_clock.now;
}

std::time_t ReadDate() {
  return g_clock.dateStart + static_cast<std::time_t>(g_clock.now / 1000000);
}

std::time_t LocalNoon() {
  std::tm noon{};
  noon.tm_year = 2024 - 1900;
  noon.tm_mon = 5;
  noon.tm_mday = 1;
  noon.tm_hour = 12;
  noon.tm_isdst = -1;
  return std::mktime(&noon);
}

}  // namespace

void PlaybackClock_Start() {
  if (g_clock.tap) std::fclose(g_clock.tap);
  g_clock = PlaybackClock{};
  g_clock.on = true;
  if (const char* tap = std::getenv("KK_MIX_TAP"); tap && *tap) g_clock.tap = std::fopen(tap, "wb");
  g_clock.dateStart = LocalNoon();
  Timing_ClockHook() = Read;
  Date_ClockHook() = ReadDate;
  g_Display.unpaced = true;
  GC_SetWorkPaced(kReplaySliceObjects);
}

bool PlaybackClock_On() {
  return g_clock.on;
}

void PlaybackClock_Advance(float rate) {
  if (!g_clock.on) return;
  if (!(rate >= 1)) rate = 1;
  g_clock.frame = static_cast<int64_t>(1000000.0 / rate + 0.5);
  g_clock.now += g_clock.frame;
  g_clock.owedSamples += g_clock.frame * kMixRate;
}

int64_t PlaybackClock_FrameMicroseconds() {
  return g_clock.frame;
}

void PlaybackClock_MixFrame() {
  if (!g_clock.on || !Audio_IsOn()) return;
  const int64_t samples = g_clock.owedSamples / 1000000;
  g_clock.owedSamples -= samples * 1000000;
  if (samples <= 0) return;
  Audio_StreamPass();
  g_clock.mix.resize(static_cast<size_t>(2 * samples));
  Audio_Render(g_clock.mix.data(), static_cast<int32_t>(samples));
  if (g_clock.tap) {
    std::fwrite(g_clock.mix.data(), sizeof(int16_t), g_clock.mix.size(), g_clock.tap);
    // Whole frames reach the file even when the run ends abruptly.
    std::fflush(g_clock.tap);
  }
}
