// Our WebSocket client over our own sockets, with TLS for wss. It moves
// through connecting, the TLS handshake (wss) and the upgrade, then carries
// frames; each public call advances it as far as the socket allows now.
//
// Outgoing bytes leave in the order they were queued: a message's frame
// goes behind everything queued before it, so messages arrive in the order
// sent however slowly the socket drains.
#include "net/web_socket_client.h"

#include <chrono>
#include <cstring>
#include <memory>

#include "core/errors/console.h"
#include "net/kk_socket.h"
#include "net/network_poll.h"
#include "net/socket_closing.h"
#include "net/socket_table.h"
#include "net/tls_stream.h"
#include "net/tqs_protocol.h"
#include "net/web_socket_frames.h"
#include "platform/sockets.h"

using namespace platform;

namespace {

// Received messages held before the socket is read again.
constexpr size_t kHeldMessages = kNetMessagesPerFrame;

class StreamWebSocketClient : public WebSocketClient {
 public:
  StreamWebSocketClient(int32_t socketId, const WebSocketURL& url, const char* protocol);
  ~StreamWebSocketClient() override;

  uint8_t PollConnect() override;
  uint8_t WaitConnect(int32_t milliseconds) override;
  bool Send(const uint8_t* data, size_t size, bool text) override;
  bool Receive(const uint8_t** data, size_t* size, bool* text) override;
  bool IsClosed() override;

 private:
  enum class Stage : uint8_t { Connecting, Tls, Session, Dead };

  void Start();
  void Step();
  void StepConnecting();
  void StepTls();
  void ReadSocket();
  void Flush();
  // After the closing handshake, or a failure the server was told of: what
  // is still to be sent goes, then the connection closes.
  void HandOver();
  void Die(bool logFailure);
  uint8_t Result() const;

