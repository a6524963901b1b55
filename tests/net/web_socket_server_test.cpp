// WebSocket servers (type 6): the upgrade, the frames clients send, the
// frames the server writes, and the packet handshake inside messages.
// Clients are raw peers that write their frames by hand.
#include "web_socket_env.h"

namespace {

constexpr char kSampleAnswer[] =
    "HTTP/1.1 101 Switching Protocols\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
    "Sec-WebSocket-Accept: s3pPLMBiTxaQ9kYGzzhZRbK+xOo=\r\n\r\n";

class WebSocketServerTest : public SocketTest {
 protected:
  // A peer past the upgrade of a raw server (connect event seen).
  RawPeer Upgraded(int port) {
    RawPeer peer;
    EXPECT_TRUE(peer.ConnectTcp(port));
    const size_t before = events_.size();
    peer.Send(GoodUpgradeRequest());
    EXPECT_TRUE(FramesUntilEvents(before + 1));
    std::string rest;
    EXPECT_EQ(ReadHead(peer, &rest), kSampleAnswer);
    return peer;
  }
};

TEST_F(WebSocketServerTest, TheSampleKeyGetsTheExactAnswer) {
  int port = 0;
  const int32_t server = Server(true, 8, &port, eSocketType_ws);
  ASSERT_GE(server, 0);
  const std::string good[] = {
      GoodUpgradeRequest(),
      UpgradeRequest("Connection: keep-alive, Upgrade\r\nUpgrade: websocket\r\nSec-WebSocket-Key: " +
                     std::string(kSampleKey) + "\r\n"),
      // Lines may end with a bare "\n"; only the three headers matter.
      "GET / HTTP/1.1\nX-Other: y\nUpgrade: websocket\nConnection: Upgrade\nSec-WebSocket-Key: " +
          std::string(kSampleKey) + "\n\n",
      // Names and these values in any case, as a browser's client writes
      // them; the whitespace around a value is not part of it.
      UpgradeRequest("upgrade: websocket\r\nconnection: upgrade\r\nsec-websocket-key: " +
                     std::string(kSampleKey) + "\r\nsec-websocket-version: 13\r\n"),
      UpgradeRequest("UPGRADE:WebSocket\r\nConnection:Upgrade, HTTP2-Settings\r\nSec-WebSocket-Key:\t  " +
                     std::string(kSampleKey) + " \t\r\nSec-WebSocket-Version:  13 \r\n"),
      UpgradeRequest("Upgrade: h2c, websocket\r\nConnection: keep-alive\r\nConnection: UPGRADE\r\n"
                     "Sec-WebSocket-Key: " +
                     std::string(kSampleKey) + "\r\n"),
  };
  std::vector<RawPeer> peers;  // kept, so that no disconnect comes between
  peers.reserve(std::size(good));
  for (const std::string& request : good) {
    ConsoleCapture log(DebugConsole);
    events_.clear();
    peers.emplace_back();
    RawPeer& peer = peers.back();
    ASSERT_TRUE(peer.ConnectTcp(port));
    peer.Send(request);
    ASSERT_TRUE(FramesUntilEvents(1)) << log.Text();
    std::string rest;
    EXPECT_EQ(ReadHead(peer, &rest), kSampleAnswer);
    EXPECT_EQ(events_[0].Num("type"), 1);
    EXPECT_EQ(events_[0].Num("id"), server);
    EXPECT_NE(log.Text().find("WebSocket handshake completed, switching to WS protocol."), std::string::npos);
  }
}

TEST_F(WebSocketServerTest, BadUpgradeRequestsEndTheClientWithoutAnEvent) {
  int port = 0;
  Server(true, 4, &port, eSocketType_ws);
  const std::string key = "Sec-WebSocket-Key: " + std::string(kSampleKey) + "\r\n";
  const std::string badRequest = "HTTP/1.1 400 Bad Request\r\nConnection: close\r\nContent-Length: 0\r\n\r\n";
  const std::string otherVersion =
      "HTTP/1.1 426 Upgrade Required\r\nSec-WebSocket-Version: 13\r\nConnection: close\r\nContent-Length: "
      "0\r\n\r\n";
  const struct {
    std::string request;
    const char* reason;
  } cases[] = {
      {"POST /chat HTTP/1.1\r\nUpgrade: websocket\r\n\r\n", "first packet isn't a HTTP request"},
      {"GE\r\n\r\n", "first packet isn't a HTTP request"},
      {UpgradeRequest("Upgrade : websocket\r\nConnection: Upgrade\r\n" + key), "'Upgrade' was not sent"},
      {UpgradeRequest("Upgrade: websocket\r\nConnection: Upgrade\r\n"), "'Sec-WebSocket-Key' was not sent"},
      {UpgradeRequest("Upgrade: websocket\r\nConnection: Upgrade\r\nSec-WebSocket-Key:  \r\n"),
       "'Sec-WebSocket-Key' was not sent"},
      {UpgradeRequest("Upgrade: websocket-x\r\nConnection: Upgrade\r\n" + key),
       "'Upgrade' is not 'websocket'"},
      {UpgradeRequest("Upgrade: websocket\r\nConnection: Upgraded\r\n" + key),
       "'Connection' does not contain 'Upgrade'"},
      {UpgradeRequest("Upgrade: websocket\r\nConnection: Upgrade\r\n" + key + "Sec-WebSocket-Version: 8\r\n"),
       "'Sec-WebSocket-Version' is not 13"},
      {UpgradeRequest("Upgrade: websocket\r\n" + key), "'Connection' was not sent"},
      {UpgradeRequest("Upgrade: websocket\r\nConnection: keep-alive\r\n" + key),
       "'Connection' does not contain 'Upgrade'"},
      {UpgradeRequest("Upgrade: h2c\r\nConnection: Upgrade\r\n" + key), "'Upgrade' is not 'websocket'"},
      // A colon at the end of the line leaves an empty value.
      {"GET / HTTP/1.1\r\nUpgrade:\r\n\r\n", "'Upgrade' is not 'websocket'"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.request);
    ConsoleCapture log(DebugConsole);
    RawPeer peer;
    ASSERT_TRUE(peer.ConnectTcp(port));
    peer.Send(c.request);
    ASSERT_TRUE(FramesUntil([&] { return log.Text().find("WS handshake failed") != std::string::npos; }));
    EXPECT_NE(log.Text().find(std::string("WS handshake failed (") + c.reason + ")."), std::string::npos)
        << log.Text();
    const bool shown = log.Text().find("Request data:") != std::string::npos;
    EXPECT_EQ(shown, std::string(c.reason) == "first packet isn't a HTTP request");
    EXPECT_FALSE(ServerHasClient());
    // Told why, then closed: 426 with the version spoken here for another
    // version, 400 for anything else.
    const std::string& answer = std::strstr(c.reason, "Version") ? otherVersion : badRequest;
    EXPECT_EQ(peer.Receive(answer.size() + 1, 500), answer);
  }
  EXPECT_TRUE(events_.empty());
}

// A text in three frames comes once, whole, as text; a ping between its
// frames is answered with the same payload and leaves the message alone.
TEST_F(WebSocketServerTest, FramesBecomeMessages) {
  int port = 0;
  Server(true, 4, &port, eSocketType_ws);
  RawPeer peer = Upgraded(port);
  peer.Send(WsBytes(kWsText, "Hel", false) + WsBytes(kWsPing, "are you there"));
  SettleFrames(30);
  peer.Send(WsBytes(kWsContinuation, "lo, ", false));
  peer.Send(WsBytes(kWsContinuation, "world"));
  ASSERT_TRUE(FramesUntilEvents(2));
  EXPECT_EQ(events_[1].bytes, "Hello, world");
  EXPECT_EQ(events_[1].Num("message_type"), 2);
  std::string pending;
  const std::vector<ReadFrame> pong = ReadFrames(peer, 1, &pending);
  ASSERT_EQ(pong.size(), 1u);
  EXPECT_EQ(pong[0].byte0, 0x8A);
  EXPECT_FALSE(pong[0].masked);
  EXPECT_EQ(pong[0].payload, "are you there");

  // A binary frame, and text in every length of UTF-8 character.
  peer.Send(WsBytes(kWsBinary, std::string("\0\1\2", 3)) +
            WsBytes(kWsText, "pl\xC3\xA4in \xE2\x82\xAC \xF0\x9D\x84\x9E"));
  ASSERT_TRUE(FramesUntilEvents(4));
  EXPECT_EQ(events_[2].bytes, std::string("\0\1\2", 3));
  EXPECT_EQ(events_[2].Num("message_type"), 1);
  EXPECT_EQ(events_[3].bytes, "pl\xC3\xA4in \xE2\x82\xAC \xF0\x9D\x84\x9E");
  EXPECT_EQ(events_[3].Num("message_type"), 2);

  // The server's own messages are single unmasked frames.
  const int32_t client = events_[0].Num("socket");
  EXPECT_EQ(Num("network_send_raw", {RValue(client), RValue(BufferOf("hi")), RValue(2), RValue(2)}), 2);
  EXPECT_EQ(Num("network_send_raw", {RValue(client), RValue(BufferOf(std::string(300, 'b'))), RValue(300)}),
            300);
  const std::vector<ReadFrame> sent = ReadFrames(peer, 2, &pending);
  ASSERT_EQ(sent.size(), 2u);
  EXPECT_EQ(sent[0].byte0, 0x81);
  EXPECT_EQ(sent[0].payload, "hi");
  EXPECT_EQ(sent[1].byte0, 0x82);
  EXPECT_EQ(sent[1].payload, std::string(300, 'b'));
}

// A length no message may have ends the client, whatever it claims.
TEST_F(WebSocketServerTest, AFrameOverTheLimitEndsTheClient) {
  int port = 0;
  Server(true, 4, &port, eSocketType_ws);
  const uint64_t lengths[] = {uint64_t{1} << 40, uint64_t{1} << 63,
                              static_cast<uint64_t>(kMaxMessageSize) + 1};
  for (uint64_t length : lengths) {
    events_.clear();
    ConsoleCapture log(DebugConsole);
    RawPeer peer = Upgraded(port);
    peer.Send(HeaderOnly(0x82, length));
    ASSERT_TRUE(FramesUntilEvents(2));
    EXPECT_EQ(events_[1].Num("type"), 2);
    EXPECT_NE(log.Text().find("is over the limit, closing."), std::string::npos) << log.Text();
    EXPECT_FALSE(ServerHasClient());
    EXPECT_EQ(peer.Receive(4), std::string("\x88\x02\x03\xF1", 4));  // 1009: too big
    EXPECT_TRUE(PeerEnds(peer));
  }
}

// A packet server greets inside the WebSocket and wants the client block
// there; its packets travel as binary frames.
TEST_F(WebSocketServerTest, PacketModeHandshakeInsideFrames) {
  int port = 0;
  Server(false, 4, &port, eSocketType_ws);
  RawPeer peer;
  ASSERT_TRUE(peer.ConnectTcp(port));
  peer.Send(GoodUpgradeRequest());
  std::string pending;
  ASSERT_TRUE(FramesUntil([&] {
    if (pending.size() < sizeof kSampleAnswer - 1) pending += peer.Receive(4096, 1);
    return pending.size() >= sizeof kSampleAnswer - 1;
  }));
  EXPECT_EQ(ReadHead(peer, &pending), kSampleAnswer);
  std::vector<ReadFrame> greeting = ReadFrames(peer, 1, &pending);
  ASSERT_EQ(greeting.size(), 1u);
  EXPECT_EQ(greeting[0].byte0, 0x82);
  EXPECT_EQ(greeting[0].payload, std::string(kGreeting, kGreetingSize));
  EXPECT_TRUE(events_.empty());

  peer.Send(WsBytes(kWsBinary, ClientBlock()));
  ASSERT_TRUE(FramesUntilEvents(1));
  EXPECT_EQ(events_[0].Num("type"), 1);
  std::vector<ReadFrame> block = ReadFrames(peer, 1, &pending);
  ASSERT_EQ(block.size(), 1u);
  EXPECT_EQ(block[0].payload, Words({kServerSignature1, kServerSignature2, 12}));

  peer.Send(WsBytes(kWsBinary, Packet("one") + Packet("two")));
  ASSERT_TRUE(FramesUntilEvents(3));
  EXPECT_EQ(events_[1].bytes, "one");
  EXPECT_EQ(events_[2].bytes, "two");
  EXPECT_EQ(events_[2].Num("message_type"), 1);
  const int32_t client = events_[0].Num("socket");
  EXPECT_EQ(Num("network_send_packet", {RValue(client), RValue(BufferOf("back")), RValue(4)}), 4);
  std::vector<ReadFrame> back = ReadFrames(peer, 1, &pending);
  ASSERT_EQ(back.size(), 1u);
  EXPECT_EQ(back[0].payload, Packet("back"));

  // The client's close frame, then its going: a disconnect.
  ConsoleCapture log(DebugConsole);
  peer.Send(WsBytes(kWsClose, "\x03\xE9"));
  peer.Close();
  ASSERT_TRUE(FramesUntilEvents(4));
  EXPECT_EQ(events_[3].Num("type"), 2);
  EXPECT_NE(log.Text().find("Connection closed, error code 1001."), std::string::npos) << log.Text();
}

// A client's close is answered with its code, and the client goes (with
// its disconnect event).
TEST_F(WebSocketServerTest, ACloseIsAnsweredAndTheClientGoes) {
  int port = 0;
  Server(true, 4, &port, eSocketType_ws);
  RawPeer peer = Upgraded(port);
  const size_t before = events_.size();
  peer.Send(WsBytes(kWsClose, "\x03\xE9"));
  ASSERT_TRUE(FramesUntilEvents(before + 1));
  EXPECT_FALSE(ServerHasClient());
  EXPECT_EQ(peer.Receive(4), std::string("\x88\x02\x03\xE9", 4));
  EXPECT_EQ(peer.Receive(1, 200), "");  // and closed
}

// A frame that breaks the protocol fails the connection: the server sends
// a close with the code that says why and drops the client; what came
// before it is delivered, what follows is not.
TEST_F(WebSocketServerTest, FramesThatBreakTheProtocolFailTheConnection) {
  int port = 0;
  Server(true, 4, &port, eSocketType_ws);
  std::string reserved = WsBytes(kWsBinary, "rsv");
  reserved[0] = static_cast<char>(reserved[0] | 0x40);
  const struct {
    std::string frames;
    const char* logged;
    int code;
  } cases[] = {
      {WsBytes(kWsText, "plain", true, false), "WebSocket frame is not masked (header is 0x81 0x5)", 1002},
      {WsBytes(kWsBinary, "", true, false), "WebSocket frame is not masked (header is 0x82 0x0)", 1002},
      {reserved, "WebSocket frame has reserved bits set (header is 0xc2 0x83)", 1002},
      {WsBytes(kWsPing, "half", false), "WebSocket frame is a fragmented control frame", 1002},
      {WsBytes(kWsPing, std::string(126, 'p')), "WebSocket frame is a control frame over 125 bytes", 1002},
      {WsBytes(kWsClose, std::string(200, 'c')), "WebSocket frame is a control frame over 125 bytes", 1002},
      {WsBytes(kWsText, "overlong \xC0\xAF"), "WebSocket text message is not UTF-8", 1007},
      {WsBytes(kWsText, "cut \xE2\x82"), "WebSocket text message is not UTF-8", 1007},
      {WsBytes(kWsText, "surrogate \xED\xA0\x80"), "WebSocket text message is not UTF-8", 1007},
      {WsBytes(kWsText, "past the last \xF4\x90\x80\x80"), "WebSocket text message is not UTF-8", 1007},
      // A character cut between frames is whole in the message; a bad one
      // in a message of several frames is found when it is put together.
      {WsBytes(kWsText, "ab\xED", false) + WsBytes(kWsContinuation, "\xA0\x80"),
       "WebSocket text message is not UTF-8", 1007},
      {WsBytes(3, "abc"), "Unknown WebSocket opcode 3", 1002},
      // Fragments out of order.
      {WsBytes(kWsContinuation, "orphan"),
       "WebSocket continuation frame without a message, closing with 1002.", 1002},
      {WsBytes(kWsBinary, "open", false) + WsBytes(kWsText, "new"),
       "WebSocket message started inside a fragmented one, closing with 1002.", 1002},
      // Closes no peer may send: a code outside the ones for it (1005 and
      // 1006 only ever stand for "none" and "lost"), a body of one byte, and
      // a reason that is not UTF-8.
      {WsBytes(kWsClose, std::string("\0\0", 2)),
       "WebSocket close code is not one to send, closing with 1002.", 1002},
      {WsBytes(kWsClose, "\x03\xED"), "WebSocket close code is not one to send", 1002},
      {WsBytes(kWsClose, "\x03\xEE"), "WebSocket close code is not one to send", 1002},
      {WsBytes(kWsClose, "\x13\x88"), "WebSocket close code is not one to send", 1002},
      {WsBytes(kWsClose, "x"), "WebSocket close code is not one to send", 1002},
      {WsBytes(kWsClose, "\x03\xE8 \xC0\xAF"), "WebSocket close reason is not UTF-8, closing with 1007.",
       1007},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.logged);
    ConsoleCapture log(DebugConsole);
    events_.clear();
    RawPeer peer = Upgraded(port);
    peer.Send(WsBytes(kWsText, "caf\xC3", false) + WsBytes(kWsContinuation, "\xA9") + c.frames +
              WsBytes(kWsBinary, "lost"));
    ASSERT_TRUE(FramesUntil([&] { return !ServerHasClient(); })) << log.Text();
    EXPECT_NE(log.Text().find(c.logged), std::string::npos) << log.Text();
    const char close[4] = {'\x88', 2, static_cast<char>(c.code >> 8), static_cast<char>(c.code & 0xFF)};
    EXPECT_EQ(peer.Receive(4), std::string(close, 4));
    EXPECT_EQ(peer.Receive(1, 200), "");  // and closed
    // The connect, the message before the fault and the disconnect.
    ASSERT_EQ(events_.size(), 3u);
    EXPECT_EQ(events_[1].bytes, "caf\xC3\xA9");
    EXPECT_EQ(events_[2].Num("type"), 2);
  }
}

