// Packet mode: every message goes out behind a 12-byte header, and the
// receiving side cuts the byte stream back into the same messages however
// it was split or joined. Raw mode sends and delivers bytes as they are.
//
// The partial-packet buffer holds the start of a message whose rest has not
// come; a message never exceeds kMaxMessageSize, so the buffer never holds
// more than one largest message plus one read.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "core/errors/console.h"
#include "net/kk_server.h"
#include "net/kk_socket.h"
#include "net/network_poll.h"
#include "net/reliable_udp.h"
#include "net/socket_table.h"
#include "net/tqs_protocol.h"
#include "net/web_socket_client.h"

namespace {

bool InsideOf(const std::vector<uint8_t>& block, const uint8_t* p) {
  const auto start = reinterpret_cast<uintptr_t>(block.data());
  const auto at = reinterpret_cast<uintptr_t>(p);
  return !block.empty() && at >= start && at <= start + block.size();
}

enum class Start { Packet, Debugger, Incomplete, Malformed, Foreign };

// What the n bytes at p start with; *total is the whole message's length.
Start Classify(const uint8_t* p, int64_t n, int64_t* total) {
  if (n < 12) return Start::Incomplete;
  const uint32_t magic = Wire_Read32(p);
  const uint32_t second = Wire_Read32(p + 4);
  const int64_t third = Wire_Read32(p + 8);
  if (magic == kPacketMagic && second == kPacketHeaderSize) {
    if (third > kMaxMessageSize) return Start::Malformed;
    *total = third + kPacketHeaderSize;
    return n >= *total ? Start::Packet : Start::Incomplete;
  }
  if (magic == kDebuggerMagic && second == kDebuggerHeaderWord) {
    // The length counts the header; one below it would never move on.
    if (third < 12 || third > kMaxMessageSize) return Start::Malformed;
    *total = third;
    return n >= *total ? Start::Debugger : Start::Incomplete;
  }
  return Start::Foreign;
}

}  // namespace

void NetworkDebug_HexDump(const uint8_t* data, int64_t length) {
  for (int64_t line = 0; line < length; line += 16) {
    const int64_t count = std::min<int64_t>(16, length - line);
    DebugConsole->Output("%08x :: ", static_cast<unsigned>(line));
    for (int64_t i = 0; i < count; ++i) DebugConsole->Output(" %02x", data[line + i]);
    DebugConsole->Output("\t");
    for (int64_t i = 0; i < count; ++i) {
      const unsigned char c = data[line + i];
      const bool shown = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
      DebugConsole->Output(" %c", shown ? c : '.');
    }
    DebugConsole->Output("\n");
  }
}

int32_t kkSocket::SendPacket(const void* data, int32_t size) {
  if (size < 0) return -1;
  const size_t total = static_cast<size_t>(size) + kPacketHeaderSize;
  if (sendBuffer.size() < total) sendBuffer.resize(total);
  Wire_WritePacketHeader(sendBuffer.data(), static_cast<uint32_t>(size));
  if (size > 0) std::memcpy(sendBuffer.data() + kPacketHeaderSize, data, static_cast<size_t>(size));
  if (Network_DebugDump()) {
    DebugConsole->Output("WRI : ");
    NetworkDebug_HexDump(static_cast<const uint8_t*>(data), size);
  }
  return Write(sendBuffer.data(), static_cast<int32_t>(total));
}

int32_t kkSocket::SendDatagram(const char* host, int32_t toPort, const void* data, int32_t size,
                               bool withHeader) {
  if (size < 0) return -1;
  const int32_t header = withHeader ? static_cast<int32_t>(kPacketHeaderSize) : 0;
  if (size > INT32_MAX - header) return -1;
  const int32_t total = size + header;
  if (sendBuffer.size() < static_cast<size_t>(total)) sendBuffer.resize(static_cast<size_t>(total));
  if (withHeader) Wire_WritePacketHeader(sendBuffer.data(), static_cast<uint32_t>(size));
  if (size > 0) std::memcpy(sendBuffer.data() + header, data, static_cast<size_t>(size));
  const int32_t result = SendTo(host, toPort, sendBuffer.data(), total);
  return result < 0 ? result : total;
}

bool kkSocket::KeepIn(std::vector<uint8_t>* block, int64_t* kept, const uint8_t* from, int64_t n) {
  if (!InsideOf(*block, from) && block->size() < static_cast<size_t>(n))
    block->resize(static_cast<size_t>(n));
  if (n > 0 && from != block->data()) std::memmove(block->data(), from, static_cast<size_t>(n));
  *kept = n;
  return false;
}

