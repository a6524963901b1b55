#pragma once
// One network endpoint: a script's client or datagram socket, a server's
// listening socket, or a client a server accepted. Everything here runs on
// the main thread under "SocketMutex".
#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "platform/sockets.h"

class IBuffer;
class kkServer;
class WebSocketClient;
struct WebSocketURL;

// Socket types as scripts number them (servers use the same numbers).
enum : int32_t {
  eSocketType_tcp = 0,
  eSocketType_udp = 1,
  eSocketType_bluetooth = 2,
  eSocketType_ws = 6,
  eSocketType_wss = 7,
};
bool Socket_IsStreamType(int32_t type);     // 0, 3, 6, 7
bool Socket_IsDatagramType(int32_t type);   // 1, 4, 5
bool Socket_IsWebSocketType(int32_t type);  // 6, 7

// States of a server's client.
enum : int32_t {
  kClientNew = 0,
  kClientGreeted = 1,  // greeting sent, waiting for the client block
  kClientConnected = 2,
  kClientClosed = 3,
  kClientUpgrading = 4,  // waiting for the WebSocket upgrade request
};

struct NetReadBudget;

// What one read turn of a stream socket came to: nothing more to read now,
// more waiting (the turn's budget ran out), or the peer gone.
enum class ReadTurn : uint8_t { Idle, More, Ended };

// What a server does with a client once its read is over.
enum class ClientClose : uint8_t {
  None,
  Disconnect,  // as if it had gone: the disconnect event when it was connected
  Silent,      // removed and freed without an event (a failed login)
};

class kkSocket {
 public:
  explicit kkSocket(int32_t type);
  // An accepted system handle; withBuffer gives it a 4096-byte receive buffer.
  kkSocket(platform::SocketHandle handle, int32_t type, bool withBuffer);
  ~kkSocket();
  kkSocket(const kkSocket&) = delete;
  kkSocket& operator=(const kkSocket&) = delete;

  void AllocReceiveBuffer(int32_t size);
  bool HasReceiveBuffer() const { return !receiveBuffer.empty(); }

  // ---- system operations ----
  int32_t CreateHandle();
  // loopbackOnly: only this machine can reach it (the debugger's server).
  int32_t Bind(int32_t port, bool loopbackOnly = false);
  int32_t Listen(int32_t backlog);
  platform::SocketHandle Accept();
  int32_t Connect(const char* host, int32_t port);
  // 1 connected, 0 pending, -1 failed.
  int32_t CheckConnect();
  int32_t BytesAvailable();
  int32_t Read(void* buffer, int32_t size);
  // The sender's text and port come back through the outs.
  int32_t ReadFrom(void* buffer, int32_t size, const char** text, int32_t* port);
  // A stream socket sends a whole message or none of it: what the system
  // does not take now waits in `unsent` and goes first on later frames, so
  // the peer never sees a message cut or one inside another. The length;
  // -1 when there is no connection, it failed, or more than kNetMaxUnsent
  // would wait (a server's client is then let go at its next poll).
  // Other sockets send at once and answer what the system took.
  int32_t Write(const void* data, int32_t length);
  // Sends what waits, as far as the system takes it now; false once the
  // connection has failed.
  bool FlushUnsent();
  size_t UnsentBytes() const { return unsent.size() - unsentAt; }
  // 0 sent; -1 unresolvable; -2 failed; -3 short.
  int32_t SendTo(const char* host, int32_t port, const void* data, int32_t length);
  void FetchPeerName();
  int32_t SetTimeouts(uint32_t receiveMs, uint32_t sendMs);
  int32_t SetImmediateClose();
  void Close();
  // A server's client goes through the closing connections (its unsent
  // bytes first, then its end, then the peer's); anything else, or one
  // set to close at once, closes now.
  void CloseGracefully();
  // A WebSocket server's client that is open hears the close code before
  // it goes; then as CloseGracefully.
  void Goodbye(int32_t code);
  int32_t Broadcast(int32_t port, const void* data, int32_t length);
  void SyncMulticastGroups(const std::set<uint32_t>& interfaces);
  void SetMulticast(bool on);

