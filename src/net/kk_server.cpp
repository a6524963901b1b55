#include "net/kk_server.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "core/buffers/value_buffer.h"
#include "core/errors/console.h"
#include "net/kk_socket.h"
#include "net/network_poll.h"
#include "net/socket_table.h"
#include "net/tqs_protocol.h"
#include "platform/clock.h"

using namespace platform;

namespace {

bool DatagramWaiting(SocketHandle handle) {
  SocketPollEntry entry;
  entry.handle = handle;
  entry.wantRead = true;
  return Socket_Poll(&entry, 1, 0) > 0 && entry.readable;
}

}  // namespace

bool ClientTable::Add(kkSocket* socket) {
  for (kkSocket* s : slots) {
    if (s == socket) return true;
  }
  for (kkSocket*& s : slots) {
    if (!s) {
      s = socket;
      return true;
    }
  }
  return false;
}

bool ClientTable::Remove(kkSocket* socket) {
  for (kkSocket*& s : slots) {
    if (s == socket) {
      s = nullptr;
      return true;
    }
  }
  return false;
}

kkServer::kkServer(bool raw) : raw(raw ? 1 : 0) {
  receiveBuffer.assign(65536, 0);
  Socket_StartWinsock();
}

kkServer::~kkServer() {
  delete listening;
  delete clients;
  delete working;
}

int32_t kkServer::Start(int32_t socketType, int32_t listenPort, int32_t maximum,
                        const kkServerDebugger* link) {
  const bool debugger = link != nullptr;
  debuggerLink = link;
  maximumClients = maximum;
  type = socketType;
  if (socketType < 0 || socketType == eSocketType_bluetooth || socketType > eSocketType_wss) return -1;
  delete listening;
  listening = new kkSocket(socketType);
  listening->debugger = debugger ? 1 : 0;
  listening->CreateHandle();
  auto fail = [this](const char* text, int32_t result) {
    DebugConsole->Output("%s", text);
    delete listening;
    listening = nullptr;
    return result;
  };
  if (listening->handle == kInvalidSocket) return fail("Error: Can't open main server socket\n", -1);
  // The debugger's server answers anyone who knows the fixed handshake and
  // can then read and change the game: it listens on the loopback only.
  if (const int32_t bound = listening->Bind(listenPort, debugger); bound != 0)
    return fail("cannot bind port ", bound);
  if (Socket_IsStreamType(socketType)) {
    // Room in the system's queue for every client the server may take.
    const int32_t backlog = std::clamp(maximum + 1, 16, 4096);
    if (const int32_t listened = listening->Listen(backlog); listened != 0)
      return fail("cannot listen on selected port", listened);
  } else {
    listening->debuggerBuffer = new Buffer_Standard(debuggerBufferSize, buffer_grow, 1);
  }
  // Port 0 lets the system choose; the chosen one is the server's port.
  SocketAddress local;
  listening->port = listenPort;
  if (listenPort == 0 && Socket_LocalName(listening->handle, &local))
    listening->port = SocketAddress_Port(local);
  delete clients;
  delete working;
  clients = new ClientTable();
  clients->Add(listening);
  working = new ClientTable();
  return 0;
}

void kkServer::SetId(int32_t serverId) {
  id = serverId;
  if (listening) listening->id = serverId;
}

bool kkServer::RemoveClient(kkSocket* socket) {
  if (!clients || socket == listening || !clients->Remove(socket)) return false;
  --clientCount;
  return true;
}

void kkServer::Process(NetReadBudget* budget) {
  if (!listening) return;
  NetReadBudget own;
  if (!budget) budget = &own;
  if (Socket_IsStreamType(type)) {
    ProcessStream(budget);
  } else {
    ProcessDatagrams(budget);
  }
}

void kkServer::FlushClients() {
  for (kkSocket* s : working->slots) {
    if (!s || s == listening) continue;
    if (s->FlushUnsent() && !s->sendFailed) continue;
    DebugConsole->Output("Client(%d) could not be sent to: %s\n", s->debugger ? -1 : s->id, s->addressText);
    DisconnectClient(s);
  }
}

// A client that connects and never logs in (or never finishes its
// upgrade) would hold its slot for ever: the debugger's server has one.
void kkServer::DropLateClients() {
  const int64_t now = platform::Clock_Microseconds();
  for (kkSocket* s : working->slots) {
    if (!s || s == listening || (s->state != kClientGreeted && s->state != kClientUpgrading)) continue;
    if (now - s->acceptedAt < loginTimeoutMicros) continue;
    DebugConsole->Output("Client(%d) did not log in within %lld ms, dropped: %s\n", s->debugger ? -1 : s->id,
                         static_cast<long long>(loginTimeoutMicros / 1000), s->addressText);
    DropClient(s);
  }
}

