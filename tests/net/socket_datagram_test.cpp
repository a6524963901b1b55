// UDP sockets and datagram servers on 127.0.0.1, and broadcasts through the
// recording send seam (they never leave the machine).
#include "socket_env.h"

namespace {

using Datagram = SocketTest;

int LocalPort(double id) {
  platform::SocketAddress local;
  platform::Socket_LocalName(Socket_EntryInUse(static_cast<int32_t>(id))->socket->handle, &local);
  return platform::SocketAddress_Port(local);
}

TEST_F(Datagram, DatagramsArriveWholeWithTheirSender) {
  const double receiver = Num("network_create_socket_ext", {RValue(1), RValue(0)});
  const double sender = Num("network_create_socket", {RValue(1)});
  const int port = LocalPort(receiver);
  EXPECT_EQ(Num("network_send_udp_raw",
                {RValue(sender), RValue("127.0.0.1"), RValue(port), RValue(BufferOf("12345")), RValue(5)}),
            5);
  ASSERT_TRUE(FramesUntilEvents(1));
  EXPECT_EQ(events_[0].bytes, "12345");
  EXPECT_EQ(events_[0].Num("id"), receiver);
  EXPECT_EQ(events_[0].Num("port"), LocalPort(sender));
  EXPECT_EQ(events_[0]["ip"], "127.0.0.1");

  const std::string payload(100, 'u');
  EXPECT_EQ(Num("network_send_udp",
                {RValue(sender), RValue("localhost"), RValue(port), RValue(BufferOf(payload)), RValue(100)}),
            112);
  ASSERT_TRUE(FramesUntilEvents(2));
  EXPECT_EQ(events_[1].bytes, payload);

  // What a datagram claims never makes it wait: short, lying, empty.
  RawPeer peer;
  ASSERT_TRUE(peer.OpenUdp());
  std::string lying = Words({kPacketMagic, 12, 5000});
  lying.append("tail");
  peer.SendTo(port, "");
  peer.SendTo(port, lying);
  peer.SendTo(port, "ab");
  ASSERT_TRUE(FramesUntilEvents(4));
  EXPECT_EQ(events_[2].bytes, lying);
  EXPECT_EQ(events_[3].bytes, "ab");
}

TEST_F(Datagram, ADatagramServerDeliversUnderItsOwnId) {
  int port = 0;
  const int32_t server = Server(false, 4, &port, 1);
  ASSERT_GE(server, 0);
  const double sender = Num("network_create_socket", {RValue(1)});
  EXPECT_EQ(Num("network_send_udp",
                {RValue(sender), RValue("127.0.0.1"), RValue(port), RValue(BufferOf("hello")), RValue(5)}),
            17);
  Num("network_send_udp_raw",
      {RValue(sender), RValue("127.0.0.1"), RValue(port), RValue(BufferOf("raw")), RValue(3)});
  ASSERT_TRUE(FramesUntilEvents(2));
  EXPECT_EQ(events_[0].Num("id"), server);
  EXPECT_EQ(events_[0].bytes, "hello");
  EXPECT_EQ(events_[0].Num("port"), LocalPort(sender));
  EXPECT_EQ(events_[1].bytes, "raw");
  // The server answers from its own socket.
  const double receiver = Num("network_create_socket_ext", {RValue(1), RValue(0)});
  EXPECT_EQ(Num("network_send_udp_raw", {RValue(server), RValue("127.0.0.1"), RValue(LocalPort(receiver)),
                                         RValue(BufferOf("pong")), RValue(4)}),
            4);
  ASSERT_TRUE(FramesUntilEvents(3));
  EXPECT_EQ(events_[2].Num("id"), receiver);
  EXPECT_EQ(events_[2].Num("port"), port);
}

struct Sent {
  std::string to;
  int port;
  std::string bytes;
};
std::vector<Sent>& Recorded() {
  static std::vector<Sent> sent;
  return sent;
}

long Record(platform::SocketHandle, const platform::SocketAddress& to, const void* data, size_t length) {
  char text[80];
  platform::SocketAddress_ToText(to, text, sizeof text);
  Recorded().push_back(
      {text, platform::SocketAddress_Port(to), std::string(static_cast<const char*>(data), length)});
  return static_cast<long>(length);
}

TEST_F(Datagram, BroadcastsGoToEveryNetworkAndTheAllNodesGroup) {
  Recorded().clear();
  platform::Socket_SendToSeam() = Record;
  Frame();  // the interface set is built by the first poll
  const double udp = Num("network_create_socket", {RValue(1)});
  EXPECT_EQ(
      Num("network_send_broadcast", {RValue(udp), RValue(6510), RValue(BufferOf("hi there")), RValue(2)}), 2);
  ASSERT_EQ(Recorded().size(), 1u);
  EXPECT_EQ(Recorded()[0].to, "255.255.255.255");
  EXPECT_EQ(Recorded()[0].port, 6510);
  EXPECT_EQ(Recorded()[0].bytes, "hi");

  Recorded().clear();
  Call("network_set_config", {RValue(6), RValue(udp)});
  EXPECT_EQ(SocketAt(udp)->multicastInterfaces.size(), Network_LinkLocalInterfaces().size());
  Num("network_send_broadcast", {RValue(udp), RValue(6510), RValue(BufferOf("hi")), RValue(2)});
  EXPECT_EQ(Recorded().size(), 1 + Network_LinkLocalInterfaces().size());
  for (size_t i = 1; i < Recorded().size(); ++i) EXPECT_EQ(Recorded()[i].to, "ff02::1");
  Call("network_set_config", {RValue(7), RValue(udp)});
  EXPECT_TRUE(SocketAt(udp)->multicastInterfaces.empty());
}

TEST_F(Datagram, AServersListeningSocketTakesMulticastAndFollowsInterfaceChanges) {
  Frame();  // the interface set is built by the first poll
  int port = 0;
  const int32_t server = Server(false, 4, &port, 1);
  ASSERT_GE(server, 0);
  kkSocket* listening = ServerAt(server)->listening;
  ASSERT_NE(listening, nullptr);
  Call("network_set_config", {RValue(6), RValue(server)});
  EXPECT_TRUE(listening->multicast);
  EXPECT_EQ(listening->multicastInterfaces, Network_LinkLocalInterfaces());
  // An interface gone by the next reported change is left on that poll.
  listening->multicastInterfaces.insert(999999);
  Network_OnInterfaceChange();
  Frame();
  EXPECT_EQ(listening->multicastInterfaces, Network_LinkLocalInterfaces());
  Call("network_set_config", {RValue(7), RValue(server)});
  EXPECT_FALSE(listening->multicast);
  EXPECT_TRUE(listening->multicastInterfaces.empty());
}

}  // namespace
