// A client connection's protocol: the upgrade request, the server's answer
// (101 with the right accept value, or a refusal whose body is logged), then
// RFC 6455 frames. Every frame the client sends is masked with a fresh
// random key, as servers require of clients.
#include <algorithm>
#include <cctype>
#include <cstring>
#include <random>

#include "core/errors/console.h"
#include "core/values/utf8.h"
#include "io/digests/base64.h"
#include "net/network_poll.h"
#include "net/tls_stream.h"
#include "net/tqs_protocol.h"
#include "net/web_socket_client.h"
#include "net/web_socket_frames.h"
#include "net/web_socket_http.h"

namespace {

// The answer's status code and its head.
struct Answer {
  int status = -1;
  HttpHead head;
  std::string Header(const char* name) const {
    const std::string* value = head.Field(name);
    return value ? *value : "";
  }
};

bool ParseAnswer(const std::string& text, Answer* out) {
  out->head = HttpHead_Parse(text.data(), text.size());
  const std::string& status = out->head.firstLine;
  if (status.compare(0, 7, "HTTP/1.") != 0 || status.size() < 12 || status[8] != ' ') return false;
  int code = 0;
  for (size_t i = 9; i < 12; ++i) {
    if (!std::isdigit(static_cast<unsigned char>(status[i]))) return false;
    code = code * 10 + (status[i] - '0');
  }
  out->status = code;
  return true;
}

// The text with every character that could end a header line taken out.
std::string HeaderSafe(const char* text) {
  std::string out;
  for (const char* p = text; *p; ++p) {
    if (static_cast<unsigned char>(*p) >= ' ' && *p != 0x7F) out += *p;
  }
  return out;
}

}  // namespace

WsClientSession::WsClientSession(int32_t socketId, const WebSocketURL& url, const char* protocol,
                                 const uint8_t key[16])
    : id_(socketId), host_(url.host) {
  char keyText[32];
  Base64_Encode(key, 16, keyText, sizeof keyText);
  accept_ = WebSocket_AcceptValue(keyText, std::strlen(keyText));
  const std::string request = Request(url, protocol, keyText);
  outgoing.assign(request.begin(), request.end());
}

std::string WsClientSession::Request(const WebSocketURL& url, const char* protocol, const std::string& key) {
  const bool defaultPort = url.port == (url.secure ? 443 : 80);
  // Appended piece by piece: chained operator+ on temporaries trips a false
  // overlap warning in the optimiser of GCC 12.
  std::string r = "GET ";
  r += url.path;
  r += " HTTP/1.1\r\nHost: ";
  r += url.host;
  if (!defaultPort) {
    r += ':';
    r += std::to_string(url.port);
  }
  r += "\r\nUpgrade: websocket\r\nConnection: Upgrade\r\nSec-WebSocket-Key: ";
  r += key;
  r += "\r\nSec-WebSocket-Version: 13\r\nUser-Agent: Tessera\r\n";
  if (protocol) {
    std::string line = "Sec-WebSocket-Protocol: ";
    line += HeaderSafe(protocol);
    if (line.size() > kWsMaxProtocolHeader) line.resize(kWsMaxProtocolHeader);
    r += line;
    r += "\r\n";
  }
  r += "\r\n";
  return r;
}

void WsClientSession::NewMaskKey(uint8_t key[4]) {
  if (Tls_RandomBytes(key, 4)) return;
  static std::random_device device;
  const uint32_t v = device();
  std::memcpy(key, &v, 4);
}

bool WsClientSession::Queue(uint8_t opcode, const uint8_t* data, size_t size) {
  if (phase != Phase::Open) return false;
  uint8_t key[4];
  NewMaskKey(key);
  WebSocket_AppendFrame(&outgoing, opcode, data, static_cast<int64_t>(size), key);
  return true;
}

void WsClientSession::Take(const uint8_t* data, size_t size, NetReadBudget* budget) {
  if (phase == Phase::Closed || phase == Phase::Failed) return;
  in_.insert(in_.end(), data, data + size);
  if (phase == Phase::Answer) TakeAnswer();
  if (phase == Phase::Body) TakeBody(false);
  if (phase == Phase::Open) TakeFrames(budget);
}

