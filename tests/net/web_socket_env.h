#pragma once
// WebSocket pieces for the socket tests: upgrade requests, frames as a
// client or a server writes them, and reading frames off a raw peer.
#include <string>

#include "net/web_socket_frames.h"
#include "socket_env.h"

constexpr char kSampleKey[] = "dGhlIHNhbXBsZSBub25jZQ==";

inline std::string UpgradeRequest(const std::string& headers) {
  return "GET /chat HTTP/1.1\r\nHost: server.example.com\r\n" + headers + "\r\n";
}

inline std::string GoodUpgradeRequest() {
  return UpgradeRequest("Upgrade: websocket\r\nConnection: Upgrade\r\nSec-WebSocket-Key: " +
                        std::string(kSampleKey) + "\r\nSec-WebSocket-Version: 13\r\n");
}

// One frame; masked as a client's are unless told otherwise.
inline std::string WsBytes(uint8_t opcode, const std::string& payload, bool fin = true, bool masked = true) {
  static const uint8_t kKey[4] = {0x37, 0xFA, 0x21, 0x3D};
  std::vector<uint8_t> out;
  WebSocket_AppendFrame(&out, opcode, reinterpret_cast<const uint8_t*>(payload.data()),
                        static_cast<int64_t>(payload.size()), masked ? kKey : nullptr);
  if (!fin) out[0] &= 0x7F;
  return std::string(reinterpret_cast<const char*>(out.data()), out.size());
}

// A frame header that announces a length and brings nothing more; masked
// as a client's is unless told otherwise.
inline std::string HeaderOnly(uint8_t byte0, uint64_t length, bool masked = true) {
  std::string h = {static_cast<char>(byte0), static_cast<char>((masked ? 0x80 : 0) | 127)};
  for (int i = 0; i < 8; ++i) h += static_cast<char>(length >> (56 - 8 * i));
  return masked ? h + "\x01\x02\x03\x04" : h;
}

struct ReadFrame {
  uint8_t byte0 = 0;
  bool masked = false;
  std::string payload;
};

// Reads whole frames off a peer until count have come or the time is up.
inline std::vector<ReadFrame> ReadFrames(const RawPeer& peer, size_t count, std::string* pending,
                                         int ms = 2000) {
  std::vector<ReadFrame> frames;
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  while (frames.size() < count && std::chrono::steady_clock::now() < end) {
    WsFrame f;
    auto* p = reinterpret_cast<const uint8_t*>(pending->data());
    if (WebSocket_ParseFrame(p, static_cast<int64_t>(pending->size()), int64_t{1} << 40, &f) ==
        WsParse::Frame) {
      std::string payload =
          pending->substr(static_cast<size_t>(f.headerSize), static_cast<size_t>(f.payloadLength));
      if (f.masked)
        WebSocket_Unmask(reinterpret_cast<uint8_t*>(payload.data()), static_cast<int64_t>(payload.size()),
                         f.key);
      frames.push_back({f.byte0, f.masked, payload});
      pending->erase(0, static_cast<size_t>(f.headerSize + f.payloadLength));
      continue;
    }
    *pending += peer.Receive(65536, 20);
  }
  return frames;
}

// Reads up to the end of an HTTP head; the rest stays in *pending.
inline std::string ReadHead(const RawPeer& peer, std::string* pending, int ms = 2000) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  while (pending->find("\r\n\r\n") == std::string::npos && std::chrono::steady_clock::now() < end)
    *pending += peer.Receive(65536, 20);
  const size_t at = pending->find("\r\n\r\n");
  if (at == std::string::npos) return "";
  const std::string head = pending->substr(0, at + 4);
  pending->erase(0, at + 4);
  return head;
}

// Whether the peer ends its side within the time (what it sends meanwhile
// is read and dropped).
inline bool PeerEnds(const RawPeer& peer, int ms = 2000) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  while (std::chrono::steady_clock::now() < end) {
    platform::SocketPollEntry e;
    e.handle = peer.Handle();
    e.wantRead = true;
    if (platform::Socket_Poll(&e, 1, 10) <= 0) continue;
    char chunk[4096];
    if (platform::Socket_Receive(peer.Handle(), chunk, sizeof chunk) <= 0) return true;
  }
  return false;
}
