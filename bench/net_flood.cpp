// Hostile floods against the runner's network stage: a packet server's
// client sending a million empty packets, a UDP socket flooded for ten
// seconds, and a WebSocket client whose server sends 2 GB of one-byte
// frames. Each frame is the sockets stage and the asynchronous stage (the
// queued maps and buffers made and freed; no object listens). Figures: the
// longest frame and the growth of the resident memory over the run. The
// bound the runner keeps: every frame under 50 ms, growth under 64 MiB.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "core/code/builtin_table.h"
#include "core/objects/object_base.h"
#include "core/values/value.h"
#include "ds/ds_map.h"
#include "core/events/async_queue.h"
#include "world/events/event_dispatch.h"
#include "io/buffer_table.h"
#include "net/network_builtins.h"
#include "net/network_poll.h"
#include "net/socket_table.h"
#include "net/kk_server.h"
#include "net/kk_socket.h"
#include "net/tqs_protocol.h"
#include "net/web_socket_frames.h"
#include "platform/sockets.h"

namespace {

using namespace platform;
using Clock = std::chrono::steady_clock;

double ResidentMiB() {
  long pages = 0, resident = 0;
  if (FILE* f = std::fopen("/proc/self/statm", "r")) {
    if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2) resident = 0;
    std::fclose(f);
  }
  return static_cast<double>(resident) * 4096.0 / (1 << 20);
}

RValue CallBuiltin(const char* name, std::vector<RValue> args) {
  int32_t index = -1;
  if (!Code_Function_Find(name, &index)) return RValue();
  RValue result;
  Code_Function_Call(index, result, nullptr, nullptr, static_cast<int>(args.size()), args.data());
  return result;
}

SocketAddress Loopback(int port) {
  SocketAddress a;
  Socket_ResolveAddress("127.0.0.1", &a);
  SocketAddress_SetPort(&a, port);
  return SocketAddress_UnmapV4(a);
}

struct Run {
  double longestMs = 0;
  double startMiB = 0, peakMiB = 0;
  int64_t frames = 0;
};

// Frames until done() holds (checked between frames), measuring each.
template <typename Done>
Run Frames(Done done) {
  Run r;
  r.startMiB = r.peakMiB = ResidentMiB();
  while (!done()) {
    const auto start = Clock::now();
    Network_Update();
    Run_AsyncEvents();
    const double ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    r.longestMs = std::max(r.longestMs, ms);
    r.peakMiB = std::max(r.peakMiB, ResidentMiB());
    ++r.frames;
    std::this_thread::sleep_for(std::chrono::microseconds(500));
  }
  return r;
}

void Report(benchmark::State& state, const Run& r) {
  state.counters["longest_frame_ms"] = r.longestMs;
  state.counters["growth_MiB"] = r.peakMiB - r.startMiB;
  state.counters["frames"] = static_cast<double>(r.frames);
}

void Setup() {
  static const bool ready = [] {
    Network_RegisterBuiltins();
    return true;
  }();
  (void)ready;
}

int ServerPort(double id) {
  SocketTableEntry* e = Socket_EntryInUse(static_cast<int32_t>(id));
  return e && e->server && e->server->listening ? e->server->listening->port : -1;
}

// Blocking sends of the whole block, count times.
void SendAll(SocketHandle h, const std::string& block, int64_t count, std::atomic<bool>* stop) {
  for (int64_t k = 0; k < count && !stop->load(); ++k) {
    size_t at = 0;
    while (at < block.size()) {
      const long sent = Socket_Send(h, block.data() + at, block.size() - at);
      if (sent <= 0) return;
      at += static_cast<size_t>(sent);
    }
  }
}

