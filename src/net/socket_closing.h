#pragma once
// Connections on their way out. Closing a socket whose peer's bytes are
// still unread resets the connection, and a reset can lose what was sent
// just before it (a WebSocket close, a refusal). So a stream connection
// that goes is handed over here: what it still had to send goes, its send
// side is shut, and what the peer still sends is read and dropped until the
// peer closes its end or kNetClosingWait passes. Main thread, under
// "SocketMutex".
#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/sockets.h"

constexpr int64_t kNetClosingWait = 2'000'000;  // microseconds
// Past this many at once, the one handed over first closes at once.
constexpr size_t kNetMaxClosing = 256;

// Takes the handle over (the caller forgets it) with the bytes still to send.
void Network_CloseLater(platform::SocketHandle handle, const uint8_t* unsent, size_t size);
// Once a frame: moves every closing connection on, closing those done.
void Network_StepClosing();
// At shutdown: a short while for the peers to take what was sent, then
// every one closes.
void Network_FinishClosing();
size_t Network_ClosingCount();