// Empty text and binary messages are messages, both ways.
TEST_F(WebSocketServerTest, EmptyMessagesAreDelivered) {
  int port = 0;
  Server(true, 4, &port, eSocketType_ws);
  RawPeer peer = Upgraded(port);
  peer.Send(WsBytes(kWsText, "") + WsBytes(kWsBinary, "") + WsBytes(kWsText, "", false) +
            WsBytes(kWsContinuation, ""));
  ASSERT_TRUE(FramesUntilEvents(4));
  for (int k = 1; k < 4; ++k) {
    EXPECT_EQ(events_[k].Num("type"), 3);
    EXPECT_EQ(events_[k].Num("size"), 0);
    EXPECT_EQ(events_[k].bytes, "");
  }
  EXPECT_EQ(events_[1].Num("message_type"), 2);
  EXPECT_EQ(events_[2].Num("message_type"), 1);
  EXPECT_EQ(events_[3].Num("message_type"), 2);
  const double client = events_[0].Num("socket");
  EXPECT_EQ(Num("network_send_raw", {RValue(client), RValue(BufferOf("")), RValue(0), RValue(2)}), 0);
  EXPECT_EQ(Num("network_send_raw", {RValue(client), RValue(BufferOf("")), RValue(0)}), 0);
  EXPECT_EQ(peer.Receive(4), std::string("\x81\x00\x82\x00", 4));
}

