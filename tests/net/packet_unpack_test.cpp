// The packet splitter on its own: bytes fed in chunks come out as the same
// messages whatever the chunking, and lying headers never make it read past
// what came or keep more than one largest message.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "net/kk_socket.h"
#include "net/tqs_protocol.h"
#include "socket_env.h"
#include "tests/support/console_capture.h"

namespace {

// Feeds the chunks in order as reads of a socket; the messages taken.
std::vector<std::string> Feed(kkSocket& s, const std::vector<std::string>& chunks) {
  std::vector<std::string> out;
  for (const std::string& chunk : chunks) {
    const auto* cursor = reinterpret_cast<const uint8_t*>(chunk.data());
    const uint8_t* end = cursor + chunk.size();
    const uint8_t* message = nullptr;
    int64_t length = 0;
    while (s.UnpackTQS(&cursor, &end, &message, &length))
      out.emplace_back(reinterpret_cast<const char*>(message), static_cast<size_t>(length));
  }
  return out;
}

TEST(PacketUnpack, MessagesSurviveAnyChunking) {
  const std::string wire = Packet("first") + Packet("") + Packet(std::string(300, 'x')) + Packet("last");
  const std::vector<std::string> want = {"first", "", std::string(300, 'x'), "last"};
  for (size_t step : {size_t{1}, size_t{5}, size_t{11}, size_t{12}, size_t{13}, size_t{100}, wire.size()}) {
    kkSocket s(eSocketType_tcp);
    std::vector<std::string> chunks;
    for (size_t at = 0; at < wire.size(); at += step) chunks.push_back(wire.substr(at, step));
    EXPECT_EQ(Feed(s, chunks), want) << "chunks of " << step;
    EXPECT_EQ(s.partialKept, 0);
  }
}

TEST(PacketUnpack, AHeaderAloneWaitsForItsPayload) {
  kkSocket s(eSocketType_tcp);
  const std::string wire = Packet("payload");
  EXPECT_TRUE(Feed(s, {wire.substr(0, 12)}).empty());
  EXPECT_EQ(s.partialKept, 12);
  EXPECT_EQ(Feed(s, {wire.substr(12)}), std::vector<std::string>{"payload"});
}

TEST(PacketUnpack, DebuggerPacketsPassWhole) {
  kkSocket s(eSocketType_tcp);
  const std::string debuggerPacket = Words({kDebuggerMagic, 44, 16, 7});
  EXPECT_EQ(Feed(s, {debuggerPacket + Packet("after")}), (std::vector<std::string>{debuggerPacket, "after"}));
}

// Malformed starts on a stream: the warning, the bytes dropped, and the
// next read starts afresh.
TEST(PacketUnpack, MalformedStreamDataIsDroppedWithAWarning) {
  const struct {
    const char* what;
    std::string bytes;
  } cases[] = {
      {"a wrong magic", "hello, world! this is not a packet"},
      {"a wrong header size", Words({kPacketMagic, 13, 1}) + "x"},
      // Without 64-bit lengths this one wraps to a 4-byte message.
      {"a length that wraps", Words({kPacketMagic, 12, 0xFFFFFFF8u}) + "abcd"},
      {"a length past the largest message", Words({kPacketMagic, 12, 0x7FFFFFFFu}) + "abcd"},
      {"a debugger length below its header", Words({kDebuggerMagic, 44, 4}) + "abcd"},
      {"a debugger length past the largest", Words({kDebuggerMagic, 44, 0xFFFFFFFFu})},
  };
  for (const auto& c : cases) {
    kkSocket s(eSocketType_tcp);
    s.id = 7;
    ConsoleCapture log(DebugConsole);
    EXPECT_TRUE(Feed(s, {c.bytes}).empty()) << c.what;
    EXPECT_EQ(s.partialKept, 0) << c.what;
    EXPECT_NE(
        log.Text().find("WARNING: Discarding malformed data on socket 7 - are you mixing raw/non-raw network "
                        "APIs?\n"),
        std::string::npos)
        << c.what;
    EXPECT_EQ(Feed(s, {Packet("fine")}), std::vector<std::string>{"fine"}) << c.what;
  }
}

TEST(PacketUnpack, DatagramsAreDeliveredAsTheyCame) {
  const std::string lying = Words({kPacketMagic, 12, 1000}) + "tail";
  const std::string foreign = Words({1, 2, 3});
  for (const std::string& bytes : {std::string("12345"), lying, foreign, Packet("inner")}) {
    kkSocket s(eSocketType_udp);
    const std::vector<std::string> got = Feed(s, {bytes});
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0], bytes == Packet("inner") ? "inner" : bytes);
    EXPECT_EQ(s.partialKept, 0);
  }
}

TEST(PacketUnpack, RawStreamsAndHandshakeClients) {
  kkSocket raw(eSocketType_tcp);
  raw.raw = 1;
  EXPECT_EQ(Feed(raw, {"abc", "", Packet("x")}), (std::vector<std::string>{"abc", Packet("x")}));

  // A server's client waiting for its block takes exactly 16 bytes, then
  // (once connected) packets.
  kkServer server(false);
  kkSocket client(eSocketType_tcp);
  client.ownerServer = &server;
  client.state = kClientGreeted;
  const std::string block = ClientBlock();
  EXPECT_TRUE(Feed(client, {block.substr(0, 10)}).empty());
  const std::vector<std::string> got = Feed(client, {block.substr(10) + "rest"});
  EXPECT_EQ(got, std::vector<std::string>{block});
  client.ownerServer = nullptr;  // not in the server's table
}

}  // namespace
