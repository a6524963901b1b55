// The texture-group debug table, in the overlay's debug font.
#include <algorithm>

#include "debug/overlay_draw.h"
#include "draw/textures/texture_groups.h"

namespace {

constexpr uint32_t kOutline = 0xFF000000u, kText = 0xFFFFFFFFu;
constexpr float kLeft = 10, kTop = 100;
constexpr int kAll = 0x7fffffff;

}  // namespace

void TextureGroup_DrawDebugInfo() {
  const auto rows = TextureGroup_DebugRows();
  // The column clears every name, the engine's own groups' too.
  int widest = 0;
  for (int32_t i = 0; i < TextureGroup_Count(); ++i) {
    const TextureGroup* g = TextureGroup_Get(i);
    if (g != nullptr && g->name != nullptr)
      widest = std::max(widest, DebugOverlay_TextWidth(g->name, kAll) + 20);
  }
  const auto column = static_cast<float>(std::max(200, widest) + 10);
  const auto h = static_cast<float>(DebugOverlay_LineHeight());
  DebugOverlay_PrintOutlined(kLeft, kTop, kOutline, kText, "Texture Group Info");
  DebugOverlay_PrintOutlined(kLeft, kTop + 2 * h, kOutline, kText, "Name:");
  DebugOverlay_PrintOutlined(column, kTop + 2 * h, kOutline, kText, "Status:");
  float y = kTop + 3 * h;
  for (const auto& row : rows) {
    DebugOverlay_PrintOutlined(kLeft, y, kOutline, kText, "%s", row.first.c_str());
    DebugOverlay_PrintOutlined(column, y, kOutline, kText, "%s", row.second.c_str());
    y += h;
  }
}
