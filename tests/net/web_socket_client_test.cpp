// Client WebSockets (types 6 and 7): URLs, our client against our own
// server (plain, and through a TLS front with the test's own CA), and
// against hand-written servers that answer wrongly, refuse or close.
#include "net/web_socket_client.h"

#include <cstdlib>
#include <cstring>
#include <memory>
#include <stdexcept>

#include "io/digests/base64.h"
#include "local_http_server.h"
#include "tls_test_server.h"
#include "web_socket_env.h"

namespace {

TEST(WebSocketUrl, Parse) {
  const struct {
    const char* url;
    bool secureByDefault;
    bool valid;
    uint32_t secure;
    const char* host;
    int port;
    const char* path;
  } cases[] = {
      {"ws://example.com:8080", false, true, 0, "example.com", 8080, "/"},
      {"wss://example.com", false, true, 1, "example.com", 443, "/"},
      {"example.com/chat", true, true, 1, "example.com", 443, "/chat"},
      {"example.com", false, true, 0, "example.com", 80, "/"},
      {"ws:///host/a/b?q=1", false, true, 0, "host", 80, "/a/b?q=1"},
      {"ws://h:65535/x", false, true, 0, "h", 65535, "/x"},
      {"http://example.com", false, false, 0, "", 0, ""},
      {"WS://example.com", false, false, 0, "", 0, ""},
      {"ws://", false, false, 0, "", 0, ""},
      {"ws://:80/", false, false, 0, "", 0, ""},
      {"ws://h:65536", false, false, 0, "", 0, ""},
      {"ws://h:99999999999999999999", false, false, 0, "", 0, ""},
      {"ws://h:8o", false, false, 0, "", 0, ""},
      {"ws://h:", false, false, 0, "", 0, ""},
      {"ws://h:80path", false, false, 0, "", 0, ""},
      {"ws://h/a b", false, false, 0, "", 0, ""},
      {"ws://h/\r\nX-Evil: 1", false, false, 0, "", 0, ""},
      {"", false, false, 0, "", 0, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.url);
    if (!c.valid) {
      try {
        WebSocketURL::Parse(c.url, c.secureByDefault);
        ADD_FAILURE() << "no error";
      } catch (const std::runtime_error& e) {
        EXPECT_EQ(e.what(), "Invalid WebSocket URL '" + std::string(c.url) + "'");
      }
      continue;
    }
    const WebSocketURL u = WebSocketURL::Parse(c.url, c.secureByDefault);
    EXPECT_EQ(u.secure, c.secure);
    EXPECT_EQ(u.host, c.host);
    EXPECT_EQ(u.port, c.port);
    EXPECT_EQ(u.path, c.path);
  }
}

// A server of the test's own, written by hand: it reads the upgrade request
// and answers whatever the test tells it.
class HandServer {
 public:
  HandServer() { EXPECT_TRUE(listener_.ListenTcp()); }
  int Port() const { return listener_.Port(); }
  // Takes the client's connection and its request (frames run meanwhile).
  bool TakeRequest(const std::function<bool(const std::function<bool()>&)>& framesUntil) {
    connection = listener_.Accept();
    if (connection.Handle() == platform::kInvalidSocket) return false;
    return framesUntil([&] {
      pending += connection.Receive(65536, 1);
      const size_t end = pending.find("\r\n\r\n");
      if (end == std::string::npos) return false;
      request = pending.substr(0, end + 4);
      pending.erase(0, end + 4);
      return true;
    });
  }
  std::string Key() const {
    const size_t at = request.find("Sec-WebSocket-Key: ");
    return at == std::string::npos ? "" : request.substr(at + 19, request.find("\r\n", at) - at - 19);
  }
  std::string GoodAnswer() const {
    const std::string key = Key();
    return "HTTP/1.1 101 Switching Protocols\r\nUpgrade: websocket\r\nConnection: "
           "Upgrade\r\nSec-WebSocket-Accept: " +
           WebSocket_AcceptValue(key.data(), key.size()) + "\r\n\r\n";
  }
  RawPeer connection;
  std::string request, pending;