void WsClientSession::TakeMore(NetReadBudget* budget) {
  if (phase == Phase::Open && !in_.empty()) TakeFrames(budget);
}

void WsClientSession::ReleasePong() {
  if (!pongOwed_ || phase != Phase::Open) return;
  pongOwed_ = false;
  Queue(kWsPong, pong_.data(), pong_.size());
}

void WsClientSession::TakeEnd() {
  switch (phase) {
    case Phase::Answer:
      DebugConsole->Output("Socket(%d): WebSocket connection failed\n", id_);
      phase = Phase::Failed;
      break;
    case Phase::Body:
      TakeBody(true);
      break;
    case Phase::Open:
      Lost();
      break;
    default:
      break;
  }
}

void WsClientSession::Fail(const char* why) {
  DebugConsole->Output("Socket(%d): WebSocket upgrade failed (%s)\n", id_, why);
  phase = Phase::Failed;
}

void WsClientSession::Lost() {
  DebugConsole->Output("Socket(%d) - Lost connection to %s\n", id_, host_.c_str());
  phase = Phase::Closed;
}

void WsClientSession::TakeAnswer() {
  static const uint8_t kEnd[] = {'\r', '\n', '\r', '\n'};
  const auto end = std::search(in_.begin(), in_.end(), kEnd, kEnd + 4);
  if (end == in_.end()) {
    if (in_.size() > kWsMaxAnswerHead) Fail("the answer's header is too long");
    return;
  }
  const std::string head(in_.begin(), end);
  in_.erase(in_.begin(), end + 4);
  Answer answer;
  if (head.size() > kWsMaxAnswerHead || !ParseAnswer(head, &answer)) {
    DebugConsole->Output("Socket(%d): Bad response (not an HTTP answer)\n", id_);
    phase = Phase::Failed;
    return;
  }
  if (answer.status != 101) {
    DebugConsole->Output("Socket(%d): Bad HTTP response code from server (%u)\n", id_,
                         static_cast<unsigned>(answer.status));
    const std::string length = answer.Header("content-length");
    if (!length.empty() && length.size() <= 9 && length.find_first_not_of("0123456789") == std::string::npos)
      bodyLeft_ = std::stoll(length);
    phase = Phase::Body;
    return;
  }
  if (!answer.head.ListHas("upgrade", "websocket")) return Fail("'Upgrade' is not 'websocket'");
  if (!answer.head.ListHas("connection", "Upgrade")) return Fail("'Connection' does not contain 'Upgrade'");
  if (answer.Header("sec-websocket-accept") != accept_) return Fail("wrong 'Sec-WebSocket-Accept'");
  DebugConsole->Output("Socket(%d): WebSocket connection established\n", id_);
  phase = Phase::Open;
}

void WsClientSession::TakeBody(bool ended) {
  const bool whole = bodyLeft_ >= 0 && in_.size() >= static_cast<size_t>(bodyLeft_);
  if (!ended && !whole && in_.size() < kWsMaxRefusalBody) return;
  size_t size = std::min(in_.size(), kWsMaxRefusalBody);
  if (bodyLeft_ >= 0) size = std::min(size, static_cast<size_t>(bodyLeft_));
  const std::string body(in_.begin(), in_.begin() + static_cast<std::ptrdiff_t>(size));
  in_.clear();
  for (size_t at = 0; at < body.size();) {
    size_t lineEnd = body.find('\n', at);
    if (lineEnd == std::string::npos) lineEnd = body.size();
    std::string line = body.substr(at, lineEnd - at);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    DebugConsole->Output("Socket(%d): %s\n", id_, line.c_str());
    at = lineEnd + 1;
  }
  phase = Phase::Failed;
}

void WsClientSession::FailFrames(int32_t code, const char* why) {
  if (why) DebugConsole->Output("Socket(%d): WebSocket %s, closing with %d.\n", id_, why, code);
  const uint8_t status[2] = {static_cast<uint8_t>(code >> 8), static_cast<uint8_t>(code)};
  Queue(kWsClose, status, sizeof status);
  message_.clear();
  messageOpen_ = false;
  Lost();
}

