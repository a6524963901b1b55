// The per-frame poll and the four networking event maps.
//
// Lock order: "SocketMutex", then "DsMutex" while a map is built. "DsMutex"
// is let go before the map is queued, because queuing takes "HttpMutex"
// before "DsMutex" and other threads queue records too.
#include "net/network_poll.h"

#include <algorithm>
#include <cstring>

#include "core/buffers/value_buffer.h"
#include "core/errors/console.h"
#include "core/events/async_queue.h"
#include "core/memory/mutex.h"
#include "core/time/timing.h"
#include "ds/collections/ds_map.h"
#include "ds/collections/ds_registry.h"
#include "io/buffers/buffer_table.h"
#include "net/kk_server.h"
#include "net/kk_socket.h"
#include "net/reliable_udp.h"
#include "net/socket_closing.h"
#include "net/socket_table.h"
#include "net/tqs_protocol.h"
#include "net/web_socket_client.h"

namespace {

enum : int32_t { kConnected = 1, kDisconnected = 2, kData = 3, kConnectResult = 4 };

// The address and port an event names for an id: its socket's, or its
// server's listening socket's.
const kkSocket* EventSocket(int32_t id) {
  const SocketTableEntry* e = Socket_EntryInUse(id);
  if (!e) return nullptr;
  if (e->socket) return e->socket;
  return e->server ? e->server->listening : nullptr;
}

void AddPlace(int32_t map, const kkSocket* s) {
  DsMap_AddString(map, "ip", s ? s->addressText : "");
  DsMap_AddReal(map, "port", s ? s->port : 0);
}

// A new map with its keys added in order under "DsMutex", which is let go
// before the caller queues it.
template <typename Fill>
int32_t BuildMap(Fill fill) {
  ScopedLock ds(DsMutex_Get());
  const int32_t map = DsMap_Create();
  fill(map);
  return map;
}

}  // namespace

NetReadBudget NetReadBudget::Turn() const {
  NetReadBudget turn;
  turn.messages = std::min(messages, kNetTurnMessages);
  turn.bytes = std::min<int64_t>(bytes, kNetReadChunk);
  return turn;
}

void NetReadBudget::Spend(const NetReadBudget& turn, const NetReadBudget& left) {
  messages -= turn.messages - left.messages;
  bytes -= turn.bytes - left.bytes;
}

size_t& Network_MaxUnsent() {
  static size_t bound = kNetMaxUnsent;
  return bound;
}

NetReadBudget& Network_FrameBudget() {
  static NetReadBudget budget;
  return budget;
}

namespace {
bool g_polling = false;
}  // namespace

NetReadBudget* Network_ReadBudget(NetReadBudget* own) {
  if (g_polling) return &Network_FrameBudget();
  *own = NetReadBudget{}.Turn();
  return own;
}

void Network_ReleaseIdle(std::vector<uint8_t>* block, int64_t used) {
  if (block->capacity() <= kNetIdleCapacity || used > static_cast<int64_t>(kNetIdleCapacity)) return;
  std::vector<uint8_t> kept;
  kept.reserve(static_cast<size_t>(kNetReadChunk));
  kept.assign(block->begin(), block->begin() + used);
  block->swap(kept);
}

void Network_QueueConnectEvent(int32_t serverId, int32_t socketId, int32_t port, int32_t otherPort,
                               const char* ip, bool connected) {
  const int32_t map = BuildMap([&](int32_t m) {
    DsMap_AddReal(m, "type", connected ? kConnected : kDisconnected);
    DsMap_AddReal(m, "id", serverId);
    DsMap_AddReal(m, "socket", socketId);
    DsMap_AddReal(m, "port", port);
    DsMap_AddReal(m, "other_port", otherPort);
    DsMap_AddString(m, "ip", ip ? ip : "");
  });
  Async_QueueEvent(map, kNetworkingEvent);
}

void Network_QueueDataEvent(int32_t socketId, int32_t buffer, int64_t size, const int32_t* messageType) {
  SocketLock lock;
  const int32_t map = BuildMap([&](int32_t m) {
    DsMap_AddReal(m, "type", kData);
    DsMap_AddReal(m, "id", socketId);
    DsMap_AddReal(m, "buffer", buffer);
    DsMap_AddReal(m, "size", static_cast<double>(size));
    AddPlace(m, EventSocket(socketId));
    if (messageType) DsMap_AddReal(m, "message_type", *messageType);
  });
  Async_QueueEventWithBuffer(map, buffer, kNetworkingEvent);
}

void Network_QueueConnectResultEvent(int32_t socketId, bool succeeded) {
  SocketLock lock;
  const int32_t map = BuildMap([&](int32_t m) {
    DsMap_AddReal(m, "type", kConnectResult);
    DsMap_AddReal(m, "socket", socketId);
    DsMap_AddReal(m, "id", socketId);
    DsMap_AddReal(m, "succeeded", succeeded ? 1 : 0);
    AddPlace(m, EventSocket(socketId));
  });
  Async_QueueEvent(map, kNetworkingEvent);
}

