// The FPS window.
#include "debug/fps_window.h"

#include <imgui.h>

#include <cmath>
#include <cstdio>

#include "debug/debug_overlay.h"
#include "debug/timing_bars.h"
#include "gfx/display/display.h"
#include "world/variables/global_variables.h"

namespace {

constexpr int kHistoryCapacity = 2000;
constexpr int kColormapSize = 1024;
constexpr uint32_t kWhite = 0xffffffffu;
constexpr double kMaxYLimitSeconds = 0.03333333333333333;

float Seconds(int64_t microseconds) {
  return static_cast<float>(static_cast<double>(microseconds) / 1e6);
}

}  // namespace

TimingHistory::TimingHistory(int n) : capacity(n) {
  points.reserve(static_cast<size_t>(n));
}

void TimingHistory::AddPoint(float x, float y) {
  if (static_cast<int>(points.size()) < capacity) {
    points.push_back(PlotPoint{x, y});
    return;
  }
  points[static_cast<size_t>(offset)] = PlotPoint{x, y};
  offset = (offset + 1) % capacity;
}

double FpsWindow_NextMaxY(double maxY, double sumSeconds) {
  if (!(sumSeconds < kMaxYLimitSeconds)) return maxY;
  const float c = std::pow(10.0f, std::ceil(std::log10(static_cast<float>(sumSeconds))));
  return c > maxY ? c : maxY;
}

void FpsWindow_BuildColormap(int n, uint32_t out[kColormapSize]) {
  const TimingRecorder& r = Timing_Recorder();
  for (int i = 0; i < kColormapSize; ++i) out[i] = kWhite;
  for (int i = 1; i <= n - 2 && i < kColormapSize; ++i) out[i] = r.bars[i].colour;
}

TQFPSWindow::TQFPSWindow() : TQDebugWindowBase("FPS", kOverlayShown | kOverlayFpsWindow) {}

void TQFPSWindow::RebuildHistories(int n) {
  histories.assign(static_cast<size_t>(n), TimingHistory(kHistoryCapacity));
  historyBarCount = n;
  uint32_t colours[kColormapSize];
  FpsWindow_BuildColormap(n, colours);
  // Later rebuilds keep the first colormap.
  if (colormapId < 0) colormapId = TQPlot_AddColormap("FPS", colours, kColormapSize);
}

void TQFPSWindow::AddFrame(int n) {
  total += ImGui::GetIO().DeltaTime;
  if (n <= 0) return;
  histories[0].AddPoint(total, Seconds(TimingBars_Duration(0)));
  double sum = 0;
  for (int i = 1; i < n; ++i) {
    sum += Seconds(TimingBars_Duration(i));
    histories[static_cast<size_t>(i)].AddPoint(total, static_cast<float>(sum));
  }
  maxY = FpsWindow_NextMaxY(maxY, sum);
}

void TQFPSWindow::DrawStrip(const char* title, int n) {
  const TimingRecorder& r = Timing_Recorder();
  const ImVec2 pos = ImGui::GetWindowPos(), size = ImGui::GetWindowSize();
  ImDrawList* list = ImGui::GetWindowDrawList();
  list->PushClipRect(pos, ImVec2(pos.x + size.x, pos.y + size.y), false);
  const ImVec2 t = ImGui::CalcTextSize(title);
  const int offset = (static_cast<int>(t.x) + 50) / 50 * 50;
  const float left = static_cast<float>(static_cast<int>(pos.x + static_cast<float>(offset)));
  const int width = static_cast<int>(size.x - 50.0f - static_cast<float>(offset));
  const float top = pos.y + ImGui::GetStyle().FramePadding.y;
  const float height = static_cast<float>(static_cast<int>(t.y));
  const auto w = static_cast<float>(width);
  for (int i = 1; i < n; ++i) {
    const TimingBar& b = r.bars[i];
    const float x0 = left + static_cast<float>(b.start - r.frameStart) / r.scale * w;
    const float x1 = left + static_cast<float>(b.end - r.frameStart) / r.scale * w;
    list->AddRectFilled(ImVec2(x0, top), ImVec2(x1, top + height), b.colour);
  }
  for (int k = 0; k <= 4; ++k) {
    const float x = left + static_cast<float>(k * (width / 4));
    list->AddLine(ImVec2(x, top), ImVec2(x, top + height), kWhite, 1.0f);
  }
  list->PopClipRect();
}

void TQFPSWindow::DrawPlot(int n) {
  ImGui::BeginGroup();
  ImGui::Checkbox("Stacked", &stacked);
  ImGui::SameLine();
  ImGui::Text("       ");
  ImGui::SameLine();
  ImGui::SliderFloat("History", &historyLength, 1, 30, "%.1f s");
  ImGui::EndGroup();
  const ImVec4 background(0.2f, 0.2f, 0.2f, DebugOverlayAlpha);
  TQPlot_PushBackground(background, background);
  if (TQPlot_BeginPlot("##Scrolling", ImVec2(-1, 200))) {
    TQPlot_SetupLimits(total - historyLength, total, 0, maxY);
    TQPlot_SetNextLineWeight(0.5f);
    if (stacked) {
      TQPlot_PushColormap(colormapId);
      for (int i = 1; i < n; ++i) {
        const TimingHistory& h = histories[static_cast<size_t>(i)];
        TQPlot_PlotLine(Timing_Recorder().bars[i].label, h.points.data(), static_cast<int>(h.points.size()),
                        h.offset);
      }
      TQPlot_PopColormap();
    }
    if (n > 0) {
      const TimingHistory& h = histories[0];
      TQPlot_PlotLine("FrameTime", h.points.data(), static_cast<int>(h.points.size()), h.offset);
    }
    TQPlot_EndPlot();
  }
  TQPlot_PopBackground();
}

void TQFPSWindow::Draw() {
  if (skipFrames > 0) {
    --skipFrames;
    return;
  }
  const int n = Timing_Recorder().count;
  if (histories.empty() || historyBarCount != n) RebuildHistories(n);
  AddFrame(n);
  ImGui::SetNextWindowSize(ImVec2(0.8f * static_cast<float>(g_Display.window_width), -1),
                           ImGuiCond_FirstUseEver);
  const TimingRecorder& r = Timing_Recorder();
  char title[256];
  std::snprintf(title, sizeof(title), "FPS - tswaps=%d, vbatches=%d, %dfps###%s",
                static_cast<int>(r.counters[kCounterTextureSwaps]),
                static_cast<int>(r.counters[kCounterVertexBatches]),
                static_cast<int>(Runner_Globals().fpsReal), name);
  const bool opened = ImGui::Begin(title, &open, 0);
  DrawStrip(title, n);
  if (opened) DrawPlot(n);
  EndWindow();
  ImGui::End();
}
