// A socket's life and its system operations.
#include "net/kk_socket.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "core/buffers/value_buffer.h"
#include "core/errors/console.h"
#include "core/time/timing.h"
#include "net/network_poll.h"
#include "net/socket_closing.h"
#include "net/socket_table.h"
#include "net/web_socket_client.h"
#include "net/web_socket_frames.h"

using namespace platform;

namespace {

// The address text a connect shows: the numeric host.
void SetAddressText(kkSocket* s, const SocketAddress& a) {
  Socket_AddressToText(a, s->addressText, sizeof s->addressText);
}

}  // namespace

bool Socket_IsStreamType(int32_t type) {
  return type == 0 || type == 3 || type == 6 || type == 7;
}

bool Socket_IsDatagramType(int32_t type) {
  return type == 1 || type == 4 || type == 5;
}

bool Socket_IsWebSocketType(int32_t type) {
  return type == eSocketType_ws || type == eSocketType_wss;
}

kkSocket::kkSocket(int32_t type) : type(type) {
  Socket_LastSocketError() = 0;
}

kkSocket::kkSocket(SocketHandle handle, int32_t type, bool withBuffer) : kkSocket(type) {
  this->handle = handle;
  if (withBuffer) AllocReceiveBuffer(4096);
}

kkSocket::~kkSocket() {
  delete webSocketClient;
  delete webSocketUrl;
  CloseGracefully();
  Socket_Close(broadcastHandle);
  delete debuggerBuffer;
}

void kkSocket::AllocReceiveBuffer(int32_t size) {
  receiveBuffer.assign(static_cast<size_t>(std::max(size, 1)), 0);
}

int32_t kkSocket::CreateHandle() {
  if (handle != kInvalidSocket) return 0;
  SocketKind kind;
  if (type == 0 || Socket_IsWebSocketType(type)) {
    kind = SocketKind::Stream;
  } else if (type == eSocketType_udp) {
    kind = SocketKind::Datagram;
  } else {
    return -1;
  }
  // Dual-stack where the host has IPv6; plain IPv4 where it has none.
  ipv6 = true;
  handle = Socket_Open(true, kind);
  if (handle == kInvalidSocket) {
    ipv6 = false;
    handle = Socket_Open(false, kind);
  }
  if (handle == kInvalidSocket) {
    DebugConsole->Output("Error: Can't create socket\n");
    return -1;
  }
  if (type != eSocketType_udp) {
    if (Socket_SetNoDelay(handle, true) != 0) {
      DebugConsole->Output("Error (0x%8x): Could not set socket option\n", Socket_LastErrorCode());
      return -1;
    }
    if (Socket_SetLinger(handle, debugger != 0, 0) != 0) {
      DebugConsole->Output("Error (0x%08x): Could not set socket option\n", Socket_LastErrorCode());
      return -1;
    }
  }
  if (ipv6 && Socket_SetV6Only(handle, false) != 0) {
    DebugConsole->Output("Error attempting to set IPV6_V6ONLY\n");
    return -1;
  }
  if (Socket_SetNonBlocking(handle, true) != 0)
    DebugConsole->Output("Error: Can't put socket into ASYNC mode\n");
  return SetTimeouts(receiveTimeout, sendTimeout);
}

int32_t kkSocket::Bind(int32_t bindPort, bool loopbackOnly) {
  SocketAddress any = SocketAddress_AnyV6(bindPort);
  if (!ipv6) any = SocketAddress_AnyV4(bindPort);
  if (loopbackOnly) {
    // 127.0.0.1 (in its IPv4-mapped form on a dual-stack socket).
    if (!Socket_ResolveAddress("127.0.0.1", &any)) return -1;
    SocketAddress_SetPort(&any, bindPort);
    if (!ipv6) any = SocketAddress_UnmapV4(any);
  }
  if (Socket_Bind(handle, any) == 0) return 0;
  DebugConsole->Output("Error (0x%8x): Can't bind port\n", Socket_LastErrorCode());
  Socket_ReportLastError();
  DebugConsole->Output("Setting SO_REUSEADDR and retrying...");
  Socket_SetReuseAddress(handle, true);
  if (Socket_Bind(handle, any) == 0) return 0;
  DebugConsole->Output("Error (0x%8x): Can't bind port even with SO_REUSEADDR\n", Socket_LastErrorCode());
  return -1;
}

int32_t kkSocket::Listen(int32_t backlog) {
  if (Socket_Listen(handle, backlog) == 0) return 0;
  DebugConsole->Output("Error: Can't listen to socket\n");
  return -1;
}

SocketHandle kkSocket::Accept() {
  acceptAddressLength = static_cast<int32_t>(sizeof peerAddress.storage);
  const SocketHandle client = Socket_Accept(handle, &peerAddress);
  if (client == kInvalidSocket) {
    Socket_ReportLastError();
    return kInvalidSocket;
  }
  // An accepted socket takes the listening socket's ways: it never blocks.
  Socket_SetNonBlocking(client, true);
  Socket_SetNoDelay(client, true);
  return client;
}

