// The timing-bar recorder.
#include "debug/timing_bars.h"

#include "debug/debug_overlay.h"
#include "world/variables/global_variables.h"

TimingRecorder& Timing_Recorder() {
  static TimingRecorder recorder;
  return recorder;
}

void TimingBars_Reset(int64_t now) {
  TimingRecorder& r = Timing_Recorder();
  r.count = 0;
  r.top = 0;
  r.frameStart = now;
  for (uint32_t& c : r.counters) c = 0;
}

void TimingBars_Open(uint32_t colour, const char* label) {
  TimingRecorder& r = Timing_Recorder();
  if (r.count >= kTimingBarCapacity) return;
  TimingBar& bar = r.bars[r.count++];
  bar.start = Timing_Time();
  bar.end = bar.start;
  bar.colour = colour;
  bar.label = label;
  r.open[r.top++] = &bar;
}

void DebugOverlay_TimingBegin(uint32_t colour, const char* label) {
  if (!DebugOverlay_FrameOpen()) DebugOverlay_BeginFrame();
  TimingBars_Open(colour, label);
}

void DebugOverlay_TimingEnd() {
  TimingRecorder& r = Timing_Recorder();
  if (r.top <= 0) return;
  r.open[--r.top]->end = Timing_Time();
}

int64_t TimingBars_Duration(int i) {
  const TimingRecorder& r = Timing_Recorder();
  if (i < 0 || i >= r.count) return 0;
  return r.bars[i].end - r.bars[i].start;
}

float TimingBars_FrameRate() {
  int64_t d = TimingBars_Duration(0);
  if (d < 1) d = 1;
  return static_cast<float>(1e6 / static_cast<double>(d));
}