// A client the game lets go, and every client of a server that goes, hear
// a close (1000, and 1001 for going away) before their connection ends.
TEST_F(WebSocketServerTest, ClientsHearACloseWhenTheyAreLetGoOrTheServerGoes) {
  for (const bool packetMode : {false, true}) {
    SCOPED_TRACE(packetMode);
    events_.clear();
    int port = 0;
    const int32_t server = Server(!packetMode, 4, &port, eSocketType_ws);
    std::vector<RawPeer> peers;
    for (int k = 0; k < 3; ++k) {
      peers.emplace_back();
      ASSERT_TRUE(peers.back().ConnectTcp(port));
      peers.back().Send(GoodUpgradeRequest());
      std::string pending;
      ASSERT_TRUE(FramesUntil([&] {
        pending += peers.back().Receive(4096, 1);
        return pending.find("\r\n\r\n") != std::string::npos;
      }));
      if (packetMode) {
        pending.erase(0, pending.find("\r\n\r\n") + 4);
        ASSERT_EQ(ReadFrames(peers.back(), 1, &pending).size(), 1u);  // the greeting
        peers.back().Send(WsBytes(kWsBinary, ClientBlock()));
        ASSERT_TRUE(FramesUntil([&] { return OfType(1).size() == static_cast<size_t>(k + 1); }));
        ASSERT_EQ(ReadFrames(peers.back(), 1, &pending).size(), 1u);  // the server block
      }
    }
    ASSERT_TRUE(FramesUntil([&] { return OfType(1).size() == 3; }));
    Num("network_destroy", {RValue(OfType(1)[0].Num("socket"))});
    std::string pending;
    std::vector<ReadFrame> close = ReadFrames(peers[0], 1, &pending);
    ASSERT_EQ(close.size(), 1u);
    EXPECT_EQ(close[0].byte0, 0x88);
    EXPECT_EQ(close[0].payload, "\x03\xE8");
    EXPECT_TRUE(FramesUntil([&] { return PeerEnds(peers[0], 10); }));
    Num("network_destroy", {RValue(server)});
    for (size_t k = 1; k < peers.size(); ++k) {
      pending.clear();
      close = ReadFrames(peers[k], 1, &pending);
      ASSERT_EQ(close.size(), 1u);
      EXPECT_EQ(close[0].payload, "\x03\xE9");
      EXPECT_TRUE(FramesUntil([&] { return PeerEnds(peers[k], 10); }));
    }
  }
}

