// The script interface of the sockets. Ids outside 0 to 1023, free ones, and
// ids of the wrong kind (a server where a socket is wanted) give -1 and
// touch nothing. Sends never read past their buffer: the size is cut to the
// buffer's, and a negative size sends nothing.
#include "net/network_builtins.h"

#include <algorithm>

#include "core/buffers/value_buffer.h"
#include "core/code/builtin_args.h"
#include "core/code/builtin_table.h"
#include "core/errors/console.h"
#include "core/errors/error.h"
#include "io/buffers/buffer_table.h"
#include "net/kk_server.h"
#include "net/kk_socket.h"
#include "net/reliable_udp.h"
#include "net/socket_table.h"

namespace {

constexpr int32_t kReceiveBufferSize = 65536;
constexpr int32_t kMaximumClients = 1014;
constexpr int32_t kSendBinary = 1, kSendText = 2;

#define NETWORK_BUILTIN(name) void name(RValue& result, CInstance*, CInstance*, int argc, RValue* args)

// A socket of the script's own (not a server, nor a server's client).
kkSocket* OwnSocket(int32_t id) {
  SocketTableEntry* e = Socket_EntryInUse(id);
  return e && !e->acceptedClient ? e->socket : nullptr;
}

// Any socket an id names: a socket, a server's client, or a server's
// listening socket.
kkSocket* SocketOrListening(int32_t id) {
  SocketTableEntry* e = Socket_EntryInUse(id);
  if (!e) return nullptr;
  if (e->socket) return e->socket;
  return e->server ? e->server->listening : nullptr;
}

kkSocket* SocketOf(int32_t id) {
  SocketTableEntry* e = Socket_EntryInUse(id);
  return e ? e->socket : nullptr;
}

// The bytes to send from the start of a buffer; false when there are none
// to send (no buffer, a negative size).
struct Outgoing {
  const uint8_t* data = nullptr;
  int32_t size = 0;
};
bool TakeBytes(int32_t bufferIndex, int32_t size, Outgoing* out) {
  IBuffer* b = Buffer_Get(bufferIndex);
  if (!b || size < 0) return false;
  out->data = b->data;
  out->size = std::min(size, b->size);
  return true;
}

int32_t CreateSocket(int32_t type, bool bound, int32_t port) {
  if (type == eSocketType_bluetooth) {
    Error_Report("Error: Bluetooth not yet implemented");
    return -1;
  }
  if (Socket_IsWebSocketType(type) && !Socket_IsWebSocketSupported()) {
    DebugConsole->Output("WebSocket is only available on Windows 8 and newer");
    return -1;
  }
  const int32_t id = Socket_AllocId();
  if (id < 0) {
    Error_Report("Cannot allocate any more sockets");
    return -1;
  }
  auto* s = new kkSocket(type);
  s->id = id;
  s->AllocReceiveBuffer(kReceiveBufferSize);
  Socket_Entry(id)->socket = s;
  if (!bound) {
    if (Socket_IsDatagramType(type)) s->CreateHandle();
    return id;
  }
  s->CreateHandle();
  if (type == 3) return id;
  if (s->handle == platform::kInvalidSocket || s->Bind(port) != 0) {
    Socket_FreeId(id);
    return -1;
  }
  return id;
}

int32_t Network_CreateServer(int32_t type, int32_t port, int32_t maximum, bool raw) {
  if (maximum > kMaximumClients) {
    Error_Report("Maximum number of clients for server must be less than %d on this platform",
                 kMaximumClients);
    return -1;
  }
  if (maximum < 1) {
    Error_Report("Maximum number of clients for server cannot be less than 1");
    return -1;
  }
  if (type == eSocketType_bluetooth) {
    Error_Report("Error: Bluetooth not yet implemented");
    return -1;
  }
  if (type == eSocketType_wss) {
    Error_Report("Error: WSS not yet implemented");
    return -1;
  }
  const int32_t id = Socket_AllocId();
  if (id < 0) {
    Error_Report("Cannot allocate anymore sockets");
    return -1;
  }
  auto* server = new kkServer(raw);
  Socket_Entry(id)->server = server;
  if (server->Start(type, port, maximum, nullptr) != 0) {
    Socket_FreeId(id);
    return -1;
  }
  server->SetId(id);
  return id;
}

// The socket a connect builtin works on; raises for a negative id.
kkSocket* ConnectTarget(int argc, RValue* args, bool exactCount) {
  if (exactCount && argc != 3) {
    Error_Report("Illegal argument count");
    return nullptr;
  }
  const int32_t id = Arg_GetInt32(args, 0);
  if (id < 0) {
    Error_Report("Illegal socket index");
    return nullptr;
  }
  return OwnSocket(id);
}

int32_t ConnectAsync(kkSocket* s, const char* host, int32_t port, bool packet) {
  const uint8_t saved = g_network_async_connect;
  g_network_async_connect = 1;
  s->raw = packet ? 0 : 1;
  const int32_t result = s->ConnectWrap(host, port, packet);
  g_network_async_connect = saved;
  return result >= 0 ? s->id : -1;
}

// ---- creating ----

NETWORK_BUILTIN(F_NetworkCreateSocket) {
  RValue_AssignReal(&result, -1);
  Socket_StartWinsock();
  SocketLock lock;
  if (argc >= 1) result.real = CreateSocket(Arg_GetInt32(args, 0), false, 0);
}

NETWORK_BUILTIN(F_NetworkCreateSocketExt) {
  RValue_AssignReal(&result, -1);
  Socket_StartWinsock();
  SocketLock lock;
  if (argc >= 2) result.real = CreateSocket(Arg_GetInt32(args, 0), true, Arg_GetInt32(args, 1));
}

void CreateServerBuiltin(RValue& result, int argc, RValue* args, bool raw) {
  RValue_AssignReal(&result, -1);
  Socket_StartWinsock();
  SocketLock lock;
  if (argc >= 3)
    result.real =
        Network_CreateServer(Arg_GetInt32(args, 0), Arg_GetInt32(args, 1), Arg_GetInt32(args, 2), raw);
}

NETWORK_BUILTIN(F_NetworkCreateServer) {
  CreateServerBuiltin(result, argc, args, false);
}

NETWORK_BUILTIN(F_NetworkCreateServerRaw) {
  CreateServerBuiltin(result, argc, args, true);
}

// ---- connecting ----

NETWORK_BUILTIN(F_NetworkConnect) {
  RValue_AssignReal(&result, -1);
  Socket_StartWinsock();
  SocketLock lock;
  kkSocket* s = ConnectTarget(argc, args, true);
  if (!s) return;
  s->raw = 0;
  result.real = s->ConnectWrap(Arg_GetString(args, 1), Arg_GetInt32(args, 2), true);
}

NETWORK_BUILTIN(F_NetworkConnectRaw) {
  RValue_AssignReal(&result, -1);
  Socket_StartWinsock();
  SocketLock lock;
  kkSocket* s = ConnectTarget(argc, args, false);
  if (!s) return;
  s->raw = 1;
  const char* host = Arg_GetString(args, 1);
  const int32_t port = Arg_GetInt32(args, 2);
  result.real = Socket_IsWebSocketType(s->type) ? s->ConnectWrap(host, port, false) : s->Connect(host, port);
}

NETWORK_BUILTIN(F_NetworkConnectAsync) {
  RValue_AssignReal(&result, -1);
  Socket_StartWinsock();
  SocketLock lock;
  if (kkSocket* s = ConnectTarget(argc, args, true))
    result.real = ConnectAsync(s, Arg_GetString(args, 1), Arg_GetInt32(args, 2), true);
}

NETWORK_BUILTIN(F_NetworkConnectRawAsync) {
  RValue_AssignReal(&result, -1);
  Socket_StartWinsock();
  SocketLock lock;
  if (kkSocket* s = ConnectTarget(argc, args, false))
    result.real = ConnectAsync(s, Arg_GetString(args, 1), Arg_GetInt32(args, 2), false);
}

// ---- sending ----

NETWORK_BUILTIN(F_NetworkSendPacket) {
  RValue_AssignReal(&result, -1);
  SocketLock lock;
  if (argc < 3) return;
  kkSocket* s = SocketOf(Arg_GetInt32(args, 0));
  Outgoing out;
  if (!s || !TakeBytes(Arg_GetInt32(args, 1), Arg_GetInt32(args, 2), &out)) return;
  if (s->raw && Socket_IsStreamType(s->type))
    DebugConsole->Output(
        "WARNING: network_send_packet() called on RAW socket - you appear to be mixing raw/non-raw APIs.\n");
  result.real = Socket_IsWebSocketType(s->type) ? s->SendWebSocket(out.data, out.size, true, false)
                                                : s->SendPacket(out.data, out.size);
}

NETWORK_BUILTIN(F_NetworkSendRaw) {
  RValue_AssignReal(&result, -1);
  SocketLock lock;
  if (argc < 3) return;
  const int32_t options = argc >= 4 ? Arg_GetInt32(args, 3) : 0;
  if (options == (kSendBinary | kSendText)) {
    Error_Report("network_send_raw() - Invalid combined use of network_send_binary and network_send_text");
    return;
  }
  if (options < 0 || options > 3) {
    Error_Report("network_send_raw() - Invalid 'options' parameter");
    return;
  }
  kkSocket* s = SocketOf(Arg_GetInt32(args, 0));
  Outgoing out;
  if (!s || !TakeBytes(Arg_GetInt32(args, 1), Arg_GetInt32(args, 2), &out)) return;
  if (Socket_IsStreamType(s->type) && !s->raw)
    DebugConsole->Output(
        "WARNING: network_send_raw() called on NON-RAW socket - you appear to be mixing raw/non-raw APIs.\n");
  if (Socket_IsWebSocketType(s->type)) {
    result.real = s->SendWebSocket(out.data, out.size, false, options == kSendText);
    return;
  }
  if (options == kSendBinary) {
    Error_Report("network_send_raw() - Invalid use of network_send_binary option with non-WebSocket socket");
    return;
  }
  if (options == kSendText) {
    Error_Report("network_send_raw() - Invalid use of network_send_text option with non-WebSocket socket");
    return;
  }
  result.real = s->Write(out.data, out.size);
}

NETWORK_BUILTIN(F_NetworkSendBroadcast) {
  RValue_AssignReal(&result, -1);
  Socket_StartWinsock();
  SocketLock lock;
  if (argc < 3) return;
  kkSocket* s = SocketOrListening(Arg_GetInt32(args, 0));
  if (!s) return;
  const int32_t bufferIndex = Arg_GetInt32(args, 2);
  IBuffer* b = Buffer_Get(bufferIndex);
  if (!b) {
    Error_Report("Illegal Buffer ID");
    return;
  }
  Outgoing out;
  if (!TakeBytes(bufferIndex, argc >= 4 ? Arg_GetInt32(args, 3) : b->size, &out)) return;
  const int32_t sent = s->Broadcast(Arg_GetInt32(args, 1), out.data, out.size);
  result.real = sent < 0 ? sent : out.size;
}

void Network_SendUDP(RValue& result, int argc, RValue* args, bool packet) {
  RValue_AssignReal(&result, -1);
  SocketLock lock;
  if (argc < 5) return;
  kkSocket* s = SocketOrListening(Arg_GetInt32(args, 0));
  Outgoing out;
  if (!s || !TakeBytes(Arg_GetInt32(args, 3), Arg_GetInt32(args, 4), &out)) return;
  if (packet && s->reliableUdp) {
    result.real =
        Rely_Send(Arg_GetInt32(args, 0), Arg_GetString(args, 1), Arg_GetInt32(args, 2), out.data, out.size);
    return;
  }
  result.real = s->SendDatagram(Arg_GetString(args, 1), Arg_GetInt32(args, 2), out.data, out.size, packet);
}

NETWORK_BUILTIN(F_NetworkSendUdp) {
  Network_SendUDP(result, argc, args, true);
}

NETWORK_BUILTIN(F_NetworkSendUdpRaw) {
  Network_SendUDP(result, argc, args, false);
}

// ---- the rest ----

NETWORK_BUILTIN(F_NetworkResolve) {
  Socket_StartWinsock();
  const std::string text = argc >= 1 ? Socket_ResolveToText(Arg_GetString(args, 0)) : "";
  RValue_SetString(&result, text.c_str());
}

NETWORK_BUILTIN(F_NetworkDestroy) {
  RValue_AssignReal(&result, 0);
  SocketLock lock;
  if (argc >= 1) Socket_FreeId(Arg_GetInt32(args, 0));
}

NETWORK_BUILTIN(F_NetworkSetTimeout) {
  RValue_AssignReal(&result, 0);
  SocketLock lock;
  if (argc < 3) return;
  if (kkSocket* s = SocketOrListening(Arg_GetInt32(args, 0)))
    result.real = s->SetTimeouts(Arg_GetUInt32(args, 1), Arg_GetUInt32(args, 2));
}

// Options 2, 3 and 5 want a socket; a server's id raises its text.
kkSocket* ConfigSocket(int argc, RValue* args, const char* serverText) {
  SocketTableEntry* e = argc >= 2 ? Socket_EntryInUse(Arg_GetInt32(args, 1)) : nullptr;
  if (!e) return nullptr;
  if (e->server) {
    Error_Report("%s", serverText);
    return nullptr;
  }
  return e->socket;
}

NETWORK_BUILTIN(F_NetworkSetConfig) {
  RValue_AssignReal(&result, 0);
  SocketLock lock;
  if (argc < 1) return;
  const int32_t option = Arg_GetInt32(args, 0);
  switch (option) {
    case 0:
      if (argc >= 2) Network_ConnectTimeout() = Arg_GetInt32(args, 1);
      return;
    case 1:
      if (argc >= 2) g_network_async_connect = Arg_GetBool(args, 1) ? 1 : 0;
      return;
    case 2:
      if (kkSocket* s =
              ConfigSocket(argc, args, "unable to enable reliable UDP on a server it must be a socket"))
        s->reliableUdp = 1;
      return;
    case 3:
      if (kkSocket* s =
              ConfigSocket(argc, args, "unable to disable reliable UDP on a server it must be a socket"))
        s->reliableUdp = 0;
      return;
    case 4:
      if (kkSocket* s = argc >= 2 ? SocketOrListening(Arg_GetInt32(args, 1)) : nullptr)
        result.real = s->SetImmediateClose();
      return;
    case 5:
      if (kkSocket* s =
              ConfigSocket(argc, args, "unable to set WS Protocol on a server it must be a socket")) {
        s->webSocketProtocol = argc >= 3 ? Arg_GetString(args, 2) : "";
        s->hasWebSocketProtocol = true;
      }
      return;
    case 6:
    case 7:
      if (kkSocket* s = argc >= 2 ? SocketOrListening(Arg_GetInt32(args, 1)) : nullptr)
        s->SetMulticast(option == 6);
      return;
    default:
      RValue_AssignReal(&result, -1);
      Error_Report("network_set_config : unknown parameter");
  }
}

#undef NETWORK_BUILTIN

}  // namespace

