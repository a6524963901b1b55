// Any bytes as the first data of a WebSocket server's client: its HTTP
// upgrade request, in two reads cut where the first byte says. The check
// must read nothing outside the bytes, and a client either goes (a bad
// request), moves on to its greeting, or waits for the rest of a request
// it keeps within the bound.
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
  const size_t cut = size > 0 ? data[0] % (size + 1) : 0;
  const std::vector<uint8_t> first(data, data + cut), second(data + cut, data + size);
  server->HandleWebSocketUpgrade(&client, first.data(), static_cast<int64_t>(first.size()));
  if (client.closeAfterRead == ClientClose::None && client.state == kClientUpgrading)
    server->HandleWebSocketUpgrade(&client, second.data(), static_cast<int64_t>(second.size()));
  const bool failed = client.closeAfterRead == ClientClose::Silent;
  const bool greeted = client.state == kClientGreeted;
  const bool waiting = !failed && !greeted && client.upgradeRequest.size() < 16384;
  if (failed + greeted + waiting != 1) __builtin_trap();
  return 0;
}
