// The audio debug text panel: the sync group asked for, how many voices
// each audio group has sounding, and every voice with its gain and play
// position, over a dark backdrop in the overlay's debug font.
#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "audio/audio.h"
#include "audio/sound_table.h"
#include "debug/overlay_draw.h"

namespace {

constexpr uint32_t kOutline = 0xFF000000u, kText = 0xFFFFFFFFu, kBackdrop = 0xA0000000u;
constexpr float kLeft = 10, kTop = 30, kMargin = 4;
constexpr int kAll = 0x7fffffff;

const char* StateName(int32_t state) {
  switch (state) {
    case VOICE_PLAYING:
      return "playing";
    case VOICE_PAUSED:
      return "paused";
    case VOICE_STOPPED:
      return "stopped";
    default:
      return "initial";
  }
}

std::string Line(const char* format, auto... values) {
  char text[256];
  std::snprintf(text, sizeof(text), format, values...);
  return text;
}

}  // namespace

std::vector<std::string> Audio_DebugPanelLines() {
  std::vector<std::string> lines;
  const std::vector<AudioVoiceInfo> voices = Audio_GetVoiceInfo();
  std::vector<const AudioVoiceInfo*> sounding;
  for (const AudioVoiceInfo& v : voices)
    if (v.sound >= 0) sounding.push_back(&v);
  lines.push_back(Line("Audio: sync group %d, voices sounding %d", Audio_DebugSyncGroup(),
                       static_cast<int>(sounding.size())));
  for (int32_t g = 0; g < AudioGroup_Count(); ++g) {
    const AudioGroup* group = AudioGroup_Get(g);
    int count = 0;
    for (const AudioVoiceInfo* v : sounding) {
      const SoundAsset* sound = Sound_Get(v->sound);
      count += sound != nullptr && sound->group == g;
    }
    lines.push_back(Line("group %d %s: voices %d", g, group ? group->name.c_str() : "", count));
  }
  for (const AudioVoiceInfo* v : sounding)
    lines.push_back(Line("voice %d %s gain %.2f at %.2fs %s", v->id, v->name.c_str(), v->gain / 65535.0,
                         v->position, StateName(v->state)));
  return lines;
}

void Audio_DrawDebugPanel() {
  const std::vector<std::string> lines = Audio_DebugPanelLines();
  const auto h = static_cast<float>(DebugOverlay_LineHeight());
  int widest = 0;
  for (const std::string& line : lines) widest = std::max(widest, DebugOverlay_TextWidth(line.c_str(), kAll));
  DebugOverlay_FillRect(kLeft - kMargin, kTop - kMargin, static_cast<float>(widest) + 2 * kMargin,
                        h * static_cast<float>(lines.size()) + 2 * kMargin, kBackdrop);
  float y = kTop;
  for (const std::string& line : lines) {
    DebugOverlay_PrintOutlined(kLeft, y, kOutline, kText, "%s", line.c_str());
    y += h;
  }
}