void Network_RegisterBuiltins() {
  Code_Function_Add("network_create_socket", F_NetworkCreateSocket, 1);
  Code_Function_Add("network_create_socket_ext", F_NetworkCreateSocketExt, 2);
  Code_Function_Add("network_create_server", F_NetworkCreateServer, 3);
  Code_Function_Add("network_create_server_raw", F_NetworkCreateServerRaw, 3);
  Code_Function_Add("network_connect", F_NetworkConnect, 3);
  Code_Function_Add("network_connect_async", F_NetworkConnectAsync, 3);
  Code_Function_Add("network_connect_raw", F_NetworkConnectRaw, 3);
  Code_Function_Add("network_connect_raw_async", F_NetworkConnectRawAsync, 3);
  Code_Function_Add("network_send_packet", F_NetworkSendPacket, 3);
  Code_Function_Add("network_send_raw", F_NetworkSendRaw, 3);
  Code_Function_Add("network_send_broadcast", F_NetworkSendBroadcast, 3);
  Code_Function_Add("network_send_udp", F_NetworkSendUdp, 5);
  Code_Function_Add("network_send_udp_raw", F_NetworkSendUdpRaw, 5);
  Code_Function_Add("network_resolve", F_NetworkResolve, 1);
  Code_Function_Add("network_destroy", F_NetworkDestroy, 1);
  Code_Function_Add("network_set_timeout", F_NetworkSetTimeout, 3);
  Code_Function_Add("network_set_config", F_NetworkSetConfig, -1);
}
