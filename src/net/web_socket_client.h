#pragma once
// Client WebSockets (sockets of types 6 and 7 that connect to a URL): the
// URL, the client interface the sockets use, and our client over our own
// sockets, with TLS for wss.
//
// The client has no thread: each call (PollConnect, WaitConnect, Send,
// Receive) moves the connection on as far as its socket allows without
// waiting, and the per-frame poll calls one of them every frame. So all of
// it runs on the main thread under "SocketMutex", and it needs no lock of
// its own.
#include <cstddef>
#include <cstdint>
#include <deque>
#include <string>
#include <vector>

struct WebSocketURL {
  uint32_t secure = 0;  // 0 ws, 1 wss
  std::string host;
  uint16_t port = 80;
  std::string path = "/";

  // Throws std::runtime_error("Invalid WebSocket URL '<url>'"). Without a
  // scheme, secureByDefault decides (a type-7 socket). Characters that
  // cannot stand in a request line (controls, spaces) make a URL invalid.
  static WebSocketURL Parse(const char* url, bool secureByDefault);
};

class WebSocketClient {
 public:
  virtual ~WebSocketClient() = default;
  // 1 connected, 2 failed (the connection is then closed), else 0.
  virtual uint8_t PollConnect() = 0;
  // The same, waiting at most the milliseconds (negative: for ever).
  virtual uint8_t WaitConnect(int32_t milliseconds) = 0;
  // Queues one message; messages go out in the order sent.
  virtual bool Send(const uint8_t* data, size_t size, bool text) = 0;
  // One whole received message, valid until the next Receive; false when
  // none is there.
  virtual bool Receive(const uint8_t** data, size_t* size, bool* text) = 0;
  virtual bool IsClosed() = 0;
};

// Starts connecting; a client that cannot even start reports 2 at its first
// poll.
WebSocketClient* WebSocketClient_Create(int32_t socketId, const WebSocketURL& url, const char* protocol);

struct NetReadBudget;

// The protocol of one client connection, apart from its transport: the
// upgrade request, the server's answer, and the frames both ways. Bytes come
// in through Take; what must go out (the request, masked frames, closes)
// collects in outgoing. Every length the server sends is bounded. With a
// budget, every frame taken (control frames too) counts one message, and
// once it is spent the rest waits in Unread for TakeMore. Only the latest
// ping is answered (RFC 6455 5.5.3), once the transport has sent all it
// had: a server that pings and never reads gets no pile of pongs.
class WsClientSession {
 public:
  enum class Phase : uint8_t { Answer, Body, Open, Closed, Failed };
  struct Message {
    std::vector<uint8_t> bytes;
    bool text = false;
  };

  WsClientSession(int32_t socketId, const WebSocketURL& url, const char* protocol, const uint8_t key[16]);
  // The upgrade request (queued in outgoing by the constructor).
  static std::string Request(const WebSocketURL& url, const char* protocol, const std::string& key);

  void Take(const uint8_t* data, size_t size, NetReadBudget* budget = nullptr);
  // Frames left unread when a budget ran out.
  void TakeMore(NetReadBudget* budget);
  // The server closed its end.
  void TakeEnd();
  // Queues one masked frame; false when the connection is not open.
  bool Queue(uint8_t opcode, const uint8_t* data, size_t size);
  // Queues the pong of the latest ping, if one is owed.
  void ReleasePong();
  // The bytes that came and are not yet taken.
  const std::vector<uint8_t>& Unread() const { return in_; }
  // Whole frames among them, left when a budget ran out.
  bool Backlogged() const { return backlog_; }

  Phase phase = Phase::Answer;
  std::deque<Message> received;
  std::vector<uint8_t> outgoing;

 private:
  void TakeAnswer();
  void TakeBody(bool ended);
  void TakeFrames(NetReadBudget* budget);
  void Fail(const char* why);
  void Lost();
  // Fails the connection: a close with the code, then nothing more is read.
  void FailFrames(int32_t code, const char* why = nullptr);
  void NewMaskKey(uint8_t key[4]);

  int32_t id_;
  std::string host_;
  std::string accept_;
  std::vector<uint8_t> in_;  // bytes not yet taken
  std::vector<uint8_t> message_;
  bool messageText_ = false;
  bool messageOpen_ = false;
  std::vector<uint8_t> pong_;  // the latest ping's payload
  bool pongOwed_ = false;
  bool backlog_ = false;
  int64_t bodyLeft_ = -1;  // a refused answer's body still to come; -1 until the end
};

// Bounds on what a server may send.
constexpr size_t kWsMaxAnswerHead = 16384;
constexpr size_t kWsMaxRefusalBody = 65536;
// The Sec-WebSocket-Protocol header line is cut to this many characters.
constexpr size_t kWsMaxProtocolHeader = 512;
