// Any bytes as the first data of a WebSocket server's client: its HTTP
// upgrade request. The check must read nothing outside the bytes, and a
// client either goes (a bad request) or moves on to its greeting.
#include <cstdint>
#include <vector>

#include "core/errors/console.h"
#include "net/kk_server.h"
#include "net/kk_socket.h"

namespace {

DummyConsole g_quiet;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  DebugConsole = &g_quiet;
  // A packet-mode server: success greets (into a socket that has no system
  // handle) and queues no event.
  static kkServer* server = new kkServer(false);
  server->type = eSocketType_ws;
  kkSocket client(eSocketType_ws);
  client.ownerServer = server;
  client.state = kClientUpgrading;
  const std::vector<uint8_t> request(data, data + size);
  server->HandleWebSocketUpgrade(&client, request.data(), static_cast<int64_t>(request.size()));
  const bool failed = client.closeAfterRead == ClientClose::Silent;
  if (failed == (client.state == kClientGreeted)) __builtin_trap();
  return 0;
}
