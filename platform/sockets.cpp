#include "platform/sockets.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <ifaddrs.h>
#include <linux/netlink.h>
#include <linux/rtnetlink.h>
#include <net/if.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

namespace platform {
namespace {

thread_local int t_lastError = 0;

int Fail() {
  t_lastError = errno;
  return -1;
}

int Check(int result) {
  return result < 0 ? Fail() : 0;
}

sockaddr* Raw(SocketAddress* a) {
  return reinterpret_cast<sockaddr*>(a->storage);
}
const sockaddr* Raw(const SocketAddress& a) {
  return reinterpret_cast<const sockaddr*>(a.storage);
}
sockaddr_in6* V6(SocketAddress* a) {
  return reinterpret_cast<sockaddr_in6*>(a->storage);
}
const sockaddr_in6* V6(const SocketAddress& a) {
  return reinterpret_cast<const sockaddr_in6*>(a.storage);
}
const sockaddr_in* V4(const SocketAddress& a) {
  return reinterpret_cast<const sockaddr_in*>(a.storage);
}

int Family(const SocketAddress& a) {
  return a.length >= sizeof(sa_family_t) ? Raw(a)->sa_family : AF_UNSPEC;
}

SocketAddress FromSystem(const sockaddr* s, socklen_t length) {
  SocketAddress a;
  a.length = std::min<socklen_t>(length, sizeof a.storage);
  std::memcpy(a.storage, s, a.length);
  return a;
}

int SetOption(SocketHandle h, int level, int name, int value) {
  return Check(setsockopt(h, level, name, &value, sizeof value));
}

int SetTimeout(SocketHandle h, int name, uint32_t ms) {
  timeval t{};
  t.tv_sec = static_cast<time_t>(ms / 1000);
  t.tv_usec = static_cast<suseconds_t>((ms % 1000) * 1000);
  return Check(setsockopt(h, SOL_SOCKET, name, &t, sizeof t));
}

int Membership(SocketHandle h, int option, const SocketAddress& group, uint32_t interfaceIndex) {
  if (!SocketAddress_IsV6(group)) {
    t_lastError = EINVAL;
    return -1;
  }
  ipv6_mreq request{};
  request.ipv6mr_multiaddr = V6(group)->sin6_addr;
  request.ipv6mr_interface = interfaceIndex;
  return Check(setsockopt(h, IPPROTO_IPV6, option, &request, sizeof request));
}

SocketAddress V4Address(uint32_t host, int port) {
  SocketAddress a;
  auto* s = reinterpret_cast<sockaddr_in*>(a.storage);
  s->sin_family = AF_INET;
  s->sin_addr.s_addr = htonl(host);
  s->sin_port = htons(static_cast<uint16_t>(port));
  a.length = sizeof(sockaddr_in);
  return a;
}

SocketSendToFn g_sendTo = nullptr;
int g_watch = -1;

}  // namespace

SocketAddress SocketAddress_AnyV6(int port) {
  SocketAddress a;
  sockaddr_in6* s = V6(&a);
  s->sin6_family = AF_INET6;
  s->sin6_addr = in6addr_any;
  s->sin6_port = htons(static_cast<uint16_t>(port));
  a.length = sizeof(sockaddr_in6);
  return a;
}

SocketAddress SocketAddress_AnyV4(int port) {
  return V4Address(INADDR_ANY, port);
}

SocketAddress SocketAddress_BroadcastV4(int port) {
  return V4Address(INADDR_BROADCAST, port);
}

SocketAddress SocketAddress_FromV6Text(const char* text, uint32_t scope, int port) {
  SocketAddress a;
  sockaddr_in6* s = V6(&a);
  if (inet_pton(AF_INET6, text, &s->sin6_addr) != 1) return SocketAddress{};
  s->sin6_family = AF_INET6;
  s->sin6_scope_id = scope;
  s->sin6_port = htons(static_cast<uint16_t>(port));
  a.length = sizeof(sockaddr_in6);
  return a;
}

bool SocketAddress_IsV4(const SocketAddress& a) {
  return Family(a) == AF_INET;
}

bool SocketAddress_IsV6(const SocketAddress& a) {
  return Family(a) == AF_INET6;
}

bool SocketAddress_IsV4Mapped(const SocketAddress& a) {
  return SocketAddress_IsV6(a) && IN6_IS_ADDR_V4MAPPED(&V6(a)->sin6_addr);
}

SocketAddress SocketAddress_MapV4(const SocketAddress& a) {
  if (!SocketAddress_IsV4(a)) return a;
  SocketAddress m;
  sockaddr_in6* s = V6(&m);
  s->sin6_family = AF_INET6;
  s->sin6_port = V4(a)->sin_port;
  s->sin6_addr.s6_addr[10] = 0xFF;
  s->sin6_addr.s6_addr[11] = 0xFF;
  std::memcpy(&s->sin6_addr.s6_addr[12], &V4(a)->sin_addr, 4);
  m.length = sizeof(sockaddr_in6);
  return m;
}

SocketAddress SocketAddress_UnmapV4(const SocketAddress& a) {
  if (!SocketAddress_IsV4Mapped(a)) return a;
  SocketAddress u;
  auto* s = reinterpret_cast<sockaddr_in*>(u.storage);
  s->sin_family = AF_INET;
  s->sin_port = V6(a)->sin6_port;
  std::memcpy(&s->sin_addr, &V6(a)->sin6_addr.s6_addr[12], 4);
  u.length = sizeof(sockaddr_in);
  return u;
}

int SocketAddress_Port(const SocketAddress& a) {
  if (SocketAddress_IsV4(a)) return ntohs(V4(a)->sin_port);
  if (SocketAddress_IsV6(a)) return ntohs(V6(a)->sin6_port);
  return 0;
}

void SocketAddress_SetPort(SocketAddress* a, int port) {
  const uint16_t p = htons(static_cast<uint16_t>(port));
  if (SocketAddress_IsV4(*a)) reinterpret_cast<sockaddr_in*>(a->storage)->sin_port = p;
  if (SocketAddress_IsV6(*a)) V6(a)->sin6_port = p;
}

bool SocketAddress_ToText(const SocketAddress& a, char* text, size_t size) {
  if (size == 0) return false;
  text[0] = '\0';
  char out[INET6_ADDRSTRLEN + 16] = {};
  if (SocketAddress_IsV4(a)) {
    inet_ntop(AF_INET, &V4(a)->sin_addr, out, sizeof out);
  } else if (SocketAddress_IsV4Mapped(a)) {
    inet_ntop(AF_INET, &V6(a)->sin6_addr.s6_addr[12], out, sizeof out);
  } else if (SocketAddress_IsV6(a)) {
    inet_ntop(AF_INET6, &V6(a)->sin6_addr, out, INET6_ADDRSTRLEN);
    if (IN6_IS_ADDR_LINKLOCAL(&V6(a)->sin6_addr)) {
      const size_t used = std::strlen(out);
      std::snprintf(out + used, sizeof out - used, "%%%u", V6(a)->sin6_scope_id);
    }
  } else {
    return false;
  }
  std::snprintf(text, size, "%s", out);
  return true;
}

int Socket_Resolve(const char* host, bool addressConfig, std::vector<SocketAddress>* out) {
  out->clear();
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_flags = AI_ALL | (addressConfig ? AI_ADDRCONFIG : 0);
  addrinfo* found = nullptr;
  const int result = getaddrinfo(host, nullptr, &hints, &found);
  if (result != 0) return result < 0 ? -result : result;
  for (addrinfo* a = found; a; a = a->ai_next) {
    if (a->ai_family == AF_INET || a->ai_family == AF_INET6)
      out->push_back(FromSystem(a->ai_addr, a->ai_addrlen));
  }
  freeaddrinfo(found);
  return 0;
}

SocketHandle Socket_Open(bool ipv6, SocketKind kind) {
  const int type = kind == SocketKind::Stream ? SOCK_STREAM : SOCK_DGRAM;
  const int h = socket(ipv6 ? AF_INET6 : AF_INET, type | SOCK_CLOEXEC, 0);
  if (h < 0) Fail();
  return h < 0 ? kInvalidSocket : h;
}

void Socket_Close(SocketHandle h) {
  if (h >= 0) close(h);
}

int Socket_SetNoDelay(SocketHandle h, bool on) {
  return SetOption(h, IPPROTO_TCP, TCP_NODELAY, on ? 1 : 0);
}

int Socket_SetLinger(SocketHandle h, bool on, int seconds) {
  linger l{};
  l.l_onoff = on ? 1 : 0;
  l.l_linger = seconds;
  return Check(setsockopt(h, SOL_SOCKET, SO_LINGER, &l, sizeof l));
}

int Socket_SetV6Only(SocketHandle h, bool on) {
  return SetOption(h, IPPROTO_IPV6, IPV6_V6ONLY, on ? 1 : 0);
}

int Socket_SetNonBlocking(SocketHandle h, bool on) {
  const int flags = fcntl(h, F_GETFL, 0);
  if (flags < 0) return Fail();
  return Check(fcntl(h, F_SETFL, on ? flags | O_NONBLOCK : flags & ~O_NONBLOCK));
}

int Socket_SetReceiveTimeout(SocketHandle h, uint32_t ms) {
  return SetTimeout(h, SO_RCVTIMEO, ms);
}

int Socket_SetSendTimeout(SocketHandle h, uint32_t ms) {
  return SetTimeout(h, SO_SNDTIMEO, ms);
}

int Socket_SetReuseAddress(SocketHandle h, bool on) {
  return SetOption(h, SOL_SOCKET, SO_REUSEADDR, on ? 1 : 0);
}

int Socket_SetBroadcast(SocketHandle h, bool on) {
  return SetOption(h, SOL_SOCKET, SO_BROADCAST, on ? 1 : 0);
}

int Socket_PendingError(SocketHandle h, int* code) {
  socklen_t length = sizeof *code;
  return Check(getsockopt(h, SOL_SOCKET, SO_ERROR, code, &length));
}

int Socket_Bind(SocketHandle h, const SocketAddress& a) {
  return Check(bind(h, Raw(a), a.length));
}

int Socket_Listen(SocketHandle h, int backlog) {
  return Check(listen(h, backlog));
}

SocketHandle Socket_Accept(SocketHandle h, SocketAddress* peer) {
  socklen_t length = sizeof peer->storage;
  const int client = accept4(h, Raw(peer), &length, SOCK_CLOEXEC);
  if (client < 0) {
    Fail();
    peer->length = 0;
    return kInvalidSocket;
  }
  peer->length = length;
  return client;
}

int Socket_Connect(SocketHandle h, const SocketAddress& a) {
  return Check(connect(h, Raw(a), a.length));
}

bool Socket_PeerName(SocketHandle h, SocketAddress* peer) {
  socklen_t length = sizeof peer->storage;
  if (getpeername(h, Raw(peer), &length) != 0) return Fail(), false;
  peer->length = length;
  return true;
}

bool Socket_LocalName(SocketHandle h, SocketAddress* local) {
  socklen_t length = sizeof local->storage;
  if (getsockname(h, Raw(local), &length) != 0) return Fail(), false;
  local->length = length;
  return true;
}

long Socket_Send(SocketHandle h, const void* data, size_t length) {
  const ssize_t sent = send(h, data, length, MSG_NOSIGNAL);
  return sent < 0 ? Fail() : static_cast<long>(sent);
}

long Socket_SendNow(SocketHandle h, const void* data, size_t length) {
  const ssize_t sent = send(h, data, length, MSG_NOSIGNAL | MSG_DONTWAIT);
  return sent < 0 ? Fail() : static_cast<long>(sent);
}

int Socket_ShutdownSend(SocketHandle h) {
  return shutdown(h, SHUT_WR) != 0 ? Fail() : 0;
}

long Socket_Receive(SocketHandle h, void* buffer, size_t size) {
  const ssize_t got = recv(h, buffer, size, 0);
  return got < 0 ? Fail() : static_cast<long>(got);
}

long Socket_SendTo(SocketHandle h, const SocketAddress& to, const void* data, size_t length) {
  return g_sendTo ? g_sendTo(h, to, data, length) : Socket_SendToSystem(h, to, data, length);
}

long Socket_SendToSystem(SocketHandle h, const SocketAddress& to, const void* data, size_t length) {
  // A datagram socket of the other family than the address cannot send to it:
  // IPv4 destinations go out of IPv6 sockets in their mapped form.
  SocketAddress target = to;
  sockaddr_storage own{};
  socklen_t ownLength = sizeof own;
  if (getsockname(h, reinterpret_cast<sockaddr*>(&own), &ownLength) == 0 && own.ss_family == AF_INET6)
    target = SocketAddress_MapV4(to);
  const ssize_t sent = sendto(h, data, length, MSG_NOSIGNAL, Raw(target), target.length);
  return sent < 0 ? Fail() : static_cast<long>(sent);
}

long Socket_ReceiveFrom(SocketHandle h, void* buffer, size_t size, SocketAddress* from) {
  socklen_t length = sizeof from->storage;
  const ssize_t got = recvfrom(h, buffer, size, 0, Raw(from), &length);
  if (got < 0) {
    from->length = 0;
    return Fail();
  }
  from->length = length;
  return static_cast<long>(got);
}

long Socket_BytesAvailable(SocketHandle h) {
  int count = 0;
  if (ioctl(h, FIONREAD, &count) != 0) return Fail();
  return count;
}

int Socket_Poll(SocketPollEntry* entries, size_t count, int timeoutMs) {
  std::vector<pollfd> fds(count);
  for (size_t i = 0; i < count; ++i) {
    fds[i].fd = entries[i].handle;
    fds[i].events =
        static_cast<short>((entries[i].wantRead ? POLLIN : 0) | (entries[i].wantWrite ? POLLOUT : 0));
  }
  int ready;
  do {
    ready = poll(fds.data(), fds.size(), timeoutMs);
  } while (ready < 0 && errno == EINTR);
  if (ready < 0) return Fail();
  for (size_t i = 0; i < count; ++i) {
    const short r = fds[i].revents;
    entries[i].readable = (r & (POLLIN | POLLHUP)) != 0 && entries[i].wantRead;
    entries[i].writable = (r & POLLOUT) != 0;
    entries[i].failed = (r & (POLLERR | POLLNVAL)) != 0;
  }
  return ready;
}

int Socket_JoinGroupV6(SocketHandle h, const SocketAddress& group, uint32_t interfaceIndex) {
  return Membership(h, IPV6_JOIN_GROUP, group, interfaceIndex);
}

int Socket_LeaveGroupV6(SocketHandle h, const SocketAddress& group, uint32_t interfaceIndex) {
  return Membership(h, IPV6_LEAVE_GROUP, group, interfaceIndex);
}

std::vector<uint32_t> Socket_LinkLocalInterfaces() {
  std::vector<uint32_t> out;
  ifaddrs* list = nullptr;
  if (getifaddrs(&list) != 0) return out;
  for (ifaddrs* a = list; a; a = a->ifa_next) {
    if (!a->ifa_addr || a->ifa_addr->sa_family != AF_INET6) continue;
    const auto* s = reinterpret_cast<const sockaddr_in6*>(a->ifa_addr);
    const uint8_t* b = s->sin6_addr.s6_addr;
    if (b[0] != 0xFE || (b[1] & 0xC0) != 0x80) continue;
    const uint32_t index = if_nametoindex(a->ifa_name);
    if (index != 0 && std::find(out.begin(), out.end(), index) == out.end()) out.push_back(index);
  }
  freeifaddrs(list);
  std::sort(out.begin(), out.end());
  return out;
}

bool Socket_HasExternalInterface() {
  ifaddrs* list = nullptr;
  if (getifaddrs(&list) != 0) return false;
  bool found = false;
  for (ifaddrs* a = list; a && !found; a = a->ifa_next) {
    if (!a->ifa_addr || (a->ifa_flags & IFF_UP) == 0 || (a->ifa_flags & IFF_LOOPBACK) != 0) continue;
    found = a->ifa_addr->sa_family == AF_INET || a->ifa_addr->sa_family == AF_INET6;
  }
  freeifaddrs(list);
  return found;
}

// Address and link changes arrive as routing messages on a netlink socket;
// they are only counted, never parsed.
int Socket_WatchInterfaces() {
  if (g_watch >= 0) return 0;
  const int h = socket(AF_NETLINK, SOCK_RAW | SOCK_NONBLOCK | SOCK_CLOEXEC, NETLINK_ROUTE);
  if (h < 0) return errno;
  sockaddr_nl local{};
  local.nl_family = AF_NETLINK;
  local.nl_groups = RTMGRP_LINK | RTMGRP_IPV6_IFADDR;
  if (bind(h, reinterpret_cast<sockaddr*>(&local), sizeof local) != 0) {
    const int error = errno;
    close(h);
    return error;
  }
  g_watch = h;
  return 0;
}

bool Socket_InterfacesChanged() {
  if (g_watch < 0) return false;
  bool changed = false;
  char scratch[4096];
  while (recv(g_watch, scratch, sizeof scratch, 0) > 0) changed = true;
  return changed;
}

SocketError Socket_LastError() {
  return Socket_ErrorKind(t_lastError);
}

uint32_t Socket_LastErrorCode() {
  return static_cast<uint32_t>(t_lastError);
}

SocketError Socket_ErrorKind(int code) {
  switch (code) {
    case 0:
      return SocketError::None;
    case EINTR:
      return SocketError::Interrupted;
    case EBADF:
      return SocketError::BadHandle;
    case EACCES:
      return SocketError::AccessDenied;
    case EFAULT:
      return SocketError::BadAddress;
    case EINVAL:
      return SocketError::InvalidArgument;
    case EMFILE:
      return SocketError::TooManyOpen;
    case EWOULDBLOCK:
      return SocketError::WouldBlock;
    case EINPROGRESS:
      return SocketError::InProgress;
    case EALREADY:
      return SocketError::Already;
    case ENOTSOCK:
      return SocketError::NotSocket;
    case EDESTADDRREQ:
      return SocketError::DestinationRequired;
    case EMSGSIZE:
      return SocketError::MessageTooLong;
    case EPROTOTYPE:
      return SocketError::WrongProtocolType;
    case ENOPROTOOPT:
      return SocketError::BadOption;
    case EPROTONOSUPPORT:
      return SocketError::ProtocolUnsupported;
    case EOPNOTSUPP:
      return SocketError::OperationUnsupported;
    case ETIMEDOUT:
      return SocketError::TimedOut;
    case ECONNREFUSED:
      return SocketError::Refused;
    default:
      return SocketError::Other;
  }
}

SocketSendToFn& Socket_SendToSeam() {
  return g_sendTo;
}

}  // namespace platform
