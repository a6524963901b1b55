#pragma once
// The runner's sockets over POSIX: handles, options, addresses, name
// resolution, readiness through poll (so handles above 1023 are fine),
// sends that never raise SIGPIPE, multicast membership and the machine's
// link-local interfaces. Failures return -1 (or the invalid handle) and
// leave their cause in Socket_LastError.
#include <cstddef>
#include <cstdint>
#include <vector>

namespace platform {

using SocketHandle = int;
constexpr SocketHandle kInvalidSocket = -1;

enum class SocketKind : uint8_t { Stream, Datagram };

// What a failure was, independent of the system's numbering.
enum class SocketError : uint8_t {
  None,
  Interrupted,
  BadHandle,
  AccessDenied,
  BadAddress,
  InvalidArgument,
  TooManyOpen,
  WouldBlock,
  InProgress,
  Already,
  NotSocket,
  DestinationRequired,
  MessageTooLong,
  WrongProtocolType,
  BadOption,
  ProtocolUnsupported,
  OperationUnsupported,
  TimedOut,
  Refused,
  ServiceNotFound,
  Other,
};

// An IPv4 or IPv6 socket address.
struct SocketAddress {
  alignas(8) uint8_t storage[128] = {};
  uint32_t length = 0;
};

// The any-address of each family with the port.
SocketAddress SocketAddress_AnyV6(int port);
SocketAddress SocketAddress_AnyV4(int port);
// 255.255.255.255 with the port.
SocketAddress SocketAddress_BroadcastV4(int port);
// A numeric IPv6 text ("FF02::1") with the scope id and the port; an empty
// address (length 0) when the text is not one.
SocketAddress SocketAddress_FromV6Text(const char* text, uint32_t scope, int port);
bool SocketAddress_IsV4(const SocketAddress& a);
bool SocketAddress_IsV6(const SocketAddress& a);
// An IPv6 address of the form ::ffff:a.b.c.d.
bool SocketAddress_IsV4Mapped(const SocketAddress& a);
// An IPv4 address as its IPv4-mapped IPv6 form (others as they are).
SocketAddress SocketAddress_MapV4(const SocketAddress& a);
// An IPv4-mapped address as plain IPv4 (others as they are).
SocketAddress SocketAddress_UnmapV4(const SocketAddress& a);
int SocketAddress_Port(const SocketAddress& a);  // 0 for other families
void SocketAddress_SetPort(SocketAddress* a, int port);
// Dotted text for IPv4 and IPv4-mapped addresses; IPv6 text otherwise,
// with "%" and the scope id for a link-local one. False (and "") for other
// families.
bool SocketAddress_ToText(const SocketAddress& a, char* text, size_t size);

// Every address the host name gives (any family; AI_ALL, and AI_ADDRCONFIG
// when asked). 0, or the resolver's own (positive) error number.
int Socket_Resolve(const char* host, bool addressConfig, std::vector<SocketAddress>* out);

SocketHandle Socket_Open(bool ipv6, SocketKind kind);
void Socket_Close(SocketHandle h);

// Options; 0 or -1.
int Socket_SetNoDelay(SocketHandle h, bool on);
int Socket_SetLinger(SocketHandle h, bool on, int seconds);
int Socket_SetV6Only(SocketHandle h, bool on);
int Socket_SetNonBlocking(SocketHandle h, bool on);
int Socket_SetReceiveTimeout(SocketHandle h, uint32_t ms);
int Socket_SetSendTimeout(SocketHandle h, uint32_t ms);
int Socket_SetReuseAddress(SocketHandle h, bool on);
int Socket_SetBroadcast(SocketHandle h, bool on);
// The socket's pending error (SO_ERROR) in *code; -1 when it cannot be read.
int Socket_PendingError(SocketHandle h, int* code);

int Socket_Bind(SocketHandle h, const SocketAddress& a);
int Socket_Listen(SocketHandle h, int backlog);
SocketHandle Socket_Accept(SocketHandle h, SocketAddress* peer);
// 0 connected; -1 with InProgress (or WouldBlock) when a non-blocking
// connect has started.
int Socket_Connect(SocketHandle h, const SocketAddress& a);
bool Socket_PeerName(SocketHandle h, SocketAddress* peer);
// The local address (tests find the port a bind to 0 chose).
bool Socket_LocalName(SocketHandle h, SocketAddress* local);

// Bytes moved, or -1. Sends never raise SIGPIPE. A receive of 0 on a stream
// is the peer's orderly close.
long Socket_Send(SocketHandle h, const void* data, size_t length);
// As Socket_Send, but never waits, whatever the handle's mode: the count
// is what the system took now (a would-block failure when it took none).
long Socket_SendNow(SocketHandle h, const void* data, size_t length);
// Ends the sending direction: the peer reads an end after what was sent.
int Socket_ShutdownSend(SocketHandle h);
long Socket_Receive(SocketHandle h, void* buffer, size_t size);
long Socket_SendTo(SocketHandle h, const SocketAddress& to, const void* data, size_t length);
long Socket_ReceiveFrom(SocketHandle h, void* buffer, size_t size, SocketAddress* from);
// Bytes waiting to be read (for a datagram socket: the next datagram's
// size, or at least that); -1 on failure.
long Socket_BytesAvailable(SocketHandle h);

// Readiness of several handles at once.
struct SocketPollEntry {
  SocketHandle handle = kInvalidSocket;
  bool wantRead = false, wantWrite = false;
  bool readable = false, writable = false, failed = false;  // out
};
// The number of entries with something to report, 0 after the timeout, -1
// on failure. timeoutMs < 0 waits for ever.
int Socket_Poll(SocketPollEntry* entries, size_t count, int timeoutMs);

// Membership of an IPv6 multicast group on one interface; 0 or -1.
int Socket_JoinGroupV6(SocketHandle h, const SocketAddress& group, uint32_t interfaceIndex);
int Socket_LeaveGroupV6(SocketHandle h, const SocketAddress& group, uint32_t interfaceIndex);

// Interface indices that carry an IPv6 link-local (fe80::/10) address.
std::vector<uint32_t> Socket_LinkLocalInterfaces();
// Whether an interface other than loopback is up with an address.
bool Socket_HasExternalInterface();
// Starts watching the system's address changes; afterwards each call of
// Socket_InterfacesChanged says whether a change came since the last call.
// Returns 0, or the system's error number when the watch cannot be made.
int Socket_WatchInterfaces();
bool Socket_InterfacesChanged();

SocketError Socket_LastError();
// The system's number of the last failure (for messages).
uint32_t Socket_LastErrorCode();
SocketError Socket_ErrorKind(int code);

// Every datagram send passes here. Tests install a recorder so that
// broadcasts never leave the machine; Socket_SendToSystem is the real send.
using SocketSendToFn = long (*)(SocketHandle h, const SocketAddress& to, const void* data, size_t length);
SocketSendToFn& Socket_SendToSeam();
long Socket_SendToSystem(SocketHandle h, const SocketAddress& to, const void* data, size_t length);

}  // namespace platform
