// Bytes from a WebSocket peer, cut into reads: each read is a length byte
// and that many bytes. The same reads go to a server's client past its
// upgrade (the server's frame reader) and to a client connection (its
// answer and frame reader). The first byte's low bit puts a good 101 answer
// in front, so that the client's frames are reached as often as its answer
// parser. Messages must lie inside what came and stay within the limit,
// the client's text messages must be UTF-8, and the server's blocks are
// given back after each read as the stream reader does. With the first
// byte's second bit, both read within a budget of a few frames a turn, and
// what a turn leaves is taken in the turns after it.
#include <cstdint>
#include <cstring>
#include <vector>

#include "core/errors/console.h"
#include "core/values/utf8.h"
#include "io/digests/base64.h"
#include "net/kk_server.h"
#include "net/kk_socket.h"
#include "net/network_poll.h"
#include "net/tqs_protocol.h"
#include "net/web_socket_client.h"
#include "net/web_socket_frames.h"

namespace {

DummyConsole g_quiet;

bool Inside(const std::vector<uint8_t>& block, const uint8_t* p, int64_t n) {
  return !block.empty() && p >= block.data() && p + n <= block.data() + block.size();
}

void ServerRead(kkSocket& s, std::vector<uint8_t>& read, int32_t perTurn) {
  const uint8_t* cursor = read.data();
  const uint8_t* end = cursor + read.size();
  const uint8_t* message = nullptr;
  int64_t length = 0;
  bool text = false;
  int taken = 0;
  for (int turns = 0; turns < 1 << 16; ++turns) {
    NetReadBudget budget;
    budget.messages = perTurn;
    while (
        s.closeAfterRead == ClientClose::None &&
        s.UnpackWebSocketFrames(&cursor, &end, &message, &length, &text, perTurn > 0 ? &budget : nullptr)) {
      const bool inRead =
          !read.empty() && message >= read.data() && message + length <= read.data() + read.size();
      if (length < 0 || length > kMaxMessageSize ||
          !(inRead || Inside(s.partialFrame, message, length) || Inside(s.reassembly, message, length)))
        __builtin_trap();
      if (++taken > 1 << 20) break;
    }
    if (!s.frameBacklog || s.closeAfterRead != ClientClose::None) break;
    cursor = end = nullptr;  // what the turn left, kept in the partial frame
  }
  s.ReleaseIdleBlocks();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  DebugConsole = &g_quiet;
  if (size == 0) return 0;
  static kkServer* server = new kkServer(true);
  kkSocket client(eSocketType_ws);
  client.ownerServer = server;
  client.state = kClientConnected;

  WebSocketURL url;
  url.host = "example.com";
  const uint8_t key[16] = {};
  WsClientSession session(1, url, "chat", key);
  if (data[0] & 1) {
    char keyText[32];
    Base64_Encode(key, 16, keyText, sizeof keyText);
    const std::string answer =
        "HTTP/1.1 101 Switching Protocols\r\nUpgrade: websocket\r\nConnection: "
        "Upgrade\r\nSec-WebSocket-Accept: " +
        WebSocket_AcceptValue(keyText, std::strlen(keyText)) + "\r\n\r\n";
    session.Take(reinterpret_cast<const uint8_t*>(answer.data()), answer.size());
  }
  const bool budgeted = (data[0] & 2) != 0;
  std::vector<uint8_t> read;
  for (size_t at = 1; at < size;) {
    const size_t length = data[at++];
    const size_t take = length < size - at ? length : size - at;
    const int32_t perTurn = budgeted ? 1 + static_cast<int32_t>(length & 3) : 0;
    // Copies, so the sanitizer sees a read end exactly where the bytes do.
    read.assign(data + at, data + at + take);
    at += take;
    ServerRead(client, read, perTurn);
    std::vector<uint8_t> copy(data + at - take, data + at);
    NetReadBudget budget;
    budget.messages = perTurn;
    session.Take(copy.data(), copy.size(), budgeted ? &budget : nullptr);
    for (int turns = 0; budgeted && session.Backlogged() && turns < 1 << 16; ++turns) {
      budget = NetReadBudget{};
      budget.messages = perTurn;
      session.TakeMore(&budget);
    }
    session.ReleasePong();
  }
  session.TakeEnd();
  for (const WsClientSession::Message& m : session.received) {
    if (m.bytes.size() > static_cast<size_t>(kMaxMessageSize)) __builtin_trap();
    // A server's text message that reached the game is UTF-8.
    if (m.text && !UTF8_IsWellFormed(m.bytes.data(), m.bytes.size())) __builtin_trap();
  }
  return 0;
}