  int32_t id_;
  WebSocketURL url_;
  Stage stage_ = Stage::Connecting;
  SocketHandle handle_ = kInvalidSocket;
  std::unique_ptr<TlsStream> tls_;
  std::unique_ptr<WsClientSession> session_;
  std::vector<uint8_t> wire_;  // bytes for the socket, from wireAt_
  size_t wireAt_ = 0;
  bool ended_ = false;  // the server closed its end, or the socket failed
  bool connected_ = false;
  bool failed_ = false;
  std::vector<uint8_t> handed_;
};

StreamWebSocketClient::StreamWebSocketClient(int32_t socketId, const WebSocketURL& url, const char* protocol)
    : id_(socketId), url_(url) {
  uint8_t key[16];
  if (!Tls_RandomBytes(key, sizeof key)) {
    DebugConsole->Output("Socket(%d): Error opening WebSocket connection (no random key)\n", id_);
    Die(false);
    return;
  }
  session_ = std::make_unique<WsClientSession>(socketId, url, protocol, key);
  Start();
}

StreamWebSocketClient::~StreamWebSocketClient() {
  if (stage_ == Stage::Session && session_->phase == WsClientSession::Phase::Open) {
    const uint8_t normal[2] = {kWsCloseNormal >> 8, kWsCloseNormal & 0xFF};
    session_->Queue(kWsClose, normal, sizeof normal);
    HandOver();
  }
  Socket_Close(handle_);
}

void StreamWebSocketClient::HandOver() {
  if (handle_ == kInvalidSocket) return;
  if (tls_) tls_->Shutdown();
  Flush();
  Network_CloseLater(handle_, wire_.data() + wireAt_, wire_.size() - wireAt_);
  handle_ = kInvalidSocket;
  wire_.clear();
  wireAt_ = 0;
}

void StreamWebSocketClient::Start() {
  SocketAddress address;
  if (!Socket_ResolveAddress(url_.host.c_str(), &address)) {
    DebugConsole->Output("Socket(%d): Error opening WebSocket connection (error code %u)\n", id_,
                         static_cast<unsigned>(Socket_LastSocketError()));
    return Die(false);
  }
  SocketAddress_SetPort(&address, url_.port);
  handle_ = Socket_Open(true, SocketKind::Stream);
  if (handle_ != kInvalidSocket) {
    Socket_SetV6Only(handle_, false);
  } else {
    handle_ = Socket_Open(false, SocketKind::Stream);
    address = SocketAddress_UnmapV4(address);
  }
  if (handle_ == kInvalidSocket || Socket_SetNonBlocking(handle_, true) != 0) {
    DebugConsole->Output("Socket(%d): Error opening WebSocket connection (error code %u)\n", id_,
                         Socket_LastErrorCode());
    return Die(false);
  }
  Socket_SetNoDelay(handle_, true);
  if (Socket_Connect(handle_, address) != 0 && Socket_LastError() != SocketError::InProgress &&
      Socket_LastError() != SocketError::WouldBlock) {
    DebugConsole->Output("Socket(%d): Error opening WebSocket connection (error code %u)\n", id_,
                         Socket_LastErrorCode());
    return Die(false);
  }
  if (url_.secure) {
    std::string why;
    tls_.reset(TlsStream::Create(url_.host, &why));
    if (!tls_) {
      DebugConsole->Output("Socket(%d): TLS set-up failed (%s)\n", id_, why.c_str());
      return Die(true);
    }
  }
}

void StreamWebSocketClient::Die(bool logFailure) {
  if (logFailure) DebugConsole->Output("Socket(%d): WebSocket connection failed\n", id_);
  stage_ = Stage::Dead;
  if (!connected_) failed_ = true;
  Socket_Close(handle_);
  handle_ = kInvalidSocket;
}

void StreamWebSocketClient::StepConnecting() {
  SocketPollEntry entry;
  entry.handle = handle_;
  entry.wantWrite = true;
  if (Socket_Poll(&entry, 1, 0) <= 0) return;
  int pending = 0;
  if (Socket_PendingError(handle_, &pending) != 0 || pending != 0 || entry.failed) {
    DebugConsole->Output("Socket(%d): Connection to %s failed (%u)\n", id_, url_.host.c_str(),
                         static_cast<unsigned>(pending));
    return Die(true);
  }
  if (!entry.writable) return;
  stage_ = tls_ ? Stage::Tls : Stage::Session;
}

void StreamWebSocketClient::StepTls() {
  std::string why;
  const int r = tls_->Handshake(&why);
  if (r < 0) {
    DebugConsole->Output("Socket(%d): TLS handshake with %s failed (%s)\n", id_, url_.host.c_str(),
                         why.c_str());
    Flush();  // the alert, so the server knows why
    return Die(true);
  }
  if (r == 1) {
    stage_ = Stage::Session;
  } else if (ended_) {
    DebugConsole->Output("Socket(%d): TLS handshake with %s failed (the server closed the connection)\n", id_,
                         url_.host.c_str());
    Die(true);
  }
}

void StreamWebSocketClient::ReadSocket() {
  uint8_t chunk[16384];
  // The frame's budget, and received messages waiting to be taken, bound
  // what is read: the rest waits in the system's buffers (and then at the
  // server) for a later frame, however small the frames a server sends.
  NetReadBudget own;
  NetReadBudget* budget = Network_ReadBudget(&own);
  if (session_ && stage_ == Stage::Session) session_->TakeMore(budget);
  // The budget holds once the connection is open; its answer and the TLS
  // handshake before it are read whatever the frame took.
  auto full = [this, budget] {
    if (!session_ || session_->phase != WsClientSession::Phase::Open) return false;
    return budget->Spent() || session_->received.size() >= kHeldMessages || session_->Backlogged();
  };
  auto drainTls = [&] {
    while (tls_ && stage_ == Stage::Session && !full()) {
      const long got = tls_->Read(chunk, sizeof chunk);
      if (got == 0) break;
      if (got < 0) {
        ended_ = true;
        break;
      }
      session_->Take(chunk, static_cast<size_t>(got), budget);
    }
  };
  drainTls();
  for (int reads = 0; reads < 64 && !ended_ && !full(); ++reads) {
    const long got = Socket_Receive(handle_, chunk, sizeof chunk);
    if (got < 0 &&
        (Socket_LastError() == SocketError::WouldBlock || Socket_LastError() == SocketError::Interrupted))
      break;
    if (got <= 0) {
      ended_ = true;
      break;
    }
    if (tls_) {
      tls_->Incoming(chunk, static_cast<size_t>(got));
      drainTls();
    } else if (stage_ == Stage::Session) {
      session_->Take(chunk, static_cast<size_t>(got), budget);
    }
  }
}

void StreamWebSocketClient::Flush() {
  if (wireAt_ == wire_.size() && stage_ == Stage::Session) session_->ReleasePong();
  if (!session_->outgoing.empty() && stage_ == Stage::Session) {
    if (tls_) {
      if (!tls_->Write(session_->outgoing.data(), session_->outgoing.size())) ended_ = true;
    } else {
      wire_.insert(wire_.end(), session_->outgoing.begin(), session_->outgoing.end());
    }
    session_->outgoing.clear();
  }
  if (tls_) tls_->Outgoing(&wire_);
  while (wireAt_ < wire_.size() && handle_ != kInvalidSocket) {
    const long sent = Socket_Send(handle_, wire_.data() + wireAt_, wire_.size() - wireAt_);
    if (sent < 0) {
      if (Socket_LastError() != SocketError::WouldBlock && Socket_LastError() != SocketError::Interrupted)
        ended_ = true;
      break;
    }
    wireAt_ += static_cast<size_t>(sent);
  }
  if (wireAt_ == wire_.size()) {
    wire_.clear();
    wireAt_ = 0;
  } else if (wireAt_ > (1u << 20)) {
    wire_.erase(wire_.begin(), wire_.begin() + static_cast<std::ptrdiff_t>(wireAt_));
    wireAt_ = 0;
  }
}

void StreamWebSocketClient::Step() {
  if (stage_ == Stage::Dead || handle_ == kInvalidSocket) return;
  if (stage_ == Stage::Connecting) StepConnecting();
  if (stage_ == Stage::Connecting || stage_ == Stage::Dead) return;
  ReadSocket();
  if (stage_ == Stage::Tls) StepTls();
  if (stage_ == Stage::Dead) return;
  if (stage_ == Stage::Session && tls_) ReadSocket();  // what came with the handshake's end
  Flush();
  if (ended_ && stage_ == Stage::Session) session_->TakeEnd();
  if (stage_ != Stage::Session) return;
  using Phase = WsClientSession::Phase;
  if (session_->phase == Phase::Open || session_->phase == Phase::Closed) connected_ = true;
  if (session_->phase == Phase::Failed) Die(false);
  // The closing handshake is over, or the server was told why the
  // connection failed: the close goes out and then the connection ends.
  if (session_->phase == Phase::Closed) HandOver();
}

uint8_t StreamWebSocketClient::Result() const {
  return connected_ ? 1 : failed_ ? 2 : 0;
}

uint8_t StreamWebSocketClient::PollConnect() {
  Step();
  return Result();
}

uint8_t StreamWebSocketClient::WaitConnect(int32_t milliseconds) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
  for (;;) {
    Step();
    if (Result() != 0) return Result();
    int wait = -1;
    if (milliseconds >= 0) {
      const auto left =
          std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now())
              .count();
      if (left <= 0) return 0;
      wait = static_cast<int>(left);
    }
    SocketPollEntry entry;
    entry.handle = handle_;
    entry.wantRead = true;
    entry.wantWrite = stage_ == Stage::Connecting || wireAt_ < wire_.size();
    Socket_Poll(&entry, 1, wait);
  }
}

