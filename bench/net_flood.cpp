// Hostile floods against the runner's network stage: a packet server's
// client sending a million empty packets, a UDP socket flooded for ten
// seconds, and a WebSocket client whose server sends 2 GB of one-byte
// frames; then many peers at once: 60 logged-in packet clients and 60
// WebSocket clients flooding one server for ten seconds each, and a
// reliable-UDP sender that comes from a fresh port with every datagram. Each frame is the sockets stage and
// the asynchronous stage (the queued maps and buffers made and freed; no object listens). Figures: the
// longest frame and the growth of the resident memory over the run. The
// bound the runner keeps: every frame under 50 ms, growth under 64 MiB.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <string>
#include <thread>
#include <vector>

#include "core/code/builtin_table.h"
#include "core/events/async_queue.h"
#include "core/objects/object_base.h"
#include "core/values/value.h"
#include "ds/collections/ds_map.h"
#include "io/buffers/buffer_table.h"
#include "net/kk_server.h"
#include "net/kk_socket.h"
#include "net/network_builtins.h"
#include "net/network_poll.h"
#include "net/reliable_udp.h"
#include "net/socket_table.h"
#include "net/tqs_protocol.h"
#include "net/web_socket_frames.h"
#include "platform/sockets.h"
#include "world/events/event_dispatch.h"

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
  double longestCpuMs = 0;  // the frame's own processor time: what preemption on a busy host leaves out
  double totalMs = 0;
  int64_t over50 = 0;
  double startMiB = 0, peakMiB = 0;
  int64_t frames = 0;
};

double ThreadCpuMs() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
}

// Frames until done() holds (checked between frames), measuring each.
template <typename Done>
Run Frames(Done done) {
  Run r;
  r.startMiB = r.peakMiB = ResidentMiB();
  while (!done()) {
    const auto start = Clock::now();
    const double cpu = ThreadCpuMs();
    Network_Update();
    Run_AsyncEvents();
    const double ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    r.longestMs = std::max(r.longestMs, ms);
    r.longestCpuMs = std::max(r.longestCpuMs, ThreadCpuMs() - cpu);
    r.totalMs += ms;
    if (ms >= 50) ++r.over50;
    r.peakMiB = std::max(r.peakMiB, ResidentMiB());
    ++r.frames;
    std::this_thread::sleep_for(std::chrono::microseconds(500));
  }
  return r;
}

void Report(benchmark::State& state, const Run& r) {
  state.counters["longest_frame_ms"] = r.longestMs;
  state.counters["longest_frame_cpu_ms"] = r.longestCpuMs;
  state.counters["mean_frame_ms"] = r.frames ? r.totalMs / static_cast<double>(r.frames) : 0;
  state.counters["frames_over_50ms"] = static_cast<double>(r.over50);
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
          "HTTP/1.1 101 Switching Protocols\r\nUpgrade: websocket\r\nConnection: "
          "Upgrade\r\nSec-WebSocket-Accept: " +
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
    // The destroyed client closes its TCP end once its closing handshake
    // ends or times out, which the frames carry out; only then does the
    // server's blocked send return.
    const auto closing = Clock::now() + std::chrono::seconds(30);
    Frames([&] { return done || Clock::now() > closing; });
    server.join();
    Socket_Close(listener);
    Report(state, r);
  }
}
BENCHMARK(BM_WebSocketClientTwoGigabytesOfTinyFrames)->Iterations(1)->Unit(benchmark::kMillisecond);

// ---- many peers at once ----

constexpr int kPeers = 60;

bool Readable(SocketHandle h, int ms) {
  SocketPollEntry e;
  e.handle = h;
  e.wantRead = true;
  return Socket_Poll(&e, 1, ms) > 0 && e.readable;
}

// Reads until the text has come, running frames meanwhile.
bool FramesUntilRead(SocketHandle h, const std::string& until) {
  std::string got;
  for (int k = 0; k < 5000 && got.find(until) == std::string::npos; ++k) {
    Network_Update();
    Run_AsyncEvents();
    char chunk[4096];
    if (!Readable(h, 1)) continue;
    const long n = Socket_Receive(h, chunk, sizeof chunk);
    if (n <= 0) return false;
    got.append(chunk, static_cast<size_t>(n));
  }
  return got.find(until) != std::string::npos;
}

// Peers connected to the server, each past its login (packet) or upgrade
// (WebSocket).
std::vector<SocketHandle> Connect(int port, bool webSocket) {
  std::vector<SocketHandle> peers;
  for (int k = 0; k < kPeers; ++k) {
    SocketHandle h = Socket_Open(false, SocketKind::Stream);
    Socket_Connect(h, Loopback(port));
    if (webSocket) {
      const std::string request =
          "GET / HTTP/1.1\r\nHost: 127.0.0.1\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
          "Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\nSec-WebSocket-Version: 13\r\n\r\n";
      Socket_Send(h, request.data(), request.size());
      FramesUntilRead(h, "\r\n\r\n");
    } else {
      FramesUntilRead(h, std::string(kGreeting, kGreetingSize));
      uint8_t block[16];
      Wire_Write32(block, kClientSignature1);
      Wire_Write32(block + 4, kClientSignature2);
      Wire_Write32(block + 8, 16);
      Wire_Write32(block + 12, 0);
      Socket_Send(h, block, sizeof block);
    }
    peers.push_back(h);
  }
  return peers;
}