// Pings count in the frame's budget like any frame: a flood of them is
// answered a budget a frame, and what follows them waits its turn.
TEST_F(WebSocketServerTest, PingsCountInTheFramesBudget) {
  int port = 0;
  Server(true, 4, &port, eSocketType_ws);
  RawPeer peer = Upgraded(port);
  kkSocket* client = SocketAt(events_[0].Num("socket"));
  std::string flood;
  constexpr int kPings = 3 * kNetMessagesPerFrame;
  for (int k = 0; k < kPings; ++k) flood += WsBytes(kWsPing, "");
  flood += WsBytes(kWsText, "after");
  peer.Send(flood);
  for (int k = 0; k < 200 && client->BytesAvailable() < static_cast<int32_t>(flood.size()); ++k)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  Frame();
  std::string pending;
  EXPECT_EQ(ReadFrames(peer, kPings, &pending, 200).size(), static_cast<size_t>(kNetMessagesPerFrame));
  EXPECT_EQ(events_.size(), 1u);
  ASSERT_TRUE(FramesUntilEvents(2));
  EXPECT_EQ(events_[1].bytes, "after");
  EXPECT_EQ(ReadFrames(peer, kPings, &pending, 500).size(),
            static_cast<size_t>(kPings - kNetMessagesPerFrame));
}

