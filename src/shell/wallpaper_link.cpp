#include "shell/wallpaper_link.h"

#include <algorithm>

#include "core/console.h"

bool Wallpaper_MonitorArea(int mode, int index, const MonitorRect* monitors, int count, int primary,
                           MonitorRect* out) {
  if (count <= 0) return false;
  if (primary < 0 || primary >= count) primary = 0;
  if (mode == 2) {
    int left = monitors[0].x, top = monitors[0].y;
    int right = left + monitors[0].w, bottom = top + monitors[0].h;
    for (int i = 1; i < count; ++i) {
      left = std::min(left, monitors[i].x);
      top = std::min(top, monitors[i].y);
      right = std::max(right, monitors[i].x + monitors[i].w);
      bottom = std::max(bottom, monitors[i].y + monitors[i].h);
    }
    *out = {left, top, right - left, bottom - top};
    return true;
  }
  *out = monitors[mode == 1 && index >= 0 && index < count ? index : primary];
  return true;
}

std::vector<uint8_t> Wallpaper_EncodeMessage(const std::string& text) {
  const uint32_t n = static_cast<uint32_t>(text.size());
  std::vector<uint8_t> out = {static_cast<uint8_t>(n), static_cast<uint8_t>(n >> 8), static_cast<uint8_t>(n >> 16),
                              static_cast<uint8_t>(n >> 24)};
  out.insert(out.end(), text.begin(), text.end());
  return out;
}

bool WallpaperFramer::Feed(const uint8_t* data, size_t size,
                           const std::function<void(const std::string&)>& handle) {
  pending_.insert(pending_.end(), data, data + size);
  size_t at = 0;
  while (pending_.size() - at >= 4) {
    const uint8_t* p = pending_.data() + at;
    const uint32_t n = static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
                       static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24;
    // The peer chooses the length: one longer than the message buffer
    // cannot be a message of ours.
    if (n > kWallpaperMessageMax) {
      DebugConsole->Output("Wallpaper link: message of %u bytes is over the limit, dropping the connection\n", n);
      pending_.clear();
      return false;
    }
    if (pending_.size() - at - 4 < n) break;
    const std::string message(reinterpret_cast<const char*>(p + 4), n);
    at += 4 + n;
    handle(message);
  }
  pending_.erase(pending_.begin(), pending_.begin() + static_cast<std::ptrdiff_t>(at));
  return true;
}