// Every peer sends the block as fast as the server lets it for ten
// seconds; frames run all the while and a second after.
Run FloodFromMany(const std::vector<SocketHandle>& peers, const std::string& block) {
  std::atomic<bool> stop{false};
  std::vector<std::thread> senders;
  for (SocketHandle h : peers) {
    senders.emplace_back([h, &block, &stop] {
      Socket_SetNonBlocking(h, true);
      while (!stop) {
        const long sent = Socket_Send(h, block.data(), block.size());
        if (sent < 0) {
          if (Socket_LastError() != SocketError::WouldBlock) return;
          SocketPollEntry e;
          e.handle = h;
          e.wantWrite = true;
          Socket_Poll(&e, 1, 5);
        }
      }
    });
  }
  const auto flood = Clock::now() + std::chrono::seconds(10);
  const auto end = flood + std::chrono::seconds(1);
  const Run r = Frames([&] {
    if (Clock::now() > flood) stop = true;
    return Clock::now() > end;
  });
  stop = true;
  for (std::thread& t : senders) t.join();
  for (SocketHandle h : peers) Socket_Close(h);
  return r;
}

void BM_SixtyPacketClientsFloodingEmptyPackets(benchmark::State& state) {
  Setup();
  for (auto _ : state) {
    const double server =
        CallBuiltin("network_create_server", {RValue(0), RValue(0), RValue(kPeers + 4)}).real;
    const std::vector<SocketHandle> peers = Connect(ServerPort(server), false);
    std::string packets;
    uint8_t header[12];
    Wire_WritePacketHeader(header, 0);
    for (int k = 0; k < 1000; ++k) packets.append(reinterpret_cast<char*>(header), 12);
    const Run r = FloodFromMany(peers, packets);
    CallBuiltin("network_destroy", {RValue(server)});
    Report(state, r);
  }
}
BENCHMARK(BM_SixtyPacketClientsFloodingEmptyPackets)->Iterations(1)->Unit(benchmark::kMillisecond);

// Empty binary messages and pings, masked as a client's are.
void BM_SixtyWebSocketClientsFloodingFramesAndPings(benchmark::State& state) {
  Setup();
  for (auto _ : state) {
    const double server =
        CallBuiltin("network_create_server_raw", {RValue(6), RValue(0), RValue(kPeers + 4)}).real;
    const std::vector<SocketHandle> peers = Connect(ServerPort(server), true);
    const uint8_t key[4] = {1, 2, 3, 4};
    std::vector<uint8_t> frames;
    for (int k = 0; k < 1000; ++k)
      WebSocket_AppendFrame(&frames, k % 2 ? kWsPing : kWsBinary, nullptr, 0, key);
    const Run r = FloodFromMany(peers, std::string(frames.begin(), frames.end()));
    CallBuiltin("network_destroy", {RValue(server)});
    Report(state, r);
  }
}
BENCHMARK(BM_SixtyWebSocketClientsFloodingFramesAndPings)->Iterations(1)->Unit(benchmark::kMillisecond);

// Reliable datagrams (good checksums, fresh ids), each from a socket of its
// own, so from a new port every time, for ten seconds.
void BM_ReliableUdpFromANewPortEveryDatagram(benchmark::State& state) {
  Setup();
  for (auto _ : state) {
    const double socket = CallBuiltin("network_create_socket_ext", {RValue(1), RValue(0)}).real;
    CallBuiltin("network_set_config", {RValue(2), RValue(socket)});
    SocketTableEntry* e = Socket_EntryInUse(static_cast<int32_t>(socket));
    SocketAddress local;
    Socket_LocalName(e->socket->handle, &local);
    const SocketAddress to = Loopback(SocketAddress_Port(local));
    std::atomic<bool> stop{false};
    std::atomic<int64_t> sent{0};
    std::thread sender([&] {
      for (uint32_t id = 1; !stop; ++id) {
        uint8_t d[16] = {};
        d[4] = kRelyData;
        Wire_Write32(d + 8, id);
        Wire_Write32(d + 12, id);
        Wire_Write32(d, Rely_Checksum(d, sizeof d));
        SocketHandle h = Socket_Open(false, SocketKind::Datagram);
        Socket_SendToSystem(h, to, d, sizeof d);
        Socket_Close(h);
        ++sent;
        if (id % 8 == 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
      }
    });
    const auto end = Clock::now() + std::chrono::seconds(10);
    const Run r = Frames([&] { return Clock::now() > end; });
    stop = true;
    sender.join();
    state.counters["datagrams"] = static_cast<double>(sent.load());
    state.counters["peers"] = static_cast<double>(Rely_PeerCount());
    CallBuiltin("network_destroy", {RValue(socket)});
    Report(state, r);
  }
}
BENCHMARK(BM_ReliableUdpFromANewPortEveryDatagram)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
