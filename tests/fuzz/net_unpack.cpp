// Bytes from a peer, cut into reads: each read is a length byte and that
// many bytes. The same reads go to a packet-mode stream, to a server's
// client that first owes its 16-byte login block, and (one datagram a read)
// to a datagram socket. Every message must lie inside what came, and the
// partial buffer never holds more than one largest message and one read.
#include <cstdint>
#include <vector>

#include "core/errors/console.h"
#include "net/kk_server.h"
#include "net/kk_socket.h"
#include "net/tqs_protocol.h"

namespace {

DummyConsole g_quiet;

// Takes every message of one read; traps on a message outside the bytes.
void Drain(kkSocket& s, const uint8_t* read, size_t length, bool once) {
  const uint8_t* cursor = read;
  const uint8_t* end = read + length;
  const uint8_t* message = nullptr;
  int64_t size = 0;
  for (int taken = 0; s.UnpackTQS(&cursor, &end, &message, &size); ++taken) {
    const uint8_t* low = message;
    const uint8_t* high = message + size;
    const bool inRead = low >= read && high <= read + length;
    const bool inPartial = !s.partialPacket.empty() && low >= s.partialPacket.data() &&
                           high <= s.partialPacket.data() + s.partialPacket.size();
    if (size < 0 || !(inRead || inPartial) || cursor > end) __builtin_trap();
    if (s.ownerServer && s.state == kClientGreeted) s.state = kClientConnected;  // logged in
    if (once || taken > 1 << 20) break;
  }
  if (s.partialKept > kMaxMessageSize + kPacketHeaderSize + 256) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  DebugConsole = &g_quiet;
  static kkServer* server = new kkServer(false);
  kkSocket stream(eSocketType_tcp);
  kkSocket client(eSocketType_tcp);
  client.ownerServer = server;
  client.state = kClientGreeted;
  kkSocket datagram(eSocketType_udp);
  std::vector<uint8_t> read;
  for (size_t at = 0; at < size;) {
    const size_t length = data[at++];
    const size_t take = length < size - at ? length : size - at;
    // A copy, so the sanitizer sees a read end exactly where the bytes do.
    read.assign(data + at, data + at + take);
    at += take;
    Drain(stream, read.data(), read.size(), false);
    Drain(client, read.data(), read.size(), false);
    Drain(datagram, read.data(), read.size(), true);
  }
  return 0;
}