int32_t kkSocket::Connect(const char* host, int32_t connectPort) {
  SocketAddress address;
  if (!Socket_ResolveAddress(host, &address)) return -1;
  SocketAddress_SetPort(&address, connectPort);
  SetAddressText(this, address);
  port = connectPort;
  if (CreateHandle() != 0 && handle == kInvalidSocket) return -1;
  if (!ipv6) address = SocketAddress_UnmapV4(address);
  if (Socket_SetNoDelay(handle, true) != 0 || Socket_SetLinger(handle, true, 0) != 0)
    DebugConsole->Output("Error (0x%08x): Could not set socket option\n", Socket_LastErrorCode());
  if (ipv6) Socket_SetV6Only(handle, false);
  if (Socket_SetNonBlocking(handle, true) != 0)
    DebugConsole->Output("ioctlsocket failed with error: %ld\n", static_cast<long>(Socket_LastErrorCode()));
  const int result = Socket_Connect(handle, address);
  const SocketError error = result == 0 ? SocketError::None : Socket_LastError();
  Socket_LastSocketError() = result == 0 ? 0 : static_cast<int32_t>(Socket_LastErrorCode());
  if (result != 0 && error != SocketError::InProgress && error != SocketError::WouldBlock) {
    DebugConsole->Output("Socket(%d): Connection to %s failed (%u)\n", id, host, Socket_LastErrorCode());
    Close();
    return -1;
  }
  if (g_network_async_connect) {
    asyncConnecting = 1;
    connectStart = Timing_Time();
    return 0;
  }
  return WaitForConnect(host);
}

// A blocking connect waits up to the connect timeout for the outcome.
int32_t kkSocket::WaitForConnect(const char* host) {
  SocketPollEntry entry;
  entry.handle = handle;
  entry.wantWrite = true;
  const int ready = Socket_Poll(&entry, 1, std::max(Network_ConnectTimeout(), 0));
  int pending = 0;
  const bool readable = Socket_PendingError(handle, &pending) == 0;
  if (ready > 0 && entry.writable && !entry.failed && readable && pending == 0) {
    Socket_SetNonBlocking(handle, false);
    return 0;
  }
  if (ready > 0) {
    if (readable) {
      DebugConsole->Output("Socket(%d): Connection to %s failed (%u)\n", id, host,
                           static_cast<unsigned>(pending));
    } else {
      DebugConsole->Output("Socket(%d): Connection to %s failed (unknown error)\n", id, host);
    }
  } else {
    DebugConsole->Output("Socket(%d): Connection to %s failed (timeout)\n", id, host);
  }
  Close();
  Socket_LastSocketError() = -1;
  return -1;
}

int32_t kkSocket::CheckConnect() {
  if (handle == kInvalidSocket) return -1;
  SocketPollEntry entry;
  entry.handle = handle;
  entry.wantWrite = true;
  if (Socket_Poll(&entry, 1, 0) <= 0) return 0;
  int pending = 0;
  if (Socket_PendingError(handle, &pending) != 0) {
    DebugConsole->Output("Socket(%d): Connection failed (unknown error)\n", id);
    return -1;
  }
  if (pending != 0 || entry.failed) {
    DebugConsole->Output("Socket(%d): Connection failed (%u)\n", id, static_cast<unsigned>(pending));
    return -1;
  }
  return entry.writable ? 1 : 0;
}

int32_t kkSocket::BytesAvailable() {
  if (handle == kInvalidSocket) return 0;
  const long n = Socket_BytesAvailable(handle);
  return n < 0 ? 0 : static_cast<int32_t>(std::min<long>(n, INT32_MAX));
}

int32_t kkSocket::Read(void* buffer, int32_t size) {
  if (handle == kInvalidSocket || size < 0) return -1;
  return static_cast<int32_t>(Socket_Receive(handle, buffer, static_cast<size_t>(size)));
}

int32_t kkSocket::ReadFrom(void* buffer, int32_t size, const char** text, int32_t* fromPort) {
  static char senderText[256];
  if (handle == kInvalidSocket || size < 0) return -1;
  SocketAddress from;
  const long got = Socket_ReceiveFrom(handle, buffer, static_cast<size_t>(size), &from);
  if (got >= 0) {
    Socket_AddressToText(from, senderText, sizeof senderText);
    *text = senderText;
    *fromPort = SocketAddress_Port(from);
  }
  return static_cast<int32_t>(got);
}

namespace {

bool WouldBlock() {
  return Socket_LastError() == SocketError::WouldBlock || Socket_LastError() == SocketError::Interrupted;
}

}  // namespace

