#pragma once
// Pieces of live wallpaper mode that need no desktop: the monitor area the
// wallpaper covers, and the framing of the messages exchanged with the
// wallpaper host (a 32-bit little-endian length, then that many bytes of
// JSON text).
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

struct MonitorRect {
  int x, y, w, h;
};

// The area for a -monitor mode: 0 the primary monitor, 1 the monitor at
// index (the primary one when index is outside the list), 2 the rectangle
// enclosing them all. False without monitors.
bool Wallpaper_MonitorArea(int mode, int index, const MonitorRect* monitors, int count, int primary,
                           MonitorRect* out);

constexpr int kWallpaperPort = 38183;
constexpr size_t kWallpaperMessageMax = 65536;
// The keep-alive the game sends every 10 seconds while connected.
constexpr char kWallpaperPing[] = "{\"type\": \"ping\"}";

// A message as sent: the length, then the text.
std::vector<uint8_t> Wallpaper_EncodeMessage(const std::string& text);

// Collects the received bytes into whole messages. A message split across
// reads waits for its remaining bytes; a length above the message buffer
// ends the stream (the caller drops the connection).
class WallpaperFramer {
 public:
  // Hands each whole message to handle; false when the stream went bad,
  // after which the framer holds nothing.
  bool Feed(const uint8_t* data, size_t size, const std::function<void(const std::string&)>& handle);
  void Reset() { pending_.clear(); }
  size_t Pending() const { return pending_.size(); }

 private:
  std::vector<uint8_t> pending_;
};

namespace platform {
class TcpClient;
}

// The link to the wallpaper host: connects to the loopback host, pings every
// 10 seconds (retrying the connection on the same tick while there is none)
// and hands each whole message received to the message handler.
class WallpaperLink {
 public:
  explicit WallpaperLink(int port = kWallpaperPort);
  ~WallpaperLink();
  // Once per frame with the current time in microseconds.
  void Process(int64_t now);
  // Sends one message; -1 without a connection or when the write fails.
  long Send(const std::string& text);
  // A connection open or being made.
  bool Connected() const;
  void (*onMessage)(const std::string& text) = nullptr;

 private:
  void Connect();
  void Drop();
  int port_;
  int64_t lastAttempt_ = 0;
  platform::TcpClient* socket_;
  WallpaperFramer framer_;
};

constexpr int64_t kWallpaperInterval = 10000000;  // microseconds

// Start-up in wallpaper mode: creates the link and tries the first
// connection; the update pass then polls it.
void WallpaperNetwork_Start(int port = kWallpaperPort);
WallpaperLink* WallpaperNetwork_Get();
// Shutdown: closes the link, so that a next start connects to its own port.
void WallpaperNetwork_Stop();
