// The overlay's plots, drawn with ImGui's draw lists.
#include "debug/plot.h"

#include <cstring>
#include <string>
#include <vector>

namespace {

struct Colormap {
  std::string name;
  std::vector<uint32_t> colours;
};

struct LegendEntry {
  std::string label;
  uint32_t colour;
};

// The colours of lines drawn outside any pushed colormap.
constexpr uint32_t kDefaultLines[] = {0xffb47c4cu, 0xff5884ddu, 0xff72aa55u, 0xff4f4fc4u,
                                      0xffb28181u, 0xff5a8eceu, 0xffc28ddau, 0xff8c8c8cu};
constexpr uint32_t kWhite = 0xffffffffu;

struct PlotState {
  std::vector<Colormap> colormaps;
  std::vector<int> colormapStack;
  std::vector<ImVec4> frameStack, plotStack;
  std::vector<LegendEntry> legend;
  ImVec2 min, max;
  double xMin = 0, xMax = 1, yMin = 0, yMax = 1;
  float nextWeight = 1.0f;
  int line = 0;
  bool inPlot = false;
};

PlotState& S() {
  static PlotState s;
  return s;
}

uint32_t NextLineColour() {
  PlotState& s = S();
  const int index = s.line++;
  if (!s.colormapStack.empty()) return TQPlot_ColormapColour(s.colormapStack.back(), index);
  return kDefaultLines[index % static_cast<int>(sizeof(kDefaultLines) / sizeof(kDefaultLines[0]))];
}

ImVec2 ToScreen(float x, float y) {
  const PlotState& s = S();
  const double w = s.xMax - s.xMin, h = s.yMax - s.yMin;
  const double fx = w != 0 ? (x - s.xMin) / w : 0, fy = h != 0 ? (y - s.yMin) / h : 0;
  return ImVec2(s.min.x + static_cast<float>(fx) * (s.max.x - s.min.x),
                s.max.y - static_cast<float>(fy) * (s.max.y - s.min.y));
}

void DrawLegend(ImDrawList* list) {
  const PlotState& s = S();
  if (s.legend.empty()) return;
  constexpr float kPad = 5, kSwatch = 10, kGap = 8;
  float width = kPad;
  for (const LegendEntry& e : s.legend) width += kSwatch + 4 + ImGui::CalcTextSize(e.label.c_str()).x + kGap;
  const float height = ImGui::GetTextLineHeight() + 2 * kPad;
  ImVec2 at(s.max.x - width - kPad, s.min.y + kPad);
  list->AddRectFilled(at, ImVec2(at.x + width, at.y + height), 0xc0202020u);
  float x = at.x + kPad;
  const float y = at.y + kPad;
  for (const LegendEntry& e : s.legend) {
    const float mid = y + ImGui::GetTextLineHeight() * 0.5f;
    list->AddRectFilled(ImVec2(x, mid - kSwatch / 2), ImVec2(x + kSwatch, mid + kSwatch / 2), e.colour);
    x += kSwatch + 4;
    list->AddText(ImVec2(x, y), kWhite, e.label.c_str());
    x += ImGui::CalcTextSize(e.label.c_str()).x + kGap;
  }
}

}  // namespace

int TQPlot_AddColormap(const char* name, const uint32_t* colours, int n) {
  PlotState& s = S();
  for (size_t i = 0; i < s.colormaps.size(); ++i)
    if (s.colormaps[i].name == name) return static_cast<int>(i);
  s.colormaps.push_back(Colormap{name, std::vector<uint32_t>(colours, colours + (n > 0 ? n : 0))});
  return static_cast<int>(s.colormaps.size()) - 1;
}

int TQPlot_ColormapCount() {
  return static_cast<int>(S().colormaps.size());
}

