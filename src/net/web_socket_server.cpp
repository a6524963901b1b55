// The server's side of WebSockets: the HTTP upgrade of a new client, the
// frame reader that cuts a client's bytes into messages, and the frames the
// server writes. Inside the messages, packet mode and the connect handshake
// work as on TCP.
//
// Every length a client sends is bounded: a frame, or a message put together
// from several, above the largest message a packet may hold closes the
// client, so a lying length can make no buffer grow past that.
#include <algorithm>
#include <cstring>
#include <string>

#include "core/errors/console.h"
#include "core/values/utf8.h"
#include "net/kk_server.h"
#include "net/kk_socket.h"
#include "net/network_poll.h"
#include "net/socket_table.h"
#include "net/tqs_protocol.h"
#include "net/web_socket_client.h"
#include "net/web_socket_frames.h"
#include "net/web_socket_http.h"

namespace {

constexpr size_t kMaxUpgradeRequest = 16384;

// A bad request is shown up to this many bytes.
constexpr int64_t kRequestShown = 4096;

void ShowRequest(const uint8_t* data, int64_t length) {
  DebugConsole->Output("Request data:");
  for (int64_t i = 0; i < std::min(length, kRequestShown); ++i) {
    if (data[i] >= 32 && data[i] <= 127) {
      DebugConsole->Output(" %c", data[i]);
    } else {
      DebugConsole->Output(" %02x", data[i]);
    }
  }
  if (length > kRequestShown) DebugConsole->Output(" ...");
  DebugConsole->Output("\n");
}

// Why a request cannot be upgraded, or null; the key when it can. A
// version other than ours asks for a 426 with the version we speak.
const char* CheckUpgradeRequest(const uint8_t* data, int64_t length, std::string* key, bool* otherVersion) {
  const HttpHead head = HttpHead_Parse(reinterpret_cast<const char*>(data), static_cast<size_t>(length));
  const std::string* upgrade = head.Field("upgrade");
  const std::string* connection = head.Field("connection");
  const std::string* sentKey = head.Field("sec-websocket-key");
  if (upgrade && !head.ListHas("upgrade", "websocket")) return "'Upgrade' is not 'websocket'";
  if (connection && !head.ListHas("connection", "Upgrade")) return "'Connection' does not contain 'Upgrade'";
  if (!sentKey || sentKey->empty()) return "'Sec-WebSocket-Key' was not sent";
  if (!connection) return "'Connection' was not sent";
  if (!upgrade) return "'Upgrade' was not sent";
  if (const std::string* version = head.Field("sec-websocket-version"); version && *version != "13") {
    *otherVersion = true;
    return "'Sec-WebSocket-Version' is not 13";
  }
  *key = *sentKey;
  return nullptr;
}

// A refused request hears why before the connection closes.
void AnswerRefusal(kkSocket* client, bool otherVersion) {
  const char* answer = otherVersion
                           ? "HTTP/1.1 426 Upgrade Required\r\nSec-WebSocket-Version: 13\r\n"
                             "Connection: close\r\nContent-Length: 0\r\n\r\n"
                           : "HTTP/1.1 400 Bad Request\r\nConnection: close\r\nContent-Length: 0\r\n\r\n";
  client->Write(answer, static_cast<int32_t>(std::strlen(answer)));
}

}  // namespace

void kkServer::HandleWebSocketUpgrade(kkSocket* client, const uint8_t* data, int64_t length) {
  // A request may come in several reads: it is kept until its blank line,
  // within a bound, and then read whole.
  std::string& request = client->upgradeRequest;
  request.append(reinterpret_cast<const char*>(data), static_cast<size_t>(length));
  const bool whole =
      request.find("\r\n\r\n") != std::string::npos || request.find("\n\n") != std::string::npos;
  const bool http = request.size() < 3 || request.compare(0, 3, "GET") == 0;
  if (!whole && http && request.size() < kMaxUpgradeRequest) return;
  const std::string kept = std::move(request);
  request.clear();
  request.shrink_to_fit();
  data = reinterpret_cast<const uint8_t*>(kept.data());
  length = static_cast<int64_t>(kept.size());
  std::string key;
  const char* reason = nullptr;
  bool otherVersion = false;
  if (!whole && http) {
    reason = "the request is over 16384 bytes";
  } else if (length < 4 || std::memcmp(data, "GET", 3) != 0) {
    reason = "first packet isn't a HTTP request";
    ShowRequest(data, length);
  } else {
    reason = CheckUpgradeRequest(data, length, &key, &otherVersion);
  }
  if (reason) {
    DebugConsole->Output("Socket(%d): WS handshake failed (%s).\n", client->id, reason);
    AnswerRefusal(client, otherVersion);
    client->closeAfterRead = ClientClose::Silent;
    return;
  }
  const std::string answer =
      "HTTP/1.1 101 Switching Protocols\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
      "Sec-WebSocket-Accept: " +
      WebSocket_AcceptValue(key.data(), key.size()) + "\r\n\r\n";
  client->Write(answer.data(), static_cast<int32_t>(answer.size()));
  DebugConsole->Output("Socket(%d): WebSocket handshake completed, switching to WS protocol.\n", client->id);
  if (raw) {
    client->state = kClientConnected;
    Network_QueueConnectEvent(id, client->id, client->port, client->otherPort, client->addressText, true);
  } else {
    client->state = kClientGreeted;
    client->SendWebSocket(kGreeting, kGreetingSize, false, false);
  }
}