void kkServer::ProcessStream(NetReadBudget* budget) {
  SocketLock lock;
  *working = *clients;
  DropLateClients();
  *working = *clients;
  FlushClients();
  *working = *clients;
  std::vector<SocketPollEntry> entries;
  std::vector<int32_t> slots;
  for (int32_t k = 0; k < ClientTable::kCapacity; ++k) {
    const int32_t slot = (firstSlot + k) % ClientTable::kCapacity;
    kkSocket* s = working->slots[slot];
    if (!s || s->handle == kInvalidSocket) continue;
    SocketPollEntry e;
    e.handle = s->handle;
    e.wantRead = true;
    entries.push_back(e);
    slots.push_back(slot);
  }
  const int ready = Socket_Poll(entries.data(), entries.size(), 0);
  if (ready < 0) Socket_ReportLastError();
  // The clients with something to read: what came, or what the last
  // frame's budget left uncut.
  std::vector<int32_t> readers;
  for (size_t i = 0; i < entries.size(); ++i) {
    kkSocket* s = working->slots[slots[i]];
    const bool waiting = entries[i].readable || entries[i].failed;
    if (s == listening) {
      // Every connection waiting, within the frame's bound: one a frame let
      // a peer keeping attempts in flight lock a real client out.
      if (!waiting) continue;
      for (int32_t k = 0; k < kNetAcceptsPerFrame && listening && DatagramWaiting(listening->handle); ++k)
        AcceptClient();
      continue;
    }
    if (waiting || s->frameBacklog || s->packetBacklog) readers.push_back(slots[i]);
  }
  // Turns, each client a turn in each round, until the budget is spent or
  // none has more.
  while (!readers.empty() && !budget->Spent()) {
    std::vector<int32_t> more;
    for (int32_t slot : readers) {
      kkSocket* s = working->slots[slot];
      if (!s || clients->slots[slot] != s) continue;  // gone meanwhile
      if (budget->Spent()) {
        firstSlot = slot;
        break;
      }
      NetReadBudget turn = budget->Turn();
      const NetReadBudget given = turn;
      s->closeAfterRead = ClientClose::None;
      const ReadTurn read = s->ReadStream(this, &turn);
      budget->Spend(given, turn);
      if (s->closeAfterRead == ClientClose::Silent) {
        DropClient(s);
      } else if (read == ReadTurn::Ended || s->closeAfterRead == ClientClose::Disconnect) {
        DisconnectClient(s);
      } else if (read == ReadTurn::More) {
        more.push_back(slot);
      }
      if (budget->Spent()) firstSlot = (slot + 1) % ClientTable::kCapacity;
    }
    readers.swap(more);
  }
  // What the reads answered (pongs, closes) goes now.
  *working = *clients;
  FlushClients();
}

void kkServer::ProcessDatagrams(NetReadBudget* budget) {
  *working = *clients;
  for (kkSocket* s : working->slots) {
    if (!s || s->handle == kInvalidSocket) continue;
    while (!budget->Spent() && DatagramWaiting(s->handle)) {
      while (static_cast<size_t>(s->BytesAvailable()) > receiveBuffer.size())
        receiveBuffer.resize(receiveBuffer.size() + 32768);
      const char* text = "";
      int32_t from = 0;
      const int32_t got =
          s->ReadFrom(receiveBuffer.data(), static_cast<int32_t>(receiveBuffer.size()), &text, &from);
      --budget->messages;
      if (got <= 0) break;
      budget->bytes -= got;
      std::snprintf(s->addressText, sizeof s->addressText, "%s", text);
      s->port = s->otherPort = from;
      HandleClientData(s, receiveBuffer.data(), got, nullptr);
    }
  }
}

void kkServer::Refuse(kkSocket* client) {
  client->FetchPeerName();
  const int32_t written = client->Write(kRefusal, kRefusalSize);
  DebugConsole->Output("Client Refused: %s\n", client->addressText);
  if (written < kRefusalSize) DebugConsole->Output("send error");
  delete client;
}

