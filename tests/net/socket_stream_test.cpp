// TCP servers and clients on 127.0.0.1: the handshake, packets on the wire,
// message splitting, refusals, disconnects and connect results, with peers
// that lie or vanish.
#include "socket_env.h"

namespace {

using Stream = SocketTest;

TEST_F(Stream, PacketServerGreetsThenTheBlockLogsTheClientIn) {
  int port = 0;
  const int32_t server = Server(false, 4, &port);
  ASSERT_GE(server, 0);
  RawPeer peer;
  ASSERT_TRUE(peer.ConnectTcp(port));
  ASSERT_TRUE(FramesUntil([] { return ServerHasClient(); }));
  EXPECT_EQ(peer.Receive(kGreetingSize), std::string("TQ:Studio-Connect\0", 18));
  SettleFrames();
  EXPECT_TRUE(events_.empty());  // nothing until the block came
  peer.Send(ClientBlock());
  ASSERT_TRUE(FramesUntilEvents(1));
  const NetEvent& e = events_[0];
  EXPECT_EQ(e.KeySet(), "id,ip,other_port,port,socket,type");
  EXPECT_EQ(e.Num("type"), 1);
  EXPECT_EQ(e.Num("id"), server);
  EXPECT_EQ(e.Num("port"), port);
  EXPECT_EQ(e.Num("other_port"), peer.Port());
  EXPECT_EQ(e["ip"], "127.0.0.1");
  EXPECT_EQ(peer.Receive(kServerBlockSize), Words({kServerSignature1, kServerSignature2, 12}));
  EXPECT_EQ(SocketAt(e.Num("socket"))->state, kClientConnected);
}

TEST_F(Stream, AClientOfOurOwnServerTalksInPackets) {
  int port = 0;
  const int32_t server = Server(false, 4, &port);
  const double client = Num("network_create_socket", {RValue(0)});
  ConsoleCapture log(DebugConsole);
  EXPECT_EQ(Num("network_connect", {RValue(client), RValue("localhost"), RValue(port)}), 0);
  EXPECT_NE(log.Text().find("Socket(" + std::to_string(static_cast<int>(client)) +
                            "): Synchronous connection completed\n"),
            std::string::npos);
  ASSERT_TRUE(FramesUntilEvents(1));
  const int accepted = events_[0].Num("socket");
  EXPECT_EQ(events_[0].Num("id"), server);

  const std::string payload(100, 'p');
  EXPECT_EQ(Num("network_send_packet", {RValue(client), RValue(BufferOf(payload)), RValue(100)}), 112);
  ASSERT_TRUE(FramesUntilEvents(2));
  const NetEvent& data = events_[1];
  EXPECT_EQ(data.KeySet(), "buffer,id,ip,port,size,type");
  EXPECT_EQ(data.Num("id"), accepted);
  EXPECT_EQ(data.Num("size"), 100);
  EXPECT_EQ(data.bytes, payload);
  EXPECT_EQ(data.Num("port"), port);

  EXPECT_EQ(Num("network_send_packet", {RValue(accepted), RValue(BufferOf("back")), RValue(4)}), 16);
  ASSERT_TRUE(FramesUntilEvents(3));
  EXPECT_EQ(events_[2].Num("id"), client);
  EXPECT_EQ(events_[2].bytes, "back");
  EXPECT_EQ(events_[2]["ip"], "127.0.0.1");
  EXPECT_TRUE(OfType(4).empty());  // a synchronous connect has no result event
}

TEST_F(Stream, WireBytesOfPacketsAndRawSends) {
  RawPeer listener;
  ASSERT_TRUE(listener.ListenTcp());
  const double client = Num("network_create_socket", {RValue(0)});
  ASSERT_EQ(Num("network_connect_raw", {RValue(client), RValue("127.0.0.1"), RValue(listener.Port())}), 0);
  RawPeer peer = listener.Accept();
  std::string payload;
  for (int i = 0; i < 100; ++i) payload += static_cast<char>(i);
  ConsoleCapture log(DebugConsole);
  EXPECT_EQ(Num("network_send_packet", {RValue(client), RValue(BufferOf(payload)), RValue(100)}), 112);
  EXPECT_EQ(
      log.Text(),
      "WARNING: network_send_packet() called on RAW socket - you appear to be mixing raw/non-raw APIs.\n");
  const std::string wire = peer.Receive(112);
  EXPECT_EQ(wire.substr(0, 12), std::string("\xDE\xC0\xAD\xDE\x0C\0\0\0\x64\0\0\0", 12));
  EXPECT_EQ(wire.substr(12), payload);

  // A size past the buffer is cut to the buffer.
  EXPECT_EQ(Num("network_send_packet", {RValue(client), RValue(BufferOf("0123456789")), RValue(1000)}), 22);
  EXPECT_EQ(peer.Receive(22), Packet("0123456789"));
  EXPECT_EQ(Num("network_send_raw", {RValue(client), RValue(BufferOf("raw!")), RValue(4)}), 4);
  EXPECT_EQ(peer.Receive(4), "raw!");

  // A raw connection never waits for a greeting; raw reads deliver as they come.
  peer.Send(Packet("x") + "tail");
  ASSERT_TRUE(FramesUntilEvents(1));
  SettleFrames(20);
  std::string all;
  for (const NetEvent& e : events_) all += e.bytes;
  EXPECT_EQ(all, Packet("x") + "tail");
}

TEST_F(Stream, MessagesAreCutAsTheyWereSent) {
  int port = 0;
  Server(false, 4, &port);
  RawPeer peer = LoggedIn(port);
  events_.clear();
  peer.Send(Packet("one") + Packet("two"));
  ASSERT_TRUE(FramesUntilEvents(2));
  EXPECT_EQ(events_[0].bytes, "one");
  EXPECT_EQ(events_[1].bytes, "two");
  EXPECT_NE(events_[0]["buffer"], events_[1]["buffer"]);
  peer.Send(Packet(""));
  ASSERT_TRUE(FramesUntilEvents(3));
  EXPECT_EQ(events_[2].Num("size"), 0);
  events_.pop_back();

  const std::string split = Packet(std::string(40, 's'));
  peer.Send(split.substr(0, 5));
  SettleFrames(30);
  peer.Send(split.substr(5, 20));
  SettleFrames(30);
  EXPECT_EQ(events_.size(), 2u);
  peer.Send(split.substr(25));
  ASSERT_TRUE(FramesUntilEvents(3));
  EXPECT_EQ(events_[2].bytes, std::string(40, 's'));
}

// A flood of small packets is taken a bounded part a frame, the rest left
// waiting, and every message arrives in order.
TEST_F(Stream, AFloodOfSmallPacketsIsTakenAPartAFrameInOrder) {
  int port = 0;
  Server(false, 4, &port);
  RawPeer peer = LoggedIn(port);
  events_.clear();
  constexpr int kCount = 6000;
  std::string flood;
  for (int k = 0; k < kCount; ++k) flood += Packet(Words({static_cast<uint32_t>(k)}));
  peer.Send(flood);
  kkSocket* client = nullptr;
  for (int32_t id = 0; id < kSocketTableSize && !client; ++id)
    if (Socket_Entry(id)->inUse && Socket_Entry(id)->acceptedClient) client = Socket_Entry(id)->socket;
  ASSERT_NE(client, nullptr);
  // The whole flood waits at the server before its first frame.
  for (int k = 0; k < 200 && client->BytesAvailable() < static_cast<int32_t>(flood.size()); ++k)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  Frame();
  const size_t first = events_.size();
  EXPECT_GT(first, 0u);
  EXPECT_LE(first, static_cast<size_t>(kNetMessagesPerFrame + kNetReadChunk / 16));
  ASSERT_TRUE(FramesUntilEvents(kCount, 30000)) << events_.size();
  for (int k = 0; k < kCount; ++k)
    ASSERT_EQ(events_[static_cast<size_t>(k)].bytes, Words({static_cast<uint32_t>(k)})) << k;
}

// Many clients flooding at once share one budget a frame: the frame takes
// no more than one client's worth from all of them together, each of them
// gets its turn in it, and every message still comes, in order.
TEST_F(Stream, ManyFloodingClientsShareOneBudgetAFrame) {
  int port = 0;
  const int32_t server = Server(false, 16, &port);
  constexpr int kClients = 8, kCount = 1500;
  std::vector<RawPeer> peers(kClients);
  for (RawPeer& p : peers) ASSERT_TRUE(p.ConnectTcp(port));
  ASSERT_TRUE(FramesUntil([&] { return ServerAt(server)->clientCount == kClients; }));
  for (RawPeer& p : peers) {
    ASSERT_EQ(p.Receive(kGreetingSize), std::string(kGreeting, kGreetingSize));
    p.Send(ClientBlock());
  }
  ASSERT_TRUE(FramesUntilEvents(kClients));
  events_.clear();
  size_t waiting = 0;
  for (int c = 0; c < kClients; ++c) {
    std::string flood;
    for (int k = 0; k < kCount; ++k)
      flood += Packet(Words({static_cast<uint32_t>(c), static_cast<uint32_t>(k)}));
    peers[static_cast<size_t>(c)].Send(flood);
    waiting += flood.size();
  }
  // Everything waits at the server before the first frame.
  auto available = [] {
    size_t n = 0;
    for (int32_t id = 0; id < kSocketTableSize; ++id)
      if (Socket_Entry(id)->inUse && Socket_Entry(id)->acceptedClient)
        n += static_cast<size_t>(Socket_Entry(id)->socket->BytesAvailable());
    return n;
  };
  for (int k = 0; k < 400 && available() < waiting; ++k)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  Frame();
  EXPECT_LE(events_.size(), static_cast<size_t>(kNetMessagesPerFrame));
  std::map<int, int> perClient;
  for (const NetEvent& e : events_) ++perClient[e.Num("id")];
  EXPECT_EQ(perClient.size(), static_cast<size_t>(kClients));
  ASSERT_TRUE(FramesUntilEvents(kClients * kCount, 30000)) << events_.size();
  std::map<uint32_t, uint32_t> next;
  for (const NetEvent& e : events_) {
    ASSERT_EQ(e.bytes.size(), 8u);
    const auto* words = reinterpret_cast<const uint8_t*>(e.bytes.data());
    ASSERT_EQ(Wire_Read32(words + 4), next[Wire_Read32(words)]++);
  }
}

// A large packet, or WebSocket message, to a client that reads slowly goes
// whole, and the next one after it: what the system did not take waits at
// the connection and goes on later frames. A client that takes too little
// for too long is let go past the bound, and no message is ever cut.
TEST_F(Stream, WhatTheSystemDoesNotTakeGoesLaterAndWhole) {
  const std::string big(16 << 20, 'B');
  for (int32_t type : {0, static_cast<int32_t>(eSocketType_ws)}) {
    SCOPED_TRACE(type);
    events_.clear();
    int port = 0;
    const int32_t server = Server(type != 0, 4, &port, type);
    RawPeer peer;
    if (type == 0) {
      peer = LoggedIn(port);
    } else {
      ASSERT_TRUE(peer.ConnectTcp(port));
      peer.Send(
          "GET / HTTP/1.1\r\nUpgrade: websocket\r\nConnection: Upgrade\r\nSec-WebSocket-Key: "
          "dGhlIHNhbXBsZSBub25jZQ==\r\n\r\n");
      ASSERT_TRUE(FramesUntilEvents(1));
      std::string head;
      while (head.find("\r\n\r\n") == std::string::npos) head += peer.Receive(1);
    }
    const double client = OfType(1)[0].Num("socket");
    const char* send = type == 0 ? "network_send_packet" : "network_send_raw";
    ASSERT_EQ(Num(send, {RValue(client), RValue(BufferOf(big)), RValue(static_cast<double>(big.size()))}),
              static_cast<double>(big.size() + (type == 0 ? 12 : 0)));
    ASSERT_GE(Num(send, {RValue(client), RValue(BufferOf("next")), RValue(4)}), 4);
    EXPECT_GT(SocketAt(client)->UnsentBytes(), 0u);
    const std::string expected = type == 0
                                     ? Packet(big) + Packet("next")
                                     : std::string("\x82\x7F\0\0\0\0\x01\0\0\0", 10) + big + "\x82\x04next";
    std::string got;
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (got.size() < expected.size() && std::chrono::steady_clock::now() < end) {
      got += peer.Receive(expected.size() - got.size(), 1);
      Frame();
    }
    EXPECT_TRUE(got == expected) << got.size() << " of " << expected.size();
    EXPECT_EQ(SocketAt(client)->UnsentBytes(), 0u);

    // A client that takes nothing: past the bound it goes, with its event.
    Network_MaxUnsent() = 1 << 20;
    ConsoleCapture log(DebugConsole);
    double result = 0;
    for (int k = 0; k < 100 && result >= 0; ++k)
      result = Num(send, {RValue(client), RValue(BufferOf(std::string(100000, 'x'))), RValue(100000)});
    EXPECT_EQ(result, -1) << log.Text();
    EXPECT_NE(log.Text().find(" more are refused and the client goes."), std::string::npos) << log.Text();
    ASSERT_TRUE(FramesUntil([&] { return !OfType(2).empty(); }));
    EXPECT_EQ(OfType(2)[0].Num("socket"), client);
    Network_MaxUnsent() = kNetMaxUnsent;
    Num("network_destroy", {RValue(server)});
  }
}

// Connections waiting in the system's queue are all taken, not one a frame.
TEST_F(Stream, WaitingConnectionsAreAcceptedTogether) {
  int port = 0;
  Server(true, 100, &port);
  std::vector<RawPeer> peers(40);
  for (RawPeer& p : peers) ASSERT_TRUE(p.ConnectTcp(port));
  for (int k = 0; k < 3; ++k) Frame();
  EXPECT_EQ(OfType(1).size(), peers.size());
}

TEST_F(Stream, RawBytesOnAPacketConnectionAreDroppedAndItStaysOpen) {
  int port = 0;
  Server(false, 4, &port);
  RawPeer peer = LoggedIn(port);
  const int accepted = events_[0].Num("socket");
  events_.clear();
  ConsoleCapture log(DebugConsole);
  peer.Send("plain text that is no packet");
  SettleFrames();
  EXPECT_TRUE(events_.empty());
  EXPECT_NE(log.Text().find("WARNING: Discarding malformed data on socket " + std::to_string(accepted)),
            std::string::npos);
  peer.Send(Packet("still here"));
  ASSERT_TRUE(FramesUntilEvents(1));
  EXPECT_EQ(events_[0].bytes, "still here");
}

// A header announcing what no message may be ends the connection as if the
// peer had gone.
TEST_F(Stream, ALyingLengthDisconnectsTheClient) {
  for (const std::string& lie : {Words({kPacketMagic, 12, 0x7FFFFFFFu}), Words({kDebuggerMagic, 44, 3})}) {
    int port = 0;
    const int32_t server = Server(false, 4, &port);
    RawPeer peer = LoggedIn(port);
    const int accepted = events_.back().Num("socket");
    events_.clear();
    peer.Send(lie);
    ASSERT_TRUE(FramesUntilEvents(1));
    EXPECT_EQ(events_[0].Num("type"), 2);
    EXPECT_EQ(events_[0].Num("socket"), accepted);
    EXPECT_FALSE(Socket_EntryInUse(accepted));
    EXPECT_EQ(ServerAt(server)->clientCount, 0);
    EXPECT_EQ(peer.Receive(1, 500), "");  // closed
    Call("network_destroy", {RValue(server)});
    events_.clear();
  }
}

TEST_F(Stream, AFullServerRefusesUntilAClientLeaves) {
  int port = 0;
  const int32_t server = Server(true, 2, &port);
  RawPeer a, b, c, d;
  ASSERT_TRUE(a.ConnectTcp(port));
  ASSERT_TRUE(b.ConnectTcp(port));
  ASSERT_TRUE(FramesUntilEvents(2));  // a raw server's events come at accept
  EXPECT_EQ(OfType(1).size(), 2u);
  ConsoleCapture log(DebugConsole);
  ASSERT_TRUE(c.ConnectTcp(port));
  ASSERT_TRUE(
      FramesUntil([&] { return log.Text().find("Client Refused: 127.0.0.1\n") != std::string::npos; }));
  EXPECT_EQ(c.Receive(kRefusalSize + 1, 1000), "TQ:BYE");
  EXPECT_EQ(ServerAt(server)->clientCount, 2);
  a.Close();
  ASSERT_TRUE(FramesUntilEvents(3));
  EXPECT_EQ(events_[2].Num("type"), 2);
  EXPECT_EQ(events_[2].KeySet(), "id,ip,other_port,port,socket,type");
  ASSERT_TRUE(d.ConnectTcp(port));
  ASSERT_TRUE(FramesUntilEvents(4));
  EXPECT_EQ(events_[3].Num("type"), 1);
  EXPECT_EQ(events_[3].Num("socket"), events_[0].Num("socket"));  // the freed id again
}

TEST_F(Stream, NoDisconnectEventBeforeTheHandshake) {
  int port = 0;
  const int32_t server = Server(false, 4, &port);
  RawPeer peer;
  ASSERT_TRUE(peer.ConnectTcp(port));
  ASSERT_TRUE(FramesUntil([] { return ServerHasClient(); }));
  EXPECT_EQ(peer.Receive(kGreetingSize).size(), 18u);
  peer.Close();  // gone in the middle of the handshake
  ASSERT_TRUE(FramesUntil([] { return !ServerHasClient(); }));
  SettleFrames();
  EXPECT_TRUE(events_.empty());
  EXPECT_EQ(ServerAt(server)->clientCount, 0);
}

// A peer that resets before it is accepted cannot be greeted: it goes at
// once, with its id, and no event.
TEST_F(Stream, AClientThatCannotBeGreetedIsFreedAtOnce) {
  int port = 0;
  const int32_t server = Server(false, 4, &port);
  RawPeer peer;
  ASSERT_TRUE(peer.ConnectTcp(port));
  platform::Socket_SetLinger(peer.Handle(), true, 0);
  peer.Close();
  ConsoleCapture log(DebugConsole);
  ASSERT_TRUE(FramesUntil([&] { return log.Text().find("Client(") != std::string::npos; }));
  SettleFrames();
  EXPECT_NE(log.Text().find("send error"), std::string::npos) << log.Text();
  EXPECT_FALSE(ServerHasClient());
  EXPECT_EQ(ServerAt(server)->clientCount, 0);
  EXPECT_TRUE(events_.empty());
  EXPECT_EQ(Socket_AllocId(), server + 1);  // the client's id is free again
}

TEST_F(Stream, AWrongClientBlockIsRefusedWithoutAnEvent) {
  const std::string blocks[] = {
      Words({kClientSignature1, kClientSignature2, 17, 0}),
      Words({kClientSignature1, 0x12345678, 16, 0}),
      Words({kServerSignature1, kServerSignature2, 16, 0}),
  };
  int port = 0;
  const int32_t server = Server(false, 4, &port);
  for (const std::string& block : blocks) {
    RawPeer peer;
    ASSERT_TRUE(peer.ConnectTcp(port));
    ASSERT_TRUE(FramesUntil([] { return ServerHasClient(); }));
    peer.Receive(kGreetingSize);
    ConsoleCapture log(DebugConsole);
    peer.Send(block + Packet("ignored"));
    ASSERT_TRUE(FramesUntil([] { return !ServerHasClient(); }));
    EXPECT_NE(log.Text().find("ERROR: login failed\n"), std::string::npos);
    EXPECT_EQ(peer.Receive(1, 300), "");
  }
  SettleFrames();
  EXPECT_TRUE(events_.empty());
  EXPECT_EQ(ServerAt(server)->clientCount, 0);
}

TEST_F(Stream, AsynchronousConnectResults) {
  RawPeer closed;
  ASSERT_TRUE(closed.ListenTcp());
  const int closedPort = closed.Port();
  closed.Close();
  const double toNobody = Num("network_create_socket", {RValue(0)});
  EXPECT_EQ(Num("network_connect_async", {RValue(toNobody), RValue("127.0.0.1"), RValue(closedPort)}),
            toNobody);
  EXPECT_EQ(g_network_async_connect, 0);  // only for the call
  ASSERT_TRUE(FramesUntilEvents(1));
  EXPECT_EQ(events_[0].KeySet(), "id,ip,port,socket,succeeded,type");
  EXPECT_EQ(events_[0].Num("type"), 4);
  EXPECT_EQ(events_[0].Num("socket"), toNobody);
  EXPECT_EQ(events_[0].Num("succeeded"), 0);

  int port = 0;
  const int32_t server = Server(false, 4, &port);
  const double client = Num("network_create_socket", {RValue(0)});
  events_.clear();
  EXPECT_EQ(Num("network_connect_async", {RValue(client), RValue("127.0.0.1"), RValue(port)}), client);
  ASSERT_TRUE(FramesUntil([&] { return !OfType(4).empty() && !OfType(1).empty(); }));
  EXPECT_EQ(OfType(4)[0].Num("succeeded"), 1);
  EXPECT_EQ(OfType(4)[0].Num("port"), port);
  EXPECT_EQ(OfType(1)[0].Num("id"), server);
  SettleFrames();
  EXPECT_EQ(OfType(4).size(), 1u);  // exactly one result
}

// The client's handshake waits out each step's time for what it needs.
TEST_F(Stream, HandshakeStepsTimeOut) {
  const struct {
    const char* what;
    std::string greeting;
    bool closeAfter;
    bool waits;  // for the step's time, else fails at once
    const char* logged;
  } cases[] = {
      {"a 17-byte greeting", std::string(kGreeting, 17), false, true, "Handshake step 1 timed out"},
      {"a peer closing mid-handshake", "TQ:Stu", true, true, "Handshake step 1 timed out"},
      {"the refusal", "TQ:BYE", true, true, "Handshake step 1 timed out"},
      {"a greeting then silence", std::string(kGreeting, 18), false, true, "Handshake step 2 timed out"},
      {"a wrong greeting", std::string(18, 'g'), false, false, "Handshake step 1 failed (format mismatch)"},
  };
  for (const auto& c : cases) {
    RawPeer listener;
    ASSERT_TRUE(listener.ListenTcp());
    const double client = Num("network_create_socket", {RValue(0)});
    events_.clear();
    ConsoleCapture log(DebugConsole);
    ASSERT_EQ(Num("network_connect_async", {RValue(client), RValue("127.0.0.1"), RValue(listener.Port())}),
              client);
    RawPeer peer = listener.Accept();
    peer.Send(c.greeting);
    if (c.closeAfter) peer.Close();
    if (c.waits) {
      SettleFrames(40);
      EXPECT_TRUE(events_.empty()) << c.what;
      TestClockOffset() += 600 * 1000;  // past the 500 ms step
    }
    ASSERT_TRUE(FramesUntilEvents(1)) << c.what;
    EXPECT_EQ(events_[0].Num("type"), 4) << c.what;
    EXPECT_EQ(events_[0].Num("succeeded"), 0) << c.what;
    EXPECT_NE(log.Text().find(c.logged), std::string::npos) << c.what << "\n" << log.Text();
    EXPECT_EQ(SocketAt(client)->handle, platform::kInvalidSocket);
    Call("network_destroy", {RValue(client)});
  }
}

TEST_F(Stream, ASynchronousConnectToASilentPeerFailsAfterTheTimeout) {
  Network_ConnectTimeout() = 100;
  RawPeer listener;
  ASSERT_TRUE(listener.ListenTcp());
  const double client = Num("network_create_socket", {RValue(0)});
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(Num("network_connect", {RValue(client), RValue("127.0.0.1"), RValue(listener.Port())}), -1);
  EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(100));
  Frame();
  EXPECT_TRUE(events_.empty());
}

TEST_F(Stream, TheNetworkDebugDump) {
  const double client = Num("network_create_socket", {RValue(0)});
  Network_DebugDump() = true;
  ConsoleCapture log(DebugConsole);
  const std::string bytes = "abc-0123456789XYZ";
  SocketAt(client)->DeliverMessage(static_cast<int64_t>(bytes.size()),
                                   reinterpret_cast<const uint8_t*>(bytes.data()), nullptr);
  Network_DebugDump() = false;
  EXPECT_EQ(
      log.Text(),
      "RCV : 00000000 ::  61 62 63 2d 30 31 32 33 34 35 36 37 38 39 58 59\t a b c . 0 1 2 3 4 5 6 7 8 9 X Y\n"
      "00000010 ::  5a\t Z\n");
}

}  // namespace