bool kkSocket::UnpackWebSocketFrames(const uint8_t** cursor, const uint8_t** end, const uint8_t** message,
                                     int64_t* length, bool* text, NetReadBudget* budget) {
  const int64_t n = *end - *cursor;
  if (!ownerServer || type != eSocketType_ws || state == kClientUpgrading) {
    if (n == 0) return false;
    *message = *cursor;
    *length = n;
    *text = false;
    *cursor = *end;
    return true;
  }
  JoinKept(&partialFrame, &partialFrameKept, cursor, end);
  frameBacklog = false;
  auto close = [&](const char* why, int64_t size) {
    DebugConsole->Output("Socket(%d): WebSocket %s of %lld bytes is over the limit, closing.\n", id, why,
                         static_cast<long long>(size));
    return CloseWebSocket(kWsCloseTooBig, cursor, end);
  };
  while (*cursor < *end) {
    const int64_t left = *end - *cursor;
    if (budget && budget->messages <= 0) {
      KeepIn(&partialFrame, &partialFrameKept, *cursor, left);
      frameBacklog = true;
      *cursor = *end;
      return false;
    }
    if (left >= 2) {
      if (const char* fault = WebSocket_HeaderFault(*cursor, WsSender::Client)) {
        WebSocket_LogHeaderFault(id, fault, *cursor);
        return CloseWebSocket(kWsCloseProtocolError, cursor, end);
      }
    }
    WsFrame f;
    const WsParse parsed = WebSocket_ParseFrame(*cursor, left, kMaxMessageSize, &f);
    if (parsed == WsParse::TooLarge) return close("frame", f.payloadLength);
    if (parsed == WsParse::Incomplete) {
      KeepIn(&partialFrame, &partialFrameKept, *cursor, left);
      *cursor = *end;
      return false;
    }
    // The bytes are this socket's own buffers, so unmasking in place is ours to do.
    auto* payload = const_cast<uint8_t*>(*cursor + f.headerSize);
    const int64_t whole = f.headerSize + f.payloadLength;
    if (budget) --budget->messages;
    switch (f.opcode) {
      case kWsContinuation:
      case kWsText:
      case kWsBinary: {
        // A continuation belongs to an open message, and a new message
        // waits for the open one's last frame.
        if (f.opcode == kWsContinuation && !messageOpen)
          return FailWebSocket(kWsCloseProtocolError, "continuation frame without a message", cursor, end);
        if (f.opcode != kWsContinuation && messageOpen)
          return FailWebSocket(kWsCloseProtocolError, "message started inside a fragmented one", cursor, end);
        if (f.masked) WebSocket_Unmask(payload, f.payloadLength, f.key);
        if (f.opcode == kWsText) lastMessageText = 1;
        if (f.opcode == kWsBinary) lastMessageText = 0;
        if (f.opcode != kWsContinuation && f.fin) {
          if (lastMessageText && !UTF8_IsWellFormed(payload, static_cast<size_t>(f.payloadLength)))
            return NotText(cursor, end);
          *message = payload;
          *length = f.payloadLength;
          *text = lastMessageText != 0;
          *cursor += whole;
          return true;
        }
        const int64_t base = f.opcode == kWsContinuation ? assembled : 0;
        if (base + f.payloadLength > kMaxMessageSize) return close("message", base + f.payloadLength);
        if (reassembly.size() < static_cast<size_t>(base + f.payloadLength))
          reassembly.resize(static_cast<size_t>(base + f.payloadLength));
        if (f.payloadLength > 0)
          std::memcpy(reassembly.data() + base, payload, static_cast<size_t>(f.payloadLength));
        assembled = base + f.payloadLength;
        messageOpen = !f.fin;
        *cursor += whole;
        if (f.opcode == kWsContinuation && f.fin) {
          if (lastMessageText && !UTF8_IsWellFormed(reassembly.data(), static_cast<size_t>(assembled)))
            return NotText(cursor, end);
          // An empty message has no reassembly buffer to point into.
          *message = assembled > 0 ? reassembly.data() : payload;
          *length = assembled;
          *text = lastMessageText != 0;
          assembled = 0;
          return true;
        }
        break;
      }
      case kWsClose:
        if (f.masked) WebSocket_Unmask(payload, f.payloadLength, f.key);
        if (f.payloadLength >= 2) {
          DebugConsole->Output("Socket(%d): Connection closed, error code %d.\n", id,
                               payload[0] << 8 | payload[1]);
        } else {
          DebugConsole->Output("Socket(%d): Connection closed, no error.\n", id);
        }
        // A good close is answered with its code (none for none), and the
        // connection goes; a code no peer may send, or a reason that is not
        // UTF-8, fails it.
        if (const int32_t fault = WebSocket_CloseFault(payload, f.payloadLength))
          return FailWebSocket(
              fault,
              fault == kWsCloseInvalidText ? "close reason is not UTF-8" : "close code is not one to send",
              cursor, end);
        return CloseWebSocket(f.payloadLength >= 2 ? payload[0] << 8 | payload[1] : -1, cursor, end);
      case kWsPing: {
        if (f.masked) WebSocket_Unmask(payload, f.payloadLength, f.key);
        std::vector<uint8_t> pong;
        WebSocket_AppendFrame(&pong, kWsPong, payload, f.payloadLength, nullptr);
        Write(pong.data(), static_cast<int32_t>(pong.size()));
        *cursor += whole;
        break;
      }
      case kWsPong:
        *cursor += whole;
        break;
      default:
        DebugConsole->Output("Socket(%d): Unknown WebSocket opcode %d (header is 0x%x, length is %d)\n", id,
                             f.opcode, f.byte0, static_cast<int>(left));
        return CloseWebSocket(kWsCloseProtocolError, cursor, end);
    }
  }
  return false;
}