uint32_t TQPlot_ColormapColour(int id, int i) {
  const PlotState& s = S();
  if (id < 0 || id >= static_cast<int>(s.colormaps.size())) return kWhite;
  const std::vector<uint32_t>& c = s.colormaps[static_cast<size_t>(id)].colours;
  if (c.empty()) return kWhite;
  const int n = static_cast<int>(c.size());
  return c[static_cast<size_t>(((i % n) + n) % n)];
}

void TQPlot_ClearColormaps() {
  S().colormaps.clear();
  S().colormapStack.clear();
}

void TQPlot_PushBackground(const ImVec4& frame, const ImVec4& plot) {
  S().frameStack.push_back(frame);
  S().plotStack.push_back(plot);
}

void TQPlot_PopBackground() {
  if (!S().frameStack.empty()) S().frameStack.pop_back();
  if (!S().plotStack.empty()) S().plotStack.pop_back();
}

bool TQPlot_BeginPlot(const char* id, const ImVec2& size) {
  PlotState& s = S();
  ImVec2 area = size;
  if (area.x <= 0) area.x = ImGui::GetContentRegionAvail().x;
  if (area.y <= 0) area.y = ImGui::GetContentRegionAvail().y;
  if (area.x < 1 || area.y < 1) return false;
  const ImVec2 at = ImGui::GetCursorScreenPos();
  ImGui::PushID(id);
  ImGui::Dummy(area);
  ImGui::PopID();
  if (!ImGui::IsItemVisible()) return false;
  constexpr float kFrame = 4;
  ImDrawList* list = ImGui::GetWindowDrawList();
  const ImVec4 frame = s.frameStack.empty() ? ImVec4(0.2f, 0.2f, 0.2f, 1) : s.frameStack.back();
  const ImVec4 plot = s.plotStack.empty() ? ImVec4(0.1f, 0.1f, 0.1f, 1) : s.plotStack.back();
  list->AddRectFilled(at, ImVec2(at.x + area.x, at.y + area.y), ImGui::ColorConvertFloat4ToU32(frame));
  s.min = ImVec2(at.x + kFrame, at.y + kFrame);
  s.max = ImVec2(at.x + area.x - kFrame, at.y + area.y - kFrame);
  list->AddRectFilled(s.min, s.max, ImGui::ColorConvertFloat4ToU32(plot));
  list->PushClipRect(s.min, s.max, true);
  s.legend.clear();
  s.line = 0;
  s.inPlot = true;
  return true;
}

void TQPlot_SetupLimits(double xMin, double xMax, double yMin, double yMax) {
  PlotState& s = S();
  s.xMin = xMin;
  s.xMax = xMax;
  s.yMin = yMin;
  s.yMax = yMax;
}

void TQPlot_SetNextLineWeight(float weight) {
  S().nextWeight = weight;
}

void TQPlot_PushColormap(int id) {
  S().colormapStack.push_back(id);
  S().line = 0;
}

void TQPlot_PopColormap() {
  if (!S().colormapStack.empty()) S().colormapStack.pop_back();
}

void TQPlot_PlotLine(const char* label, const PlotPoint* points, int count, int offset) {
  PlotState& s = S();
  if (!s.inPlot) return;
  const uint32_t colour = NextLineColour();
  s.legend.push_back(LegendEntry{label ? label : "", colour});
  const float weight = s.nextWeight;
  s.nextWeight = 1.0f;
  if (points == nullptr || count < 2) return;
  ImDrawList* list = ImGui::GetWindowDrawList();
  ImVec2 previous = ToScreen(points[offset % count].x, points[offset % count].y);
  for (int k = 1; k < count; ++k) {
    const PlotPoint& p = points[(offset + k) % count];
    const ImVec2 at = ToScreen(p.x, p.y);
    list->AddLine(previous, at, colour, weight);
    previous = at;
  }
}

void TQPlot_EndPlot() {
  PlotState& s = S();
  if (!s.inPlot) return;
  ImDrawList* list = ImGui::GetWindowDrawList();
  list->PopClipRect();
  DrawLegend(list);
  s.inPlot = false;
}
