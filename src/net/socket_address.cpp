// Name resolution and address texts.
#include <cstring>
#include <vector>

#include "net/kk_socket.h"
#include "net/socket_table.h"

using namespace platform;

namespace {

// The last IPv4 result (mapped), else the last plain IPv6 one.
bool Pick(const std::vector<SocketAddress>& found, SocketAddress* out) {
  const SocketAddress* v4 = nullptr;
  const SocketAddress* v6 = nullptr;
  for (const SocketAddress& a : found) {
    if (SocketAddress_IsV4(a) || SocketAddress_IsV4Mapped(a)) {
      v4 = &a;
    } else if (SocketAddress_IsV6(a)) {
      v6 = &a;
    }
  }
  if (v4) {
    *out = SocketAddress_MapV4(*v4);
    return true;
  }
  if (v6) {
    *out = *v6;
    return true;
  }
  return false;
}

}  // namespace

bool Socket_ResolveAddress(const char* host, SocketAddress* out) {
  if (!host) return false;
  if (std::strcmp(host, "localhost") == 0) host = "127.0.0.1";
  std::vector<SocketAddress> found;
  int result = Socket_Resolve(host, true, &found);
  // A host with only loopback configured answers nothing under the
  // address-configuration rule; ask once more without it.
  if (result != 0 || found.empty()) {
    const int again = Socket_Resolve(host, false, &found);
    if (again == 0) result = 0;
  }
  Socket_LastSocketError() = result;
  return result == 0 && Pick(found, out);
}

std::string Socket_ResolveToText(const char* host) {
  SocketAddress address;
  char text[64];
  if (!Socket_ResolveAddress(host, &address) || !Socket_AddressToText(address, text, sizeof text)) return "";
  return text;
}

bool Socket_AddressToText(const SocketAddress& address, char* text, size_t size) {
  return SocketAddress_ToText(address, text, size);
}
