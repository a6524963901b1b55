// Any text as a ws or wss URL (the first byte picks the default scheme):
// either the parse error or a URL with a host, a port and a path that
// starts with "/", with no character that could end a request line.
#include <cstdint>
#include <stdexcept>
#include <string>

#include "net/web_socket_client.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const std::string text(reinterpret_cast<const char*>(data) + 1, size - 1);
  try {
    const WebSocketURL url = WebSocketURL::Parse(text.c_str(), data[0] & 1);
    if (url.host.empty() || url.path.empty() || url.path[0] != '/' || url.secure > 1) __builtin_trap();
    for (char c : url.host + url.path) {
      if (static_cast<unsigned char>(c) <= ' ' || c == 0x7F) __builtin_trap();
    }
  } catch (const std::runtime_error& e) {
    if (std::string(e.what()).rfind("Invalid WebSocket URL '", 0) != 0) __builtin_trap();
  }
  return 0;
}
