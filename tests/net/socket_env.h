#pragma once
// Sockets on the loopback interface, stepped frame by frame: a frame is the
// sockets stage followed by the asynchronous stage, whose networking events
// (68) an object records with their maps and buffers. Peers that lie are
// made with the platform's sockets directly. The clock is the real one plus
// an offset a test may push forward to pass a timeout at once.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "core/buffers/value_buffer.h"
#include "core/code/builtin_table.h"
#include "core/events/async_queue.h"
#include "ds/collections/ds_map.h"
#include "ds/collections/ds_registry.h"
#include "event_env.h"
#include "io/buffers/buffer_table.h"
#include "net/kk_server.h"
#include "net/kk_socket.h"
#include "net/network_builtins.h"
#include "net/network_poll.h"
#include "net/socket_table.h"
#include "net/tqs_protocol.h"
#include "platform/clock.h"
#include "platform/sockets.h"
#include "tests/core/error_env.h"
#include "tests/support/console_capture.h"
#include "world/events/event_stages.h"
#include "world/variables/global_variables.h"

// One networking event: its keys as text, in the map's order, and the
// bytes of its buffer (data events).
struct NetEvent {
  std::vector<std::pair<std::string, std::string>> keys;
  std::string bytes;
  std::string operator[](const char* key) const {
    for (const auto& k : keys) {
      if (k.first == key) return k.second;
    }
    return "<none>";
  }
  int Num(const char* key) const { return std::atoi((*this)[key].c_str()); }
  // The keys, sorted (a map's own order is its buckets').
  std::string KeySet() const {
    std::vector<std::string> names;
    for (const auto& k : keys) names.push_back(k.first);
    std::sort(names.begin(), names.end());
    std::string set;
    for (const std::string& n : names) set += (set.empty() ? "" : ",") + n;
    return set;
  }
};

inline int64_t& TestClockOffset() {
  static int64_t offset = 0;
  return offset;
}

// A peer made straight on the platform's sockets.
class RawPeer {
 public:
  RawPeer() = default;
  explicit RawPeer(platform::SocketHandle h) : h_(h) {}
  ~RawPeer() { Close(); }
  RawPeer(const RawPeer&) = delete;
  RawPeer& operator=(const RawPeer&) = delete;
  RawPeer(RawPeer&& o) noexcept : h_(o.h_) { o.h_ = platform::kInvalidSocket; }
  RawPeer& operator=(RawPeer&& o) noexcept {
    if (this != &o) {
      Close();
      h_ = o.h_;
      o.h_ = platform::kInvalidSocket;
    }
    return *this;
  }

  // A blocking TCP connection to 127.0.0.1.
  bool ConnectTcp(int port) {
    h_ = platform::Socket_Open(false, platform::SocketKind::Stream);
    platform::SocketAddress a = platform::SocketAddress_UnmapV4(Loopback(port));
    return platform::Socket_Connect(h_, a) == 0;
  }
  // A TCP listener on a free loopback port; Port() tells which.
  bool ListenTcp() {
    h_ = platform::Socket_Open(true, platform::SocketKind::Stream);
    platform::Socket_SetV6Only(h_, false);
    return platform::Socket_Bind(h_, platform::SocketAddress_AnyV6(0)) == 0 &&
           platform::Socket_Listen(h_, 5) == 0;
  }
  bool OpenUdp() {
    h_ = platform::Socket_Open(false, platform::SocketKind::Datagram);
    return h_ != platform::kInvalidSocket;
  }
  RawPeer Accept() const {
    platform::SocketAddress peer;
    platform::SocketPollEntry e;
    e.handle = h_;
    e.wantRead = true;
    platform::Socket_Poll(&e, 1, 2000);
    return RawPeer(platform::Socket_Accept(h_, &peer));
  }
  int Port() const {
    platform::SocketAddress local;
    platform::Socket_LocalName(h_, &local);
    return platform::SocketAddress_Port(local);
  }
  void Send(const std::string& bytes) const { platform::Socket_Send(h_, bytes.data(), bytes.size()); }
  void SendTo(int port, const std::string& bytes) const {
    platform::Socket_SendToSystem(h_, platform::SocketAddress_UnmapV4(Loopback(port)), bytes.data(),
                                  bytes.size());
  }
  // Whatever comes within the time, up to count bytes.
  std::string Receive(size_t count, int ms = 2000) const {
    std::string out;
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (out.size() < count && std::chrono::steady_clock::now() < end) {
      platform::SocketPollEntry e;
      e.handle = h_;
      e.wantRead = true;
      if (platform::Socket_Poll(&e, 1, 10) <= 0) continue;
      char chunk[4096];
      const long got = platform::Socket_Receive(h_, chunk, std::min(sizeof chunk, count - out.size()));
      if (got <= 0) break;
      out.append(chunk, static_cast<size_t>(got));
    }
    return out;
  }
  void Close() {
    platform::Socket_Close(h_);
    h_ = platform::kInvalidSocket;
  }
  platform::SocketHandle Handle() const { return h_; }

