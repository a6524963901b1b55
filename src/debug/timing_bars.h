#pragma once
// The frame's timing bars: coloured spans of the frame's stages, recorded
// every frame whether or not the overlay is shown. Bar 0 of a frame is
// always "Total", opened when the overlay frame starts; its length gives the
// frame rate that fps_real reports.
#include <cstdint>

struct TimingBar {
  int64_t start = 0;
  int64_t end = 0;
  uint32_t colour = 0;          // alpha in the top byte, red in the low byte
  const char* label = nullptr;  // static text, not owned
};

constexpr int kTimingBarCapacity = 1024;
constexpr int kTimingCounterCount = 13;
// Microseconds across the FPS window's strip: 1/15 s.
constexpr float kTimingBarScale = 66666.664f;

// The per-frame counters; the first two come from the graphics back end.
enum TimingCounter : int { kCounterTextureSwaps = 0, kCounterVertexBatches = 1 };

// The bars the frame code opens, with their colours.
constexpr uint32_t kBarTotalColour = 0xff000080u;
constexpr uint32_t kBarTimingWaitColour = 0xff804040u;
constexpr uint32_t kBarIOColour = 0xff00ff00u;
constexpr uint32_t kBarUpdateColour = 0xff0000ffu;
constexpr uint32_t kBarDrawColour = 0xff00ffffu;
constexpr uint32_t kBarScrollColour = 0xff008080u;
constexpr uint32_t kBarGCColour = 0xffff0000u;

struct TimingRecorder {
  TimingBar bars[kTimingBarCapacity];
  int count = 0;
  TimingBar* open[kTimingBarCapacity] = {};
  int top = 0;
  int64_t frameStart = 0;
  float scale = kTimingBarScale;
  uint32_t counters[kTimingCounterCount] = {};
};
TimingRecorder& Timing_Recorder();

// Opens a bar (starting the overlay frame first when none is open); ignored
// once 1024 bars were recorded in this frame.
void DebugOverlay_TimingBegin(uint32_t colour, const char* label);
// Closes the innermost open bar; nothing when none is open.
void DebugOverlay_TimingEnd();

// Forgets every bar of the frame and zeroes the counters (overlay frame start).
void TimingBars_Reset(int64_t now);
// Opens a bar without starting an overlay frame.
void TimingBars_Open(uint32_t colour, const char* label);
// Microseconds of bar i (0 when it does not exist).
int64_t TimingBars_Duration(int i);
// 1e6 over bar 0's length; a bar of 0 microseconds counts as 1, so the rate
// stays finite.
float TimingBars_FrameRate();

// A bar for the enclosing C++ scope; it also closes when an exception leaves.
struct TimingScope {
  TimingScope(uint32_t colour, const char* label) { DebugOverlay_TimingBegin(colour, label); }
  ~TimingScope() { DebugOverlay_TimingEnd(); }
  TimingScope(const TimingScope&) = delete;
  TimingScope& operator=(const TimingScope&) = delete;
};
