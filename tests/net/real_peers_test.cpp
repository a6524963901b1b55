// The runner's WebSockets against peers nobody here wrote: Debian's
// python3-websockets drives the runner's server and serves the runner's
// client (tests/net/real_peers/ws_peer.py), and node's own client talks to
// the runner's server where node has one. Each peer prints "OK ..." or
// "FAIL ..." for every check and ends with the status of them all; the
// game here echoes and answers the peer's few words.
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include "web_socket_env.h"

extern char** environ;

namespace {

// Debian's interpreter, where the package puts the library (a python3 found
// first on the path may be another one without it).
std::string Python() {
  return access("/usr/bin/python3", X_OK) == 0 ? "/usr/bin/python3" : "python3";
}

// One peer process; its output is read as it comes.
class PeerProcess {
 public:
  explicit PeerProcess(std::vector<std::string> args) {
    int out[2];
    if (pipe(out) != 0) return;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_adddup2(&actions, out[1], 2);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    if (posix_spawnp(&pid_, argv[0], &actions, nullptr, argv.data(), environ) != 0) pid_ = -1;
    posix_spawn_file_actions_destroy(&actions);
    close(out[1]);
    read_ = out[0];
    fcntl(read_, F_SETFL, fcntl(read_, F_GETFL) | O_NONBLOCK);
  }
  ~PeerProcess() {
    if (pid_ > 0 && status_ < 0) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
    if (read_ >= 0) close(read_);
  }
  PeerProcess(const PeerProcess&) = delete;
  PeerProcess& operator=(const PeerProcess&) = delete;

  // Reads what came; true once the process has ended (its status kept).
  bool Poll() {
    char chunk[4096];
    for (ssize_t n; (n = read(read_, chunk, sizeof chunk)) > 0;) output.append(chunk, static_cast<size_t>(n));
    if (pid_ <= 0) return true;
    int status = 0;
    if (status_ < 0 && waitpid(pid_, &status, WNOHANG) == pid_)
      status_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128;
    return status_ >= 0;
  }
  int Status() const { return status_; }
  std::string output;

 private:
  pid_t pid_ = -1;
  int read_ = -1;
  int status_ = -1;
};

// Runs a command to its end; its exit status.
int RunToEnd(std::vector<std::string> args) {
  PeerProcess p(std::move(args));
  while (!p.Poll()) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  return p.Status();
}

// The bytes the peer script expects for a size ("0123...xyz" repeated).
std::string Pattern(size_t size) {
  static const std::string block = "0123456789abcdefghijklmnopqrstuvwxyz";
  std::string out;
  out.reserve(size);
  while (out.size() < size) out += block;
  out.resize(size);
  return out;
}

class RealPeers : public SocketTest {
 protected:
  void SetUp() override {
    SocketTest::SetUp();
    if (RunToEnd({Python(), "-c", "import websockets"}) != 0)
      GTEST_SKIP() << "python3-websockets is not installed (scripts/setup.sh installs it)";
  }
  static std::string Script(const char* name) { return std::string(KK_REAL_PEERS_DIR) + "/" + name; }