  // ---- framing ----
  int32_t SendPacket(const void* data, int32_t size);
  int32_t SendDatagram(const char* host, int32_t port, const void* data, int32_t size, bool withHeader);
  // A server's client frames the bytes; a client WebSocket queues them as
  // one message. The payload size, or -1.
  int32_t SendWebSocket(const void* data, int32_t size, bool withHeader, bool text);
  // Takes the next whole WebSocket message from [*cursor, *end) of a server's
  // WebSocket client (unmasking in place, so the bytes must be the socket's
  // own); see web_socket_server.cpp.
  // Answers a close (with its code; none when below 0) and marks the
  // client to go after this read; false, with the rest of the read dropped.
  bool CloseWebSocket(int32_t code, const uint8_t** cursor, const uint8_t** end);
  // Fails the connection with the code: the reason is logged.
  bool FailWebSocket(int32_t code, const char* why, const uint8_t** cursor, const uint8_t** end);
  // The close of a text message that is not UTF-8.
  bool NotText(const uint8_t** cursor, const uint8_t** end);
  // With a budget, every frame (control frames too) counts one message,
  // and once it is spent the rest is kept for the next turn.
  bool UnpackWebSocketFrames(const uint8_t** cursor, const uint8_t** end, const uint8_t** message,
                             int64_t* length, bool* text, NetReadBudget* budget = nullptr);
  // Takes one message from [*cursor, *end); see packet_framing.cpp.
  bool UnpackTQS(const uint8_t** cursor, const uint8_t** end, const uint8_t** message, int64_t* length);
  // One turn of reading, within the budget: first what the last turn left
  // uncut, then new bytes. A server's client reads until the system has no
  // more, to see a peer that went.
  ReadTurn ReadStream(kkServer* server, NetReadBudget* budget);
  // Once every message of a read has gone on, what the receive-side blocks
  // still hold is only the start of what is coming: blocks a burst made
  // large give their memory back (kNetIdleCapacity).
  void ReleaseIdleBlocks();
  void ReadDatagrams(NetReadBudget* budget);

  // ---- connecting ----
  int32_t ConnectWrap(const char* url, int32_t port, bool handshake);
  // 0 failed, 1 in progress, 2 completed.
  int32_t ProcessTQSHandshake();
  // 2 exactly size bytes taken, 1 not yet, 0 another amount.
  int32_t ReadExact(void* buffer, int32_t size);

  // ---- per-frame poll ----
  void UpdateConnection();
  // Null data: the receive buffer. Null message type: none.
  void DeliverMessage(int64_t length, const uint8_t* data, const int32_t* messageType);

