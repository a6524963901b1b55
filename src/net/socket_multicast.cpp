// IPv4 broadcast and the IPv6 all-nodes group on every link-local interface.
// The interface set is rebuilt when the system reports an address change;
// the changed flag starts set, so the first poll builds it.
#include <atomic>
#include <vector>

#include "core/errors/console.h"
#include "net/kk_socket.h"
#include "net/socket_table.h"

using namespace platform;

namespace {

constexpr char kAllNodes[] = "FF02::1";

std::atomic<uint8_t> g_interfacesChanged{1};
std::set<uint32_t> g_linkLocal;

}  // namespace

void Network_OnInterfaceChange() {
  g_interfacesChanged.exchange(1);
}

bool Network_RefreshInterfaces() {
  if (Socket_InterfacesChanged()) Network_OnInterfaceChange();
  if (g_interfacesChanged.exchange(0) == 0) return false;
  g_linkLocal.clear();
  for (uint32_t index : Socket_LinkLocalInterfaces()) g_linkLocal.insert(index);
  return true;
}

const std::set<uint32_t>& Network_LinkLocalInterfaces() {
  return g_linkLocal;
}

int32_t Network_GetConnectionState() {
  return Socket_HasExternalInterface() ? 2 : 0;
}

bool Socket_IsWebSocketSupported() {
  return true;
}

int32_t kkSocket::Broadcast(int32_t toPort, const void* data, int32_t length) {
  int32_t result = 0;
  if (broadcastHandle == kInvalidSocket) {
    broadcastHandle = Socket_Open(false, SocketKind::Datagram);
    if (broadcastHandle == kInvalidSocket) {
      result = -1;
    } else if (Socket_SetBroadcast(broadcastHandle, true) != 0) {
      DebugConsole->Output("Error setting SO_BROADCAST option (%u)\n", Socket_LastErrorCode());
      result = -1;
    }
  }
  const size_t size = static_cast<size_t>(length < 0 ? 0 : length);
  if (broadcastHandle != kInvalidSocket) {
    const long sent = Socket_SendTo(broadcastHandle, SocketAddress_BroadcastV4(toPort), data, size);
    if (sent < 0) {
      DebugConsole->Output("Error sending broadcast message to 255.255.255.255:%d (%u)\n", toPort,
                           Socket_LastErrorCode());
      result = -2;
    } else if (static_cast<size_t>(sent) < size) {
      result = -3;
    }
  }
  if (multicast) {
    for (uint32_t index : g_linkLocal) {
      const SocketAddress group = SocketAddress_FromV6Text(kAllNodes, index, toPort);
      if (Socket_SendTo(handle, group, data, size) < 0) {
        DebugConsole->Output("Failed to send multicast message to [FF02::1%%%u]:%d: (%u)\n", index, toPort,
                             Socket_LastErrorCode());
        result = -2;
      }
    }
  }
  return result;
}

void kkSocket::SyncMulticastGroups(const std::set<uint32_t>& interfaces) {
  const SocketAddress group = SocketAddress_FromV6Text(kAllNodes, 0, 0);
  std::vector<uint32_t> leaving;
  for (uint32_t index : multicastInterfaces) {
    if (!interfaces.count(index)) leaving.push_back(index);
  }
  for (uint32_t index : leaving) {
    if (Socket_LeaveGroupV6(handle, group, index) != 0)
      DebugConsole->Output("[Socket %d] Failed to leave multicast group FF02::1%%%u (error code %u)\n", id,
                           index, Socket_LastErrorCode());
    multicastInterfaces.erase(index);
  }
  for (uint32_t index : interfaces) {
    if (multicastInterfaces.count(index)) continue;
    if (Socket_JoinGroupV6(handle, group, index) == 0) {
      multicastInterfaces.insert(index);
    } else {
      DebugConsole->Output("[Socket %d] Failed to join multicast group FF02::1%%%u (error code %u)\n", id,
                           index, Socket_LastErrorCode());
    }
  }
}

void kkSocket::SetMulticast(bool on) {
  multicast = on ? 1 : 0;
  if (type != eSocketType_udp) return;
  SyncMulticastGroups(on ? g_linkLocal : std::set<uint32_t>{});
}
