// Masked 64 KB binary messages, as a client sends them, through a server's
// frame reader in 256 KB reads (frames straddle the reads, so kept partial
// frames are joined too), against a plain byte-wise XOR unmasking of the
// same bytes that parses nothing. Both first copy each read into a buffer
// of their own, as a socket read would.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "net/kk_server.h"
#include "net/kk_socket.h"
#include "net/web_socket_frames.h"

namespace {

constexpr size_t kMessage = 65536, kRead = 262144, kMessages = 64;
constexpr uint8_t kKey[4] = {0x37, 0xFA, 0x21, 0x3D};

const std::vector<uint8_t>& Wire() {
  static const std::vector<uint8_t> wire = [] {
    std::vector<uint8_t> w;
    const std::vector<uint8_t> payload(kMessage, 'm');
    for (size_t i = 0; i < kMessages; ++i)
      WebSocket_AppendFrame(&w, kWsBinary, payload.data(), static_cast<int64_t>(payload.size()), kKey);
    return w;
  }();
  return wire;
}

void BM_WebSocketFrameReader(benchmark::State& state) {
  const std::vector<uint8_t>& wire = Wire();
  kkServer server(true);
  kkSocket socket(eSocketType_ws);
  socket.ownerServer = &server;
  socket.state = kClientConnected;
  std::vector<uint8_t> read(kRead);
  int64_t messages = 0;
  for (auto _ : state) {
    for (size_t at = 0; at < wire.size(); at += kRead) {
      const size_t n = std::min(kRead, wire.size() - at);
      std::memcpy(read.data(), wire.data() + at, n);
      const uint8_t* cursor = read.data();
      const uint8_t* end = cursor + n;
      const uint8_t* message = nullptr;
      int64_t length = 0;
      bool text = false;
      while (socket.UnpackWebSocketFrames(&cursor, &end, &message, &length, &text)) {
        benchmark::DoNotOptimize(message);
        ++messages;
      }
    }
  }
  state.counters["messages"] = benchmark::Counter(static_cast<double>(messages), benchmark::Counter::kIsRate);
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(wire.size()));
}
BENCHMARK(BM_WebSocketFrameReader);

// The baseline: every byte XORed with its key byte, one at a time.
void BM_PlainXorUnmask(benchmark::State& state) {
  const std::vector<uint8_t>& wire = Wire();
  std::vector<uint8_t> read(kRead);
  for (auto _ : state) {
    for (size_t at = 0; at < wire.size(); at += kRead) {
      const size_t n = std::min(kRead, wire.size() - at);
      std::memcpy(read.data(), wire.data() + at, n);
      for (size_t i = 0; i < n; ++i) read[i] ^= kKey[i & 3];
      benchmark::DoNotOptimize(read.data());
    }
  }
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(wire.size()));
}
BENCHMARK(BM_PlainXorUnmask);

}  // namespace
