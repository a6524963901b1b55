// Cutting 1 MB of 100-byte packets, arriving in 1500-byte reads, back into
// messages: the socket's splitter (with its partial-packet buffer) against a
// plain walk over the same headers that reassembles nothing.
#include <benchmark/benchmark.h>

#include <cstring>
#include <string>

#include "net/kk_socket.h"
#include "net/tqs_protocol.h"

namespace {

constexpr size_t kPayload = 100, kRead = 1500;

const std::string& Wire() {
  static const std::string wire = [] {
    std::string w;
    uint8_t header[12];
    Wire_WritePacketHeader(header, kPayload);
    while (w.size() < (1u << 20)) {
      w.append(reinterpret_cast<char*>(header), 12);
      w.append(kPayload, 'p');
    }
    return w;
  }();
  return wire;
}

void BM_UnpackTQS(benchmark::State& state) {
  const std::string& wire = Wire();
  kkSocket socket(eSocketType_tcp);
  int64_t messages = 0;
  for (auto _ : state) {
    for (size_t at = 0; at < wire.size(); at += kRead) {
      const auto* cursor = reinterpret_cast<const uint8_t*>(wire.data() + at);
      const uint8_t* end = cursor + std::min(kRead, wire.size() - at);
      const uint8_t* message = nullptr;
      int64_t length = 0;
      while (socket.UnpackTQS(&cursor, &end, &message, &length)) {
        benchmark::DoNotOptimize(message);
        ++messages;
      }
    }
  }
  state.counters["messages"] = benchmark::Counter(static_cast<double>(messages), benchmark::Counter::kIsRate);
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(wire.size()));
}
BENCHMARK(BM_UnpackTQS);

// The baseline: the whole stream is in one block, so a packet's header is
// read and skipped with no reads, copies or checks for partial packets.
void BM_PlainHeaderWalk(benchmark::State& state) {
  const std::string& wire = Wire();
  const auto* bytes = reinterpret_cast<const uint8_t*>(wire.data());
  int64_t messages = 0;
  for (auto _ : state) {
    for (size_t at = 0; at + 12 <= wire.size();) {
      const uint32_t length = Wire_Read32(bytes + at + 8);
      if (Wire_Read32(bytes + at) != kPacketMagic || at + 12 + length > wire.size()) break;
      benchmark::DoNotOptimize(bytes + at + 12);
      at += 12 + length;
      ++messages;
    }
  }
  state.counters["messages"] = benchmark::Counter(static_cast<double>(messages), benchmark::Counter::kIsRate);
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(wire.size()));
}
BENCHMARK(BM_PlainHeaderWalk);

}  // namespace
