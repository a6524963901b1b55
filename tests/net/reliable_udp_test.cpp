// Reliable UDP between two sockets through a relay that loses, repeats or
// damages datagrams, and against hand-made senders; the timers run on the
// test clock, pushed forward past each interval.
#include "net/reliable_udp.h"

#include "socket_env.h"

namespace {

using platform::SocketAddress;

// A UDP socket of the test on 127.0.0.1 with a port of its own.
class UdpEnd {
 public:
  UdpEnd() {
    h_ = platform::Socket_Open(false, platform::SocketKind::Datagram);
    SocketAddress any = platform::SocketAddress_UnmapV4(RawPeer::Loopback(0));
    platform::Socket_Bind(h_, any);
  }
  ~UdpEnd() { platform::Socket_Close(h_); }
  int Port() const {
    SocketAddress local;
    platform::Socket_LocalName(h_, &local);
    return platform::SocketAddress_Port(local);
  }
  void SendTo(int port, const std::string& bytes) const {
    platform::Socket_SendToSystem(h_, platform::SocketAddress_UnmapV4(RawPeer::Loopback(port)), bytes.data(),
                                  bytes.size());
  }
  // The next datagram and its sender's port; false when none is waiting.
  bool Next(std::string* bytes, int* fromPort = nullptr, int ms = 0) const {
    platform::SocketPollEntry e;
    e.handle = h_;
    e.wantRead = true;
    if (platform::Socket_Poll(&e, 1, ms) <= 0 || !e.readable) return false;
    char chunk[65536];
    SocketAddress from;
    const long got = platform::Socket_ReceiveFrom(h_, chunk, sizeof chunk, &from);
    if (got < 0) return false;
    bytes->assign(chunk, static_cast<size_t>(got));
    if (fromPort) *fromPort = platform::SocketAddress_Port(from);
    return true;
  }
  std::vector<std::string> All(int ms = 50) const {
    std::vector<std::string> out;
    std::string d;
    while (Next(&d, nullptr, ms)) out.push_back(d);
    return out;
  }

 private:
  platform::SocketHandle h_ = platform::kInvalidSocket;
};

// The bytes with their first four replaced by the checksum of the rest.
std::string WithChecksum(std::string d) {
  uint8_t crc[4];
  Wire_Write32(crc,
               Rely_Checksum(reinterpret_cast<const uint8_t*>(d.data()), static_cast<int64_t>(d.size())));
  d.replace(0, 4, reinterpret_cast<char*>(crc), 4);
  return d;
}

std::string Reliable(uint8_t type, uint32_t sequence, const std::string& body) {
  return WithChecksum(Words({0, type, sequence}) + body);
}

uint8_t TypeOf(const std::string& d) {
  return d.size() > 4 ? static_cast<uint8_t>(d[4]) : 0xFF;
}

uint32_t SequenceOf(const std::string& d) {
  return d.size() >= 12 ? Wire_Read32(reinterpret_cast<const uint8_t*>(d.data()) + 8) : 0;
}

std::vector<uint32_t> AckedIds(const std::string& d) {
  std::vector<uint32_t> ids;
  for (size_t at = 12; at + 4 <= d.size(); at += 4)
    ids.push_back(Wire_Read32(reinterpret_cast<const uint8_t*>(d.data()) + at));
  return ids;
}

class ReliableUdp : public SocketTest {
 protected:
  int LocalPort(double id) {
    SocketAddress local;
    platform::Socket_LocalName(SocketAt(id)->handle, &local);
    return platform::SocketAddress_Port(local);
  }
  // A reliable socket bound to a port of its own.
  double ReliableSocket() {
    const double id = Num("network_create_socket_ext", {RValue(1), RValue(0)});
    Call("network_set_config", {RValue(2), RValue(id)});
    return id;
  }
  double Send(double from, int port, const std::string& bytes) {
    return Num("network_send_udp", {RValue(from), RValue("127.0.0.1"), RValue(port), RValue(BufferOf(bytes)),
                                    RValue(static_cast<double>(bytes.size()))});
  }
  // Moves the clock on and runs one frame.
  void After(double seconds) {
    TestClockOffset() += static_cast<int64_t>(seconds * 1e6);
    Frame();
  }
};

// Between A and B: what A sends goes through the rule (which may drop,
// repeat or damage it); what B answers goes back untouched.
class LossyRelay {
 public:
  using Rule = std::function<std::vector<std::string>(int index, const std::string& datagram)>;
  LossyRelay(int bPort, Rule rule) : bPort_(bPort), rule_(std::move(rule)) {}
  int FrontPort() const { return front_.Port(); }
  void Pump() {
    std::string d;
    int from = 0;
    while (front_.Next(&d, &from)) {
      aPort_ = from;
      fromA.push_back(d);
      for (const std::string& out : rule_(static_cast<int>(fromA.size()) - 1, d)) back_.SendTo(bPort_, out);
    }
    while (back_.Next(&d)) {
      fromB.push_back(d);
      if (aPort_) front_.SendTo(aPort_, d);
    }
  }
  std::vector<std::string> fromA, fromB;

