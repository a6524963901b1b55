// Connecting, and the client's side of the connect handshake: the server
// greets, the client answers with its block, the server confirms with its
// own. Each step has the connect timeout, counted from the step's start.
#include <cstdio>
#include <cstring>
#include <stdexcept>

#include "core/errors/console.h"
#include "core/time/timing.h"
#include "net/kk_socket.h"
#include "net/network_poll.h"
#include "net/socket_table.h"
#include "net/tqs_protocol.h"
#include "net/web_socket_client.h"

namespace {

enum : int32_t { kHandshakeFailed = 0, kHandshakeWaiting = 1, kHandshakeDone = 2 };

bool StepTimedOut(int64_t start, int64_t now) {
  return (now - start) / 1000 > Network_ConnectTimeout();
}

}  // namespace

void kkSocket::DropWebSocketClient() {
  delete webSocketClient;
  webSocketClient = nullptr;
  webSocketConnecting = 0;
}

// The URL, and the client that starts connecting to it.
int32_t kkSocket::ConnectWebSocket(const char* url, int32_t connectPort) {
  WebSocketURL parsed;
  try {
    parsed = WebSocketURL::Parse(url, type == eSocketType_wss);
  } catch (const std::runtime_error&) {
    DebugConsole->Output("Unable to parse WebSocket URL '%s'\n", url ? url : "");
    return -1;
  }
  if (type == eSocketType_wss && !parsed.secure) {
    DebugConsole->Output("Socket type is eSocketType_wss, but URL (%s) is insecure - upgrading to wss://\n",
                         url);
    parsed.secure = 1;
    if (parsed.port == 80) parsed.port = 443;
  }
  if (connectPort < 0 || connectPort > 65535) {
    DebugConsole->Output("Unable to parse WebSocket URL '%s'\n", url ? url : "");
    return -1;
  }
  if (connectPort != 0) parsed.port = static_cast<uint16_t>(connectPort);
  delete webSocketUrl;
  webSocketUrl = new WebSocketURL(parsed);
  std::snprintf(addressText, sizeof addressText, "%s", parsed.host.c_str());
  port = parsed.port;
  DropWebSocketClient();
  webSocketClient =
      WebSocketClient_Create(id, parsed, hasWebSocketProtocol ? webSocketProtocol.c_str() : nullptr);
  webSocketConnecting = 1;
  return 0;
}

int32_t kkSocket::ConnectWrap(const char* url, int32_t connectPort, bool handshake) {
  const bool webSocket = Socket_IsWebSocketType(type);
  if (webSocket && ConnectWebSocket(url, connectPort) != 0) return -1;
  handshakeWanted = handshakeEnabled = handshake ? 1 : 0;
  connectStart = Timing_Time();
  if (!webSocket) {
    const int32_t result = Connect(url, connectPort);
    if (result != 0) {
      DebugConsole->Output("Socket ConnectWrap failed error:%d\n", result);
      return result > 0 ? -1 : result;
    }
  }
  if (g_network_async_connect) {
    DebugConsole->Output("ConnectWrap with g_network_async_connect setting handshake state to %d %d\n",
                         handshakeWanted, id);
    return 0;
  }
  if (webSocket) {
    DebugConsole->Output("Socket(%d): Waiting for synchronous connection to %s to complete...\n", id,
                         webSocketUrl->host.c_str());
    uint8_t outcome = 0;
    while (outcome == 0 && (Timing_Time() - connectStart) / 1000 <= Network_ConnectTimeout()) {
      outcome = webSocketClient->WaitConnect(50);
      if (outcome == 0) Network_PollServers();
    }
    webSocketConnecting = 0;
    if (outcome != 1) {
      DropWebSocketClient();
      return -1;
    }
  }
  if (handshakeWanted) {
    handshakeStep = 0;
    for (;;) {
      const int32_t step = ProcessTQSHandshake();
      if (step == kHandshakeDone) break;
      if (step == kHandshakeFailed) {
        DropWebSocketClient();
        Close();
        return -1;
      }
      Network_PollServers();
      // Wait a little for the peer rather than spin.
      platform::SocketPollEntry entry;
      entry.handle = handle;
      entry.wantRead = true;
      platform::Socket_Poll(&entry, 1, 1);
    }
  }
  DebugConsole->Output("Socket(%d): Synchronous connection completed\n", id);
  return 0;
}