  // The game of the runner's server: every message echoed as it came,
  // except the peer's words for a large message, for letting it go and
  // for the server's end. Frames run until the peer ends.
  void EchoUntilTheEnd(PeerProcess& peer, int32_t server) {
    size_t seen = 0;
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(120);
    while (!peer.Poll() && std::chrono::steady_clock::now() < end) {
      Frame();
      for (; seen < events_.size(); ++seen) {
        const NetEvent e = events_[seen];
        if (e.Num("type") != 3) continue;
        const double client = e.Num("id");
        if (e.bytes == "big") {
          const std::string big = Pattern(16 << 20);
          Num("network_send_raw",
              {RValue(client), RValue(BufferOf(big)), RValue(static_cast<double>(big.size()))});
          Num("network_send_raw", {RValue(client), RValue(BufferOf("after")), RValue(5), RValue(2)});
        } else if (e.bytes == "let me go") {
          Num("network_destroy", {RValue(client)});
        } else if (e.bytes == "shut down") {
          Num("network_destroy", {RValue(server)});
        } else {
          const double options = e.Num("message_type") == 2 ? 2 : 1;
          EXPECT_EQ(Num("network_send_raw", {RValue(client), RValue(BufferOf(e.bytes)),
                                             RValue(static_cast<double>(e.bytes.size())), RValue(options)}),
                    static_cast<double>(e.bytes.size()));
        }
      }
      std::this_thread::sleep_for(std::chrono::microseconds(500));
    }
  }
  static void ExpectAllWell(const PeerProcess& peer, size_t checks) {
    EXPECT_EQ(peer.Status(), 0) << peer.output;
    EXPECT_EQ(peer.output.find("FAIL"), std::string::npos) << peer.output;
    size_t ok = 0;
    for (size_t at = peer.output.find("OK "); at != std::string::npos; at = peer.output.find("OK ", at + 1))
      ++ok;
    EXPECT_EQ(ok, checks) << peer.output;
  }
};

// python3-websockets against the runner's server: echoes of 0 bytes to
// 16 MiB, text and binary; a fragmented message; a ping; its close with a
// code and a reason; by hand, an upgrade in lower-case headers and a
// reader that takes a 16 MiB message a few KiB at a time; the game letting
// a client go (1000) and its server going (1001).
TEST_F(RealPeers, PythonClientsAgainstTheRunnersServer) {
  int port = 0;
  const int32_t server = Server(true, 8, &port, eSocketType_ws);
  ASSERT_GE(server, 0);
  PeerProcess peer({Python(), Script("ws_peer.py"), "client", std::to_string(port)});
  EchoUntilTheEnd(peer, server);
  ExpectAllWell(peer, 16 + 3 + 5 + 2);
}

// The runner's client against a python3-websockets server: the same
// echoes, a message the server sends in fragments, the server's ping, and
// the server's close with a code and a reason, after which the client
// answers with the code and ends its connection.
TEST_F(RealPeers, TheRunnersClientAgainstAPythonServer) {
  PeerProcess peer({Python(), Script("ws_peer.py"), "server"});
  int port = 0;
  ASSERT_TRUE(FramesUntil(
      [&] {
        peer.Poll();
        const size_t at = peer.output.find("PORT ");
        if (at != std::string::npos && peer.output.find('\n', at) != std::string::npos)
          port = std::atoi(peer.output.c_str() + at + 5);
        return port > 0;
      },
      20000))
      << peer.output;
  const double ws = Num("network_create_socket", {RValue(eSocketType_ws)});
  const std::string url = "ws://127.0.0.1:" + std::to_string(port) + "/";
  ASSERT_EQ(Num("network_connect_raw_async", {RValue(ws), RValue(url.c_str()), RValue(0)}), ws);
  ASSERT_TRUE(FramesUntil([&] { return !OfType(4).empty(); }, 10000));
  ASSERT_EQ(OfType(4)[0].Num("succeeded"), 1) << peer.output;

  auto exchange = [&](const std::string& sent, bool text) {
    const size_t before = OfType(3).size();
    EXPECT_EQ(Num("network_send_raw", {RValue(ws), RValue(BufferOf(sent)),
                                       RValue(static_cast<double>(sent.size())), RValue(text ? 2 : 1)}),
              static_cast<double>(sent.size()));
    EXPECT_TRUE(FramesUntil([&] { return OfType(3).size() > before; }, 60000)) << peer.output;
    return OfType(3).size() > before ? OfType(3)[before] : NetEvent{};
  };
  for (size_t size : {size_t{0}, size_t{1}, size_t{125}, size_t{126}, size_t{65535}, size_t{65536},
                      size_t{1} << 20, size_t{16} << 20}) {
    for (const bool text : {true, false}) {
      SCOPED_TRACE(std::to_string(size) + (text ? " text" : " binary"));
      const NetEvent echo = exchange(Pattern(size), text);
      EXPECT_TRUE(echo.bytes == Pattern(size)) << echo.bytes.size();
      EXPECT_EQ(echo.Num("message_type"), text ? 2 : 1);
    }
  }
  EXPECT_EQ(exchange("fragments", true).bytes, "fragmented");
  EXPECT_EQ(exchange("ping me", true).bytes, "pong came");
  Num("network_send_raw", {RValue(ws), RValue(BufferOf("close me")), RValue(8), RValue(2)});
  ASSERT_TRUE(FramesUntil([&] { return peer.Poll(); }, 20000)) << peer.output;
  ExpectAllWell(peer, 2);
}

// Node's own client, where node has it (its header names are lower case).
TEST_F(RealPeers, NodesClientAgainstTheRunnersServer) {
  if (RunToEnd({"node", "--experimental-websocket", "-e",
                "process.exit(typeof WebSocket === 'function' ? 0 : 1)"}) != 0)
    GTEST_SKIP() << "no node with its own WebSocket client here";
  int port = 0;
  const int32_t server = Server(true, 8, &port, eSocketType_ws);
  PeerProcess peer({"node", "--experimental-websocket", "--no-warnings", Script("ws_node.js"),
                    "ws://127.0.0.1:" + std::to_string(port) + "/"});
  EchoUntilTheEnd(peer, server);
  ExpectAllWell(peer, 2);
}

}  // namespace