 private:
  RawPeer listener_;
};

class WebSocketClientTest : public SocketTest {
 protected:
  std::function<bool(const std::function<bool()>&)> Until() {
    return [this](const std::function<bool()>& done) { return FramesUntil(done); };
  }
  double NewSocket(int type = eSocketType_ws) { return Num("network_create_socket", {RValue(type)}); }
  double ConnectAsync(double socket, const std::string& url, bool raw = true) {
    return Num(raw ? "network_connect_raw_async" : "network_connect_async",
               {RValue(socket), RValue(url.c_str()), RValue(0)});
  }
  // The result of the socket's asynchronous connect: 1, 0, or -1 when none came.
  int ConnectResult(double socket) {
    FramesUntil([&] {
      for (const NetEvent& e : OfType(4)) {
        if (e.Num("socket") == socket) return true;
      }
      return false;
    });
    for (const NetEvent& e : OfType(4)) {
      if (e.Num("socket") == socket) return e.Num("succeeded");
    }
    return -1;
  }
  // A raw client connected to the hand server past its good answer; -1
  // when it did not connect.
  double OpenTo(HandServer& hand) {
    const double ws = NewSocket();
    ConnectAsync(ws, "ws://127.0.0.1:" + std::to_string(hand.Port()));
    if (!hand.TakeRequest(Until())) return -1;
    hand.connection.Send(hand.GoodAnswer());
    return ConnectResult(ws) == 1 ? ws : -1;
  }
  std::vector<NetEvent> DataOf(double id) const {
    std::vector<NetEvent> out;
    for (const NetEvent& e : OfType(3)) {
      if (e.Num("id") == id) out.push_back(e);
    }
    return out;
  }
};

// Our client logs in to our packet server inside the WebSocket; packets go
// both ways, and many sent at once arrive whole and in order.
TEST_F(WebSocketClientTest, OurClientLogsInToOurServer) {
  int port = 0;
  const int32_t server = Server(false, 4, &port, eSocketType_ws);
  const double ws = NewSocket();
  ConsoleCapture log(DebugConsole);
  ASSERT_EQ(Num("network_connect",
                {RValue(ws), RValue(("ws://127.0.0.1:" + std::to_string(port) + "/").c_str()), RValue(0)}),
            0)
      << log.Text();
  EXPECT_NE(log.Text().find("WebSocket connection established"), std::string::npos);
  EXPECT_NE(log.Text().find("Handshake completed."), std::string::npos);
  ASSERT_TRUE(FramesUntil([&] { return !OfType(1).empty(); }));
  const double client = OfType(1)[0].Num("socket");
  EXPECT_EQ(OfType(1)[0].Num("id"), server);

  EXPECT_EQ(Num("network_send_packet", {RValue(ws), RValue(BufferOf("up")), RValue(2)}), 2);
  EXPECT_EQ(Num("network_send_packet", {RValue(client), RValue(BufferOf("down")), RValue(4)}), 4);
  ASSERT_TRUE(FramesUntil([&] { return DataOf(client).size() == 1 && DataOf(ws).size() == 1; }));
  EXPECT_EQ(DataOf(client)[0].bytes, "up");
  EXPECT_EQ(DataOf(client)[0].Num("message_type"), 1);
  EXPECT_EQ(DataOf(ws)[0].bytes, "down");
  EXPECT_EQ(DataOf(ws)[0].Num("message_type"), 1);

  // Sends faster than the socket drains go out one after the other.
  std::vector<std::string> sent;
  for (int i = 0; i < 24; ++i) {
    sent.push_back(std::string(static_cast<size_t>(i) * 20000 + 1, static_cast<char>('a' + i)));
    ASSERT_EQ(Num("network_send_packet", {RValue(ws), RValue(BufferOf(sent.back())),
                                          RValue(static_cast<double>(sent.back().size()))}),
              static_cast<double>(sent.back().size()));
  }
  ASSERT_TRUE(FramesUntil([&] { return DataOf(client).size() == 25; }, 8000));
  for (int i = 0; i < 24; ++i) EXPECT_EQ(DataOf(client)[i + 1].bytes, sent[i]) << i;

  // The client going is the server's disconnect.
  Call("network_destroy", {RValue(ws)});
  ASSERT_TRUE(FramesUntil([&] { return !OfType(2).empty(); }));
}

TEST_F(WebSocketClientTest, RawAsyncConnectSendsText) {
  int port = 0;
  Server(true, 4, &port, eSocketType_ws);
  const double ws = NewSocket();
  EXPECT_EQ(ConnectAsync(ws, "127.0.0.1:" + std::to_string(port)), ws);
  EXPECT_EQ(ConnectResult(ws), 1);
  ASSERT_TRUE(FramesUntil([&] { return !OfType(1).empty(); }));
  const double client = OfType(1)[0].Num("socket");
  EXPECT_EQ(Num("network_send_raw", {RValue(ws), RValue(BufferOf("words")), RValue(5), RValue(2)}), 5);
  EXPECT_EQ(Num("network_send_raw", {RValue(client), RValue(BufferOf("reply")), RValue(5), RValue(2)}), 5);
  ASSERT_TRUE(FramesUntil([&] { return DataOf(client).size() == 1 && DataOf(ws).size() == 1; }));
  EXPECT_EQ(DataOf(client)[0].bytes, "words");
  EXPECT_EQ(DataOf(client)[0].Num("message_type"), 2);
  EXPECT_EQ(DataOf(ws)[0].bytes, "reply");
  EXPECT_EQ(DataOf(ws)[0].Num("message_type"), 2);
}

// The packet handshake driven by the frames; a port nobody listens on fails.
TEST_F(WebSocketClientTest, AsynchronousPacketConnects) {
  int port = 0;
  Server(false, 4, &port, eSocketType_ws);
  const double ws = NewSocket();
  EXPECT_EQ(ConnectAsync(ws, "ws://127.0.0.1:" + std::to_string(port) + "/", false), ws);
  EXPECT_EQ(ConnectResult(ws), 1);
  ASSERT_TRUE(FramesUntil([&] { return OfType(1).size() == 1; }));

  int closed = 0;
  {
    HandServer gone;
    closed = gone.Port();
  }
  const double refused = NewSocket();
  ConsoleCapture log(DebugConsole);
  EXPECT_EQ(ConnectAsync(refused, "ws://127.0.0.1:" + std::to_string(closed), false), refused);
  EXPECT_EQ(ConnectResult(refused), 0);
  EXPECT_NE(log.Text().find("WebSocket connection failed"), std::string::npos) << log.Text();
}

// Against a hand-written server: what the request says, pings, fragments,
// masking, and a close after which sends fail.
TEST_F(WebSocketClientTest, TheClientsSideOfTheProtocol) {
  HandServer hand;
  const double ws = NewSocket();
  Call("network_set_config", {RValue(5), RValue(ws), RValue("chat\r\nX-Evil: 1")});
  ConnectAsync(ws, "ws://127.0.0.1:" + std::to_string(hand.Port()) + "/chat?room=1");
  ASSERT_TRUE(hand.TakeRequest(Until()));
  EXPECT_EQ(hand.request.substr(0, hand.request.find("\r\n")), "GET /chat?room=1 HTTP/1.1");
  for (const char* line : {"\r\nHost: 127.0.0.1:", "\r\nUpgrade: websocket\r\n",
                           "\r\nConnection: Upgrade\r\n", "\r\nSec-WebSocket-Version: 13\r\n",
                           "\r\nUser-Agent: Tessera\r\n", "\r\nSec-WebSocket-Protocol: chatX-Evil: 1\r\n"})
    EXPECT_NE(hand.request.find(line), std::string::npos) << line << hand.request;
  uint8_t key[32];
  EXPECT_EQ(Base64_Decode(hand.Key().c_str(), sizeof key, key, false), 16);

  hand.connection.Send(hand.GoodAnswer() + WsBytes(kWsPing, "ping?", true, false) +
                       WsBytes(kWsText, "Hel", false, false));
  EXPECT_EQ(ConnectResult(ws), 1);
  hand.connection.Send(WsBytes(kWsContinuation, "lo", true, false));
  ASSERT_TRUE(FramesUntil([&] { return DataOf(ws).size() == 1; }));
  EXPECT_EQ(DataOf(ws)[0].bytes, "Hello");
  EXPECT_EQ(DataOf(ws)[0].Num("message_type"), 2);

  EXPECT_EQ(Num("network_send_raw", {RValue(ws), RValue(BufferOf("one")), RValue(3), RValue(1)}), 3);
  EXPECT_EQ(Num("network_send_raw", {RValue(ws), RValue(BufferOf("two")), RValue(3), RValue(2)}), 3);
  std::vector<ReadFrame> frames = ReadFrames(hand.connection, 3, &hand.pending);
  ASSERT_EQ(frames.size(), 3u);
  EXPECT_EQ(frames[0].byte0, 0x8A);
  EXPECT_EQ(frames[0].payload, "ping?");
  EXPECT_EQ(frames[1].byte0, 0x82);
  EXPECT_EQ(frames[1].payload, "one");
  EXPECT_EQ(frames[2].byte0, 0x81);
  EXPECT_EQ(frames[2].payload, "two");
  for (const ReadFrame& f : frames) EXPECT_TRUE(f.masked);

  ConsoleCapture log(DebugConsole);
  hand.connection.Send(WsBytes(kWsClose, "\x03\xE8", true, false));
  ASSERT_TRUE(
      FramesUntil([&] { return log.Text().find("Lost connection to 127.0.0.1") != std::string::npos; }));
  frames = ReadFrames(hand.connection, 1, &hand.pending);
  ASSERT_EQ(frames.size(), 1u);
  EXPECT_EQ(frames[0].byte0, 0x88);
  EXPECT_EQ(frames[0].payload, "\x03\xE8");
  EXPECT_EQ(Num("network_send_raw", {RValue(ws), RValue(BufferOf("late")), RValue(4)}), -1);
  EXPECT_NE(log.Text().find("Attempted to send packet on closed WebSocket"), std::string::npos);
}

// Answers that are not an upgrade, or that come too late, fail the connect.
TEST_F(WebSocketClientTest, BadAnswersFailTheConnection) {
  const struct {
    std::function<std::string(const HandServer&)> answer;
    bool hangUp;
    const char* logged;
  } cases[] = {
      {[](const HandServer&) {
         return "HTTP/1.1 101 Switching Protocols\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
                "Sec-WebSocket-Accept: s3pPLMBiTxaQ9kYGzzhZRbK+xOo=\r\n\r\n";
       },
       false, "WebSocket upgrade failed (wrong 'Sec-WebSocket-Accept')"},
      {[](const HandServer&) { return std::string("HTTP/1.1 101 OK\r\nConnection: Upgrade\r\n\r\n"); }, false,
       "WebSocket upgrade failed ('Upgrade' is not 'websocket')"},
      {[](const HandServer&) { return std::string("hello there\r\n\r\n"); }, false,
       "Bad response (not an HTTP answer)"},
      {[](const HandServer&) { return "HTTP/1.1 101 Switching Protocols\r\nX: " + std::string(20000, 'x'); },
       false, "WebSocket upgrade failed (the answer's header is too long)"},
      {[](const HandServer&) { return std::string("HTTP/1.1 101 Sw"); }, true, "WebSocket connection failed"},
      {[](const HandServer&) { return std::string("HTTP/1.1 500 Oops\r\n\r\nbroken"); }, true,
       "Bad HTTP response code from server (500)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.logged);
    events_.clear();
    HandServer hand;
    ConsoleCapture log(DebugConsole);
    const double ws = NewSocket();
    ConnectAsync(ws, "ws://localhost:" + std::to_string(hand.Port()));
    ASSERT_TRUE(hand.TakeRequest(Until()));
    hand.connection.Send(c.answer(hand));
    if (c.hangUp) hand.connection.Close();
    EXPECT_EQ(ConnectResult(ws), 0);
    EXPECT_NE(log.Text().find(c.logged), std::string::npos) << log.Text();
    Call("network_destroy", {RValue(ws)});
  }

  // A server that never answers: the connect timeout ends the wait.
  HandServer silent;
  events_.clear();
  ConsoleCapture log(DebugConsole);
  const double ws = NewSocket();
  ConnectAsync(ws, "ws://127.0.0.1:" + std::to_string(silent.Port()));
  ASSERT_TRUE(silent.TakeRequest(Until()));
  SettleFrames(30);
  EXPECT_TRUE(OfType(4).empty() || OfType(4).back().Num("socket") != ws);
  TestClockOffset() += 1000000;
  EXPECT_EQ(ConnectResult(ws), 0);
  EXPECT_NE(log.Text().find("WebSocket connection timed out"), std::string::npos);
  // A synchronous connect waits no longer than the timeout either.
  const double sync = NewSocket();
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(
      Num("network_connect_raw",
          {RValue(sync), RValue(("ws://127.0.0.1:" + std::to_string(silent.Port())).c_str()), RValue(0)}),
      -1);
  EXPECT_LT(std::chrono::steady_clock::now() - start,
            std::chrono::milliseconds(Network_ConnectTimeout() + 1000));
  // Nor does a wait on the client itself.
  WebSocketURL url;
  url.host = "127.0.0.1";
  url.port = static_cast<uint16_t>(silent.Port());
  std::unique_ptr<WebSocketClient> waiting(WebSocketClient_Create(99, url, nullptr));
  const auto asked = std::chrono::steady_clock::now();
  EXPECT_EQ(waiting->WaitConnect(120), 0);
  const auto waited = std::chrono::steady_clock::now() - asked;
  EXPECT_GE(waited, std::chrono::milliseconds(110));
  EXPECT_LT(waited, std::chrono::milliseconds(600));
  EXPECT_FALSE(waiting->IsClosed());
}

// A frame whose length is over the limit ends the connection.
TEST_F(WebSocketClientTest, AServerFrameOverTheLimitClosesTheClient) {
  HandServer hand;
  const double ws = NewSocket();
  ConsoleCapture log(DebugConsole);
  ConnectAsync(ws, "ws://127.0.0.1:" + std::to_string(hand.Port()));
  ASSERT_TRUE(hand.TakeRequest(Until()));
  hand.connection.Send(hand.GoodAnswer() + HeaderOnly(0x82, uint64_t{1} << 40, false));
  EXPECT_EQ(ConnectResult(ws), 1);
  ASSERT_TRUE(
      FramesUntil([&] { return log.Text().find("is over the limit, closing.") != std::string::npos; }));
  EXPECT_EQ(Num("network_send_raw", {RValue(ws), RValue(BufferOf("x")), RValue(1)}), -1);
  EXPECT_TRUE(DataOf(ws).empty());
}

// A server sending a great many tiny frames: the client takes a bounded
// part a frame and reads no more meanwhile; every message comes, in order.
TEST_F(WebSocketClientTest, TinyFramesFromAServerAreTakenAPartAFrame) {
  HandServer hand;
  const double ws = OpenTo(hand);
  ASSERT_GE(ws, 0);
  constexpr int kCount = 5000;
  std::string frames;
  for (int k = 0; k < kCount; ++k) {
    const char two[2] = {static_cast<char>(k >> 8), static_cast<char>(k)};
    frames += WsBytes(0x2, std::string(two, 2), true, false);
  }
  const size_t before = DataOf(ws).size();
  hand.connection.Send(frames);
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  Frame();
  const size_t first = DataOf(ws).size() - before;
  EXPECT_GT(first, 0u);
  EXPECT_LE(first, static_cast<size_t>(kNetMessagesPerFrame));
  ASSERT_TRUE(FramesUntil([&] { return DataOf(ws).size() >= before + kCount; }, 30000)) << DataOf(ws).size();
  const std::vector<NetEvent> got = DataOf(ws);
  for (int k = 0; k < kCount; ++k) {
    const char two[2] = {static_cast<char>(k >> 8), static_cast<char>(k)};
    ASSERT_EQ(got[before + static_cast<size_t>(k)].bytes, std::string(two, 2)) << k;
  }
}

// A server that pings without end and never reads: the client answers at
// most one ping a frame, the latest, and its pings count in the frame's
// budget. Empty messages come to the game both ways.
TEST_F(WebSocketClientTest, PingsWithoutEndGetOnePongAFrame) {
  HandServer hand;
  const double ws = OpenTo(hand);
  ASSERT_GE(ws, 0);
  std::string flood;
  for (int k = 0; k < 20000; ++k) flood += WsBytes(kWsPing, k + 1 == 20000 ? "last" : "", true, false);
  hand.connection.Send(flood + WsBytes(kWsText, "", true, false) + WsBytes(kWsBinary, "", true, false));
  int frames = 0;
  ASSERT_TRUE(FramesUntil(
      [&] {
        ++frames;
        return DataOf(ws).size() == 2;
      },
      10000));
  EXPECT_GE(frames, 20000 / kNetMessagesPerFrame);
  EXPECT_EQ(DataOf(ws)[0].Num("size"), 0);
  EXPECT_EQ(DataOf(ws)[0].Num("message_type"), 2);
  EXPECT_EQ(DataOf(ws)[1].Num("size"), 0);
  EXPECT_EQ(DataOf(ws)[1].Num("message_type"), 1);
  SettleFrames();
  std::vector<ReadFrame> pongs = ReadFrames(hand.connection, 20000, &hand.pending, 300);
  ASSERT_FALSE(pongs.empty());
  EXPECT_LE(pongs.size(), static_cast<size_t>(frames + 5));
  EXPECT_EQ(pongs.back().byte0, 0x8A);
  EXPECT_EQ(pongs.back().payload, "last");

  EXPECT_EQ(Num("network_send_raw", {RValue(ws), RValue(BufferOf("")), RValue(0), RValue(2)}), 0);
  std::vector<ReadFrame> empty = ReadFrames(hand.connection, 1, &hand.pending);
  ASSERT_EQ(empty.size(), 1u);
  EXPECT_EQ(empty[0].byte0, 0x81);
  EXPECT_EQ(empty[0].payload, "");
}

// The client ends its connection once the closing handshake is over, once
// it failed the connection, and when the game destroys it (after its own
// close).
TEST_F(WebSocketClientTest, TheClientEndsItsConnectionAfterTheClose) {
  const struct {
    std::string sent;      // by the server; empty: the game destroys the socket
    const char* answered;  // the client's close
  } cases[] = {
      {WsBytes(kWsClose, "\x03\xE8", true, false), "\x03\xE8"},
      {WsBytes(kWsContinuation, "orphan", true, false), "\x03\xEA"},
      {"", "\x03\xE8"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.answered);
    HandServer hand;
    const double ws = OpenTo(hand);
    ASSERT_GE(ws, 0);
    if (c.sent.empty()) {
      Call("network_destroy", {RValue(ws)});
    } else {
      hand.connection.Send(c.sent);
    }
    bool ended = false;
    std::vector<ReadFrame> frames;
    ASSERT_TRUE(FramesUntil([&] {
      if (frames.empty()) frames = ReadFrames(hand.connection, 1, &hand.pending, 5);
      if (!frames.empty()) ended = PeerEnds(hand.connection, 5);
      return ended;
    }));
    ASSERT_EQ(frames.size(), 1u);
    EXPECT_EQ(frames[0].byte0, 0x88);
    EXPECT_EQ(frames[0].payload, c.answered);
  }
}

// A refused upgrade's body is logged line by line.
TEST_F(WebSocketClientTest, ARefusalLogsItsBody) {
  LocalHttpServer http;
  LocalHttpServer::Reply refusal;
  refusal.status = "404 Not Found";
  refusal.body = "no such\nplace\r\nhere";
  http.Route("/chat", refusal);
  const double ws = NewSocket();
  ConsoleCapture log(DebugConsole);
  const std::string url = http.Url("/chat").replace(0, 4, "ws");
  EXPECT_EQ(Num("network_connect", {RValue(ws), RValue(url.c_str()), RValue(0)}), -1);
  const std::string id = "Socket(" + std::to_string(static_cast<int>(ws)) + "): ";
  for (const std::string& line :
       {id + "Bad HTTP response code from server (404)\n", id + "no such\n", id + "place\n", id + "here\n"})
    EXPECT_NE(log.Text().find(line), std::string::npos) << line << log.Text();
}

// wss through a TLS front whose certificate chains to the test's own CA:
// trusted when the client is told of the CA, refused when it is not.
TEST_F(WebSocketClientTest, SecureWebSocketsCheckTheCertificate) {
  int port = 0;
  Server(false, 4, &port, eSocketType_ws);
  TestCertificates certificates(::testing::TempDir() + "kk_ws_ca_" + std::to_string(getpid()) + ".pem");
  TlsRelay relay(certificates, port);
  const char* saved = std::getenv("SSL_CERT_FILE");
  const std::string savedFile = saved ? saved : "";
  setenv("SSL_CERT_FILE", certificates.caFile.c_str(), 1);
  ConsoleCapture log(DebugConsole);

  const double wss = NewSocket(eSocketType_wss);
  ASSERT_EQ(
      Num("network_connect",
          {RValue(wss), RValue(("wss://localhost:" + std::to_string(relay.Port())).c_str()), RValue(0)}),
      0)
      << log.Text();
  ASSERT_TRUE(FramesUntil([&] { return OfType(1).size() == 1; }));
  const double client = OfType(1)[0].Num("socket");
  EXPECT_EQ(Num("network_send_packet", {RValue(wss), RValue(BufferOf("secret")), RValue(6)}), 6);
  ASSERT_TRUE(FramesUntil([&] { return DataOf(client).size() == 1; }));
  EXPECT_EQ(DataOf(client)[0].bytes, "secret");

  // A type-7 socket takes a ws URL as wss, checked against the address.
  const double upgraded = NewSocket(eSocketType_wss);
  EXPECT_EQ(
      Num("network_connect",
          {RValue(upgraded), RValue(("ws://127.0.0.1:" + std::to_string(relay.Port())).c_str()), RValue(0)}),
      0)
      << log.Text();
  EXPECT_NE(log.Text().find("Socket type is eSocketType_wss, but URL (ws://127.0.0.1:"), std::string::npos);
  ASSERT_TRUE(FramesUntil([&] { return OfType(1).size() == 2; }));

  // Without the CA the same server is not trusted.
  setenv("SSL_CERT_FILE", (certificates.caFile + ".none").c_str(), 1);
  const double untrusting = NewSocket(eSocketType_wss);
  EXPECT_EQ(Num("network_connect",
                {RValue(untrusting), RValue(("wss://localhost:" + std::to_string(relay.Port())).c_str()),
                 RValue(0)}),
            -1);
  EXPECT_NE(log.Text().find("TLS handshake with localhost failed ("), std::string::npos) << log.Text();
  const double later = NewSocket(eSocketType_wss);
  ConnectAsync(later, "wss://localhost:" + std::to_string(relay.Port()));
  EXPECT_EQ(ConnectResult(later), 0);
  SettleFrames();
  EXPECT_EQ(OfType(1).size(), 2u);
  EXPECT_GE(relay.Refused(), 1);
  if (saved) {
    setenv("SSL_CERT_FILE", savedFile.c_str(), 1);
  } else {
    unsetenv("SSL_CERT_FILE");
  }
}

// A certificate's subject name never stands for a host or an address: a
// certificate naming localhost only there is refused, saying why.
TEST_F(WebSocketClientTest, TheSubjectNameIsNeverTakenForTheHost) {
  int port = 0;
  Server(false, 4, &port, eSocketType_ws);
  const char* saved = std::getenv("SSL_CERT_FILE");
  const std::string savedFile = saved ? saved : "";
  const struct {
    const char* altNames;
    const char* host;
    const char* refusal;  // null when trusted
  } cases[] = {
      {"", "localhost",
       "hostname mismatch: the certificate names no host in a subjectAltName, and its subject name is not "
       "trusted"},
      {"IP:127.0.0.1", "localhost",
       "hostname mismatch: the certificate names no host in a subjectAltName, and its subject name is not "
       "trusted"},
      {"", "127.0.0.1", "IP address mismatch"},
      {"DNS:elsewhere.test", "localhost", "hostname mismatch"},
      {"DNS:localhost", "localhost", nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.altNames) + " for " + c.host);
    TestCertificates certificates(::testing::TempDir() + "kk_ws_cn_" + std::to_string(getpid()) + ".pem",
                                  c.altNames);
    TlsRelay relay(certificates, port);
    setenv("SSL_CERT_FILE", certificates.caFile.c_str(), 1);
    ConsoleCapture log(DebugConsole);
    const double wss = NewSocket(eSocketType_wss);
    const std::string url = std::string("wss://") + c.host + ":" + std::to_string(relay.Port());
    EXPECT_EQ(Num("network_connect", {RValue(wss), RValue(url.c_str()), RValue(0)}), c.refusal ? -1 : 0)
        << log.Text();
    if (c.refusal) {
      EXPECT_NE(log.Text().find(std::string(" failed (") + c.refusal + ")"), std::string::npos) << log.Text();
    }
  }
  if (saved) {
    setenv("SSL_CERT_FILE", savedFile.c_str(), 1);
  } else {
    unsetenv("SSL_CERT_FILE");
  }
}

// The client's frame reader on its own, past a good answer: it makes the
// server's checks with the mask bit mirrored. A frame that breaks the
// protocol fails the connection with a masked close saying why; what came
// before it is delivered, nothing after it.
class ClientReader {
 public:
  static constexpr uint8_t kKey[16] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
  ClientReader() : session_(9, Url(), nullptr, kKey) {
    char keyText[32];
    Base64_Encode(kKey, 16, keyText, sizeof keyText);
    const std::string answer =
        "HTTP/1.1 101 Switching Protocols\r\nUpgrade: websocket\r\nConnection: "
        "Upgrade\r\nSec-WebSocket-Accept: " +
        WebSocket_AcceptValue(keyText, std::strlen(keyText)) + "\r\n\r\n";
    Take(answer);
    session_.outgoing.clear();  // the request
  }
  static WebSocketURL Url() {
    WebSocketURL url;
    url.host = "example.com";
    return url;
  }
  void Take(const std::string& bytes) {
    session_.Take(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
  }
  // What the client sent, unmasked, as "opcode:payload" per frame.
  std::vector<std::string> Sent() {
    std::vector<std::string> out;
    std::vector<uint8_t>& bytes = session_.outgoing;
    WsFrame f;
    for (size_t at = 0; at < bytes.size(); at += static_cast<size_t>(f.headerSize + f.payloadLength)) {
      if (WebSocket_ParseFrame(bytes.data() + at, static_cast<int64_t>(bytes.size() - at), 1 << 20, &f) !=
          WsParse::Frame) {
        ADD_FAILURE() << "a frame cut short";
        break;
      }
      EXPECT_TRUE(f.masked);
      uint8_t* payload = bytes.data() + at + f.headerSize;
      WebSocket_Unmask(payload, f.payloadLength, f.key);
      out.push_back(
          std::to_string(f.opcode) + ":" +
          std::string(reinterpret_cast<const char*>(payload), static_cast<size_t>(f.payloadLength)));
    }
    return out;
  }
  WsClientSession session_;
};

TEST(ClientFrames, FramesThatBreakTheProtocolFailTheConnection) {
  std::string reserved = WsBytes(kWsBinary, "rsv", true, false);
  reserved[0] = static_cast<char>(reserved[0] | 0x20);
  const struct {
    std::string frames;
    const char* logged;
    const char* answered;  // the close's payload
  } cases[] = {
      {WsBytes(kWsText, "hidden"), "WebSocket frame is masked (header is 0x81 0x86)", "\x03\xEA"},
      {WsBytes(kWsPing, ""), "WebSocket frame is masked (header is 0x89 0x80)", "\x03\xEA"},
      {reserved, "WebSocket frame has reserved bits set (header is 0xa2 0x3)", "\x03\xEA"},
      {WsBytes(kWsPing, "half", false, false), "WebSocket frame is a fragmented control frame", "\x03\xEA"},
      {WsBytes(kWsPong, std::string(126, 'p'), true, false),
       "WebSocket frame is a control frame over 125 bytes", "\x03\xEA"},
      {WsBytes(kWsClose, std::string(200, 'c'), true, false),
       "WebSocket frame is a control frame over 125 bytes", "\x03\xEA"},
      {WsBytes(kWsText, "overlong \xC0\xAF", true, false), "WebSocket text message is not UTF-8", "\x03\xEF"},
      {WsBytes(kWsText, "surrogate \xED\xA0\x80", true, false), "WebSocket text message is not UTF-8",
       "\x03\xEF"},
      {WsBytes(kWsText, "ab\xED", false, false) + WsBytes(kWsContinuation, "\xA0\x80", true, false),
       "WebSocket text message is not UTF-8", "\x03\xEF"},
      {WsBytes(3, "abc", true, false), "Unknown WebSocket opcode 3 (header is 0x83", "\x03\xEA"},
      // A server's close is answered with its own code.
      {WsBytes(kWsClose,
               "\x03\xE9"
               "bye",
               true, false),
       "Lost connection to example.com", "\x03\xE9"},
      // Fragments out of order, closes no peer may send, a frame too big.
      {WsBytes(kWsContinuation, "orphan", true, false), "WebSocket continuation frame without a message",
       "\x03\xEA"},
      {WsBytes(kWsText, "open", false, false) + WsBytes(kWsBinary, "new", true, false),
       "WebSocket message started inside a fragmented one", "\x03\xEA"},
      {WsBytes(kWsClose, "\x03\xED", true, false), "WebSocket close code is not one to send", "\x03\xEA"},
      {WsBytes(kWsClose, std::string("\0\0", 2), true, false), "WebSocket close code is not one to send",
       "\x03\xEA"},
      {WsBytes(kWsClose, "\x13\x88", true, false), "WebSocket close code is not one to send", "\x03\xEA"},
      {WsBytes(kWsClose, "x", true, false), "WebSocket close code is not one to send", "\x03\xEA"},
      {WsBytes(kWsClose, "\x03\xE8\xFF", true, false), "WebSocket close reason is not UTF-8", "\x03\xEF"},
      {HeaderOnly(0x82, uint64_t{1} << 40, false), "is over the limit, closing.", "\x03\xF1"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.logged);
    ConsoleCapture log(DebugConsole);
    ClientReader fresh;
    WsClientSession& s = fresh.session_;
    // Cut in two, so that the faulty frame's header may come apart too.
    const std::string wire = WsBytes(kWsText, "caf\xC3", false, false) +
                             WsBytes(kWsContinuation, "\xA9", true, false) + c.frames +
                             WsBytes(kWsBinary, "lost", true, false);
    fresh.Take(wire.substr(0, 9));
    fresh.Take(wire.substr(9));
    EXPECT_NE(log.Text().find(c.logged), std::string::npos) << log.Text();
    EXPECT_EQ(s.phase, WsClientSession::Phase::Closed);
    ASSERT_EQ(s.received.size(), 1u);
    EXPECT_EQ(std::string(s.received[0].bytes.begin(), s.received[0].bytes.end()), "caf\xC3\xA9");
    EXPECT_TRUE(s.received[0].text);
    EXPECT_EQ(fresh.Sent(), std::vector<std::string>{"8:" + std::string(c.answered, 2)});
    EXPECT_TRUE(s.Unread().empty());
    fresh.Take(WsBytes(kWsBinary, "late", true, false));
    EXPECT_EQ(s.received.size(), 1u);
  }
}

// A close without a code is answered without one: 1005 is never sent.
TEST(ClientFrames, ACloseWithoutACodeIsAnsweredWithoutOne) {
  ClientReader reader;
  reader.Take(WsBytes(kWsClose, "", true, false));
  EXPECT_EQ(reader.Sent(), std::vector<std::string>{"8:"});
  EXPECT_EQ(reader.session_.phase, WsClientSession::Phase::Closed);
}

// Only the latest ping is answered, once the transport has sent what it
// had; empty messages are messages.
TEST(ClientFrames, OnlyTheLatestPingIsAnsweredAndEmptyMessagesCome) {
  ClientReader reader;
  reader.Take(WsBytes(kWsPing, "one", true, false) + WsBytes(kWsText, "", true, false) +
              WsBytes(kWsPing, "two", true, false) + WsBytes(kWsBinary, "", true, false) +
              WsBytes(kWsPing, "three", true, false));
  EXPECT_TRUE(reader.Sent().empty());
  reader.session_.ReleasePong();
  reader.session_.ReleasePong();
  EXPECT_EQ(reader.Sent(), std::vector<std::string>{"10:three"});
  ASSERT_EQ(reader.session_.received.size(), 2u);
  EXPECT_TRUE(reader.session_.received[0].bytes.empty());
  EXPECT_TRUE(reader.session_.received[0].text);
  EXPECT_TRUE(reader.session_.received[1].bytes.empty());
  EXPECT_FALSE(reader.session_.received[1].text);
}

// A large frame, whole or cut over many reads, leaves no large block of
// unread bytes behind it.
TEST(ClientFrames, ALargeFrameLeavesNoLargeBlockBehind) {
  const std::string frame = WsBytes(kWsBinary, std::string(256 * 1024, 'L'), true, false);
  for (size_t piece : {frame.size(), size_t{16384}}) {
    SCOPED_TRACE(piece);
    ClientReader reader;
    for (size_t at = 0; at < frame.size(); at += piece) reader.Take(frame.substr(at, piece));
    reader.Take(WsBytes(kWsBinary, "after", true, false).substr(0, 4));
    ASSERT_EQ(reader.session_.received.size(), 1u);
    EXPECT_EQ(reader.session_.received[0].bytes.size(), 256u * 1024);
    EXPECT_EQ(reader.session_.Unread().size(), 4u);
    EXPECT_LE(reader.session_.Unread().capacity(), kNetIdleCapacity);
  }
}

}  // namespace