// An upgrade request in pieces is put together; one that never ends is
// refused at 16 KiB.
TEST_F(WebSocketServerTest, AnUpgradeInSeveralReadsIsPutTogether) {
  int port = 0;
  Server(true, 4, &port, eSocketType_ws);
  const std::string request = GoodUpgradeRequest();
  RawPeer peer;
  ASSERT_TRUE(peer.ConnectTcp(port));
  for (size_t at = 0; at < request.size(); at += 7) {
    peer.Send(request.substr(at, 7));
    SettleFrames(5);
  }
  ASSERT_TRUE(FramesUntilEvents(1));
  std::string rest;
  EXPECT_EQ(ReadHead(peer, &rest), kSampleAnswer);

  ConsoleCapture log(DebugConsole);
  RawPeer endless;
  ASSERT_TRUE(endless.ConnectTcp(port));
  endless.Send("GET / HTTP/1.1\r\n");
  for (int k = 0; k < 20; ++k) endless.Send("X-Padding: " + std::string(1000, 'p') + "\r\n");
  ASSERT_TRUE(FramesUntil([&] { return log.Text().find("WS handshake failed") != std::string::npos; }));
  EXPECT_NE(log.Text().find("WS handshake failed (the request is over 16384 bytes)."), std::string::npos);
  EXPECT_EQ(events_.size(), 1u);
}

