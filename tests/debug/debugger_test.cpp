// The remote debugger over a real loopback connection: a test client that
// writes the handshake and the command packets itself and reads the reply
// frames, a UDP socket of the test for the ping, a driven clock, and byte
// code of the tests' program writer for breakpoints and steps.
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <functional>
#include <initializer_list>
#include <string>
#include <thread>
#include <vector>

#include "core/buffers/value_buffer.h"
#include "core/code/builtin_table.h"
#include "core/code/code.h"
#include "core/code/host_hooks.h"
#include "core/code/variable_names.h"
#include "core/code/variables.h"
#include "core/errors/error_context.h"
#include "core/gc/collector.h"
#include "core/objects/array.h"
#include "core/objects/method_value.h"
#include "core/objects/struct_pool.h"
#include "core/vm/exec/vm_exec.h"
#include "core/vm/frames/vm_breakpoints.h"
#include "core/vm/frames/vm_debug_hooks.h"
#include "core/vm/frames/vm_debug_info.h"
#include "debug/debugger_link.h"
#include "debug/debugger_packets.h"
#include "debug/debugger_wire.h"
#include "debug/debugger_writers.h"
#include "debug/profiler.h"
#include "draw/sprites/sprite.h"
#include "draw/sprites/sprite_table.h"
#include "ds/collections/ds_grid.h"
#include "ds/collections/ds_list.h"
#include "ds/collections/ds_registry.h"
#include "input/dialogs.h"
#include "input/io_state.h"
#include "io/buffers/buffer_table.h"
#include "net/kk_server.h"
#include "net/kk_socket.h"
#include "net/socket_table.h"
#include "net/tqs_protocol.h"
#include "platform/sockets.h"
#include "shell/builtins/dialog_builtins.h"
#include "tests/support/console_capture.h"
#include "vm_env.h"
#include "world/collision/collision_hooks.h"
#include "world/instance.h"
#include "world/instance_ids.h"
#include "world/object.h"
#include "world/rooms/room.h"
#include "world/rooms/room_table.h"
#include "world/run/game_builtins.h"
#include "world/variables/global_variables.h"

namespace {

int64_t g_now = 1'000'000;
int g_halts = 0;
std::vector<int32_t> g_haltPositions;
void (*g_stepHook)(VMExecContext* ctx) = nullptr;
class IdeClient;
const IdeClient* g_resumeAfterStep = nullptr;

RValue& NoScript(CInstance*, CInstance*, RValue& result, int, RValue**) {
  return result;
}
int64_t DrivenClock() {
  return g_now;
}

// Little-endian fields, as the IDE writes them.
struct Bytes {
  std::string b;
  Bytes& U32(uint32_t v) { return Raw(&v, 4); }
  Bytes& S32(int32_t v) { return Raw(&v, 4); }
  Bytes& U64(uint64_t v) { return Raw(&v, 8); }
  Bytes& F64(double v) { return Raw(&v, 8); }
  Bytes& Str(const std::string& s) {
    U32(static_cast<uint32_t>(s.size() + 1));
    b += s;
    b.push_back('\0');
    return *this;
  }
  Bytes& Raw(const void* p, size_t n) {
    b.append(static_cast<const char*>(p), n);
    return *this;
  }
};

// A command packet: magic, 44, the total length (the framing reads it), the
// command, the payload.
std::string Packet(uint32_t command, const std::string& payload = {}) {
  Bytes p;
  p.U32(kDebuggerMagic).U32(kDebuggerHeaderWord).U32(static_cast<uint32_t>(16 + payload.size())).U32(command);
  p.b += payload;
  return p.b;
}

// Reads a reply frame's fields in order.
struct Reply {
  std::string bytes;
  size_t at = 0;
  uint32_t U32() { return Fixed<uint32_t>(); }
  int32_t S32() { return Fixed<int32_t>(); }
  uint64_t U64() { return Fixed<uint64_t>(); }
  double F64() { return Fixed<double>(); }
  float F32() { return Fixed<float>(); }
  uint16_t U16() { return Fixed<uint16_t>(); }
  std::string Str() {
    const uint32_t n = U32();
    std::string s = bytes.substr(at, n ? n - 1 : 0);
    at += n;
    return s;
  }
  void Skip(size_t n) { at += n; }
  bool AtEnd() const { return at == bytes.size(); }
  template <typename T>
  T Fixed() {
    T v{};
    if (at + sizeof v <= bytes.size()) std::memcpy(&v, bytes.data() + at, sizeof v);
    at += sizeof v;
    return v;
  }
};

// The IDE's end of the connection: blocking sends, reads that poll the
// debugger between tries (nothing is served unless the runner polls).
class IdeClient {
 public:
  ~IdeClient() { Close(); }
  bool Connect(int port) {
    h_ = platform::Socket_Open(false, platform::SocketKind::Stream);
    platform::SocketAddress a;
    Socket_ResolveAddress("127.0.0.1", &a);
    platform::SocketAddress_SetPort(&a, port);
    return platform::Socket_Connect(h_, platform::SocketAddress_UnmapV4(a)) == 0;
  }
  void Send(const std::string& bytes) const { platform::Socket_Send(h_, bytes.data(), bytes.size()); }
  std::string Read(size_t count, const std::function<void()>& poll, int ms = 3000) const {
    std::string out;
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (out.size() < count && std::chrono::steady_clock::now() < end) {
      if (poll) poll();
      platform::SocketPollEntry e;
      e.handle = h_;
      e.wantRead = true;
      if (platform::Socket_Poll(&e, 1, 5) <= 0) continue;
      char chunk[65536];
      const long got = platform::Socket_Receive(h_, chunk, std::min(sizeof chunk, count - out.size()));
      if (got <= 0) break;
      out.append(chunk, static_cast<size_t>(got));
    }
    return out;
  }
  // One reply frame, whole.
  Reply Frame(const std::function<void()>& poll) const {
    Reply r;
    r.bytes = Read(8, poll);
    if (r.bytes.size() < 8) return r;
    uint32_t length = 0;
    std::memcpy(&length, r.bytes.data() + 4, 4);
    if (length > 8) r.bytes += Read(length - 8, poll);
    return r;
  }
  void Close() {
    platform::Socket_Close(h_);
    h_ = platform::kInvalidSocket;
  }

 private:
  platform::SocketHandle h_ = platform::kInvalidSocket;
};

class DebuggerTest : public VMTest {
 protected:
  void SetUp() override {
    VMTest::SetUp();
    VM_Init();
    Timing_ClockHook() = DrivenClock;
    Debug_InstallHooks();
    Runner_Globals().majorVersion = 2;
    Runner_Globals().generalInfo = 0;
  }
  void TearDown() override {
    client_.Close();
    Debug_Shutdown();
    Timing_ClockHook() = nullptr;
    for (CInstance* i : instances_) {
      i->UnregisterID();
      delete i;
    }
    DS_FreeAll();
    Buffer_FreeAll();
    VMTest::TearDown();
  }

  // A server on a port the system picks, the client connected and logged in.
  void Connect(bool ping = false, int32_t idePort = 0) {
    ASSERT_TRUE(Debug_StartServer(0, "127.0.0.1", idePort, ping, false));
    ASSERT_TRUE(client_.Connect(Debug_ServerPort()));
    const std::string greeting = client_.Read(kGreetingSize, Debug_Update);
    ASSERT_EQ(greeting, std::string(kGreeting, kGreetingSize));
    Bytes block;
    block.U32(kClientSignature1).U32(kClientSignature2).U32(kClientBlockSize).U32(0);
    client_.Send(block.b);
    const std::string answer = client_.Read(kServerBlockSize, Debug_Update);
    ASSERT_EQ(answer.size(), static_cast<size_t>(kServerBlockSize));
    for (int i = 0; i < 50 && !Debug_IsConnected(); ++i) Debug_Update();
    ASSERT_TRUE(Debug_IsConnected());
  }

