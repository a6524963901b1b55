#include "net/socket_table.h"

#include <set>
#include <string>

#include "core/errors/console.h"
#include "core/memory/mutex.h"
#include "net/kk_server.h"
#include "net/kk_socket.h"
#include "net/network_builtins.h"
#include "net/network_poll.h"
#include "net/reliable_udp.h"
#include "net/socket_closing.h"
#include "net/web_socket_frames.h"

uint8_t g_network_async_connect = 0;

namespace {

SocketTableEntry g_table[kSocketTableSize];
int32_t g_lastSocketError = 0;
int32_t g_connectTimeout = 50000;
bool g_debugDump = false;
bool g_winsockStarted = false;

void ClearEntry(SocketTableEntry& e) {
  e.inUse = 0;
  e.acceptedClient = 0;
  e.socket = nullptr;
  e.server = nullptr;
}

// A server's release takes every client it accepted with it.
void ReleaseServer(kkServer* server) {
  for (SocketTableEntry& e : g_table) {
    if (!e.acceptedClient || !e.socket || !server->RemoveClient(e.socket)) continue;
    e.acceptedClient = 0;
    e.socket->Goodbye(kWsCloseGoingAway);
    delete e.socket;
    ClearEntry(e);
  }
  delete server;
}

void ReleaseSocket(kkSocket* socket) {
  for (SocketTableEntry& e : g_table) {
    if (e.inUse && e.server) e.server->RemoveClient(socket);
  }
  socket->Goodbye(kWsCloseNormal);
  socket->state = kClientClosed;
  delete socket;
}

}  // namespace

SocketTableEntry* Socket_Entry(int32_t id) {
  return id >= 0 && id < kSocketTableSize ? &g_table[id] : nullptr;
}

SocketTableEntry* Socket_EntryInUse(int32_t id) {
  SocketTableEntry* e = Socket_Entry(id);
  return e && e->inUse ? e : nullptr;
}

Mutex* Socket_Mutex() {
  static Mutex* mutex = new Mutex("SocketMutex");
  return mutex;
}

void SocketLock_Enter() {
  Socket_Mutex()->Lock();
}

void SocketLock_Leave() {
  Socket_Mutex()->Unlock();
}

int32_t Socket_AllocId() {
  SocketLock lock;
  for (int32_t id = 0; id < kSocketTableSize; ++id) {
    SocketTableEntry& e = g_table[id];
    if (e.inUse) continue;
    ClearEntry(e);
    e.inUse = 1;
    return id;
  }
  return -1;
}

void Socket_FreeId(int32_t id) {
  if (id >= kSocketTableSize) {
    DebugConsole->Output("FreeSocket: Specified socket %d invalid\n", id);
    return;
  }
  if (id < 0) return;
  SocketLock lock;
  SocketTableEntry& e = g_table[id];
  if (!e.inUse) return;
  kkServer* server = e.server;
  kkSocket* socket = e.socket;
  ClearEntry(e);
  if (server) ReleaseServer(server);
  if (socket) {
    Rely_ForgetSocket(id);
    ReleaseSocket(socket);
  }
}

int32_t FreeSocket(kkSocket* socket) {
  SocketLock lock;
  for (int32_t id = 0; id < kSocketTableSize; ++id) {
    if (g_table[id].inUse && g_table[id].socket == socket) {
      Socket_FreeId(id);
      return id;
    }
  }
  return -1;
}

void Network_Init() {
  {
    SocketLock lock;
    for (SocketTableEntry& e : g_table) ClearEntry(e);
  }
  Network_RegisterBuiltins();
}

void Network_Shutdown() {
  for (int32_t id = 0; id < kSocketTableSize; ++id) {
    SocketLock lock;
    if (g_table[id].inUse) Socket_FreeId(id);
  }
  SocketLock lock;
  Network_FinishClosing();
}

int32_t& Socket_LastSocketError() {
  return g_lastSocketError;
}

int32_t& Network_ConnectTimeout() {
  return g_connectTimeout;
}

bool& Network_DebugDump() {
  return g_debugDump;
}

void Socket_StartWinsock() {
  if (g_winsockStarted) return;
  g_winsockStarted = true;
  if (const int error = platform::Socket_WatchInterfaces(); error != 0)
    DebugConsole->Output("Unable to register for network interface change events (%u)\n",
                         static_cast<unsigned>(error));
}

bool Socket_WinsockStarted() {
  return g_winsockStarted;
}

void Network_SayOnce(const char* text) {
  static std::set<std::string> said;
  if (said.insert(text).second) DebugConsole->Output("%s", text);
}