int32_t kkSocket::ReadExact(void* buffer, int32_t size) {
  if (webSocketClient) {
    const uint8_t* data = nullptr;
    size_t got = 0;
    bool text = false;
    if (!webSocketClient->Receive(&data, &got, &text)) return 1;
    if (got != static_cast<size_t>(size)) return 0;
    std::memcpy(buffer, data, got);
    return 2;
  }
  if (BytesAvailable() < size) return 1;
  return Read(buffer, size) == size ? 2 : 0;
}

int32_t kkSocket::ProcessTQSHandshake() {
  const int64_t now = Timing_Time();
  switch (handshakeStep) {
    case 0:
      handshakeStart = now;
      if (!handshakeEnabled) {
        DebugConsole->Output("ProcessTQSHandshake shouldn't happen %d\n", id);
        return kHandshakeDone;
      }
      DebugConsole->Output("Starting TQS handshake for socket(%d) at t=%lld\n", id,
                           static_cast<long long>(now));
      handshakeStep = 1;
      return kHandshakeWaiting;
    case 1: {
      uint8_t greeting[kGreetingSize];
      const int32_t got = ReadExact(greeting, kGreetingSize);
      if (got == 1) {
        if (!StepTimedOut(handshakeStart, now)) return kHandshakeWaiting;
        DebugConsole->Output("Socket(%d): Handshake step 1 timed out (start=%lld, now=%lld).\n", id,
                             static_cast<long long>(handshakeStart), static_cast<long long>(now));
        return kHandshakeFailed;
      }
      if (got == 0 || std::memcmp(greeting, kGreeting, kGreetingSize) != 0) {
        DebugConsole->Output("Socket(%d): Handshake step 1 failed (format mismatch).\n", id);
        return kHandshakeFailed;
      }
      uint8_t block[kClientBlockSize];
      Wire_Write32(block, kClientSignature1);
      Wire_Write32(block + 4, kClientSignature2);
      Wire_Write32(block + 8, kClientBlockSize);
      Wire_Write32(block + 12, 0);
      if (webSocketClient) {
        webSocketClient->Send(block, kClientBlockSize, false);
      } else {
        Write(block, kClientBlockSize);
      }
      DebugConsole->Output("Socket(%d): Handshake step 1 completed.\n", id);
      handshakeStart = now;
      handshakeStep = 3;
      return kHandshakeWaiting;
    }
    case 3: {
      uint8_t block[kServerBlockSize];
      const int32_t got = ReadExact(block, kServerBlockSize);
      if (got == 1) {
        if (!StepTimedOut(handshakeStart, now)) return kHandshakeWaiting;
        DebugConsole->Output("Socket(%d): Handshake step 2 timed out (start=%lld, now=%lld).\n", id,
                             static_cast<long long>(handshakeStart), static_cast<long long>(now));
        return kHandshakeFailed;
      }
      if (got == 2) {
        const uint32_t sig1 = Wire_Read32(block), sig2 = Wire_Read32(block + 4),
                       size = Wire_Read32(block + 8);
        if (sig1 == kServerSignature1 && sig2 == kServerSignature2 && size == kServerBlockSize) {
          DebugConsole->Output("ProcessTQSHandshakeData2 returning true %d\n", id);
          DebugConsole->Output("Socket(%d): Handshake completed.\n", id);
          return kHandshakeDone;
        }
        DebugConsole->Output("ProcessTQSHandshakeData2 failed SIG1 %d SIG2 %d Size %d\n",
                             static_cast<int>(sig1), static_cast<int>(sig2), static_cast<int>(size));
      }
      DebugConsole->Output("Socket(%d): Handshake step 2 failed (format mismatch).\n", id);
      return kHandshakeFailed;
    }
    default:
      return kHandshakeWaiting;
  }
}