void kkSocket::JoinKept(std::vector<uint8_t>* block, int64_t* kept, const uint8_t** cursor,
                        const uint8_t** end) {
  if (*kept <= 0) return;
  const int64_t n = *end - *cursor;
  const size_t whole = static_cast<size_t>(*kept + n);
  if (block->size() < whole) block->resize(whole);
  if (n > 0) std::memcpy(block->data() + *kept, *cursor, static_cast<size_t>(n));
  *cursor = block->data();
  *end = *cursor + whole;
  *kept = 0;
}

bool kkSocket::UnpackTQS(const uint8_t** cursor, const uint8_t** end, const uint8_t** message,
                         int64_t* length) {
  JoinKept(&partialPacket, &partialKept, cursor, end);
  const int64_t n = *end - *cursor;
  const uint8_t* c = *cursor;
  const bool stream = Socket_IsStreamType(type);
  auto take = [&](const uint8_t* start, int64_t size, int64_t advance) {
    *message = start;
    *length = size;
    *cursor = c + advance;
    return true;
  };

  if (ownerServer && state == kClientGreeted) {
    if (n < kClientBlockSize) return KeepIn(&partialPacket, &partialKept, c, n);
    return take(c, kClientBlockSize, kClientBlockSize);
  }
  if ((ownerServer && state == kClientUpgrading) || (raw && stream)) {
    if (n == 0) return false;
    return take(c, n, n);
  }

  int64_t total = 0;
  const Start kind = Classify(c, n, &total);
  switch (kind) {
    case Start::Packet:
      return take(c + kPacketHeaderSize, total - kPacketHeaderSize, total);
    case Start::Debugger:
      return take(c, total, total);
    case Start::Malformed:
    case Start::Foreign:
      if (stream) {
        DebugConsole->Output(
            "WARNING: Discarding malformed data on socket %d - are you mixing raw/non-raw network "
            "APIs?\n",
            id);
        *cursor = *end;
        // A peer that announces what no message may be is not speaking our
        // protocol: a server lets it go.
        if (ownerServer && kind == Start::Malformed) closeAfterRead = ClientClose::Disconnect;
        return false;
      }
      break;
    case Start::Incomplete:
      break;
  }
  if (!stream) return n > 0 && take(c, n, n);
  return KeepIn(&partialPacket, &partialKept, c, n);
}

void kkSocket::HandOn(kkServer* server, const uint8_t* data, int64_t length, const int32_t* messageType) {
  if (server) {
    server->HandleClientData(this, data, length, messageType);
  } else {
    DeliverMessage(length, data, messageType);
  }
}

bool kkSocket::CutPackets(kkServer* server, const uint8_t* at, const uint8_t* stop,
                          const int32_t* messageType, NetReadBudget* budget) {
  const uint8_t* message = nullptr;
  int64_t length = 0;
  packetBacklog = false;
  while (closeAfterRead == ClientClose::None) {
    if (budget->messages <= 0) {
      KeepIn(&partialPacket, &partialKept, at, stop - at);
      packetBacklog = partialKept > 0;
      if (messageType) backlogMessageType = *messageType;
      return !packetBacklog;
    }
    if (!UnpackTQS(&at, &stop, &message, &length)) return true;
    --budget->messages;
    HandOn(server, message, length, messageType);
  }
  return true;
}

// A raw server's client hands each WebSocket message on as it is (an empty
// one too); a packet server's cuts packets out of the messages' bytes.
void kkSocket::CutFrames(kkServer* server, const uint8_t* cursor, const uint8_t* end, NetReadBudget* budget) {
  auto keepRest = [&] {
    KeepIn(&partialFrame, &partialFrameKept, cursor, end - cursor);
    frameBacklog = partialFrameKept > 0;
  };
  if (packetBacklog && !CutPackets(server, nullptr, nullptr, &backlogMessageType, budget)) return keepRest();
  const uint8_t* frame = nullptr;
  int64_t frameLength = 0;
  bool text = false;
  while (closeAfterRead == ClientClose::None &&
         UnpackWebSocketFrames(&cursor, &end, &frame, &frameLength, &text, budget)) {
    const int32_t messageType = text ? 2 : 1;
    if (raw) {
      HandOn(server, frame, frameLength, &messageType);
    } else if (!CutPackets(server, frame, frame + frameLength, &messageType, budget)) {
      return keepRest();
    }
  }
}