  platform::SocketHandle handle = platform::kInvalidSocket;
  platform::SocketHandle broadcastHandle = platform::kInvalidSocket;
  int32_t type = 0;
  int32_t ioFlags = 0;
  int32_t acceptAddressLength = 0;
  platform::SocketAddress peerAddress;
  int32_t state = kClientNew;
  uint8_t debugger = 0;
  uint8_t asyncConnecting = 0;
  uint8_t webSocketConnecting = 0;
  uint8_t handshakeWanted = 0;
  uint8_t handshakeEnabled = 0;
  uint8_t handshakePending = 0;
  uint8_t reliableUdp = 0;
  uint8_t raw = 0;
  uint8_t multicast = 0;
  bool ipv6 = true;  // false where the host has no IPv6 sockets
  int32_t handshakeStep = 0;
  int64_t handshakeStart = 0;
  int64_t connectStart = 0;
  IBuffer* debuggerBuffer = nullptr;
  std::vector<uint8_t> receiveBuffer;
  std::vector<uint8_t> sendBuffer;
  std::vector<uint8_t> partialPacket;
  int64_t partialKept = 0;
  // A server's client: when it was accepted (microseconds), for the
  // bound on its login or upgrade, and the upgrade request read so far.
  int64_t acceptedAt = 0;
  std::string upgradeRequest;
  std::vector<uint8_t> partialFrame;
  int64_t partialFrameKept = 0;
  // The kept bytes of the partial frame or packet buffer are (also) whole
  // frames or packets left when the budget ran out, to be cut first; the
  // packets' WebSocket message type.
  bool frameBacklog = false;
  bool packetBacklog = false;
  int32_t backlogMessageType = 1;
  // What a stream socket sent that the system has not taken yet, from
  // unsentAt; set once a send failed or more would have waited than the
  // bound allows.
  std::vector<uint8_t> unsent;
  size_t unsentAt = 0;
  bool sendFailed = false;
  int32_t id = -1;
  char addressText[64] = {};
  int32_t port = 0;
  int32_t otherPort = 0;
  uint32_t receiveTimeout = 120;
  uint32_t sendTimeout = 120;
  std::string webSocketProtocol;
  bool hasWebSocketProtocol = false;
  kkServer* ownerServer = nullptr;
  WebSocketURL* webSocketUrl = nullptr;
  WebSocketClient* webSocketClient = nullptr;
  // A message that came in several frames, and its length so far; open
  // from its first frame to its last.
  std::vector<uint8_t> reassembly;
  int64_t assembled = 0;
  bool messageOpen = false;
  // A WebSocket close went out; network_set_config's immediate close was
  // asked for.
  bool closeSent = false;
  bool immediateClose = false;
  uint8_t lastMessageText = 0;
  std::set<uint32_t> multicastInterfaces;
  // Set while a server reads this client: what to do with it afterwards.
  ClientClose closeAfterRead = ClientClose::None;

 private:
  // Keeps the n bytes at from (which may lie inside the block already) at
  // the block's start; false, for the splitters' "no message yet".
  static bool KeepIn(std::vector<uint8_t>* block, int64_t* kept, const uint8_t* from, int64_t n);
  // Puts kept bytes in front of [*cursor, *end), moving both into the block.
  static void JoinKept(std::vector<uint8_t>* block, int64_t* kept, const uint8_t** cursor,
                       const uint8_t** end);
  void ConnectionMade();
  bool ReadWebSocketClient();
  // Cut what came into messages and hand them on while the budget lasts;
  // what is left is kept for the next turn. The packets of a stream (no
  // message type) or of one WebSocket message: false when the budget ran
  // out inside them.
  void CutFrames(kkServer* server, const uint8_t* cursor, const uint8_t* end, NetReadBudget* budget);
  bool CutPackets(kkServer* server, const uint8_t* at, const uint8_t* stop, const int32_t* messageType,
                  NetReadBudget* budget);
  void DropWebSocketClient();
  int32_t ConnectWebSocket(const char* url, int32_t port);
  void HandOn(kkServer* server, const uint8_t* data, int64_t length, const int32_t* messageType);
  int32_t WaitForConnect(const char* host);
};

// Resolution: "localhost" is 127.0.0.1; the last IPv4 result wins (in its
// IPv4-mapped form), else the last plain IPv6 one. False when nothing usable
// came; the resolver's result becomes the last socket error.
bool Socket_ResolveAddress(const char* host, platform::SocketAddress* out);
// The resolved address as text; "" when the name cannot be resolved.
std::string Socket_ResolveToText(const char* host);
bool Socket_AddressToText(const platform::SocketAddress& address, char* text, size_t size);

// Logs the text of the last socket failure (nothing for other failures).
void Socket_ReportLastError();
// The text of one failure kind; null when it has none.
const char* Socket_ErrorText(platform::SocketError error);

// The link-local interfaces, rebuilt when the system said they changed;
// true when they were rebuilt.
bool Network_RefreshInterfaces();
const std::set<uint32_t>& Network_LinkLocalInterfaces();
// Marks the interfaces as changed (the system's notification).
void Network_OnInterfaceChange();
// 2 while the machine has a network other than loopback, else 0.
int32_t Network_GetConnectionState();
bool Socket_IsWebSocketSupported();
