#pragma once
// The process-wide socket table: every endpoint a script can name is one of
// its 1024 entries, holding either a socket (a client, a datagram endpoint or
// a server's accepted client) or a server. "SocketMutex" guards the table and
// everything reachable from it; it is re-entrant, so operations that take it
// may call each other.
#include <cstdint>

class Mutex;
class kkServer;
class kkSocket;

constexpr int32_t kSocketTableSize = 1024;

struct SocketTableEntry {
  uint8_t inUse = 0;
  uint8_t acceptedClient = 0;  // a server's client: its server reads it, the poll does not
  kkSocket* socket = nullptr;
  kkServer* server = nullptr;
};

// The entry of an id, null outside 0 to 1023.
SocketTableEntry* Socket_Entry(int32_t id);
// The entry of an id that is in use, else null.
SocketTableEntry* Socket_EntryInUse(int32_t id);

// The lowest free id (marked in use, both pointers cleared); -1 when all
// 1024 are taken.
int32_t Socket_AllocId();
// Releases an id with whatever it holds: a server takes its accepted clients
// with it; a socket leaves every server's clients. Destroying never queues an
// event. An id above 1023 is logged; a free one is passed over.
void Socket_FreeId(int32_t id);
// Releases the entry holding this socket; its id, or -1 when none holds it.
int32_t FreeSocket(kkSocket* socket);

// Clears the table and registers the network builtins (the world's update
// pass polls the sockets, Network_Update).
void Network_Init();
// Releases every entry in use (shutdown).
void Network_Shutdown();

Mutex* Socket_Mutex();
void SocketLock_Enter();
void SocketLock_Leave();
class SocketLock {
 public:
  SocketLock() { SocketLock_Enter(); }
  ~SocketLock() { SocketLock_Leave(); }
  SocketLock(const SocketLock&) = delete;
  SocketLock& operator=(const SocketLock&) = delete;
};

// The result of the last name resolution or connect (0 after each socket's
// construction).
int32_t& Socket_LastSocketError();

// Settings: the connect timeout bounds a TCP connect and each handshake step.
int32_t& Network_ConnectTimeout();  // milliseconds, 50,000
extern uint8_t g_network_async_connect;
// "-networkdebug": delivered messages and sent packets are dumped.
bool& Network_DebugDump();

// Winsock's start-up has no counterpart here beyond watching the system's
// interface changes; the flag says the first attempt was made.
void Socket_StartWinsock();
bool Socket_WinsockStarted();

// Says once on the debug console that a feature is not here yet (each
// distinct text once).
void Network_SayOnce(const char* text);