ReadTurn kkSocket::ReadStream(kkServer* server, NetReadBudget* budget) {
  if (Socket_IsWebSocketType(type) && !ownerServer)
    return ReadWebSocketClient() ? ReadTurn::More : ReadTurn::Idle;
  if (receiveBuffer.empty()) return ReadTurn::Idle;
  if (receiveBuffer.size() < static_cast<size_t>(kNetReadChunk)) receiveBuffer.resize(kNetReadChunk);
  // Asked at each read: the upgrade may end within this turn.
  auto cut = [&](const uint8_t* from, const uint8_t* to) {
    if (Socket_IsWebSocketType(type) && state != kClientUpgrading) {
      CutFrames(server, from, to, budget);
    } else {
      CutPackets(server, from, to, nullptr, budget);
    }
  };
  auto backlog = [&] { return frameBacklog || packetBacklog; };
  if (backlog()) cut(nullptr, nullptr);
  ReadTurn turn = ReadTurn::More;
  while (!backlog() && !budget->Spent() && closeAfterRead == ClientClose::None) {
    // A script's own socket may block: it reads only what is there. A
    // server's client never blocks, and a read finds out whether it went.
    const int32_t available = BytesAvailable();
    if (available <= 0 && !ownerServer) {
      turn = ReadTurn::Idle;
      break;
    }
    int32_t want = static_cast<int32_t>(receiveBuffer.size());
    if (available > 0) want = std::min(want, available);
    want = static_cast<int32_t>(std::min<int64_t>(want, std::max<int64_t>(budget->bytes, 1)));
    const int32_t got = Read(receiveBuffer.data(), want);
    if (got == 0 || (got < 0 && platform::Socket_LastError() != platform::SocketError::WouldBlock &&
                     platform::Socket_LastError() != platform::SocketError::Interrupted)) {
      turn = ReadTurn::Ended;
      break;
    }
    if (got < 0) {
      turn = ReadTurn::Idle;
      break;
    }
    budget->bytes -= got;
    cut(receiveBuffer.data(), receiveBuffer.data() + got);
    if (got < want) {
      turn = backlog() ? ReadTurn::More : ReadTurn::Idle;
      break;
    }
  }
  ReleaseIdleBlocks();
  return turn;
}

void kkSocket::ReleaseIdleBlocks() {
  Network_ReleaseIdle(&partialPacket, partialKept);
  Network_ReleaseIdle(&partialFrame, partialFrameKept);
  Network_ReleaseIdle(&reassembly, assembled);
}

// A client WebSocket's messages come whole from its connection; each is cut
// once, as a datagram is. What is left waits for the next frame (the client
// counts what it reads against the frame's budget itself).
bool kkSocket::ReadWebSocketClient() {
  if (!webSocketClient) return false;
  const uint8_t* data = nullptr;
  size_t size = 0;
  bool text = false;
  bool any = false;
  int64_t bytes = 0;
  for (int32_t n = 0; n < kNetMessagesPerFrame && bytes < kNetBytesPerFrame && webSocketClient &&
                      webSocketClient->Receive(&data, &size, &text);
       ++n) {
    any = true;
    bytes += static_cast<int64_t>(size);
    const int32_t messageType = text ? 2 : 1;
    const uint8_t* cursor = data;
    const uint8_t* end = data + size;
    const uint8_t* message = nullptr;
    int64_t length = 0;
    // A raw socket's message is the message as it came, an empty one too.
    if (raw) {
      DeliverMessage(static_cast<int64_t>(size), data, &messageType);
    } else if (UnpackTQS(&cursor, &end, &message, &length)) {
      DeliverMessage(length, message, &messageType);
    } else {
      DebugConsole->Output("Got a WebSocket message, but UnpackTQS() didn't like it, dropping!\n");
    }
  }
  return any;
}

void kkSocket::ReadDatagrams(NetReadBudget* budget) {
  if (handle == platform::kInvalidSocket || receiveBuffer.empty()) return;
  // Readiness rather than the byte count decides: an empty datagram counts
  // nothing yet must be read, or it would hold up every one behind it.
  while (!budget->Spent()) {
    platform::SocketPollEntry entry;
    entry.handle = handle;
    entry.wantRead = true;
    if (platform::Socket_Poll(&entry, 1, 0) <= 0 || !entry.readable) break;
    while (static_cast<size_t>(BytesAvailable()) > receiveBuffer.size())
      receiveBuffer.resize(receiveBuffer.size() + 32768);
    const char* text = "";
    int32_t from = 0;
    const int32_t got =
        ReadFrom(receiveBuffer.data(), static_cast<int32_t>(receiveBuffer.size()), &text, &from);
    --budget->messages;
    if (got <= 0) break;
    budget->bytes -= got;
    std::snprintf(addressText, sizeof addressText, "%s", text);
    port = from;
    const uint8_t* cursor = receiveBuffer.data();
    const uint8_t* end = cursor + got;
    if (reliableUdp) {
      cursor = Rely_Unpack(id, cursor, got, text, from);
      if (!cursor) continue;
    }
    const uint8_t* message = nullptr;
    int64_t length = 0;
    if (UnpackTQS(&cursor, &end, &message, &length)) {
      DeliverMessage(length, message, nullptr);
    } else {
      DebugConsole->Output("Got a UDP packet, but UnpackTQS() didn't like it, dropping!\n");
    }
  }
}