void BM_PacketServerMillionEmptyPackets(benchmark::State& state) {
  Setup();
  for (auto _ : state) {
    const double server = CallBuiltin("network_create_server", {RValue(0), RValue(0), RValue(4)}).real;
    SocketHandle peer = Socket_Open(false, SocketKind::Stream);
    Socket_Connect(peer, Loopback(ServerPort(server)));
    // The greeting, then the login block.
    std::string greeting;
    while (greeting.size() < static_cast<size_t>(kGreetingSize)) {
      Network_Update();
      char chunk[64];
      SocketPollEntry e;
      e.handle = peer;
      e.wantRead = true;
      if (Socket_Poll(&e, 1, 10) > 0 && e.readable) {
        const long got = Socket_Receive(peer, chunk, sizeof chunk);
        if (got <= 0) break;
        greeting.append(chunk, static_cast<size_t>(got));
      }
    }
    uint8_t block[16];
    Wire_Write32(block, kClientSignature1);
    Wire_Write32(block + 4, kClientSignature2);
    Wire_Write32(block + 8, 16);
    Wire_Write32(block + 12, 0);
    Socket_Send(peer, block, sizeof block);
    // A million empty packets in blocks of ten thousand.
    std::string packets;
    uint8_t header[12];
    Wire_WritePacketHeader(header, 0);
    for (int k = 0; k < 10000; ++k) packets.append(reinterpret_cast<char*>(header), 12);
    std::atomic<bool> stop{false}, sent{false};
    std::thread sender([&] {
      SendAll(peer, packets, 100, &stop);
      sent = true;
    });
    int idle = 0;
    const Run r = Frames([&] {
      // Done once everything is sent and a few frames took nothing more.
      bool waiting = false;
      for (int32_t id = 0; id < kSocketTableSize; ++id) {
        SocketTableEntry* e = Socket_Entry(id);
        if (e->inUse && e->acceptedClient && e->socket && e->socket->BytesAvailable() > 0) waiting = true;
      }
      idle = sent && !waiting ? idle + 1 : 0;
      return idle > 5;
    });
    sender.join();
    Socket_Close(peer);
    CallBuiltin("network_destroy", {RValue(server)});
    Report(state, r);
  }
}
BENCHMARK(BM_PacketServerMillionEmptyPackets)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_UdpFloodTenSeconds(benchmark::State& state) {
  Setup();
  for (auto _ : state) {
    const double socket = CallBuiltin("network_create_socket_ext", {RValue(1), RValue(0)}).real;
    SocketTableEntry* e = Socket_EntryInUse(static_cast<int32_t>(socket));
    SocketAddress local;
    Socket_LocalName(e->socket->handle, &local);
    const int port = SocketAddress_Port(local);
    std::atomic<bool> stop{false};
    std::thread sender([&] {
      SocketHandle h = Socket_Open(false, SocketKind::Datagram);
      uint8_t header[12];
      Wire_WritePacketHeader(header, 0);
      const SocketAddress to = Loopback(port);
      while (!stop) Socket_SendToSystem(h, to, header, sizeof header);
      Socket_Close(h);
    });
    const auto end = Clock::now() + std::chrono::seconds(10);
    const Run r = Frames([&] { return Clock::now() > end; });
    stop = true;
    sender.join();
    CallBuiltin("network_destroy", {RValue(socket)});
    Report(state, r);
  }
}
BENCHMARK(BM_UdpFloodTenSeconds)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_WebSocketClientTwoGigabytesOfTinyFrames(benchmark::State& state) {
  Setup();
  for (auto _ : state) {
    SocketHandle listener = Socket_Open(false, SocketKind::Stream);
    Socket_Bind(listener, Loopback(0));
    Socket_Listen(listener, 4);
    SocketAddress local;
    Socket_LocalName(listener, &local);
    const int port = SocketAddress_Port(local);
    std::atomic<bool> stop{false}, done{false};
    std::thread server([&] {
      SocketAddress from;
      SocketPollEntry e;
      e.handle = listener;
      e.wantRead = true;
      Socket_Poll(&e, 1, 5000);
      SocketHandle c = Socket_Accept(listener, &from);
      Socket_SetNonBlocking(c, false);
      std::string request;
      char chunk[4096];
      while (request.find("\r\n\r\n") == std::string::npos) {
        const long got = Socket_Receive(c, chunk, sizeof chunk);
        if (got <= 0) break;
        request.append(chunk, static_cast<size_t>(got));
      }
      const size_t at = request.find("Sec-WebSocket-Key: ");
      const std::string key = at == std::string::npos ? "" : request.substr(at + 19, 24);
      const std::string answer =
          "HTTP/1.1 101 Switching Protocols\r\nUpgrade: websocket\r\nConnection: Upgrade\r\nSec-WebSocket-Accept: " +
          WebSocket_AcceptValue(key.data(), key.size()) + "\r\n\r\n";
      Socket_Send(c, answer.data(), answer.size());
      std::string frames;
      for (int k = 0; k < (1 << 20) / 3; ++k) frames += std::string("\x82\x01x", 3);
      const int64_t blocks = (int64_t{2} << 30) / static_cast<int64_t>(frames.size());
      SendAll(c, frames, blocks, &stop);
      Socket_Close(c);
      done = true;
    });
    const double ws = CallBuiltin("network_create_socket", {RValue(eSocketType_ws)}).real;
    const std::string url = "ws://127.0.0.1:" + std::to_string(port);
    CallBuiltin("network_connect_raw_async", {RValue(ws), RValue(url.c_str()), RValue(0)});
    // Ten seconds of frames while the server keeps sending; the client
    // takes its bounded part a frame and the rest waits at the server.
    const auto end = Clock::now() + std::chrono::seconds(10);
    const Run r = Frames([&] { return done || Clock::now() > end; });
    stop = true;
    CallBuiltin("network_destroy", {RValue(ws)});
    server.join();
    Socket_Close(listener);
    Report(state, r);
  }
}
BENCHMARK(BM_WebSocketClientTwoGigabytesOfTinyFrames)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