bool StreamWebSocketClient::Send(const uint8_t* data, size_t size, bool text) {
  Step();
  if (!connected_) return false;
  if (IsClosed()) {
    DebugConsole->Output("Attempted to send packet on closed WebSocket\n");
    return false;
  }
  if (wire_.size() - wireAt_ + session_->outgoing.size() + size > Network_MaxUnsent()) return false;
  if (!session_->Queue(text ? kWsText : kWsBinary, data, size)) return false;
  Flush();
  return true;
}

bool StreamWebSocketClient::Receive(const uint8_t** data, size_t* size, bool* text) {
  Step();
  if (!session_ || session_->received.empty()) {
    // The message handed out last is no longer anyone's.
    handed_ = {};
    return false;
  }
  WsClientSession::Message& m = session_->received.front();
  handed_ = std::move(m.bytes);
  *text = m.text;
  session_->received.pop_front();
  *data = handed_.data();
  *size = handed_.size();
  return true;
}

bool StreamWebSocketClient::IsClosed() {
  return stage_ == Stage::Dead || (session_ && session_->phase == WsClientSession::Phase::Closed);
}

}  // namespace

WebSocketClient* WebSocketClient_Create(int32_t socketId, const WebSocketURL& url, const char* protocol) {
  return new StreamWebSocketClient(socketId, url, protocol);
}