// Peers that connect and say nothing, or half an upgrade or login, are
// dropped when the bound runs out, without an event.
TEST_F(WebSocketServerTest, ClientsThatNeverLogInAreDropped) {
  for (int32_t type : {static_cast<int32_t>(eSocketType_ws), 0}) {
    int port = 0;
    const int32_t server = Server(type != 0, 4, &port, type);
    ServerAt(server)->loginTimeoutMicros = 200000;
    ConsoleCapture log(DebugConsole);
    RawPeer silent, half;
    ASSERT_TRUE(silent.ConnectTcp(port));
    ASSERT_TRUE(half.ConnectTcp(port));
    half.Send(type != 0 ? "GET / HTTP/1.1\r\nUpgrade: websocket\r\n" : "\x01\x02");
    ASSERT_TRUE(FramesUntil([&] { return ServerHasClient(); }));
    ASSERT_TRUE(FramesUntil([&] { return !ServerHasClient(); }));
    EXPECT_NE(log.Text().find("did not log in within 200 ms, dropped"), std::string::npos) << log.Text();
    EXPECT_TRUE(events_.empty());
    Num("network_destroy", {RValue(server)});
  }
}

// After a burst (one large packet, or a message put together from many
// frames), a connection's receive-side blocks give their memory back; the
// next message, cut over reads, still comes whole.
TEST_F(WebSocketServerTest, ABurstLeavesNoLargeBlockBehind) {
  const std::string big(256 * 1024, 'B');
  std::string fragments;
  for (size_t at = 0; at < big.size(); at += 65536)
    fragments +=
        WsBytes(at == 0 ? kWsBinary : kWsContinuation, big.substr(at, 65536), at + 65536 >= big.size());
  const struct {
    int32_t type;
    std::string burst, after;
  } cases[] = {
      {0, Packet(big), Packet("after")},
      {eSocketType_ws, fragments, WsBytes(kWsText, "after")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.type);
    int port = 0;
    const int32_t server = Server(c.type != 0, 4, &port, c.type);
    RawPeer peer = c.type != 0 ? Upgraded(port) : LoggedIn(port);
    kkSocket* client = nullptr;
    for (int32_t id = 0; id < kSocketTableSize && !client; ++id)
      if (Socket_Entry(id)->inUse && Socket_Entry(id)->acceptedClient) client = Socket_Entry(id)->socket;
    ASSERT_NE(client, nullptr);
    events_.clear();
    // In pieces with frames between, as a burst comes over a real link.
    for (size_t at = 0; at < c.burst.size(); at += 16384) {
      peer.Send(c.burst.substr(at, 16384));
      Frame();
    }
    ASSERT_TRUE(FramesUntilEvents(1));
    EXPECT_EQ(events_[0].bytes, big);
    for (const std::vector<uint8_t>* block :
         {&client->partialPacket, &client->partialFrame, &client->reassembly})
      EXPECT_LE(block->capacity(), kNetIdleCapacity);
    peer.Send(c.after.substr(0, 3));
    SettleFrames(20);
    peer.Send(c.after.substr(3));
    ASSERT_TRUE(FramesUntilEvents(2));
    EXPECT_EQ(events_[1].bytes, "after");
    Num("network_destroy", {RValue(server)});
  }
}