void WsClientSession::TakeFrames(NetReadBudget* budget) {
  size_t at = 0;
  backlog_ = false;
  while (phase == Phase::Open && at < in_.size()) {
    if (budget && budget->Spent()) {
      backlog_ = true;
      break;
    }
    uint8_t* p = in_.data() + at;
    const auto left = static_cast<int64_t>(in_.size() - at);
    if (left >= 2) {
      if (const char* fault = WebSocket_HeaderFault(p, WsSender::Server)) {
        WebSocket_LogHeaderFault(id_, fault, p);
        FailFrames(kWsCloseProtocolError);
        break;
      }
    }
    WsFrame f;
    const WsParse parsed = WebSocket_ParseFrame(p, left, kMaxMessageSize, &f);
    if (parsed == WsParse::Incomplete) break;
    if (parsed == WsParse::TooLarge) {
      DebugConsole->Output("Socket(%d): WebSocket frame of %lld bytes is over the limit, closing.\n", id_,
                           static_cast<long long>(f.payloadLength));
      FailFrames(kWsCloseTooBig);
      break;
    }
    if (budget) {
      --budget->messages;
      budget->bytes -= f.headerSize + f.payloadLength;
    }
    // A server masks nothing: a masked frame was refused above.
    uint8_t* payload = p + f.headerSize;
    at += static_cast<size_t>(f.headerSize + f.payloadLength);
    switch (f.opcode) {
      case kWsContinuation:
      case kWsText:
      case kWsBinary:
        // A continuation belongs to an open message, and a new message
        // waits for the open one's last frame.
        if (f.opcode == kWsContinuation && !messageOpen_) {
          FailFrames(kWsCloseProtocolError, "continuation frame without a message");
          break;
        }
        if (f.opcode != kWsContinuation && messageOpen_) {
          FailFrames(kWsCloseProtocolError, "message started inside a fragmented one");
          break;
        }
        if (f.opcode != kWsContinuation) {
          message_.clear();
          messageText_ = f.opcode == kWsText;
        }
        if (message_.size() + static_cast<size_t>(f.payloadLength) > static_cast<size_t>(kMaxMessageSize)) {
          DebugConsole->Output("Socket(%d): WebSocket message of %lld bytes is over the limit, closing.\n",
                               id_, static_cast<long long>(message_.size() + f.payloadLength));
          FailFrames(kWsCloseTooBig);
          break;
        }
        message_.insert(message_.end(), payload, payload + f.payloadLength);
        messageOpen_ = !f.fin;
        if (!f.fin) break;
        if (messageText_ && !UTF8_IsWellFormed(message_.data(), message_.size())) {
          WebSocket_LogNotText(id_);
          FailFrames(kWsCloseInvalidText);
          break;
        }
        received.push_back({std::move(message_), messageText_});
        message_.clear();
        break;
      case kWsClose: {
        // A good close is answered with its code (none for none), as the
        // closing handshake asks; a code no peer may send, or a reason that
        // is not UTF-8, fails the connection.
        if (const int32_t fault = WebSocket_CloseFault(payload, f.payloadLength)) {
          FailFrames(fault, fault == kWsCloseInvalidText ? "close reason is not UTF-8"
                                                         : "close code is not one to send");
          break;
        }
        Queue(kWsClose, payload, f.payloadLength >= 2 ? 2 : 0);
        Lost();
        break;
      }
      case kWsPing:
        pong_.assign(payload, payload + f.payloadLength);
        pongOwed_ = true;
        break;
      case kWsPong:
        break;
      default:
        DebugConsole->Output("Socket(%d): Unknown WebSocket opcode %d (header is 0x%x, length is %d)\n", id_,
                             f.opcode, f.byte0, static_cast<int>(left));
        FailFrames(kWsCloseProtocolError);
        break;
    }
  }
  // Nothing after a close or a fault is read.
  if (phase != Phase::Open) at = in_.size();
  in_.erase(in_.begin(), in_.begin() + static_cast<std::ptrdiff_t>(std::min(at, in_.size())));
  Network_ReleaseIdle(&in_, static_cast<int64_t>(in_.size()));
}
