#pragma once
// The FPS window: the current frame's timing bars as a strip in its title
// bar, and the history of the frame time and of the stacked bar times.
#include <cstdint>
#include <vector>

#include "debug/debug_window.h"
#include "debug/plot.h"

// A ring of the last points of one bar.
struct TimingHistory {
  explicit TimingHistory(int capacity = 2000);
  void AddPoint(float x, float y);

  int capacity;
  int offset = 0;
  std::vector<PlotPoint> points;
};

class TQFPSWindow : public TQDebugWindowBase {
 public:
  TQFPSWindow();
  void Draw() override;

  // Microseconds of the strip's width, the span of four ticks.
  static constexpr int kSkipFrames = 5;

  std::vector<TimingHistory> histories;
  double maxY = 0;
  float total = 0;
  float historyLength = 10.0f;
  bool stacked = false;
  int skipFrames = kSkipFrames;
  int historyBarCount = 0;
  int colormapId = -1;

 private:
  void RebuildHistories(int n);
  void AddFrame(int n);
  void DrawStrip(const char* title, int n);
  void DrawPlot(int n);
};

// The maxY rule: a frame whose bars after the first sum to under 1/30 s
// raises the limit to the next power of ten above that sum; a longer frame
// leaves it.
double FpsWindow_NextMaxY(double maxY, double sumSeconds);
// The colormap of a frame of n bars: white first, the bars' colours, white
// at max(1, n - 1) and after.
void FpsWindow_BuildColormap(int n, uint32_t out[1024]);
