// ws and wss URLs: scheme (lower case), host, an optional port of 1 to 5
// digits up to 65,535, and a path that starts with "/".
#include <algorithm>
#include <stdexcept>

#include "net/web_socket_client.h"

WebSocketURL WebSocketURL::Parse(const char* url, bool secureByDefault) {
  const std::string text = url ? url : "";
  auto invalid = [&text]() { return std::runtime_error("Invalid WebSocket URL '" + text + "'"); };
  for (const char c : text) {
    if (static_cast<unsigned char>(c) <= ' ' || c == 0x7F) throw invalid();
  }
  WebSocketURL out;
  size_t at = 0;
  const size_t separator = text.find("://");
  if (separator != std::string::npos) {
    const std::string scheme = text.substr(0, separator);
    if (scheme == "ws") {
      out.secure = 0;
    } else if (scheme == "wss") {
      out.secure = 1;
    } else {
      throw invalid();
    }
    at = separator + 3;
    while (at < text.size() && text[at] == '/') ++at;
  } else {
    out.secure = secureByDefault ? 1 : 0;
  }
  const size_t hostEnd = std::min(text.find_first_of(":/", at), text.size());
  if (hostEnd == at) throw invalid();
  out.host = text.substr(at, hostEnd - at);
  at = hostEnd;
  out.port = out.secure ? 443 : 80;
  if (at < text.size() && text[at] == ':') {
    ++at;
    uint32_t port = 0;
    size_t digits = 0;
    for (; at < text.size() && text[at] >= '0' && text[at] <= '9'; ++at, ++digits) {
      port = port * 10 + static_cast<uint32_t>(text[at] - '0');
      if (port > 65535) throw invalid();
    }
    if (digits == 0) throw invalid();
    out.port = static_cast<uint16_t>(port);
  }
  if (at == text.size()) return out;
  if (text[at] != '/') throw invalid();
  out.path = text.substr(at);
  return out;
}