// The frame reader on its own: a server's client past the upgrade.
class FrameReader : public ::testing::Test {
 protected:
  FrameReader() : server_(true) {
    socket_.ownerServer = &server_;
    socket_.state = kClientConnected;
    socket_.id = 7;
  }
  // Every message of the reads, each as "t:" or "b:" and its bytes.
  std::vector<std::string> Read(const std::vector<std::string>& reads) {
    std::vector<std::string> out;
    for (const std::string& r : reads) {
      std::vector<uint8_t> bytes(r.size());  // the socket's own, unmasked in place
      if (!r.empty()) std::memcpy(bytes.data(), r.data(), r.size());
      const uint8_t* cursor = bytes.data();
      const uint8_t* end = cursor + bytes.size();
      const uint8_t* message = nullptr;
      int64_t length = 0;
      bool text = false;
      while (socket_.closeAfterRead == ClientClose::None &&
             socket_.UnpackWebSocketFrames(&cursor, &end, &message, &length, &text))
        out.push_back((text ? "t:" : "b:") + std::string(reinterpret_cast<const char*>(message), length));
    }
    return out;
  }
  kkServer server_;
  kkSocket socket_{eSocketType_ws};
};

TEST_F(FrameReader, FramesCutAtEveryByteGiveTheSameMessages) {
  const std::string wire = WsBytes(kWsBinary, "abc") + WsBytes(kWsText, "frag", false) +
                           WsBytes(kWsPing, "p") + WsBytes(kWsContinuation, "mented") + WsBytes(kWsPong, "") +
                           WsBytes(kWsBinary, std::string(126, 'm')) +
                           WsBytes(kWsBinary, std::string(70000, 'L'));
  const std::vector<std::string> whole = {"b:abc", "t:fragmented", "b:" + std::string(126, 'm'),
                                          "b:" + std::string(70000, 'L')};
  EXPECT_EQ(Read({wire}), whole);
  for (size_t cut = 1; cut < 400; ++cut) {
    ASSERT_EQ(Read({wire.substr(0, cut), wire.substr(cut)}), whole) << cut;
    EXPECT_EQ(socket_.partialFrameKept, 0);
  }
  std::vector<std::string> bytes;
  for (char c : wire.substr(0, 300)) bytes.emplace_back(1, c);
  bytes.push_back(wire.substr(300));
  EXPECT_EQ(Read(bytes), whole);
}