int32_t kkSocket::Write(const void* data, int32_t length) {
  if (handle == kInvalidSocket || length < 0) return -1;
  if (!Socket_IsStreamType(type))
    return static_cast<int32_t>(Socket_Send(handle, data, static_cast<size_t>(length)));
  if (sendFailed || !FlushUnsent()) return -1;
  if (UnsentBytes() + static_cast<size_t>(length) > Network_MaxUnsent()) {
    DebugConsole->Output("Socket(%d): %lld bytes are still waiting to be sent; the %d more are refused%s.\n",
                         id, static_cast<long long>(UnsentBytes()), length,
                         ownerServer ? " and the client goes" : "");
    if (ownerServer) sendFailed = true;
    return -1;
  }
  const auto* bytes = static_cast<const uint8_t*>(data);
  size_t sent = 0;
  if (UnsentBytes() == 0 && length > 0) {
    const long n = Socket_SendNow(handle, bytes, static_cast<size_t>(length));
    if (n < 0 && !WouldBlock()) {
      sendFailed = true;
      return -1;
    }
    sent = n < 0 ? 0 : static_cast<size_t>(n);
  }
  unsent.insert(unsent.end(), bytes + sent, bytes + length);
  return length;
}

bool kkSocket::FlushUnsent() {
  while (unsentAt < unsent.size() && handle != kInvalidSocket) {
    const long n = Socket_SendNow(handle, unsent.data() + unsentAt, unsent.size() - unsentAt);
    if (n < 0 && !WouldBlock()) {
      sendFailed = true;
      break;
    }
    if (n <= 0) break;
    unsentAt += static_cast<size_t>(n);
  }
  if (sendFailed || unsentAt == unsent.size()) {
    unsent.clear();
    unsentAt = 0;
    Network_ReleaseIdle(&unsent, 0);
  } else if (unsentAt > unsent.size() / 2) {
    // What went is let go in halves, so a large message costs few moves.
    unsent.erase(unsent.begin(), unsent.begin() + static_cast<std::ptrdiff_t>(unsentAt));
    unsentAt = 0;
  }
  return !sendFailed;
}

int32_t kkSocket::SendTo(const char* host, int32_t toPort, const void* data, int32_t length) {
  SocketAddress address;
  // An unresolvable destination is a failed send, never a success.
  if (!Socket_ResolveAddress(host, &address)) return -1;
  SocketAddress_SetPort(&address, toPort);
  if (!ipv6) address = SocketAddress_UnmapV4(address);
  const long sent = Socket_SendTo(handle, address, data, static_cast<size_t>(std::max(length, 0)));
  if (sent < 0) {
    Socket_ReportLastError();
    return -2;
  }
  return sent < length ? -3 : 0;
}

void kkSocket::FetchPeerName() {
  SocketAddress peer;
  if (!Socket_PeerName(handle, &peer)) return;
  Socket_AddressToText(peer, addressText, sizeof addressText);
  if (SocketAddress_IsV4(peer) || SocketAddress_IsV6(peer)) otherPort = SocketAddress_Port(peer);
}

int32_t kkSocket::SetTimeouts(uint32_t receiveMs, uint32_t sendMs) {
  receiveTimeout = receiveMs;
  sendTimeout = sendMs;
  if (handle == kInvalidSocket) return 0;
  if (Socket_SetReceiveTimeout(handle, receiveMs) != 0) return -1;
  if (Socket_SetSendTimeout(handle, sendMs) != 0) return -1;
  return 0;
}

int32_t kkSocket::SetImmediateClose() {
  immediateClose = true;
  if (Socket_SetLinger(handle, true, 0) == 0) return 0;
  DebugConsole->Output("Error (0x%08x): Could not set socket option\n", Socket_LastErrorCode());
  return -1;
}

void kkSocket::Close() {
  if (handle == kInvalidSocket) return;
  Socket_Close(handle);
  handle = kInvalidSocket;
}

void kkSocket::CloseGracefully() {
  if (handle == kInvalidSocket) return;
  if (!ownerServer || immediateClose || sendFailed) return Close();
  Network_CloseLater(handle, unsent.data() + unsentAt, UnsentBytes());
  handle = kInvalidSocket;
  unsent.clear();
  unsentAt = 0;
}

void kkSocket::Goodbye(int32_t code) {
  const bool open =
      ownerServer && type == eSocketType_ws && (state == kClientGreeted || state == kClientConnected);
  if (open && !closeSent && handle != kInvalidSocket) {
    const uint8_t status[2] = {static_cast<uint8_t>(code >> 8), static_cast<uint8_t>(code)};
    std::vector<uint8_t> frame;
    WebSocket_AppendFrame(&frame, kWsClose, status, 2, nullptr);
    Write(frame.data(), static_cast<int32_t>(frame.size()));
    closeSent = true;
  }
  CloseGracefully();
}
