// The socket table and the builtins' argument checks and texts.
#include <sys/resource.h>
#include <unistd.h>

#include <cerrno>

#include "socket_env.h"

namespace {

using SocketTable = SocketTest;

TEST_F(SocketTable, IdsAreReusedLowestFirst) {
  EXPECT_EQ(Num("network_create_socket", {RValue(0)}), 0);
  EXPECT_EQ(Num("network_create_socket", {RValue(1)}), 1);
  EXPECT_EQ(Num("network_create_socket", {RValue(3)}), 2);
  // Only the datagram type gets its system socket at creation.
  EXPECT_EQ(SocketAt(0)->handle, platform::kInvalidSocket);
  EXPECT_NE(SocketAt(1)->handle, platform::kInvalidSocket);
  EXPECT_EQ(SocketAt(2)->handle, platform::kInvalidSocket);
  Call("network_destroy", {RValue(1)});
  EXPECT_FALSE(Socket_EntryInUse(1));
  Call("network_destroy", {RValue(1)});  // twice: nothing
  EXPECT_EQ(Num("network_create_socket", {RValue(0)}), 1);
  EXPECT_EQ(SocketAt(1)->receiveBuffer.size(), 65536u);
}

TEST_F(SocketTable, TheTableHoldsOneThousandAndTwentyFour) {
  for (int32_t i = 0; i < kSocketTableSize; ++i) ASSERT_EQ(Socket_AllocId(), i);
  EXPECT_EQ(Socket_AllocId(), -1);
  EXPECT_EQ(ErrorOf("network_create_socket", {RValue(0)}), "Cannot allocate any more sockets");
  EXPECT_EQ(ErrorOf("network_create_server", {RValue(0), RValue(0), RValue(4)}),
            "Cannot allocate anymore sockets");
  ConsoleCapture log(DebugConsole);
  Socket_FreeId(1024);
  EXPECT_EQ(log.Text(), "FreeSocket: Specified socket 1024 invalid\n");
}

TEST_F(SocketTable, DestroyingAServerFreesItsClients) {
  int port = 0;
  const int32_t server = Server(true, 4, &port);
  RawPeer a, b;
  ASSERT_TRUE(a.ConnectTcp(port));
  ASSERT_TRUE(b.ConnectTcp(port));
  ASSERT_TRUE(FramesUntilEvents(2));
  const int32_t first = OfType(1)[0].Num("socket"), second = OfType(1)[1].Num("socket");
  EXPECT_TRUE(Socket_EntryInUse(first) && Socket_EntryInUse(second));
  Call("network_destroy", {RValue(server)});
  EXPECT_FALSE(Socket_EntryInUse(server));
  EXPECT_FALSE(Socket_EntryInUse(first));
  EXPECT_FALSE(Socket_EntryInUse(second));
  events_.clear();
  SettleFrames();
  EXPECT_TRUE(events_.empty());  // destroying queues nothing
}

// Every raised text of the builtins, and the calls that only give -1.
TEST_F(SocketTable, BuiltinTexts) {
  const double tcp = Num("network_create_socket", {RValue(0)});
  const double udp = Num("network_create_socket", {RValue(1)});
  int port = 0;
  const int32_t server = Server(false, 2, &port);
  const int32_t buffer = BufferOf("abc");
  const double ws = Num("network_create_socket", {RValue(6)});
  const struct {
    const char* builtin;
    std::initializer_list<RValue> args;
    const char* message;
  } raised[] = {
      {"network_create_socket", {RValue(2)}, "Error: Bluetooth not yet implemented"},
      {"network_create_socket_ext", {RValue(2), RValue(0)}, "Error: Bluetooth not yet implemented"},
      {"network_create_server",
       {RValue(0), RValue(0), RValue(1015)},
       "Maximum number of clients for server must be less than 1014 on this platform"},
      {"network_create_server",
       {RValue(0), RValue(0), RValue(0)},
       "Maximum number of clients for server cannot be less than 1"},
      {"network_create_server", {RValue(2), RValue(0), RValue(4)}, "Error: Bluetooth not yet implemented"},
      {"network_create_server_raw", {RValue(7), RValue(0), RValue(4)}, "Error: WSS not yet implemented"},
      {"network_connect", {RValue(tcp), RValue("127.0.0.1")}, "Illegal argument count"},
      {"network_connect_async", {RValue(tcp), RValue("127.0.0.1")}, "Illegal argument count"},
      {"network_connect", {RValue(-1), RValue("127.0.0.1"), RValue(1)}, "Illegal socket index"},
      {"network_connect_raw_async", {RValue(-3), RValue("127.0.0.1"), RValue(1)}, "Illegal socket index"},
      {"network_send_raw",
       {RValue(tcp), RValue(buffer), RValue(3), RValue(3)},
       "network_send_raw() - Invalid combined use of network_send_binary and network_send_text"},
      {"network_send_raw",
       {RValue(tcp), RValue(buffer), RValue(3), RValue(4)},
       "network_send_raw() - Invalid 'options' parameter"},
      {"network_send_raw",
       {RValue(tcp), RValue(buffer), RValue(3), RValue(1)},
       "network_send_raw() - Invalid use of network_send_binary option with non-WebSocket socket"},
      {"network_send_raw",
       {RValue(tcp), RValue(buffer), RValue(3), RValue(2)},
       "network_send_raw() - Invalid use of network_send_text option with non-WebSocket socket"},
      {"network_send_broadcast", {RValue(udp), RValue(9), RValue(999), RValue(3)}, "Illegal Buffer ID"},
      {"network_set_config",
       {RValue(2), RValue(server)},
       "unable to enable reliable UDP on a server it must be a socket"},
      {"network_set_config",
       {RValue(3), RValue(server)},
       "unable to disable reliable UDP on a server it must be a socket"},
      {"network_set_config",
       {RValue(5), RValue(server), RValue("chat")},
       "unable to set WS Protocol on a server it must be a socket"},
      {"network_set_config", {RValue(99), RValue(0)}, "network_set_config : unknown parameter"},
  };
  for (const auto& c : raised) EXPECT_EQ(ErrorOf(c.builtin, c.args), c.message) << c.builtin;
  EXPECT_GE(Num("network_create_server", {RValue(0), RValue(0), RValue(1014)}), 0);

  // Ids that name no socket of the right kind: -1 (0 for the configuration
  // builtins), never a crash.
  const struct {
    const char* builtin;
    std::initializer_list<RValue> args;
    double result;
  } quiet[] = {
      {"network_connect", {RValue(1023), RValue("127.0.0.1"), RValue(port)}, -1},
      {"network_connect", {RValue(5000), RValue("127.0.0.1"), RValue(port)}, -1},
      {"network_connect_raw", {RValue(server), RValue("127.0.0.1"), RValue(port)}, -1},
      {"network_connect_async", {RValue(server), RValue("127.0.0.1"), RValue(port)}, -1},
      {"network_send_packet", {RValue(-1), RValue(buffer), RValue(3)}, -1},
      {"network_send_packet", {RValue(1024), RValue(buffer), RValue(3)}, -1},
      {"network_send_packet", {RValue(900), RValue(buffer), RValue(3)}, -1},
      {"network_send_packet", {RValue(server), RValue(buffer), RValue(3)}, -1},
      {"network_send_raw", {RValue(server), RValue(buffer), RValue(3)}, -1},
      {"network_send_packet", {RValue(tcp), RValue(999), RValue(3)}, -1},
      {"network_send_packet", {RValue(tcp), RValue(buffer), RValue(-5)}, -1},
      {"network_send_udp", {RValue(udp), RValue("127.0.0.1"), RValue(9), RValue(buffer), RValue(-1)}, -1},
      {"network_send_udp_raw", {RValue(2000), RValue("127.0.0.1"), RValue(9), RValue(buffer), RValue(3)}, -1},
      {"network_send_udp",
       {RValue(udp), RValue("no-such-host.invalid"), RValue(9), RValue(buffer), RValue(3)},
       -1},
      {"network_set_timeout", {RValue(1024), RValue(10), RValue(10)}, 0},
      // A packet server greets where an HTTP answer is due: the WebSocket
      // connect fails, and the socket has nothing to send on.
      {"network_connect", {RValue(ws), RValue("ws://127.0.0.1/"), RValue(port)}, -1},
      {"network_send_packet", {RValue(ws), RValue(buffer), RValue(3)}, -1},
      {"network_connect", {RValue(ws), RValue("http://127.0.0.1/"), RValue(port)}, -1},
      {"network_set_config", {RValue(4), RValue(1500)}, 0},
  };
  for (const auto& c : quiet) EXPECT_EQ(Num(c.builtin, c.args), c.result) << c.builtin;
  EXPECT_TRUE(Socket_EntryInUse(server));
}

TEST_F(SocketTable, ConfigurationAndResolution) {
  Call("network_set_config", {RValue(0), RValue(1234)});
  EXPECT_EQ(Network_ConnectTimeout(), 1234);
  Call("network_set_config", {RValue(1), RValue(true)});
  EXPECT_EQ(g_network_async_connect, 1);
  Call("network_set_config", {RValue(1), RValue(false)});
  const double udp = Num("network_create_socket", {RValue(1)});
  Call("network_set_config", {RValue(2), RValue(udp)});
  EXPECT_EQ(SocketAt(udp)->reliableUdp, 1);
  Call("network_set_config", {RValue(5), RValue(udp), RValue("chat")});
  EXPECT_EQ(SocketAt(udp)->webSocketProtocol, "chat");
  EXPECT_EQ(Num("network_set_timeout", {RValue(udp), RValue(40), RValue(50)}), 0);
  EXPECT_EQ(SocketAt(udp)->receiveTimeout, 40u);
  EXPECT_EQ(SocketAt(udp)->sendTimeout, 50u);
  EXPECT_EQ(std::string(Call("network_resolve", {RValue("localhost")}).Text()), "127.0.0.1");
  EXPECT_EQ(std::string(Call("network_resolve", {RValue("::1")}).Text()), "::1");
  EXPECT_EQ(std::string(Call("network_resolve", {RValue("no-such-host.invalid")}).Text()), "");
}

TEST_F(SocketTable, SocketsBoundToAPort) {
  const double udp = Num("network_create_socket_ext", {RValue(1), RValue(0)});
  ASSERT_GE(udp, 0);
  EXPECT_NE(SocketAt(udp)->handle, platform::kInvalidSocket);
  EXPECT_GE(Num("network_create_socket_ext", {RValue(3), RValue(0)}), 0);  // never bound
  const double before = Num("network_create_socket", {RValue(0)});
  Call("network_destroy", {RValue(before)});
  EXPECT_EQ(Num("network_create_socket_ext", {RValue(4), RValue(0)}), -1);  // nothing to bind
  EXPECT_FALSE(Socket_EntryInUse(static_cast<int32_t>(before)));            // and its id went back
  // A port a listener holds: the retry with address reuse cannot take it.
  RawPeer holder;
  ASSERT_TRUE(holder.ListenTcp());
  ConsoleCapture log(DebugConsole);
  EXPECT_EQ(Num("network_create_socket_ext", {RValue(0), RValue(holder.Port())}), -1);
  EXPECT_NE(log.Text().find("Setting SO_REUSEADDR and retrying..."), std::string::npos);
  EXPECT_NE(log.Text().find("Can't bind port even with SO_REUSEADDR\n"), std::string::npos);
}

}  // namespace

namespace {

// The watch of the system's interface changes is made once a process, so
// its failure is brought about in a child: with no descriptor left the
// netlink socket cannot be made, and the watch answers the system's error,
// which start-up says on the debug console. (The console line itself is not
// reached here: the sanitizer's type checks need descriptors of their own.)
TEST(SocketStartDeathTest, AWatchThatCannotBeMadeAnswersTheSystemsError) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        // The lowest free descriptor: every one below it is taken, so a
        // limit there leaves none to make.
        const int lowest = dup(0);
        close(lowest);
        rlimit limit{};
        getrlimit(RLIMIT_NOFILE, &limit);
        const rlim_t kept = limit.rlim_cur;
        limit.rlim_cur = static_cast<rlim_t>(lowest);
        setrlimit(RLIMIT_NOFILE, &limit);
        const int refused = platform::Socket_WatchInterfaces();
        limit.rlim_cur = kept;
        setrlimit(RLIMIT_NOFILE, &limit);
        const int made = platform::Socket_WatchInterfaces();
        std::exit(refused == EMFILE && made == 0 ? 0 : 1);
      },
      testing::ExitedWithCode(0), "");
}

}  // namespace