void kkSocket::DeliverMessage(int64_t length, const uint8_t* data, const int32_t* messageType) {
  if (!data) data = receiveBuffer.data();
  if (length < 0 || length > INT32_MAX) return;
  if (Network_DebugDump()) {
    DebugConsole->Output("RCV : ");
    NetworkDebug_HexDump(data, length);
  }
  const auto size = static_cast<int32_t>(length);
  const int32_t buffer = Buffer_Create(size, buffer_fixed, 1);
  IBuffer* b = Buffer_Get(buffer);
  if (!b) return;
  if (size > 0) std::memcpy(b->data, data, static_cast<size_t>(size));
  b->usedSize = size < b->size ? size : b->size;
  Network_QueueDataEvent(id, buffer, length, messageType);
}

// The connection stands: the handshake follows, or the result is queued.
void kkSocket::ConnectionMade() {
  if (handshakeWanted) {
    handshakeStep = 0;
    handshakePending = 1;
  } else {
    Network_QueueConnectResultEvent(id, true);
  }
}

void kkSocket::UpdateConnection() {
  const int64_t now = Timing_Time();
  const bool within = (now - connectStart) / 1000 <= Network_ConnectTimeout();
  if (asyncConnecting) {
    const int32_t progress = CheckConnect();
    if (progress == 0 && !within) {
      DebugConsole->Output("Socket(%d): Socket connection timed out (start=%lld, now=%lld)\n", id,
                           static_cast<long long>(connectStart), static_cast<long long>(now));
    }
    if (progress < 0 || (progress == 0 && !within)) {
      asyncConnecting = 0;
      Close();
      Network_QueueConnectResultEvent(id, false);
    } else if (progress == 1) {
      asyncConnecting = 0;
      ConnectionMade();
    }
  }
  if (webSocketConnecting && webSocketClient) {
    const uint8_t progress = webSocketClient->PollConnect();
    if (progress == 0 && !within) {
      DebugConsole->Output("Socket(%d): WebSocket connection timed out (start=%lld, now=%lld)\n", id,
                           static_cast<long long>(connectStart), static_cast<long long>(now));
    }
    if (progress == 2 || (progress == 0 && !within)) {
      DropWebSocketClient();
      Network_QueueConnectResultEvent(id, false);
    } else if (progress == 1) {
      webSocketConnecting = 0;
      ConnectionMade();
    }
  }
  if (handshakePending) {
    const int32_t step = ProcessTQSHandshake();
    if (step == 0) {
      DropWebSocketClient();
      Close();
      handshakePending = 0;
      Network_QueueConnectResultEvent(id, false);
    } else if (step == 2) {
      handshakePending = 0;
      Network_QueueConnectResultEvent(id, true);
    }
  }
}

void Network_PollServers() {
  SocketLock lock;
  for (int32_t id = 0; id < kSocketTableSize; ++id) {
    SocketTableEntry* e = Socket_Entry(id);
    if (e->inUse && e->server) e->server->Process();
  }
}

void Network_Update() {
  const bool changed = Network_RefreshInterfaces();
  SocketLock lock;
  NetReadBudget& budget = Network_FrameBudget();
  budget = NetReadBudget{};
  g_polling = true;
  // The walk starts after the entry that spent the last frame's budget, so
  // that no socket or server is always served first.
  static int32_t first = 0;
  const int32_t start = first;
  for (int32_t k = 0; k < kSocketTableSize; ++k) {
    const int32_t id = (start + k) % kSocketTableSize;
    SocketTableEntry* e = Socket_Entry(id);
    if (!e->inUse) continue;
    const bool spent = budget.Spent();
    if (kkServer* server = e->server) {
      if (changed && server->listening && server->listening->multicast)
        server->listening->SyncMulticastGroups(Network_LinkLocalInterfaces());
      server->Process(&budget);
    } else if (kkSocket* s = e->socket) {
      if (changed && s->multicast) s->SyncMulticastGroups(Network_LinkLocalInterfaces());
      s->UpdateConnection();
      if (e->acceptedClient) continue;
      s->FlushUnsent();
      if (!s->HasReceiveBuffer() || s->asyncConnecting || s->webSocketConnecting || s->handshakePending)
        continue;
      if (Socket_IsStreamType(s->type)) {
        NetReadBudget turn = budget;
        s->ReadStream(nullptr, &turn);
        budget = turn;
      } else if (Socket_IsDatagramType(s->type)) {
        s->ReadDatagrams(&budget);
      }
    }
    if (!spent && budget.Spent()) first = (id + 1) % kSocketTableSize;
  }
  g_polling = false;
  Network_StepClosing();
  Rely_Update();
}
