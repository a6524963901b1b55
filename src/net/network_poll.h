#pragma once
// The per-frame poll and the networking events. Sockets never call scripts:
// what happened becomes event 68 with a ds_map in async_load, delivered at
// the next asynchronous stage.
#include <cstddef>
#include <cstdint>
#include <vector>

constexpr int32_t kNetworkingEvent = 68;

// What the whole process takes from the network in one frame, all servers
// and sockets together: at most so many messages (every WebSocket frame,
// control frames too, every packet and every datagram counts one) and
// bytes, read in chunks; the rest waits in the system's buffers, in order,
// so that a flood of small messages from many peers at once neither holds a
// frame up nor piles up memory. A server's clients share it in turns of at
// most a chunk and kNetTurnMessages, so that one flooding client cannot
// starve the others; the walk over the sockets starts each frame after the
// one that spent the last frame's budget. A server accepts at most so many
// waiting connections a frame.
constexpr int32_t kNetMessagesPerFrame = 1000;
constexpr int64_t kNetBytesPerFrame = int64_t{1} << 20;
constexpr int32_t kNetReadChunk = 16384;
constexpr int32_t kNetTurnMessages = 64;
constexpr int32_t kNetAcceptsPerFrame = 64;

struct NetReadBudget {
  int32_t messages = kNetMessagesPerFrame;
  int64_t bytes = kNetBytesPerFrame;
  bool Spent() const { return messages <= 0 || bytes <= 0; }
  // One turn's share of this budget, and what a turn used given back.
  NetReadBudget Turn() const;
  void Spend(const NetReadBudget& turn, const NetReadBudget& left);
};
// The process's budget for this frame; the sockets stage renews it.
NetReadBudget& Network_FrameBudget();
// What a read may take now: the frame's budget inside the sockets stage;
// outside it (a builtin's send, a synchronous connect's wait), one turn of
// its own in *own, so that such a read always moves on but by little.
NetReadBudget* Network_ReadBudget(NetReadBudget* own);

// Bytes of whole messages a connection may hold unsent, waiting for its
// peer to take them on later frames; past it a server lets the client go,
// and a socket of the script's own refuses the message.
constexpr size_t kNetMaxUnsent = static_cast<size_t>(int64_t{128} << 20);
size_t& Network_MaxUnsent();  // kNetMaxUnsent; tests lower it

// A connection's receive-side blocks (the start of a packet or frame still
// coming, a message put together from frames) grow to the largest thing the
// peer sent. Once a read leaves no more than this in one, it gives the rest
// back, so that one burst does not hold its memory for the connection's
// life, while ordinary traffic never reallocates.
constexpr size_t kNetIdleCapacity = 65536;
// The block's first used bytes are all it holds that matters: past the idle
// capacity, it is made anew with just those bytes.
void Network_ReleaseIdle(std::vector<uint8_t>* block, int64_t used);

// The frame's sockets stage: connection progress and handshakes, servers,
// and reading every plain socket, under "SocketMutex" for the whole pass.
void Network_Update();
// Every server once (a synchronous connect keeps them served while it waits).
void Network_PollServers();

// Type 1 (connected) or 2 (disconnected) for a server's client.
void Network_QueueConnectEvent(int32_t serverId, int32_t socketId, int32_t port, int32_t otherPort,
                               const char* ip, bool connected);
// Type 3: a message in its own buffer (deleted after the event).
void Network_QueueDataEvent(int32_t socketId, int32_t buffer, int64_t size, const int32_t* messageType);
// Type 4: the end of an asynchronous connect.
void Network_QueueConnectResultEvent(int32_t socketId, bool succeeded);