 private:
  UdpEnd front_, back_;
  int bPort_;
  int aPort_ = 0;
  Rule rule_;
};

TEST_F(ReliableUdp, DeliveryThroughALossyRelay) {
  const struct {
    const char* name;
    LossyRelay::Rule rule;
    bool needsResend;
    const char* logged;
  } cases[] = {
      {"repeated",
       [](int i, const std::string& d) {
         return i == 0 ? std::vector<std::string>{d, d} : std::vector<std::string>{d};
       },
       false, "Already received packet"},
      {"damaged",
       [](int i, const std::string& d) {
         std::string bad = d;
         if (i == 0) bad[13] ^= 0x10;
         return std::vector<std::string>{bad};
       },
       true, "RELY: crc on incoming packet from 127.0.0.1:"},
      {"lost",
       [](int i, const std::string& d) {
         return i == 0 ? std::vector<std::string>{} : std::vector<std::string>{d};
       },
       true, nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    events_.clear();
    const double a = ReliableSocket();
    const double b = ReliableSocket();
    LossyRelay relay(LocalPort(b), c.rule);
    ConsoleCapture log(DebugConsole);
    EXPECT_EQ(Send(a, relay.FrontPort(), "hello"), 5);
    auto pump = [&] {
      relay.Pump();
      Frame();
    };
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(300);
    while (std::chrono::steady_clock::now() < end && events_.empty()) pump();
    EXPECT_EQ(events_.empty(), c.needsResend);
    if (c.needsResend) {
      After(3.1);
      ASSERT_TRUE(FramesUntil([&] {
        relay.Pump();
        return !events_.empty();
      }));
    }
    SettleFrames(30);
    relay.Pump();
    SettleFrames(30);
    ASSERT_EQ(events_.size(), 1u);
    EXPECT_EQ(events_[0].bytes, "hello");
    EXPECT_EQ(events_[0].Num("id"), b);
    if (c.logged) {
      EXPECT_NE(log.Text().find(c.logged), std::string::npos) << log.Text();
    }

    // B acknowledges within a second and a bit; A then sends the data no more.
    After(1.1);
    for (int i = 0; i < 20; ++i) pump();
    ASSERT_FALSE(relay.fromB.empty());
    EXPECT_EQ(TypeOf(relay.fromB.back()), kRelyAcks);
    const uint32_t dataId = SequenceOf(relay.fromA[0]);
    EXPECT_EQ(AckedIds(relay.fromB.back()), std::vector<uint32_t>{dataId});
    const size_t dataSends = relay.fromA.size();
    for (int round = 0; round < 3; ++round) {
      After(3.1);
      for (int i = 0; i < 10; ++i) pump();
    }
    for (size_t i = dataSends; i < relay.fromA.size(); ++i) EXPECT_NE(TypeOf(relay.fromA[i]), kRelyData);
    EXPECT_EQ(events_.size(), 1u);
    Call("network_destroy", {RValue(a)});
    Call("network_destroy", {RValue(b)});
    EXPECT_EQ(Rely_PeerCount(), 0u);
    EXPECT_EQ(Rely_KeptCount(), 0u);
  }
}

// With nobody acknowledging, the datagram goes again every three seconds
// (no sooner), until its socket goes.
TEST_F(ReliableUdp, ResendsUntilTheSocketGoes) {
  UdpEnd sink;
  const double a = ReliableSocket();
  EXPECT_EQ(Send(a, sink.Port(), std::string(10, 'r')), 10);
  EXPECT_EQ(Send(a, sink.Port(), ""), -4);
  const std::vector<std::string> first = sink.All();
  ASSERT_EQ(first.size(), 2u);
  EXPECT_EQ(TypeOf(first[0]), kRelyData);
  EXPECT_EQ(first[0].substr(12), std::string(10, 'r'));
  EXPECT_EQ(SequenceOf(first[1]), SequenceOf(first[0]) + 1);

  After(2.5);
  EXPECT_TRUE(sink.All(20).empty());
  // One resend a frame, the oldest first.
  After(0.6);
  EXPECT_EQ(sink.All(), std::vector<std::string>{first[0]});
  Frame();
  EXPECT_EQ(sink.All(), std::vector<std::string>{first[1]});
  After(3.1);
  Frame();
  EXPECT_EQ(sink.All(), (std::vector<std::string>{first[0], first[1]}));

  Call("network_destroy", {RValue(a)});
  EXPECT_EQ(Rely_KeptCount(), 0u);
  After(3.1);
  EXPECT_TRUE(sink.All(20).empty());
}

// Whatever a sender makes up is dropped with its line, never read past.
TEST_F(ReliableUdp, DamagedAndMalformedDatagrams) {
  const double b = ReliableSocket();
  const int port = LocalPort(b);
  UdpEnd peer;
  const std::string sender = "127.0.0.1:" + std::to_string(peer.Port());
  std::string flipped = Reliable(1, 7, "data");
  flipped[14] ^= 0x01;
  const struct {
    std::string datagram;
    std::string logged;
  } cases[] = {
      {"abc", "malformed packet from " + sender + " (too short).  discarding!"},
      {WithChecksum(Words({0, 1})), "malformed packet from " + sender + " (too short).  discarding!"},
      {WithChecksum(Words({0, 2, 0}).substr(0, 11)), "(too short).  discarding!"},
      {flipped, "crc on incoming packet from " + sender + " does not match, discarding!"},
      {Reliable(1, 7, "data").substr(0, 15), "does not match, discarding!"},
      {Reliable(9, 7, "zz"), "malformed packet from " + sender + " (unknown type).  discarding!"},
  };
  for (const auto& c : cases) {
    ConsoleCapture log(DebugConsole);
    peer.SendTo(port, c.datagram);
    ASSERT_TRUE(FramesUntil([&] { return log.Text().find("RELY:") != std::string::npos; })) << c.logged;
    EXPECT_NE(log.Text().find(c.logged), std::string::npos) << log.Text();
  }
  // A plain datagram carries its payload from byte 8; acknowledgements
  // (empty, of ids nobody kept, with a ragged end) carry none.
  peer.SendTo(port, Reliable(2, 40, ""));
  peer.SendTo(port, Reliable(2, 41, std::string("\x05\0\0\0zz", 6)));
  peer.SendTo(port, WithChecksum(Words({0, 0}) + "plain"));
  ASSERT_TRUE(FramesUntilEvents(1));
  EXPECT_EQ(events_[0].bytes, "plain");
  SettleFrames();
  EXPECT_EQ(events_.size(), 1u);
}

// 254 ids not yet acknowledged are acknowledged at once, and an id that
// comes again is acknowledged again (its first acknowledgement may be lost).
TEST_F(ReliableUdp, OwedIdsAndRepeatsAreAcknowledged) {
  const double b = ReliableSocket();
  const int port = LocalPort(b);
  UdpEnd peer;
  // In small bursts, so that the system's receive queue never overflows.
  for (uint32_t id = 1000; id < 1000 + 254; ++id) {
    peer.SendTo(port, Reliable(1, id, "x"));
    if (id % 32 == 0) FramesUntilEvents(id - 999);
  }
  ASSERT_TRUE(FramesUntilEvents(254, 4000));
  std::string ack;
  ASSERT_TRUE(peer.Next(&ack, nullptr, 500));
  EXPECT_EQ(TypeOf(ack), kRelyAcks);
  const std::vector<uint32_t> ids = AckedIds(ack);
  ASSERT_EQ(ids.size(), 254u);
  EXPECT_EQ(ids.front(), 1000u);
  EXPECT_EQ(ids.back(), 1253u);

  ConsoleCapture log(DebugConsole);
  peer.SendTo(port, Reliable(1, 1100, "x"));
  ASSERT_TRUE(FramesUntil(
      [&] { return log.Text().find("Already received packet 1100 from 127.0.0.1:") != std::string::npos; }));
  After(1.1);
  std::vector<std::string> got = peer.All();
  ASSERT_FALSE(got.empty());
  EXPECT_EQ(AckedIds(got.back()), std::vector<uint32_t>{1100});
  EXPECT_EQ(events_.size(), 254u);
}

// A repeat is known however many ids came since its first copy, within a
// window of 32,768 ids below the newest; the window goes on across the
// counter's wrap, and an id far older than it starts it again (a sender
// restarted with its counter at 1).
TEST_F(ReliableUdp, RepeatsAreKnownAcrossTheWholeWindow) {
  const double b = ReliableSocket();
  const int port = LocalPort(b);
  UdpEnd peer;
  for (uint32_t id = 1; id <= 301; ++id) {
    peer.SendTo(port, Reliable(1, id, "x"));
    if (id % 32 == 0) FramesUntilEvents(id);
  }
  ASSERT_TRUE(FramesUntilEvents(301, 4000));
  ConsoleCapture log(DebugConsole);
  peer.SendTo(port, Reliable(1, 1, "x"));
  ASSERT_TRUE(
      FramesUntil([&] { return log.Text().find("Already received packet 1 from") != std::string::npos; }));
  for (int k = 0; k < 5; ++k) Frame();
  EXPECT_EQ(events_.size(), 301u);

  // The window alone, on peers of their own (their acknowledgements go to
  // a socket that reads none).
  UdpEnd far, restarted;
  const auto socket = static_cast<int32_t>(b);
  auto record = [&](const UdpEnd& from, uint32_t id) {
    return Rely_RecordReceived(socket, "127.0.0.1", from.Port(), id);
  };
  // Every second id, from 20,000 below the counter's wrap to 20,000 past it.
  const uint32_t first = 0xFFFFFFFFu - 19999u;
  uint32_t newest = first;
  for (uint32_t n = 0; n < 20000; ++n, newest += 2) ASSERT_TRUE(record(far, newest));
  newest -= 2;
  EXPECT_LT(newest, 20000u);
  const struct {
    uint32_t back;  // below the newest
    bool fresh;
  } cases[] = {
      {0, false}, {2, false},   {300, false},   {32766, false},  // seen
      {1, true},  {301, true},  {32767, true},                   // never seen, inside the window
      {1, false}, {301, false}, {32767, false},                  // now seen
  };
  for (const auto& c : cases) EXPECT_EQ(record(far, newest - c.back), c.fresh) << c.back;
  // An id ahead moves the window; what stays inside it is still known, and
  // the ids it passed over are new.
  EXPECT_TRUE(record(far, newest + 100));
  EXPECT_FALSE(record(far, newest + 100));
  EXPECT_FALSE(record(far, newest - 32666));
  EXPECT_TRUE(record(far, newest + 50));

  for (uint32_t id = 1; id <= 40000; ++id) ASSERT_TRUE(record(restarted, id));
  EXPECT_FALSE(record(restarted, 7233));
  EXPECT_TRUE(record(restarted, 1));  // 39,999 back: the sender started again
  EXPECT_TRUE(record(restarted, 2));
  EXPECT_FALSE(record(restarted, 1));
  EXPECT_FALSE(record(restarted, 2));
}

// Peers cost memory only while they talk: a minute of silence with nothing
// owed, or their socket going, removes them.
TEST_F(ReliableUdp, PeersGoWhenSilentOrWithTheirSocket) {
  const double b = ReliableSocket();
  const double c = ReliableSocket();
  UdpEnd one, two;
  one.SendTo(LocalPort(b), Reliable(1, 5, "a"));
  two.SendTo(LocalPort(b), Reliable(1, 6, "b"));
  one.SendTo(LocalPort(c), Reliable(1, 7, "c"));
  ASSERT_TRUE(FramesUntilEvents(3));
  EXPECT_EQ(Rely_PeerCount(), 3u);
  After(30);
  EXPECT_EQ(Rely_PeerCount(), 3u);
  two.SendTo(LocalPort(b), Reliable(1, 8, "d"));
  ASSERT_TRUE(FramesUntilEvents(4));
  After(31);
  Frame();
  EXPECT_EQ(Rely_PeerCount(), 1u);  // "two" spoke 31 seconds ago
  Call("network_destroy", {RValue(b)});
  EXPECT_EQ(Rely_PeerCount(), 0u);
  EXPECT_TRUE(Socket_EntryInUse(static_cast<int32_t>(c)));
}

// A sender that changes its port with every datagram makes a peer of each;
// their number is bounded, and past the bound the one heard from longest
// ago is forgotten first (its owed acknowledgement sent as it goes).
TEST_F(ReliableUdp, PeersAreBoundedTheOldestForgottenFirst) {
  const double b = ReliableSocket();
  const int32_t socket = static_cast<int32_t>(b);
  auto heard = [socket](int32_t port, uint32_t id) {
    return Rely_RecordReceived(socket, "192.0.2.1", port, id);
  };
  for (int32_t port = 1; port <= 1024; ++port) ASSERT_TRUE(heard(port, 9));
  EXPECT_EQ(Rely_PeerCount(), 1024u);
  EXPECT_FALSE(heard(1, 9));  // port 1 is heard from again: now the newest
  for (int32_t port = 2000; port < 5000; ++port) ASSERT_TRUE(heard(port, 9));
  EXPECT_EQ(Rely_PeerCount(), 1024u);
  EXPECT_TRUE(heard(2, 9));      // forgotten: its window went with it
  EXPECT_FALSE(heard(4999, 9));  // still known
  EXPECT_LE(Rely_KeptCount(), 1024u);
  EXPECT_GT(Rely_KeptCount(), 1000u);  // the forgotten peers' acknowledgements
  Call("network_destroy", {RValue(b)});
  EXPECT_EQ(Rely_PeerCount(), 0u);
  EXPECT_EQ(Rely_KeptCount(), 0u);
}

// A fresh peer's ring holds no ids yet: an id of 0 is as new as any.
TEST_F(ReliableUdp, AnIdOfZeroIsDeliveredLikeAnyOther) {
  const double b = ReliableSocket();
  UdpEnd peer;
  peer.SendTo(LocalPort(b), Reliable(1, 5, "five"));
  ASSERT_TRUE(FramesUntilEvents(1));
  peer.SendTo(LocalPort(b), Reliable(1, 0, "zero"));
  EXPECT_TRUE(FramesUntilEvents(2));
  peer.SendTo(LocalPort(b), Reliable(1, 0, "zero"));  // now a repeat
  for (int k = 0; k < 20; ++k) Frame();
  EXPECT_EQ(events_.size(), 2u);
}

// An acknowledgement is sent again twice at most (the sender's own resend
// makes a lost one good), the kept ones are bounded, and what a forgotten
// peer leaves goes with it.
TEST_F(ReliableUdp, AcknowledgementsAreNotKeptForEver) {
  const double b = ReliableSocket();
  UdpEnd peer;
  peer.SendTo(LocalPort(b), Reliable(1, 5, "x"));
  ASSERT_TRUE(FramesUntilEvents(1));
  After(1.1);
  std::vector<std::string> got = peer.All();
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(AckedIds(got[0]), std::vector<uint32_t>{5});
  EXPECT_EQ(Rely_KeptCount(), 1u);
  int resent = 0;
  for (int k = 0; k < 5; ++k) {
    After(3.1);
    resent += static_cast<int>(peer.All(20).size());
  }
  EXPECT_EQ(resent, 2);
  EXPECT_EQ(Rely_KeptCount(), 0u);

  // One id each from many source ports: their acknowledgements are bounded
  // and go with their silent peers. The peers sit at a documentation
  // address, where no socket of a test running beside this one answers.
  const int32_t socket = static_cast<int32_t>(b);
  for (int32_t port = 0; port < 1100; ++port) Rely_RecordReceived(socket, "192.0.2.1", 40000 + port, 7);
  After(1.1);
  EXPECT_LE(Rely_KeptCount(), 1024u);
  EXPECT_GT(Rely_KeptCount(), 1000u);
  After(61);
  EXPECT_EQ(Rely_PeerCount(), 0u);
  EXPECT_EQ(Rely_KeptCount(), 0u);
}

}  // namespace
