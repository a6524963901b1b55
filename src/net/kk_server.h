#pragma once
// A server: one listening socket and the clients it accepted. Stream
// servers accept, greet packet-mode clients and read them; datagram servers
// read datagrams on their own socket. Polled once per frame, and while a
// synchronous connect waits.
#include <cstdint>
#include <vector>

class IBuffer;
class kkSocket;
struct NetReadBudget;

// What the debugger's own server tells the debugger that started it, given
// with Start (the one server that calls up): its client logged in, went
// away, or sent a debugger packet.
struct kkServerDebugger {
  void (*connected)();
  void (*disconnected)();
  void (*packet)(kkSocket* client, IBuffer* buffer, const uint8_t* data, int64_t length);
};

// The sockets a server polls, in fixed slots (the listening socket first).
class ClientTable {
 public:
  static constexpr int32_t kCapacity = 1024;
  // Into the first empty slot unless it is there already; false when full.
  bool Add(kkSocket* socket);
  // Whether the socket had a slot.
  bool Remove(kkSocket* socket);
  kkSocket* slots[kCapacity] = {};
};

class kkServer {
 public:
  explicit kkServer(bool raw);
  ~kkServer();
  kkServer(const kkServer&) = delete;
  kkServer& operator=(const kkServer&) = delete;

  // 0, or the failing step's result. A debugger (null for any other
  // server) makes the debugger's server, on the loopback only.
  int32_t Start(int32_t type, int32_t port, int32_t maximum, const kkServerDebugger* debugger);
  void SetId(int32_t id);
  // Reads within the budget, the frame's of the whole process; without
  // one (the debugger's server, a synchronous connect's waits) within a
  // frame's budget of its own.
  void Process(NetReadBudget* budget = nullptr);
  // Data a client sent. messageType null: none.
  void HandleClientData(kkSocket* client, const uint8_t* data, int64_t length, const int32_t* messageType);
  bool RemoveClient(kkSocket* socket);
  // The first data of a client in state 4: its HTTP upgrade request.
  void HandleWebSocketUpgrade(kkSocket* client, const uint8_t* data, int64_t length);
  void DropLateClients();

  kkSocket* listening = nullptr;
  ClientTable* clients = nullptr;
  ClientTable* working = nullptr;
  std::vector<uint8_t> receiveBuffer;
  int32_t debuggerBufferSize = 131072;
  int32_t id = -1;
  uint8_t reserved = 0;
  uint8_t raw = 0;
  // How long a client may take to log in or finish its upgrade.
  int64_t loginTimeoutMicros = 10'000'000;
  int32_t type = 0;
  int32_t maximumClients = 1014;
  int32_t clientCount = 0;
  // The slot whose client reads first in the next frame: the one after the
  // client that spent the last budget.
  int32_t firstSlot = 0;
  const kkServerDebugger* debuggerLink = nullptr;  // the debugger's server only

 private:
  void ProcessStream(NetReadBudget* budget);
  void ProcessDatagrams(NetReadBudget* budget);
  // Sends what waits for every client; lets go of those whose connection
  // failed or who took too little for too long.
  void FlushClients();
  void AcceptClient();
  void Refuse(kkSocket* client);
  void DisconnectClient(kkSocket* client);
  // Takes a client out without an event (a failed login or greeting).
  void DropClient(kkSocket* client);
  void HandleClientBlock(kkSocket* client, const uint8_t* data, int64_t length);
};
