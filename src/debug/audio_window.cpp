// The audio window.
#include "debug/audio_window.h"

#include <imgui.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "core/code/builtin_args.h"
#include "debug/debug_overlay.h"
#include "draw/graphics/graphics_builtins.h"

namespace {

ImVec4 Colour(uint32_t c) {
  return ImVec4(static_cast<float>(c & 0xff) / 255, static_cast<float>((c >> 8) & 0xff) / 255,
                static_cast<float>((c >> 16) & 0xff) / 255, static_cast<float>(c >> 24) / 255);
}

}  // namespace

TQAudioWindow::TQAudioWindow() : TQDebugWindowBase("Audio", kOverlayShown | kOverlayAudioWindow) {}

uint32_t AudioWindow_RowColour(int32_t state) {
  switch (state) {
    case VOICE_PLAYING:
      return 0xffffffffu;
    case VOICE_PAUSED:
      return 0xff00ffffu;
    case VOICE_STOPPED:
      return 0xff0000ffu;
    default:
      return 0;
  }
}

namespace {

// Samples in the block's bytes: 16-bit or float ones, else one per 16 bits.
size_t ElementCount(const AudioMixCapture& mix) {
  return mix.bytesPerSample == 4 ? mix.data.size() / 2 : mix.data.size();
}

}  // namespace

PlotPoint AudioWindow_SampleGetter(int index, TQAudioWindow* window, const AudioMixCapture& mix) {
  const size_t element = static_cast<size_t>(index) * static_cast<size_t>(mix.channels) +
                         static_cast<size_t>(window->plottedChannel);
  float y = 0;
  if (element < ElementCount(mix)) {
    if (mix.bytesPerSample == 2) {
      y = static_cast<float>(mix.data[element]) / 32768.0f;
    } else if (mix.bytesPerSample == 4) {
      std::memcpy(&y, reinterpret_cast<const uint8_t*>(mix.data.data()) + element * 4, sizeof y);
    }
  }
  window->plotMin = std::min(window->plotMin, y);
  window->plotMax = std::max(window->plotMax, y);
  return PlotPoint{static_cast<float>(index), y};
}

void AudioWindow_ChannelPoints(TQAudioWindow* window, const AudioMixCapture& mix, int channel,
                               std::vector<PlotPoint>* out) {
  out->clear();
  if (mix.channels <= 0 || channel < 0 || channel >= mix.channels) return;
  const size_t count = ElementCount(mix) / static_cast<size_t>(mix.channels);
  out->reserve(count);
  window->plottedChannel = channel;
  for (size_t i = 0; i < count; ++i)
    out->push_back(AudioWindow_SampleGetter(static_cast<int>(i), window, mix));
}

void TQAudioWindow::DrawMix(int i, const AudioMixCapture& mix) {
  char header[32], id[32], line[16];
  std::snprintf(header, sizeof header, "mix%d", i);
  if (!ImGui::CollapsingHeader(header, ImGuiTreeNodeFlags_DefaultOpen)) return;
  std::snprintf(id, sizeof id, "##mix%d", i);
  if (!TQPlot_BeginPlot(id, ImVec2(-1, 200))) return;
  std::vector<PlotPoint> points;
  // The range is set before this block's points widen it, as the plot's
  // limits are fixed when it begins.
  const int frames = mix.channels > 0 ? static_cast<int>(mix.data.size()) / mix.channels : 0;
  TQPlot_SetupLimits(0, frames > 1 ? frames - 1 : 1, plotMin, plotMax);
  for (int c = 0; c < mix.channels; ++c) {
    AudioWindow_ChannelPoints(this, mix, c, &points);
    std::snprintf(line, sizeof line, "ch%d", c);
    TQPlot_SetNextLineWeight(0.5f);
    TQPlot_PlotLine(line, points.data(), static_cast<int>(points.size()), 0);
  }
  TQPlot_EndPlot();
}

void TQAudioWindow::DrawVoices() {
  if (!ImGui::BeginTable("##AudioTable", 8, 0, ImVec2(0, 0), 0)) return;
  const struct {
    const char* name;
    float width;
  } kColumns[] = {{"source", 50}, {"buffer", 50}, {"numProcessed", 50}, {"numQueued", 50},
                  {"gain", 50},   {"name", 0},    {"pos", 100}};
  for (const auto& c : kColumns) ImGui::TableSetupColumn(c.name, ImGuiTableColumnFlags_WidthFixed, c.width);
  ImGui::TableHeadersRow();
  for (const AudioVoiceInfo& v : Audio_GetVoiceInfo()) {
    const uint32_t colour = AudioWindow_RowColour(v.state);
    if (colour == 0) continue;
    const ImVec4 c = Colour(colour);
    ImGui::TableNextRow();
    ImGui::TableNextColumn();
    ImGui::TextColored(c, "%d", v.id);
    ImGui::TableNextColumn();
    ImGui::TextColored(c, "%d", v.sound);
    ImGui::TableNextColumn();
    ImGui::TextColored(c, "%d", v.processed);
    ImGui::TableNextColumn();
    ImGui::TextColored(c, "%d", v.queued);
    ImGui::TableNextColumn();
    ImGui::TextColored(c, "%d", v.gain);
    ImGui::TableNextColumn();
    ImGui::TextColored(c, "%-10s", v.name.c_str());
    ImGui::TableNextColumn();
    // Our voices report seconds; the column shows milliseconds.
    ImGui::TextColored(c, "%08x", static_cast<unsigned>(v.position * 1000));
  }
  ImGui::EndTable();
}

void TQAudioWindow::Draw() {
  ImGui::SetNextWindowSize(ImVec2(500, 400), ImGuiCond_Once);
  if (ImGui::Begin("Audio", &open, 0)) {
    ImGui::BeginChild("##Audio", ImVec2(0, 0), false, 0);
    std::vector<AudioMixCapture> fresh = Audio_MixCaptureList();
    if (!fresh.empty()) captures.swap(fresh);
    for (size_t i = 0; i < captures.size(); ++i)
      if (!captures[i].data.empty()) DrawMix(static_cast<int>(i), captures[i]);
    DrawVoices();
    ImGui::EndChild();
  }
  EndWindow();
  ImGui::End();
}

namespace {

void F_AudioDebug(RValue&, CInstance*, CInstance*, int, RValue* args) {
  if (!Audio_IsOn()) return;
  DebugOverlayFlags = Arg_GetBool(args, 0) ? kOverlayShown | kOverlayAudioWindow : 0u;
}

void F_SyncGroupDebug(RValue&, CInstance*, CInstance*, int, RValue* args) {
  const int32_t group = Arg_GetInt32(args, 0);
  Audio_DebugSyncGroup() = group;
  DebugOverlayFlags = group == -1 ? 0u : kOverlayShown | kOverlayAudioPanel;
}

}  // namespace

void AudioWindow_RegisterBuiltins() {
  Graphics_TakeBuiltin("audio_debug", F_AudioDebug, 1);
  Graphics_TakeBuiltin("audio_sync_group_debug", F_SyncGroupDebug, 1);
}