  static platform::SocketAddress Loopback(int port) {
    platform::SocketAddress a;
    Socket_ResolveAddress("127.0.0.1", &a);
    platform::SocketAddress_SetPort(&a, port);
    return a;
  }

 private:
  platform::SocketHandle h_ = platform::kInvalidSocket;
};

// The bytes of a packet-mode message on the wire.
inline std::string Packet(const std::string& payload) {
  uint8_t header[12];
  Wire_WritePacketHeader(header, static_cast<uint32_t>(payload.size()));
  // Appended in place: GCC 12 misreads the bounds of a short string plus another.
  std::string wire(reinterpret_cast<char*>(header), 12);
  wire += payload;
  return wire;
}

inline std::string Words(std::initializer_list<uint32_t> words) {
  std::string out;
  for (uint32_t w : words) {
    uint8_t b[4];
    Wire_Write32(b, w);
    out.append(reinterpret_cast<char*>(b), 4);
  }
  return out;
}

inline std::string ClientBlock() {
  return Words({kClientSignature1, kClientSignature2, 16, 0});
}

class SocketTest : public EventTest {
 protected:
  void SetUp() override {
    EventTest::SetUp();
    errors_ = std::make_unique<ErrorEnv>();
    if (Code_Function_FindBuiltin("network_create_socket") < 0) Network_RegisterBuiltins();
    Network_ConnectTimeout() = 500;
    g_network_async_connect = 0;
    TestClockOffset() = 0;
    Timing_ClockHook() = [] { return platform::Clock_Microseconds() + TestClockOffset(); };
    datafile::ObjectDef listener = Obj("listener");
    AddEvent(listener, EV_OTHER, kNetworkingEvent, 1);
    Load({listener});
    room_->Add(0);
    On(0, EV_OTHER, kNetworkingEvent, [this](CInstance*) { events_.push_back(Snapshot(Event_AsyncLoad())); });
  }
  void TearDown() override {
    Network_Shutdown();
    Run_AsyncEvents();
    Timing_ClockHook() = nullptr;
    Network_ConnectTimeout() = 50000;
    Network_MaxUnsent() = kNetMaxUnsent;
    g_network_async_connect = 0;
    platform::Socket_SendToSeam() = nullptr;
    Buffer_FreeAll();
    DS_FreeAll();
    errors_.reset();
    EventTest::TearDown();
  }

  static NetEvent Snapshot(int32_t index) {
    NetEvent out;
    CDS_Map* map = DsMap_Get(index);
    if (!map) return out;
    map->ForEach([&out](const DsMapEntry* e) {
      char* text = RValue_ToText(&e->value);
      out.keys.emplace_back(e->key.Text(), text);
      String_Free(text);
      return true;
    });
    if (out["type"] == "3") {
      if (IBuffer* b = Buffer_Get(out.Num("buffer")))
        out.bytes.assign(reinterpret_cast<const char*>(b->data), static_cast<size_t>(b->usedSize));
    }
    return out;
  }