  Reply Ask(uint32_t command, const std::string& payload = {}) {
    client_.Send(Packet(command, payload));
    return client_.Frame(Debug_Update);
  }
  // Sends a packet that has no reply and lets the debugger take it.
  void Tell(uint32_t command, const std::string& payload = {}) {
    client_.Send(Packet(command, payload));
    Settle();
  }
  static void Settle() {
    for (int i = 0; i < 20; ++i) {
      Debug_Update();
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
  }
  // The reply's header; the command it names.
  static uint32_t Header(Reply& r) {
    EXPECT_EQ(r.U32(), kDebuggerMagic);
    EXPECT_EQ(r.U32(), r.bytes.size());
    return r.U32();
  }
  // Asks for the records at the addresses (an array's with start 0); the
  // reply is left at the first record.
  Reply AskByAddress(uint32_t command, std::initializer_list<uint64_t> addresses) {
    Bytes p;
    p.U32(static_cast<uint32_t>(addresses.size()));
    for (const uint64_t a : addresses) {
      p.U64(a);
      if (command == kDebugArrays) p.S32(0);
    }
    Reply r = Ask(command, p.b);
    EXPECT_EQ(Header(r), command);
    EXPECT_EQ(r.U32(), addresses.size());
    return r;
  }
  // A record the debugger would not follow: its address and zero words.
  static void ExpectEmptyRecord(Reply& r, uint64_t address, int zeroWords) {
    EXPECT_EQ(r.U64(), address);
    for (int i = 0; i < zeroWords; ++i) EXPECT_EQ(r.U32(), 0u);
  }

  // main: 1 + 2, its second push 16 bytes in.
  static VMProgram::Entry OnePlusTwo() {
    Asm a;
    a.PushD(1).Conv(VmType::D, VmType::V).PushD(2).Conv(VmType::D, VmType::V).Add(VmType::V, VmType::V);
    a.Ret(VmType::V);
    return Main(a);
  }

  CInstance* MakeInstance(int32_t id, float x, float y) {
    auto* i = new CInstance(x, y, id, 0, false);
    i->RegisterID();
    instances_.push_back(i);
    return i;
  }

  IdeClient client_;
  std::vector<CInstance*> instances_;
};

TEST_F(DebuggerTest, WithoutAServerNothingHappensAndNothingIsConnected) {
  ConsoleCapture output(OutputConsole);
  Debug_Update();
  EXPECT_FALSE(Debug_IsConnected());
  EXPECT_EQ(Debug_ServerPort(), -1);
  EXPECT_EQ(output.Text(), "");
}

TEST_F(DebuggerTest, HandshakeConnectsAndStopsThePing) {
  ConsoleCapture output(OutputConsole);
  Connect(true, 9);
  EXPECT_NE(output.Text().find("Debugger connected\n"), std::string::npos);
  EXPECT_NE(output.Text().find("DebuggerDestroyIPSocket"), std::string::npos);
  EXPECT_FALSE(Debug_State().pingEnabled);
  EXPECT_EQ(Debug_State().pingSocket, -1);
}

TEST_F(DebuggerTest, ThePingIsTwentyBytesEveryHalfSecond) {
  const platform::SocketHandle udp = platform::Socket_Open(false, platform::SocketKind::Datagram);
  platform::SocketAddress local;
  Socket_ResolveAddress("127.0.0.1", &local);
  local = platform::SocketAddress_UnmapV4(local);
  platform::SocketAddress_SetPort(&local, 0);
  ASSERT_EQ(platform::Socket_Bind(udp, local), 0);
  platform::Socket_LocalName(udp, &local);
  const int port = platform::SocketAddress_Port(local);
  ASSERT_TRUE(Debug_StartServer(0, "127.0.0.1", port, true, false));
  auto receive = [&] {
    platform::SocketPollEntry e;
    e.handle = udp;
    e.wantRead = true;
    if (platform::Socket_Poll(&e, 1, 200) <= 0) return std::string();
    char data[64];
    platform::SocketAddress from;
    const long got = platform::Socket_ReceiveFrom(udp, data, sizeof data, &from);
    return std::string(data, got > 0 ? static_cast<size_t>(got) : 0);
  };
  g_now += 400'000;
  Debug_Update();
  EXPECT_EQ(receive(), "");
  g_now += 101'000;
  Debug_Update();
  Bytes expected;
  expected.U32(kPacketMagic).U32(12).U32(8).Raw("TQS:Ping", 8);
  EXPECT_EQ(receive(), expected.b);
  Debug_Update();  // not due again yet
  EXPECT_EQ(receive(), "");
  platform::Socket_Close(udp);
}

TEST_F(DebuggerTest, ServerListensOnTheLoopbackOnly) {
  ASSERT_TRUE(Debug_StartServer(0, "127.0.0.1", 0, false, false));
  platform::SocketAddress local;
  ASSERT_TRUE(platform::Socket_LocalName(Debug_State().server->listening->handle, &local));
  char text[64];
  platform::SocketAddress_ToText(local, text, sizeof text);
  EXPECT_STREQ(text, "127.0.0.1");
}

TEST_F(DebuggerTest, ABatchOfThreeGivesOneFrameWithEachSubCommand) {
  Connect();
  Debug_State().mouseInstance = 100042;
  const int32_t list = DsList_Create();
  RValue v(7.0);
  DsTable_Lists().At(list)->Add(&v);
  Bytes p;
  p.S32(3);
  p.U32(kDebugMouse);
  p.U32(kDebugStructures).U32(1).S32(kDebugList).S32(list).S32(0);
  p.U32(kDebugMouse);
  Reply r = Ask(kDebugBatch, p.b);
  EXPECT_EQ(Header(r), kDebugBatch);
  EXPECT_EQ(r.U32(), 3u);
  EXPECT_EQ(r.U32(), kDebugMouse);
  EXPECT_EQ(r.U32(), 100042u);
  EXPECT_EQ(r.U32(), kDebugStructures);
  EXPECT_EQ(r.U32(), 1u);                                 // one request
  EXPECT_EQ(r.U32(), 0u);                                 // kind
  EXPECT_EQ(r.U32(), static_cast<uint32_t>(list));        // index
  EXPECT_EQ(r.U32(), 0u);                                 // start
  EXPECT_EQ(r.U32(), 1u);                                 // total
  EXPECT_EQ(r.U32(), 1u);                                 // sent
  EXPECT_EQ(r.U32(), static_cast<uint32_t>(VALUE_REAL));  // the element
  EXPECT_EQ(r.F64(), 7.0);
  EXPECT_EQ(r.U32(), kDebugMouse);
  EXPECT_EQ(r.U32(), 100042u);
  EXPECT_TRUE(r.AtEnd());
}

TEST_F(DebuggerTest, BufferBlocksPastTheEndGiveTheLastWholeBlockAndMissingOnesTheirMarker) {
  Connect();
  const int32_t index = Buffer_Create(3000, buffer_fixed, 1);
  IBuffer* b = Buffer_Get(index);
  for (int32_t i = 0; i < b->size; ++i) b->data[i] = static_cast<uint8_t>(i / 1024 + 1);
  Bytes p;
  p.S32(3).S32(index).U32(9).S32(999).U32(0).S32(index).U32(2);
  Reply r = Ask(kDebugBuffers, p.b);
  EXPECT_EQ(Header(r), kDebugBuffers);
  EXPECT_EQ(r.U32(), 3u);
  EXPECT_EQ(r.U32(), static_cast<uint32_t>(index));
  EXPECT_EQ(r.U32(), 3000u);  // size
  r.Skip(12);                 // type, alignment, position
  EXPECT_EQ(r.U32(), 1024u);  // offset: the last whole block
  EXPECT_EQ(r.U32(), 1024u);
  EXPECT_EQ(r.bytes.substr(r.at, 1024), std::string(1024, '\2'));
  r.Skip(1024);
  EXPECT_EQ(r.U32(), 999u);
  EXPECT_EQ(r.U32(), 0xFFFFFFFFu);
  EXPECT_EQ(r.U32(), static_cast<uint32_t>(index));
  r.Skip(16);
  EXPECT_EQ(r.U32(), 2048u);  // block 2 is inside: the part that is there
  EXPECT_EQ(r.U32(), 952u);
  r.Skip(952);
  EXPECT_TRUE(r.AtEnd());
}

TEST_F(DebuggerTest, TheInfoFileReplyHasNoCommandWord) {
  Connect();
  Reply r = Ask(kDebugInfoFile);
  EXPECT_EQ(r.U32(), kDebuggerMagic);
  EXPECT_EQ(r.U32(), 12u);
  EXPECT_EQ(r.U32(), 0u);  // no file
  EXPECT_TRUE(r.AtEnd());
}

TEST_F(DebuggerTest, InstancesAreWrittenForLiveIdsAndMarkedMissingOtherwise) {
  Connect();
  CInstance* i = MakeInstance(100007, 12.5f, -3);
  i->image_alpha = 0.5f;
  RValue score(99.0);
  *i->GetOwnVarRef(kUserVariableBase + 3) = score;
  Bytes p;
  p.U32(3).S32(100007).S32(100008).S32(-5);
  Reply r = Ask(kDebugInstances, p.b);
  EXPECT_EQ(Header(r), kDebugInstances);
  EXPECT_EQ(r.U32(), 3u);
  EXPECT_EQ(r.U32(), 100007u);
  EXPECT_EQ(r.U32(), 1u);
  EXPECT_EQ(r.U32(), 100007u);  // id
  EXPECT_EQ(r.U32(), 0u);       // object_index
  EXPECT_EQ(r.F32(), 12.5f);
  EXPECT_EQ(r.F32(), -3.0f);
  r.Skip(9 * 4);             // direction ... yprevious
  EXPECT_EQ(r.S32(), -1);    // sprite_index
  EXPECT_EQ(r.F32(), 0.5f);  // image_alpha
  r.Skip(7 * 4);             // image_angle ... image_yscale
  for (int a = 0; a < 12; ++a) EXPECT_EQ(r.S32(), -1);
  EXPECT_EQ(r.S32(), -1);  // path_index
  r.Skip(4 * 2 + 4);
  EXPECT_EQ(r.F32(), 1.0f);  // path_scale
  r.Skip(4 * 2);
  r.Skip(7 * 4 + 4 * 4 + 4 * 4);  // start, flags, depth, mask, solid; bbox; sprite size
  r.Skip(18 * 4);                 // physics
  EXPECT_EQ(r.S32(), -1);         // timeline_index
  r.Skip(4);
  EXPECT_EQ(r.F32(), -1.0f);  // timeline_speed
  EXPECT_EQ(r.F32(), -1.0f);  // timeline_position
  r.Skip(4);
  r.Skip(4);                        // layer (a newer game)
  EXPECT_EQ(r.U32(), VALUE_UNSET);  // sequence_instance
  EXPECT_EQ(r.U32(), 1u);           // one variable
  EXPECT_EQ(r.S32(), -1);           // above the known names: by name
  r.Str();
  EXPECT_EQ(r.U32(), static_cast<uint32_t>(VALUE_REAL));
  EXPECT_EQ(r.F64(), 99.0);
  EXPECT_EQ(r.U32(), 100008u);
  EXPECT_EQ(r.U32(), 0u);
  EXPECT_EQ(r.U32(), static_cast<uint32_t>(-5));
  EXPECT_EQ(r.U32(), 0u);
  EXPECT_TRUE(r.AtEnd());
}

// The names go to one IDE: after the server is shut down (the game ended
// or changed) a new connection has been sent none, and the variables of
// its instances go by name until it asks for them.
TEST_F(DebuggerTest, ANewConnectionIsSentNoNamesBeforeItAsks) {
  Code_Variable_FindAllocByKind("kept_score", 0);
  Connect();
  Ask(kDebugCodeBuffers);
  EXPECT_GT(Debug_KnownNameLimit(), kUserVariableBase);
  Debug_Shutdown();
  client_.Close();
  Connect();
  EXPECT_EQ(Debug_KnownNameLimit(), kUserVariableBase);
}

TEST_F(DebuggerTest, StructAddressesAreFollowedOnlyWhenTheCollectorHoldsThem) {
  Connect();
  RValue holder;
  KKObjectBase* s = Struct_New(&holder);
  *s->GetOwnVarRef(Code_Variable_FindAllocSlot("hp")) = RValue(5.0);
  char forged[64] = {};
  Reply r =
      AskByAddress(kDebugStructs, {reinterpret_cast<uintptr_t>(s), reinterpret_cast<uintptr_t>(forged), 0});
  EXPECT_EQ(r.U64(), reinterpret_cast<uintptr_t>(s));
  EXPECT_EQ(r.U32(), 1u);
  EXPECT_EQ(r.U32(), 1u);  // members
  EXPECT_EQ(r.Str(), "hp");
  EXPECT_EQ(r.U32(), static_cast<uint32_t>(VALUE_REAL));
  EXPECT_EQ(r.F64(), 5.0);
  ExpectEmptyRecord(r, reinterpret_cast<uintptr_t>(forged), 1);
  ExpectEmptyRecord(r, 0, 1);
  EXPECT_TRUE(r.AtEnd());
}

TEST_F(DebuggerTest, ArrayAddressesAreFollowedOnlyForLiveArrays) {
  Connect();
  RValue array;
  RValueArray* record = RValue_NewArray(&array, 2);
  RValue_AssignReal(&record->items[0], 1.0);
  RValue_AssignReal(&record->items[1], 2.0);
  uint64_t forged[8] = {};
  Reply r =
      AskByAddress(kDebugArrays, {reinterpret_cast<uintptr_t>(record), reinterpret_cast<uintptr_t>(forged)});
  EXPECT_EQ(r.U64(), reinterpret_cast<uintptr_t>(record));
  EXPECT_EQ(r.U32(), 2u);
  EXPECT_EQ(r.U32(), 0u);
  EXPECT_EQ(r.U32(), 2u);
  EXPECT_EQ(r.U32(), static_cast<uint32_t>(VALUE_REAL));
  EXPECT_EQ(r.F64(), 1.0);
  EXPECT_EQ(r.U32(), static_cast<uint32_t>(VALUE_REAL));
  EXPECT_EQ(r.F64(), 2.0);
  ExpectEmptyRecord(r, reinterpret_cast<uintptr_t>(forged), 3);
  EXPECT_TRUE(r.AtEnd());
}

// Lists send at most 50 items; a negative start sends everything only when
// it fits. Grids send whole columns, all of them only up to 400 cells.
TEST_F(DebuggerTest, StructureRangesFollowTheItemAndCellLimits) {
  Connect();
  const int32_t list = DsList_Create();
  for (int k = 0; k < 60; ++k) {
    RValue v(static_cast<double>(k));
    DsTable_Lists().At(list)->Add(&v);
  }
  const int32_t small = DsTable_Add(DsTable_Grids(), new CDS_Grid(20, 20));
  const int32_t large = DsTable_Add(DsTable_Grids(), new CDS_Grid(21, 20));
  struct Case {
    int32_t kind, index, start;
    uint32_t total, sent;  // lists: total and items; grids: width and columns
  };
  const Case cases[] = {
      {kDebugList, list, -1, 60, 0},   {kDebugList, list, 0, 60, 50},  {kDebugList, list, 55, 60, 5},
      {kDebugGrid, small, -1, 20, 20}, {kDebugGrid, large, -1, 21, 0}, {kDebugGrid, large, 3, 21, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "kind " << c.kind << " start " << c.start);
    Bytes p;
    p.U32(1).S32(c.kind).S32(c.index).S32(c.start);
    Reply r = Ask(kDebugStructures, p.b);
    EXPECT_EQ(Header(r), kDebugStructures);
    r.Skip(4 * 4);
    EXPECT_EQ(r.U32(), c.total);
    if (c.kind == kDebugGrid) {
      EXPECT_EQ(r.U32(), 20u);  // height
      EXPECT_EQ(r.U32(), c.sent);
      r.Skip(c.sent * 20 * 12);
    } else {
      EXPECT_EQ(r.U32(), c.sent);
      if (c.sent > 0) {
        EXPECT_EQ(r.U32(), static_cast<uint32_t>(VALUE_REAL));
        EXPECT_EQ(r.F64(), static_cast<double>(std::max(c.start, 0)));
        r.Skip((c.sent - 1) * 12);
      }
    }
    EXPECT_TRUE(r.AtEnd());
  }
}

TEST_F(DebuggerTest, SetValueChangesAListElementAndRefusesMissingOnes) {
  Connect();
  const int32_t list = DsList_Create();
  RValue v(1.0);
  DsTable_Lists().At(list)->Add(&v);
  Bytes text;
  text.S32(kDebugList).S32(list).S32(0).S32(0).U32(1).U32(5).Raw("hello", 5);
  Reply r = Ask(kDebugSetValue, text.b);
  EXPECT_EQ(Header(r), kDebugSetValue);
  EXPECT_EQ(r.U32(), 1u);
  EXPECT_STREQ(DsTable_Lists().At(list)->GetItem(0)->Text(), "hello");
  Bytes missing;
  missing.S32(kDebugList).S32(list).S32(4).S32(0).U32(0).F64(2.0);
  Reply refused = Ask(kDebugSetValue, missing.b);
  EXPECT_EQ(Header(refused), kDebugSetValue);
  EXPECT_EQ(refused.U32(), 0u);
}

TEST_F(DebuggerTest, GlobalsHoldingMethodsAreNotListed) {
  Connect();
  // A game's global object: a few slots, the user variables in its map.
  Object_GlobalObject() = GC_AllocObject(4, VALUE_UNSET, OBJECT_KIND_STRUCT);
  const int32_t plain = Code_Variable_FindAllocSlot("dbg_plain");
  const int32_t method = Code_Variable_FindAllocSlot("dbg_method");
  RValue number(4.0);
  Variable_Global_Set(plain, kNoArrayIndex, &number);
  RValue bound;
  Method_CreateValue(&bound, NoScript, nullptr);
  Variable_Global_Set(method, kNoArrayIndex, &bound);
  Bytes p;
  p.S32(0x8);  // globals
  Reply r = Ask(kDebugState, p.b);
  EXPECT_EQ(Header(r), kDebugState);
  EXPECT_EQ(r.U32(), 0u);  // running
  EXPECT_EQ(r.U32(), 1u);  // one global
  EXPECT_EQ(r.S32(), plain - kUserVariableBase);
  EXPECT_EQ(r.U32(), static_cast<uint32_t>(VALUE_REAL));
  EXPECT_EQ(r.F64(), 4.0);
}

TEST_F(DebuggerTest, UnknownCommandsAreReportedAndAnsweredWithNothing) {
  Connect();
  ConsoleCapture output(OutputConsole);
  Tell(5);
  EXPECT_NE(output.Text().find("ProcessDebugPacket called with unknown command 5\n"), std::string::npos);
  Reply r = Ask(kDebugMouse);  // the next reply is the mouse's
  EXPECT_EQ(Header(r), kDebugMouse);
}

// A byte-code loop that counts in a global: the pause holds the frame, a
// breakpoint halts inside the script until the IDE resumes.
TEST_F(DebuggerTest, PauseHoldsAndABreakpointHaltsInByteCodeUntilResumed) {
  Connect();
  Tell(kDebugPause);
  EXPECT_TRUE(Debug_State().paused);
  Tell(kDebugResume);
  EXPECT_FALSE(Debug_State().paused);

  VMProgram program({OnePlusTwo()});
  VMCode* code = program.Code("main");
  auto* second =
      reinterpret_cast<uint32_t*>(const_cast<uint8_t*>(code->buffer->code + code->startOffset + 16));
  Bytes bp;
  bp.U32(1).U64(reinterpret_cast<uintptr_t>(second)).U32(1).U32(0);
  Tell(kDebugBreakpoints, bp.b);
  ASSERT_EQ(Debug_BreakpointsUsed(), 1);
  EXPECT_TRUE(Debug_State().breakpointsReceived);
  // The resume waits in the socket: the halt loop reads it.
  g_halts = 0;
  VM_DebugHooks().breakpointHalt = [](VMExecContext*) {
    ++g_halts;
    EXPECT_EQ(Debug_HaltLoop(), 0);
  };
  client_.Send(Packet(kDebugResume));
  RValue result = program.Run("main");
  EXPECT_EQ(g_halts, 1);
  EXPECT_FALSE(Debug_State().paused);
  EXPECT_EQ(Number(result), 3.0);
}

// A byte-code loop of some hundred thousand instructions run while the IDE is
// attached: the link is polled from inside it, so the pause waiting in the
// socket halts the script there until the IDE resumes.
TEST_F(DebuggerTest, ALongByteCodeLoopServesTheLinkAndAPauseHaltsIt) {
  Connect();
  Asm a;
  auto loop = a.NewLabel(), done = a.NewLabel();
  a.PushI(0).Conv(VmType::I, VmType::V).PopVar(vmscope::kLocal, "i");
  a.Bind(loop);
  a.PushLocal("i").PushInt(30000).Cmp(datafile::CmpKind::Less, VmType::I, VmType::V).Bf(done);
  a.PushLocal("i").PushI(1).Add(VmType::I, VmType::V).PopVar(vmscope::kLocal, "i");
  a.B(loop);
  a.Bind(done);
  a.PushLocal("i").Ret(VmType::V);
  VMProgram program({Main(a)});
  // Time passes with every reading of the clock; the resume is sent from
  // inside the halt.
  Timing_ClockHook() = [] { return g_now += 100000; };
  g_halts = 0;
  static const IdeClient* ide = nullptr;
  ide = &client_;
  // The halt pumps the host's messages, as the interpreter's long loops do.
  const auto pump = Host_Hooks().processMessages;
  Host_Hooks().processMessages = [] {
    if (g_halts++ == 0) ide->Send(Packet(kDebugResume));
  };
  client_.Send(Packet(kDebugPause));
  EXPECT_EQ(Number(program.Run("main")), 30000.0);
  Host_Hooks().processMessages = pump;
  Timing_ClockHook() = DrivenClock;
  EXPECT_GE(g_halts, 1);
  EXPECT_FALSE(Debug_State().paused);
}

// Steps go by source line. From a breakpoint on the first line a step into
// halts at the first instruction of the second line (the rest of the first
// line runs on), where the paused state would then stand; code without a
// source text runs through with the step still pending.
TEST_F(DebuggerTest, AStepHaltsAtTheNextSourceLineAndCodeWithoutOneRunsThrough) {
  Connect();
  VMProgram program({OnePlusTwo()});
  VMCode* code = program.Code("main");
  const int32_t start = code->startOffset;
  // Line 1: push 1 and its conversion; line 2: push 2, its conversion and
  // the add; line 3: the return.
  static const char kSource[] = "a=1\nb=2\nreturn a+b\n";
  const CodeDebugEntry records[] = {{start, 0}, {start + 16, 4}, {start + 36, 8}};
  VMBuffer table(nullptr, 0, 0, 0);
  table.code = reinterpret_cast<const uint8_t*>(records);
  table.size = static_cast<int32_t>(sizeof records);
  auto* first = reinterpret_cast<uint32_t*>(const_cast<uint8_t*>(code->buffer->code + start));
  Bytes bp;
  bp.U32(1).U64(reinterpret_cast<uintptr_t>(first)).U32(1).U32(0);
  Tell(kDebugBreakpoints, bp.b);
  ASSERT_EQ(Debug_BreakpointsUsed(), 1);
  VM_DebugHooks().breakpointHalt = [](VMExecContext* ctx) {
    ++g_halts;
    g_haltPositions.push_back(ctx->currentPc);
    EXPECT_EQ(Debug_HaltLoop(), 1);  // ended by the step
  };
  // The installed step hook, watched: it holds the game where the step
  // arrives.
  g_stepHook = VM_DebugHooks().step;
  VM_DebugHooks().step = [](VMExecContext* ctx) {
    const bool wasStepping = Debug_State().step.kind >= 0;
    // The IDE resumes once the step has arrived.
    if (wasStepping && g_resumeAfterStep) {
      g_resumeAfterStep->Send(Packet(kDebugResume));
      g_resumeAfterStep = nullptr;
    }
    g_stepHook(ctx);
    if (wasStepping && Debug_State().step.kind < 0) g_haltPositions.push_back(ctx->currentPc);
  };
  struct Case {
    bool withSource;
    std::vector<int32_t> halts;
  };
  for (const Case& c : {Case{true, {start, start + 16}}, Case{false, {start}}}) {
    SCOPED_TRACE(c.withSource ? "with a source text" : "without");
    code->debugInfo = c.withSource ? &table : nullptr;
    code->sourceText = c.withSource ? kSource : nullptr;
    g_halts = 0;
    g_haltPositions.clear();
    Bytes into;
    into.U32(0);
    client_.Send(Packet(kDebugStep, into.b));
    g_resumeAfterStep = &client_;
    RValue result = program.Run("main");
    EXPECT_EQ(g_halts, 1);
    EXPECT_EQ(g_haltPositions, c.halts);
    EXPECT_EQ(Number(result), 3.0);
    EXPECT_EQ(Debug_State().step.kind, c.withSource ? -1 : 0);
    EXPECT_EQ(VM_SteppingRequested(), !c.withSource);
  }
  VM_DebugHooks().step = g_stepHook;
  Debug_State().step.kind = -1;
  VM_SteppingRequested() = false;
  code->debugInfo = nullptr;
  code->sourceText = nullptr;
}

// Which instruction ends a step: never one on the recorded code and line;
// into at once; over at the recorded depth or above; out only in other code
// at the recorded depth or above.
TEST_F(DebuggerTest, StepKindsStopByLineCodeAndDepth) {
  VMCode here{}, there{};
  struct Case {
    int32_t kind;
    const VMCode* code;
    int32_t line, depth;
    bool reached;
  };
  const Case cases[] = {
      {0, &here, 5, 3, false},  // the recorded line
      {0, &here, 6, 4, true},   // into: the next line, a call deeper
      {1, &here, 6, 4, false},  // over: a call deeper
      {1, &here, 6, 3, true},   {1, &there, 1, 2, true}, {2, &here, 6, 2, false},  // out: the same code
      {2, &there, 1, 4, false},                                                    // a call deeper
      {2, &there, 1, 3, true},  {2, &there, 1, 2, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "kind " << c.kind << " line " << c.line << " depth " << c.depth);
    Debug_State().step = {c.kind, &here, 5, 3};
    EXPECT_EQ(Debug_StepReached(c.code, c.line, c.depth), c.reached);
    EXPECT_EQ(Debug_State().step.kind, c.reached ? -1 : c.kind);
  }
  Debug_State().step.kind = -1;
  VM_SteppingRequested() = false;
}

TEST_F(DebuggerTest, ADisconnectClearsTheBreakpointsAndResumes) {
  ConsoleCapture output(OutputConsole);
  Connect();
  uint32_t words[4] = {0x9E050000u, 0x9E050000u, 0x9E050000u, 0x9E050000u};
  VM_RegisterCodeRange(reinterpret_cast<const uint8_t*>(words), sizeof words);
  Bytes bp;
  bp.U32(1).U64(reinterpret_cast<uintptr_t>(&words[1])).U32(1).U32(0);
  Tell(kDebugBreakpoints, bp.b);
  Tell(kDebugPause);
  ASSERT_EQ(Debug_BreakpointsUsed(), 1);
  ASSERT_TRUE(Debug_State().paused);
  client_.Close();
  for (int i = 0; i < 200 && Debug_IsConnected(); ++i) {
    Debug_Update();
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  EXPECT_FALSE(Debug_IsConnected());
  EXPECT_FALSE(Debug_State().paused);
  EXPECT_EQ(Debug_BreakpointsUsed(), 0);
  EXPECT_EQ(words[1], 0x9E050000u);
  EXPECT_NE(output.Text().find("Debugger disconnected\n"), std::string::npos);
  VM_UnregisterCodeRange(reinterpret_cast<const uint8_t*>(words), sizeof words);
}

TEST_F(DebuggerTest, AQuitRemovesTheServerAtTheFirstPollAfterTheDisconnect) {
  ConsoleCapture output(OutputConsole);
  Connect();
  Tell(kDebugQuit);
  EXPECT_NE(output.Text().find("Got Debugger quit command\n"), std::string::npos);
  EXPECT_NE(Debug_State().server, nullptr);  // still connected
  client_.Close();
  for (int i = 0; i < 200 && Debug_State().server; ++i) {
    Debug_Update();
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  EXPECT_EQ(Debug_State().server, nullptr);
  EXPECT_NE(output.Text().find("Killing debug server\n"), std::string::npos);
}

// The status frame drains the queue and the capture; both are bounded.
TEST_F(DebuggerTest, TheStatusFrameDrainsBoundedMessagesAndOutput) {
  Connect();
  for (int k = 0; k < kDebugMessageLimit + 5; ++k) Debug_QueueMessage(2, "m%d", k);
  Debug_QueueMessage(1, "%s", std::string(2000, 'x').c_str());  // dropped: the queue is full
  const std::string piece(10000, 'o');
  for (int k = 0; k < 4; ++k) Debug_CaptureOutput(piece.c_str());  // the fourth would pass 32,766
  Debug_State().fpsSamples = {30.0f, 60.0f};
  Bytes p;
  p.U32(77).S32(0);
  Reply r = Ask(kDebugStatus, p.b);
  EXPECT_EQ(Header(r), kDebugStatus);
  EXPECT_EQ(r.U32(), 0u);   // not paused
  EXPECT_EQ(r.U32(), 77u);  // the echo
  EXPECT_EQ(r.U32(), 2u);
  EXPECT_EQ(r.F32(), 30.0f);
  EXPECT_EQ(r.F32(), 60.0f);
  r.Skip(4 + 4 + 8);  // frames of the last second, memory, pool free bytes
  EXPECT_EQ(r.U16(), kDebugMessageLimit);
  EXPECT_EQ(r.U16(), 2);
  EXPECT_EQ(r.Str(), "m0");
  for (int k = 1; k < kDebugMessageLimit; ++k) {
    r.U16();
    r.Str();
  }
  EXPECT_EQ(r.Str(), std::string(30000, 'o'));
  EXPECT_EQ(r.S32(), 0);  // the profiler's section: no frames
  EXPECT_TRUE(r.AtEnd());
  EXPECT_TRUE(Debug_TakeMessages(nullptr).empty());
  EXPECT_EQ(Debug_TakeCapturedOutput(), "");
}

// The profiler bit of the status command: a data file that turns the
// debugging aids off leaves the profiler unstarted, and the command must not
// make it record (its first section had no root node to hang from); a
// started one records from the next frame.
TEST_F(DebuggerTest, TheStatusProfilerBitEnablesOnlyAStartedProfiler) {
  Connect();
  Profiler& profiler = Profiler_Get();
  profiler.Free();
  auto frame = [&profiler] {
    profiler.FrameBegin();
    const bool recording = Profiler_Enabled();
    if (recording) {
      profiler.Push(kProfileRunner, 3);
      profiler.Pop();
    }
    profiler.FrameEnd();
    return recording;
  };
  Bytes on;
  on.U32(1).S32(1);
  Reply first = Ask(kDebugStatus, on.b);
  EXPECT_EQ(Header(first), kDebugStatus);
  EXPECT_FALSE(profiler.enabled);
  EXPECT_FALSE(frame());

  profiler.Start(nullptr, 0);
  Reply second = Ask(kDebugStatus, on.b);
  EXPECT_EQ(Header(second), kDebugStatus);
  EXPECT_TRUE(frame());
  EXPECT_EQ(profiler.frameCount, 1);
  Bytes off;
  off.U32(2).S32(0);
  Ask(kDebugStatus, off.b);
  EXPECT_FALSE(frame());
  profiler.Free();
}

TEST_F(DebuggerTest, ALongMessageIsCutTo511Bytes) {
  Debug_QueueMessage(1, "%s", std::string(600, 'y').c_str());
  bool overflowed = true;
  std::vector<DebugMessage> messages = Debug_TakeMessages(&overflowed);
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(messages[0].text, std::string(511, 'y'));
  EXPECT_FALSE(overflowed);
}

// The modal dialogs of the builtins with a debugger connected: the message
// and question boxes announce themselves to it ("Show modal dialog", when
// the header wants its notes), the text entry does not, and none leaves
// the debugger's thread running; with none connected nothing is said.
TEST_F(DebuggerTest, ModalDialogBuiltinsAnnounceThemselvesToAConnectedDebugger) {
  if (Code_Function_FindBuiltin("show_message") < 0) Dialog_RegisterBuiltins();
  const auto call = [](const char* name, std::vector<RValue> args) {
    RValue result;
    Dialog_QueueAnswer({true, "typed", ""});
    Code_Function_Call(Code_Function_FindBuiltin(name), result, nullptr, nullptr,
                       static_cast<int>(args.size()), args.data());
    return result;
  };
  call("show_message", {RValue("m")});
  EXPECT_TRUE(Debug_TakeMessages(nullptr).empty()) << "nothing connected";
  Connect();
  call("show_message", {RValue("m")});
  EXPECT_FALSE(Debug_ThreadRunning());
  call("show_question", {RValue("q")});
  call("get_string", {RValue("p"), RValue("")});
  const std::vector<DebugMessage> messages = Debug_TakeMessages(nullptr);
  ASSERT_EQ(messages.size(), 2u);
  for (const DebugMessage& m : messages) {
    EXPECT_EQ(m.category, 1);
    EXPECT_EQ(m.text, "Show modal dialog");
  }
  EXPECT_FALSE(Debug_ThreadRunning());
  Dialog_ClearAnswers();
  DialogQueue_Reset();
}

// While a modal dialog blocks the main thread, the debugger's thread keeps
// answering the IDE.
TEST_F(DebuggerTest, TheDebuggerThreadServesTheLinkDuringADialog) {
  Connect();
  Debug_State().mouseInstance = 100003;
  Debug_StartThread();
  EXPECT_TRUE(Debug_ThreadRunning());
  client_.Send(Packet(kDebugMouse));
  Reply r = client_.Frame(nullptr);
  EXPECT_EQ(Header(r), kDebugMouse);
  EXPECT_EQ(r.U32(), 100003u);
  Debug_StopThread();
  EXPECT_FALSE(Debug_ThreadRunning());
}

// The directory reply: each section behind its tag, in order.
TEST_F(DebuggerTest, TheCodeBufferReplyListsItsSectionsInOrder) {
  Connect();
  Reply r = Ask(kDebugCodeBuffers);
  EXPECT_EQ(Header(r), kDebugCodeBuffers);
  EXPECT_EQ(r.U32(), 0x5645525Fu);  // VER_
  EXPECT_EQ(r.U32(), 17u);
  EXPECT_EQ(r.U32(), 0u);
  EXPECT_EQ(r.U32(), 0x434F4445u);  // CODE
  const uint32_t codes = r.U32();
  EXPECT_EQ(codes, static_cast<uint32_t>(Code_ListCount()));
  for (uint32_t k = 0; k < codes; ++k) {
    r.U32();
    r.Str();
  }
  EXPECT_EQ(r.U32(), 0x4F424A5Fu);  // OBJ_
  EXPECT_EQ(r.U32(), 0u);
  EXPECT_EQ(r.U32(), 0x53435254u);  // SCRT
  EXPECT_EQ(r.U32(), 0u);
  EXPECT_EQ(r.U32(), 0x46554E43u);  // FUNC
  const uint32_t builtins = r.U32();
  for (uint32_t k = 0; k < builtins; ++k) r.Str();
  const int32_t names = r.S32();
  for (int32_t k = 0; k < names; ++k) {
    EXPECT_EQ(r.S32(), kUserVariableBase + k);
    r.Str();
  }
  EXPECT_EQ(Debug_KnownNameLimit(), kUserVariableBase + names);
  EXPECT_EQ(r.U32(), 0x43434F44u);  // CCOD
  EXPECT_EQ(r.U32(), 0u);           // no rooms
  EXPECT_EQ(r.U32(), 0x544D4C4Eu);  // TMLN
  EXPECT_EQ(r.U32(), 0u);
  EXPECT_TRUE(r.AtEnd());
}

TEST_F(DebuggerTest, TheInfoFileIsSentWhole) {
  static const std::vector<uint8_t> file = {'F', 'O', 'R', 'M', 1, 2, 3};
  Debug_SetInfoFile({file});
  Connect();
  Reply r = Ask(kDebugInfoFile);
  Debug_SetInfoFile({});
  EXPECT_EQ(r.U32(), kDebuggerMagic);
  EXPECT_EQ(r.U32(), 8u + file.size());
  EXPECT_EQ(r.bytes.substr(8), std::string(file.begin(), file.end()));
}

// A watch is run as byte code; one that raises an error answers with the
// fixed text.
TEST_F(DebuggerTest, WatchesAreEvaluatedAndFailuresSayUnableToEvaluate) {
  Connect();
  Asm good;
  good.PushD(6).Conv(VmType::D, VmType::V).PushD(7).Conv(VmType::D, VmType::V).Mul(VmType::V, VmType::V);
  good.Ret(VmType::V);
  const std::vector<uint8_t> code = good.Finish().bytes;
  const std::string bytes(code.begin(), code.end());
  Bytes p;
  p.U32(2);
  p.U32(11).Str("6*7").U32(static_cast<uint32_t>(bytes.size())).Raw(bytes.data(), bytes.size());
  p.U32(0).U32(0).U32(0).U32(0);  // no variables, functions, strings or marks
  p.U32(12).Str("broken").U32(4).U32(0xFFFFFFFFu);
  p.U32(0).U32(0).U32(0).U32(0);
  Reply r = Ask(kDebugWatches, p.b);
  EXPECT_EQ(Header(r), kDebugWatches);
  EXPECT_EQ(r.U32(), 2u);
  EXPECT_EQ(r.U32(), 11u);
  EXPECT_EQ(r.U32(), static_cast<uint32_t>(VALUE_REAL));
  EXPECT_EQ(r.F64(), 42.0);
  EXPECT_EQ(r.U32(), 12u);
  EXPECT_EQ(r.U32(), static_cast<uint32_t>(VALUE_STRING));
  EXPECT_EQ(r.Str(), "Unable to evaluate");
  EXPECT_TRUE(r.AtEnd());
}

std::vector<std::pair<KKObjectBase*, KKObjectBase*>> g_probed;  // self, other of each call

void SelfProbe(RValue& result, CInstance* self, CInstance* other, int, RValue*) {
  g_probed.emplace_back(self, other);
  RValue_AssignReal(&result, 1);
}

// Outside any script a watch runs with the debugger's own instance as self
// and other: an instance (so instance variables read), not the global
// object, made once, in no room and not in the id table.
void DropDebuggerInstance() {
  KKObjectBase*& root = GC_DebuggerRoot();
  auto* old = static_cast<CInstance*>(root);
  root = nullptr;
  Instance_LetGoHidden(old);
}

TEST_F(DebuggerTest, AWatchOutsideAnyScriptRunsAsTheDebuggersOwnInstance) {
  // Three game objects, then the internal object: the instance is made anew.
  DropDebuggerInstance();
  Object_SetCount(3);
  Object_SetInternalIndex(Object_AddInternal());
  Connect();
  if (Code_Function_FindBuiltin("debugger_self_probe") < 0)
    Code_Function_Add("debugger_self_probe", SelfProbe, 0);
  Asm probe;
  probe.Call("debugger_self_probe", 0).Ret(VmType::V);  // the call's extra word at 4
  const std::vector<uint8_t> code = probe.Finish().bytes;
  g_probed.clear();
  for (uint32_t id : {1u, 2u}) {
    Bytes p;
    p.U32(1).U32(id).Str("self").U32(static_cast<uint32_t>(code.size())).Raw(code.data(), code.size());
    p.U32(0);                                           // no variables
    p.U32(1).Str("debugger_self_probe").U32(1).U32(4);  // the function
    p.U32(0).U32(0);
    Reply r = Ask(kDebugWatches, p.b);
    EXPECT_EQ(Header(r), kDebugWatches);
    EXPECT_EQ(r.U32(), 1u);
    EXPECT_EQ(r.U32(), id);
    EXPECT_EQ(r.U32(), static_cast<uint32_t>(VALUE_REAL));
    EXPECT_EQ(r.F64(), 1.0);
  }
  ASSERT_EQ(g_probed.size(), 2u);
  KKObjectBase* self = g_probed[0].first;
  ASSERT_NE(self, nullptr);
  EXPECT_EQ(self->objectKind, OBJECT_KIND_INSTANCE);
  EXPECT_NE(self, Object_GlobalObject());
  EXPECT_EQ(g_probed[0].second, self);
  EXPECT_EQ(g_probed[1].first, self);  // made once
  EXPECT_EQ(GC_DebuggerRoot(), self);  // kept from the collector
  // The watch instance belongs to the internal object, not one past it.
  EXPECT_EQ(static_cast<CInstance*>(self)->object_index, Object_InternalIndex());
  EXPECT_NE(Object_Get(static_cast<CInstance*>(self)->object_index), nullptr);
  DropDebuggerInstance();
  Object_FreeAll();
  EXPECT_NE(Instance_IdTable().Find(static_cast<CInstance*>(self)->id), static_cast<CInstance*>(self));
}

// The paused state without a running script: the marker, then globals,
// output, the structure counts, instances, the render state, textures and
// the pending error text.
TEST_F(DebuggerTest, ThePausedStateWithoutAScriptHasItsShape) {
  Connect();
  Tell(kDebugPause);
  Debug_CaptureOutput("said\n");
  Bytes p;
  p.S32(0x2);  // the render state
  Reply r = Ask(kDebugState, p.b);
  EXPECT_EQ(Header(r), kDebugState);
  EXPECT_EQ(r.U32(), 1u);  // paused
  r.Skip(4 + 8);           // memory, pool free bytes
  EXPECT_EQ(r.U64(), 0xFFFFFFFFFFFFFFFFull);
  EXPECT_EQ(r.U32(), 0u);  // globals (not asked for)
  EXPECT_EQ(r.Str(), "said\n");
  r.Skip(6 * 4);           // structure counts
  EXPECT_EQ(r.U32(), 0u);  // instances (not asked for)
  EXPECT_EQ(r.U32(), 38u);
  r.Skip(35 * 4);
  const uint32_t colour = r.U32();
  const uint32_t alpha = r.U32();
  EXPECT_EQ(colour >> 24, alpha);
  EXPECT_EQ(r.U32(), 0u);
  EXPECT_EQ(r.U32(), 0u);  // textures
  EXPECT_EQ(r.U32(), 0u);  // surfaces
  EXPECT_EQ(r.Str(), "");  // no pending error
  EXPECT_TRUE(r.AtEnd());
}

TEST_F(DebuggerTest, MissingSurfacesAndTexturesAnswerTheirFailureRow) {
  Connect();
  Bytes p;
  p.S32(2).U32(5).U32(0).U32(77).U32(1);
  Reply r = Ask(kDebugSurfaces, p.b);
  EXPECT_EQ(Header(r), kDebugSurfaces);
  EXPECT_EQ(r.U32(), 2u);
  EXPECT_EQ(r.S32(), -1);
  EXPECT_EQ(r.S32(), -1);
  EXPECT_TRUE(r.AtEnd());
}

// push of a debugger string (type 7), its index in the next word.
constexpr uint32_t kPushDebugString = 0xC0u << 24 | 7u << 16;

// A program that pushes the debugger's string 0 and returns it.
std::string StringProgram() {
  Asm a;
  a.Word(kPushDebugString).Word(0).Conv(VmType::S, VmType::V).Ret(VmType::V);
  const std::vector<uint8_t> code = a.Finish().bytes;
  return std::string(code.begin(), code.end());
}

TEST_F(DebuggerTest, AWatchRunsWithItsOwnStringTable) {
  Connect();
  const std::string code = StringProgram();
  Bytes p;
  p.U32(1).U32(3).Str("s").U32(static_cast<uint32_t>(code.size())).Raw(code.data(), code.size());
  p.U32(0).U32(0).U32(1).Str("from the IDE").U32(0);
  Reply r = Ask(kDebugWatches, p.b);
  EXPECT_EQ(Header(r), kDebugWatches);
  EXPECT_EQ(r.U32(), 1u);
  EXPECT_EQ(r.U32(), 3u);
  EXPECT_EQ(r.U32(), static_cast<uint32_t>(VALUE_STRING));
  EXPECT_EQ(r.Str(), "from the IDE");
}

// A condition is a watch entry without its id; its strings stay with the
// breakpoint, for the check when it is set and for each run. A condition
// naming a string it was not sent is refused; one giving 0 lets the
// script run on, 1 halts it.
TEST_F(DebuggerTest, ConditionalBreakpointsHaltOnlyWhenTheConditionHolds) {
  Connect();
  VMProgram program({OnePlusTwo()});
  VMCode* code = program.Code("main");
  auto* second =
      reinterpret_cast<uint32_t*>(const_cast<uint8_t*>(code->buffer->code + code->startOffset + 16));
  g_halts = 0;
  VM_DebugHooks().breakpointHalt = [](VMExecContext*) { ++g_halts; };
  struct Case {
    double value;
    bool withString;
    int used, halts;
  };
  for (const Case& c : {Case{0, true, 1, 0}, Case{1, true, 1, 1}, Case{1, false, 0, 0}}) {
    SCOPED_TRACE(testing::Message() << c.value << (c.withString ? " with" : " without") << " its string");
    Asm condition;
    condition.Word(kPushDebugString).Word(0).Popz(VmType::S);
    condition.PushD(c.value).Conv(VmType::D, VmType::V).Ret(VmType::V);
    const std::vector<uint8_t> bytes = condition.Finish().bytes;
    Bytes entry;
    entry.Str("s, value").U32(static_cast<uint32_t>(bytes.size())).Raw(bytes.data(), bytes.size());
    entry.U32(0).U32(0);
    if (c.withString) {
      entry.U32(1).Str("s");
    } else {
      entry.U32(0);
    }
    entry.U32(0);
    Bytes bp;
    bp.U32(1).U64(reinterpret_cast<uintptr_t>(second)).U32(1).U32(static_cast<uint32_t>(entry.b.size()));
    bp.b += entry.b;
    Tell(kDebugBreakpoints, bp.b);
    EXPECT_EQ(Debug_BreakpointsUsed(), c.used);
    const int before = g_halts;
    EXPECT_EQ(Number(program.Run("main")), 3.0);
    EXPECT_EQ(g_halts - before, c.halts);
    Bytes clear;
    clear.U32(1).U64(reinterpret_cast<uintptr_t>(second)).U32(0).U32(0);
    Tell(kDebugBreakpoints, clear.b);
    ASSERT_EQ(Debug_BreakpointsUsed(), 0);
  }
}

// A runtime error while connected shows no dialog: the game is held with
// the error as the pending text of the paused state until the IDE resumes.
TEST_F(DebuggerTest, AnErrorWhileConnectedHoldsTheGameWithItsText) {
  Connect();
  ASSERT_TRUE(VM_DebugHooks().connected());
  Bytes flags;
  flags.S32(0);
  client_.Send(Packet(kDebugState, flags.b) + Packet(kDebugResume));
  VM_DebugHooks().errorHalt("Variable not set before reading it.");
  EXPECT_FALSE(Debug_State().paused);
  EXPECT_FALSE(Debug_State().hasPendingError);
  Reply r = client_.Frame(nullptr);
  EXPECT_EQ(Header(r), kDebugState);
  EXPECT_EQ(r.U32(), 1u);  // paused while it answered
  const std::string pending = "Variable not set before reading it.";
  ASSERT_GT(r.bytes.size(), pending.size() + 1);
  EXPECT_EQ(r.bytes.substr(r.bytes.size() - pending.size() - 1), pending + std::string(1, '\0'));
}

// Halted at a breakpoint, the paused state names the code and position,
// self and other, the locals and the call stack of the script.
TEST_F(DebuggerTest, ThePausedStateInsideAScriptNamesItsFrame) {
  Connect();
  VMProgram program({OnePlusTwo()});
  VMCode* code = program.Code("main");
  auto* second =
      reinterpret_cast<uint32_t*>(const_cast<uint8_t*>(code->buffer->code + code->startOffset + 16));
  Bytes bp;
  bp.U32(1).U64(reinterpret_cast<uintptr_t>(second)).U32(1).U32(0);
  Tell(kDebugBreakpoints, bp.b);
  ASSERT_EQ(Debug_BreakpointsUsed(), 1);
  Bytes flags;
  flags.S32(0x10 | 0x20 | 0x40);  // locals, self, call stack
  client_.Send(Packet(kDebugState, flags.b) + Packet(kDebugResume));
  RValue self;
  KKObjectBase* object = Struct_New(&self);
  EXPECT_EQ(Number(program.Run("main", object)), 3.0);
  Reply r = client_.Frame(nullptr);
  EXPECT_EQ(Header(r), kDebugState);
  EXPECT_EQ(r.U32(), 1u);
  r.Skip(4 + 8);
  EXPECT_EQ(r.U64(), reinterpret_cast<uintptr_t>(code));
  EXPECT_EQ(r.U32(), static_cast<uint32_t>(code->startOffset + 16));
  EXPECT_EQ(r.S32(), -1);  // self: a struct
  EXPECT_EQ(r.U32(), static_cast<uint32_t>(VALUE_OBJECT));
  EXPECT_EQ(r.U64(), reinterpret_cast<uintptr_t>(object));
  EXPECT_EQ(r.S32(), OBJECT_KIND_STRUCT);
  EXPECT_EQ(r.S32(), -1);  // other: the same struct
  r.Skip(4 + 8 + 4);
  EXPECT_EQ(r.U32(), 0u);  // locals: none
  EXPECT_EQ(r.U32(), 0u);  // self is no instance
  EXPECT_EQ(r.U32(), 0u);  // no arguments
  EXPECT_EQ(r.U32(), 0u);  // no frames beyond the one halted
  EXPECT_EQ(r.U32(), 0u);  // globals (not asked for)
}

// Halted in a script, a watch reads that script's locals (and leaves them
// to it).
TEST_F(DebuggerTest, AWatchInAHaltedScriptReadsItsLocals) {
  Connect();
  Asm a;
  a.PushD(5).Conv(VmType::D, VmType::V).PopVar(vmscope::kLocal, "n", VmType::V);
  const uint32_t afterStore = a.Offset();
  a.PushLocal("n").Ret(VmType::V);
  VMProgram program({{"main", a.Finish(), 1, 0}});
  ASSERT_EQ(program.LocalSlot("n"), 0);
  VMCode* code = program.Code("main");
  auto* at =
      reinterpret_cast<uint32_t*>(const_cast<uint8_t*>(code->buffer->code + code->startOffset + afterStore));
  Bytes bp;
  bp.U32(1).U64(reinterpret_cast<uintptr_t>(at)).U32(1).U32(0);
  Tell(kDebugBreakpoints, bp.b);
  ASSERT_EQ(Debug_BreakpointsUsed(), 1);
  Asm watch;
  watch.PushLocal("n").Ret(VmType::V);  // local slot 0
  const std::vector<uint8_t> bytes = watch.Finish().bytes;
  Bytes p;
  p.U32(1).U32(9).Str("n").U32(static_cast<uint32_t>(bytes.size())).Raw(bytes.data(), bytes.size());
  p.U32(0).U32(0).U32(0).U32(0);
  client_.Send(Packet(kDebugWatches, p.b) + Packet(kDebugResume));
  EXPECT_EQ(Number(program.Run("main")), 5.0);
  Reply r = client_.Frame(nullptr);
  EXPECT_EQ(Header(r), kDebugWatches);
  EXPECT_EQ(r.U32(), 1u);
  EXPECT_EQ(r.U32(), 9u);
  EXPECT_EQ(r.U32(), static_cast<uint32_t>(VALUE_REAL));
  EXPECT_EQ(r.F64(), 5.0);
  Debug_ClearAllBreakpoints();
}

// A restart suspends the breakpoints until the room change is done, asks
// for the restart, tells the IDE and lets a paused game go.
TEST_F(DebuggerTest, ARestartSuspendsBreakpointsUntilTheRoomChange) {
  Connect();
  uint32_t words[2] = {0x9E050000u, 0x9E050000u};
  VM_RegisterCodeRange(reinterpret_cast<const uint8_t*>(words), sizeof words);
  Bytes bp;
  bp.U32(1).U64(reinterpret_cast<uintptr_t>(&words[0])).U32(1).U32(0);
  Tell(kDebugBreakpoints, bp.b);
  Tell(kDebugPause);
  Tell(kDebugRestart);
  EXPECT_TRUE(Debug_BreakpointsSuspended());
  EXPECT_EQ(words[0], 0x9E050000u);  // the break word stays out meanwhile
  EXPECT_EQ(Runner_Globals().Run_PendingRoom, ROOM_PENDING_RESTART);
  EXPECT_FALSE(Debug_State().paused);
  std::vector<DebugMessage> messages = Debug_TakeMessages(nullptr);
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(messages[0].category, 2);
  EXPECT_EQ(messages[0].text, "Game restarted");
  // Meanwhile game_end leaves the restart pending.
  if (Code_Function_FindBuiltin("game_end") < 0) GameBuiltins_Register();
  RValue result;
  Builtin_Call(nullptr, nullptr, result, 0, Code_Function_FindBuiltin("game_end"), nullptr);
  EXPECT_EQ(Runner_Globals().Run_PendingRoom, ROOM_PENDING_RESTART);
  Runner_Globals().Run_PendingRoom = ROOM_PENDING_NONE;
  Debug_ReapplyAfterRoomChange();
  EXPECT_FALSE(Debug_BreakpointsSuspended());
  EXPECT_EQ(words[0], kBreakWord);
  Builtin_Call(nullptr, nullptr, result, 0, Code_Function_FindBuiltin("game_end"), nullptr);
  EXPECT_EQ(Runner_Globals().Run_PendingRoom, ROOM_PENDING_END_GAME);
  Runner_Globals().Run_PendingRoom = ROOM_PENDING_NONE;
  Debug_ClearAllBreakpoints();
  VM_UnregisterCodeRange(reinterpret_cast<const uint8_t*>(words), sizeof words);
}

// While paused, a press picks the instance under the mouse pointer in the
// running room (one whose box sprite covers 10..19 both ways), which the
// mouse command then names.
TEST_F(DebuggerTest, APressWhilePausedPicksTheInstanceUnderTheMouse) {
  Sprite_ResetTable();
  const int32_t sprite = Sprite_CreateEmpty();
  CSprite* box = Sprite_Get(sprite);
  box->frameCount = 1;
  box->width = box->height = 10;
  box->collisionKind = COLLISION_KIND_BOX;
  box->bboxRight = box->bboxBottom = 9;
  CRoom room;
  room.Construct();
  CInstance* i = MakeInstance(100077, 10, 10);
  i->sprite_index = sprite;
  i->bbox_left = i->bbox_top = 10;
  i->bbox_right = i->bbox_bottom = 20;
  i->SetFlag(INSTANCE_BBOX_DIRTY, false);
  room.active.head = room.active.tail = i;
  room.active.count = 1;
  Room_SetCurrent(&room);
  IOState& io = IO_State();
  io.mouseX = io.mouseY = 15;
  Connect();
  io.currentButton[0] = 1;
  Debug_Update();
  EXPECT_EQ(Debug_State().mouseInstance, -1);  // running: no pick
  io.currentButton[0] = 0;
  Tell(kDebugPause);
  io.currentButton[0] = 1;
  Debug_Update();
  io.currentButton[0] = 0;
  Reply r = Ask(kDebugMouse);
  EXPECT_EQ(Header(r), kDebugMouse);
  EXPECT_EQ(r.U32(), 100077u);
  // A press beside it picks nothing.
  io.mouseX = 40;
  io.currentButton[0] = 1;
  Debug_Update();
  io.currentButton[0] = 0;
  EXPECT_EQ(Debug_State().mouseInstance, -1);
  room.active = RoomInstanceList{};
  Room_SetCurrent(nullptr);
  room.Destroy();
  IO_Clear();
  Sprite_FreeAll();
}

// A count larger than the items the packet holds ends the list with the
// items that are there; the count sent back says how many.
TEST_F(DebuggerTest, CountsPastTheEndOfThePacketEndTheListWithTheItemsRead) {
  Connect();
  struct Case {
    uint32_t command;
    std::string payload;
  };
  Bytes instances, structs, structures;
  instances.U32(1000000).S32(100001);
  structs.U32(70000).U64(0).U64(0);
  structures.U32(5).S32(kDebugList).S32(99).S32(0).S32(kDebugGrid);  // a second request cut short
  const Case cases[] = {
      {kDebugInstances, instances.b}, {kDebugStructs, structs.b}, {kDebugStructures, structures.b}};
  const uint32_t expected[] = {1, 2, 1};
  for (size_t k = 0; k < 3; ++k) {
    SCOPED_TRACE(cases[k].command);
    Reply r = Ask(cases[k].command, cases[k].payload);
    EXPECT_EQ(Header(r), cases[k].command);
    EXPECT_EQ(r.U32(), expected[k]);
  }
}

}  // namespace