void kkServer::AcceptClient() {
  const SocketHandle h = listening->Accept();
  if (h == kInvalidSocket) return;
  auto* client = new kkSocket(h, type, true);
  client->ownerServer = this;
  client->raw = raw;
  if (clientCount >= maximumClients) return Refuse(client);
  if (listening->debugger) {
    client->debugger = 1;
  } else {
    const int32_t clientId = Socket_AllocId();
    if (clientId < 0) return Refuse(client);
    SocketTableEntry* entry = Socket_Entry(clientId);
    entry->acceptedClient = 1;
    entry->socket = client;
    client->id = clientId;
  }
  ++clientCount;
  clients->Add(client);
  client->FetchPeerName();
  DebugConsole->Output("Client(%d) Connected: %s\n", client->debugger ? -1 : client->id, client->addressText);
  client->port = listening->port;
  client->acceptedAt = platform::Clock_Microseconds();
  if (!raw && type != eSocketType_ws) {
    client->state = kClientGreeted;
    if (client->Write(kGreeting, kGreetingSize) < kGreetingSize) {
      // A client we cannot greet will never log in: it goes at once rather
      // than holding its slot and id.
      DebugConsole->Output("send error");
      DropClient(client);
      return;
    }
  }
  if (client->debugger) client->debuggerBuffer = new Buffer_Standard(debuggerBufferSize, buffer_grow, 1);
  if (type == eSocketType_ws) {
    client->state = kClientUpgrading;
  } else if (raw) {
    client->state = kClientConnected;
    Network_QueueConnectEvent(id, client->id, client->port, client->otherPort, client->addressText, true);
  }
}

void kkServer::DisconnectClient(kkSocket* client) {
  DebugConsole->Output("Client(%d) Disconnected: %s\n", client->id, client->addressText);
  const int32_t wasState = client->state, clientPort = client->port, clientOtherPort = client->otherPort;
  const std::string text = client->addressText;
  if (client->debugger && debuggerLink) debuggerLink->disconnected();
  RemoveClient(client);
  client->CloseGracefully();
  client->state = kClientClosed;
  if (client->debugger) {
    delete client;
    return;
  }
  const int32_t freed = FreeSocket(client);
  if (freed < 0) delete client;
  if (wasState > kClientGreeted)
    Network_QueueConnectEvent(id, freed, clientPort, clientOtherPort, text.c_str(), false);
}

void kkServer::DropClient(kkSocket* client) {
  RemoveClient(client);
  client->CloseGracefully();
  client->state = kClientClosed;
  if (client->debugger || FreeSocket(client) < 0) delete client;
}

void kkServer::HandleClientBlock(kkSocket* client, const uint8_t* data, int64_t length) {
  const bool good = length == kClientBlockSize && Wire_Read32(data) == kClientSignature1 &&
                    Wire_Read32(data + 4) == kClientSignature2 && Wire_Read32(data + 8) == kClientBlockSize;
  if (!good) {
    DebugConsole->Output("ERROR: login failed\n");
    client->closeAfterRead = ClientClose::Silent;
    return;
  }
  uint8_t block[kServerBlockSize];
  Wire_Write32(block, kServerSignature1);
  Wire_Write32(block + 4, kServerSignature2);
  Wire_Write32(block + 8, kServerBlockSize);
  if (type == eSocketType_ws) {
    client->SendWebSocket(block, kServerBlockSize, false, false);
  } else {
    client->Write(block, kServerBlockSize);
  }
  if (client->debugger) {
    if (debuggerLink) debuggerLink->connected();
  } else {
    Network_QueueConnectEvent(id, client->id, client->port, client->otherPort, client->addressText, true);
  }
  client->state = kClientConnected;
}

void kkServer::HandleClientData(kkSocket* client, const uint8_t* data, int64_t length,
                                const int32_t* messageType) {
  const bool datagram = Socket_IsDatagramType(type);
  if (!datagram && client->state == kClientUpgrading) return HandleWebSocketUpgrade(client, data, length);
  if (!datagram && client->state == kClientGreeted) return HandleClientBlock(client, data, length);
  if (!datagram && client->state != kClientConnected) return;
  if (client->debugger && length >= 12 && Wire_Read32(data) == kDebuggerMagic &&
      Wire_Read32(data + 4) == kDebuggerHeaderWord) {
    if (client->debuggerBuffer) client->debuggerBuffer->Seek(0, 0);
    if (debuggerLink) debuggerLink->packet(client, client->debuggerBuffer, data, length);
    return;
  }
  if (datagram && length > 11 && Wire_Read32(data) == kPacketMagic &&
      Wire_Read32(data + 4) == kPacketHeaderSize) {
    data += kPacketHeaderSize;
    length -= kPacketHeaderSize;
  }
  client->DeliverMessage(length, data, messageType);
}