  // One frame's network work and its events.
  void Frame() {
    Network_Update();
    Run_AsyncEvents();
  }
  // Frames until the predicate holds or two seconds pass.
  bool FramesUntil(const std::function<bool()>& done, int ms = 2000) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (!done()) {
      if (std::chrono::steady_clock::now() > end) return false;
      Frame();
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
  }
  bool FramesUntilEvents(size_t n, int ms = 2000) {
    return FramesUntil([&] { return events_.size() >= n; }, ms);
  }
  // A few frames in which nothing more is expected to happen.
  void SettleFrames(int ms = 60) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (std::chrono::steady_clock::now() < end) {
      Frame();
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
  }
  std::vector<NetEvent> OfType(int type) const {
    std::vector<NetEvent> out;
    for (const NetEvent& e : events_) {
      if (e.Num("type") == type) out.push_back(e);
    }
    return out;
  }

  double Num(const char* name, std::initializer_list<RValue> args) {
    const RValue r = Call(name, args);
    return r.Kind() == VALUE_REAL || r.Kind() == VALUE_BOOL ? r.real : -999;
  }
  // The message a call raised, "" when none.
  std::string ErrorOf(const char* name, std::initializer_list<RValue> args) {
    try {
      Call(name, args);
    } catch (const KKTQLException& e) {
      const RValue* message = ThrownMember(e, "message");
      return message ? message->Text() : "?";
    }
    return "";
  }

  // A buffer holding the bytes.
  static int32_t BufferOf(const std::string& bytes) {
    const int32_t b = Buffer_Create(static_cast<int32_t>(bytes.size()), buffer_fixed, 1);
    if (!bytes.empty()) std::memcpy(Buffer_Get(b)->data, bytes.data(), bytes.size());
    return b;
  }

  // A server of the type on a free port; its port in *port.
  int32_t Server(bool raw, int32_t maximum, int* port, int32_t type = 0) {
    const double id = Num(raw ? "network_create_server_raw" : "network_create_server",
                          {RValue(type), RValue(0), RValue(maximum)});
    SocketTableEntry* e = Socket_EntryInUse(static_cast<int32_t>(id));
    *port = e && e->server ? e->server->listening->port : -1;
    return static_cast<int32_t>(id);
  }
  static kkSocket* SocketAt(double id) {
    SocketTableEntry* e = Socket_EntryInUse(static_cast<int32_t>(id));
    return e ? e->socket : nullptr;
  }
  static kkServer* ServerAt(double id) {
    SocketTableEntry* e = Socket_EntryInUse(static_cast<int32_t>(id));
    return e ? e->server : nullptr;
  }

  // A raw peer that has logged in to a packet server (greeting read, block
  // sent, server block read); the connect event has been seen.
  RawPeer LoggedIn(int port) {
    RawPeer peer;
    EXPECT_TRUE(peer.ConnectTcp(port));
    const size_t before = events_.size();
    FramesUntil([&] { return ServerHasClient(); });
    EXPECT_EQ(peer.Receive(kGreetingSize), std::string(kGreeting, kGreetingSize));
    peer.Send(ClientBlock());
    EXPECT_TRUE(FramesUntilEvents(before + 1));
    EXPECT_EQ(peer.Receive(kServerBlockSize).size(), static_cast<size_t>(kServerBlockSize));
    return peer;
  }
  static bool ServerHasClient() {
    for (int32_t id = 0; id < kSocketTableSize; ++id) {
      SocketTableEntry* e = Socket_Entry(id);
      if (e->inUse && e->acceptedClient) return true;
    }
    return false;
  }

  std::vector<NetEvent> events_;
  std::unique_ptr<ErrorEnv> errors_;
};
