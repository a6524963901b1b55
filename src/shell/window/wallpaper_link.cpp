#include "shell/window/wallpaper_link.h"

#include <algorithm>

#include "core/errors/console.h"
#include "platform/tcp_client.h"
#include "shell/window/wallpaper_config.h"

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
  std::vector<uint8_t> out;
  out.reserve(4 + text.size());
  for (int k = 0; k < 4; ++k) out.push_back(static_cast<uint8_t>(n >> (8 * k)));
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
      DebugConsole->Output("Wallpaper link: message of %u bytes is over the limit, dropping the connection\n",
                           n);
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

namespace {
constexpr char kLoopbackHost[] = "localhost";
}  // namespace

WallpaperLink::WallpaperLink(int port) : port_(port), socket_(new platform::TcpClient()) {}

WallpaperLink::~WallpaperLink() {
  delete socket_;
}

bool WallpaperLink::Connected() const {
  return socket_->IsOpen();
}

void WallpaperLink::Connect() {
  if (socket_->IsOpen()) return;
  DebugConsole->Output("Connecting to %s:%i...\n", kLoopbackHost, port_);
  int error = 0;
  if (!socket_->Connect(kLoopbackHost, port_, &error))
    DebugConsole->Output("Error connecting socket to %s:%i. Error code: %i, errno: %i!\n", kLoopbackHost,
                         port_, -1, error);
}

void WallpaperLink::Drop() {
  socket_->Close();
  framer_.Reset();
}

long WallpaperLink::Send(const std::string& text) {
  if (!socket_->IsOpen()) return -1;
  const std::vector<uint8_t> bytes = Wallpaper_EncodeMessage(text);
  const long written = socket_->Write(bytes.data(), bytes.size());
  if (written < 0) DebugConsole->Output("Error sending packet. Error code: %i!\n", static_cast<int>(written));
  return written;
}

void WallpaperLink::Process(int64_t now) {
  if (now - lastAttempt_ >= kWallpaperInterval) {
    lastAttempt_ = now;
    Connect();
    if (!socket_->IsOpen()) return;
    // A connection still being made gets its ping on the next tick.
    if (socket_->Connected()) {
      const std::vector<uint8_t> ping = Wallpaper_EncodeMessage(kWallpaperPing);
      if (socket_->Write(ping.data(), ping.size()) < 0) {
        DebugConsole->Output("Error sending packet. Error code: %i!\n", -1);
        Drop();
        return;
      }
    }
  }
  if (!socket_->IsOpen()) return;
  std::vector<uint8_t> buffer(kWallpaperMessageMax);
  const long n = socket_->Read(buffer.data(), buffer.size());
  if (n < 0) {
    Drop();  // the host went away; the next tick reconnects
    return;
  }
  if (n == 0) return;
  DebugConsole->Output("NetworkManager::Process, read %i bytes.\n", static_cast<int>(n));
  const bool sound = framer_.Feed(buffer.data(), static_cast<size_t>(n), [this](const std::string& message) {
    DebugConsole->Output("NetworkManager::Process, processing message of %i bytes: %s.\n",
                         static_cast<int>(message.size()), message.c_str());
    if (onMessage != nullptr) onMessage(message);
  });
  if (!sound) Drop();
}

namespace {
WallpaperLink* g_link = nullptr;
}  // namespace

void WallpaperNetwork_Start(int port) {
  if (g_link != nullptr) return;
  g_link = new WallpaperLink(port);
  g_link->onMessage = [](const std::string& text) { WallpaperConfig_HandleMessage(g_link, text); };
}

WallpaperLink* WallpaperNetwork_Get() {
  return g_link;
}

void WallpaperNetwork_Stop() {
  delete g_link;
  g_link = nullptr;
}