bool kkSocket::CloseWebSocket(int32_t code, const uint8_t** cursor, const uint8_t** end) {
  uint8_t status[2] = {static_cast<uint8_t>(code >> 8), static_cast<uint8_t>(code)};
  std::vector<uint8_t> frame;
  WebSocket_AppendFrame(&frame, kWsClose, status, code >= 0 ? 2 : 0, nullptr);
  Write(frame.data(), static_cast<int32_t>(frame.size()));
  closeSent = true;
  closeAfterRead = ClientClose::Disconnect;
  assembled = 0;
  messageOpen = false;
  *cursor = *end;
  return false;
}

bool kkSocket::FailWebSocket(int32_t code, const char* why, const uint8_t** cursor, const uint8_t** end) {
  DebugConsole->Output("Socket(%d): WebSocket %s, closing with %d.\n", id, why, code);
  return CloseWebSocket(code, cursor, end);
}

bool kkSocket::NotText(const uint8_t** cursor, const uint8_t** end) {
  WebSocket_LogNotText(id);
  return CloseWebSocket(kWsCloseInvalidText, cursor, end);
}

int32_t kkSocket::SendWebSocket(const void* data, int32_t size, bool withHeader, bool text) {
  if (size < 0 || (!ownerServer && !webSocketClient)) return -1;
  const auto* bytes = static_cast<const uint8_t*>(data);
  int64_t n = size;
  std::vector<uint8_t> headed;
  if (withHeader) {
    headed.resize(static_cast<size_t>(size) + kPacketHeaderSize);
    Wire_WritePacketHeader(headed.data(), static_cast<uint32_t>(size));
    if (size > 0) std::memcpy(headed.data() + kPacketHeaderSize, data, static_cast<size_t>(size));
    bytes = headed.data();
    n = static_cast<int64_t>(headed.size());
  }
  if (!ownerServer) return webSocketClient->Send(bytes, static_cast<size_t>(n), text) ? size : -1;
  int64_t frame = static_cast<int64_t>(sendBuffer.size());
  if (!WebSocket_WriteFrame(sendBuffer.data(), &frame, bytes, n, text)) {
    sendBuffer.resize(static_cast<size_t>(frame));
    WebSocket_WriteFrame(sendBuffer.data(), &frame, bytes, n, text);
  }
  if (frame > INT32_MAX) return -1;
  return Write(sendBuffer.data(), static_cast<int32_t>(frame)) == frame ? size : -1;
}