// A close, or an opcode nobody knows, ends the connection after this read:
// what follows it is dropped.
TEST_F(FrameReader, CloseAndUnknownOpcodesEndTheConnection) {
  const struct {
    std::string frame;
    const char* logged;
  } cases[] = {
      {WsBytes(kWsClose,
               "\x03\xE8"
               "bye"),
       "Socket(7): Connection closed, error code 1000.\n"},
      {WsBytes(kWsClose, ""), "Socket(7): Connection closed, no error.\n"},
      {WsBytes(kWsClose, "x"), "Socket(7): Connection closed, no error.\n"},
      {WsBytes(3, "abc"), "Socket(7): Unknown WebSocket opcode 3 (header is 0x83, length is 29)\n"},
      {WsBytes(15, "abc", false), "Socket(7): Unknown WebSocket opcode 15 (header is 0xf, length is 29)\n"},
  };
  for (const auto& c : cases) {
    ConsoleCapture log(DebugConsole);
    socket_.closeAfterRead = ClientClose::None;
    const std::string after = WsBytes(kWsBinary, "lost") + WsBytes(kWsBinary, "gone");
    EXPECT_EQ(Read({WsBytes(kWsBinary, "kept") + c.frame + after}), std::vector<std::string>{"b:kept"});
    EXPECT_NE(log.Text().find(c.logged), std::string::npos) << log.Text();
    EXPECT_EQ(socket_.closeAfterRead, ClientClose::Disconnect);
  }
}

TEST_F(FrameReader, AMessageOverTheLimitEndsTheClient) {
  const std::string half(static_cast<size_t>(kMaxMessageSize / 2 + 1), 'h');
  ConsoleCapture log(DebugConsole);
  EXPECT_TRUE(Read({WsBytes(kWsBinary, half, false), WsBytes(kWsContinuation, half, false)}).empty());
  EXPECT_EQ(socket_.closeAfterRead, ClientClose::Disconnect);
  EXPECT_NE(log.Text().find("WebSocket message of 67108866 bytes is over the limit"), std::string::npos);
}

TEST(WebSocketFrames, HeadersOfEachLength) {
  const struct {
    int64_t length;
    std::string header;
  } cases[] = {
      {0, std::string("\x82\x00", 2)},
      {125, "\x82\x7D"},
      {126, std::string("\x82\x7E\x00\x7E", 4)},
      {65535, "\x82\x7E\xFF\xFF"},
      {65536, std::string("\x82\x7F\0\0\0\0\0\x01\0\0", 10)},
  };
  for (const auto& c : cases) {
    const std::string payload(static_cast<size_t>(c.length), 'x');
    int64_t size = 3;
    EXPECT_FALSE(WebSocket_WriteFrame(nullptr, &size, nullptr, c.length, false));
    EXPECT_EQ(size, static_cast<int64_t>(c.header.size()) + c.length);
    std::vector<uint8_t> frame(static_cast<size_t>(size));
    ASSERT_TRUE(WebSocket_WriteFrame(frame.data(), &size, reinterpret_cast<const uint8_t*>(payload.data()),
                                     c.length, false));
    EXPECT_EQ(std::string(frame.begin(), frame.begin() + static_cast<std::ptrdiff_t>(c.header.size())),
              c.header);
  }
  int64_t size = 16;
  uint8_t text[16];
  ASSERT_TRUE(WebSocket_WriteFrame(text, &size, reinterpret_cast<const uint8_t*>("hey"), 3, true));
  EXPECT_EQ(std::string(reinterpret_cast<char*>(text), static_cast<size_t>(size)), "\x81\x03hey");
  EXPECT_EQ(WebSocket_AcceptValue(kSampleKey, sizeof kSampleKey - 1), "s3pPLMBiTxaQ9kYGzzhZRbK+xOo=");
}

}  // namespace
