// Whole runs through the runner's own start-up: what one module asks of
// another reaches the real provider. Runtime errors name the object and the
// room they happened in, the data file's window colour reaches the window,
// and "-debugserver" accepts the remote debugger on the loopback.
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "net/tqs_protocol.h"
#include "platform/sockets.h"
#include "runner_game_parts.h"
#include "runner_process.h"
#include "shell/writer/code/bytecode_asm.h"
#include "shell/writer/code/code_chunks.h"
#include "shell/writer/container/data_writer.h"
#include "shell/writer/container/header_chunk.h"
#include "shell/writer/container/list_chunks.h"
#include "shell/writer/container/options_chunk.h"
#include "shell/writer/scene/object_chunk.h"
#include "shell/writer/scene/room_chunk.h"

namespace {

using datafile::Asm;
using datafile::VmType;

constexpr uint8_t kVersion = 17;
constexpr int32_t kCreate = 0, kStep = 3;

// "a" + 3: the interpreter's operator error.
datafile::CodeBlob Failing() {
  Asm a;
  a.PushS("a").Conv(VmType::S, VmType::V).PushD(3).Conv(VmType::D, VmType::V).Add(VmType::V, VmType::V);
  a.Popz(VmType::V).Exit();
  return a.Finish();
}

// Prints the window colour, then ends the game after `frames` steps.
datafile::CodeBlob SayColourAndEnd(int16_t frames) {
  Asm a;
  auto wait = a.NewLabel();
  a.PushVar(datafile::vmscope::kGlobal, "frames").PushI(1).Add(VmType::I, VmType::V);
  a.PopVar(datafile::vmscope::kGlobal, "frames");
  a.Call("window_get_colour", 0).Call("show_debug_message", 1).Popz(VmType::V);
  a.PushVar(datafile::vmscope::kGlobal, "frames")
      .PushI(frames)
      .Cmp(datafile::CmpKind::Less, VmType::I, VmType::V);
  a.Bt(wait);
  a.Call("game_end", 0).Popz(VmType::V);
  a.Bind(wait);
  a.Exit();
  return a.Finish();
}

enum class Failure { kNone, kInCreate, kInRoomCode };

// One room, rm_wired, with an instance of obj_wired: the object's Create
// event or the room's creation code fails as asked; the Step event prints
// the window colour and ends the game after `frames`.
std::vector<uint8_t> WiredGame(Failure failure, int16_t frames = 2) {
  datafile::DataWriter w;
  datafile::HeaderDef header;
  header.game_name = "wired";
  header.version = kVersion;
  header.room_order = {0};
  datafile::WriteGEN8(w, header);
  datafile::OptionsDef options;
  options.window_colour = 0x123456;
  datafile::WriteOPTN(w, options);
  Asm start;  // the frame count starts at 0
  start.PushI(0).Conv(VmType::I, VmType::V).PopVar(datafile::vmscope::kGlobal, "frames").Exit();
  std::vector<datafile::CodeEntryDef> code = {
      {"tql_Object_obj_wired_Create_0", failure == Failure::kInCreate ? Failing() : start.Finish()},
      {"tql_Object_obj_wired_Step_0", SayColourAndEnd(frames)},
      {"tql_RoomCC_rm_wired_0_PreCreate", Failing()}};
  Runner_WriteCode(w, code, kVersion);
  datafile::ObjectDef object;
  object.name = "obj_wired";
  object.events.resize(kStep + 1);
  object.events[kCreate] = {{0, 0}};
  object.events[kStep] = {{0, 1}};
  std::vector<std::optional<datafile::ObjectDef>> objects = {object};
  datafile::WriteOBJT(w, objects, kVersion);
  datafile::RoomDef room;
  room.name = "rm_wired";
  room.instances = {{32, 32, 0, 100001}};
  if (failure == Failure::kInRoomCode) room.creation_code = 2;
  std::vector<std::optional<datafile::RoomDef>> rooms = {room};
  datafile::WriteROOM(w, rooms, kVersion);
  return w.Finish();
}

std::string Everything(const RunnerRun& run) {
  return run.output + Runner_ReadFile(Runner_DebugFile());
}

TEST(RunnerWiring, RuntimeErrorsNameTheirObjectAndRoom) {
  const struct {
    Failure failure;
    const char* text;
  } cases[] = {{Failure::kInCreate, "of Create Event\nfor object obj_wired:"},
               {Failure::kInRoomCode, "in Room Creation Code for room rm_wired"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    RunnerRun run = Runner_RunGame(WiredGame(c.failure), {"-noerrors"});
    const std::string text = Everything(run);
    EXPECT_NE(text.find(c.text), std::string::npos) << text;
    EXPECT_EQ(text.find("<undefined>"), std::string::npos) << text;
  }
}

TEST(RunnerWiring, TheDataFilesWindowColourReachesTheWindow) {
  RunnerRun run = Runner_RunGame(WiredGame(Failure::kNone));
  const std::string text = Everything(run);
  EXPECT_NE(text.find(std::to_string(0x123456) + "\n"), std::string::npos) << text;
  EXPECT_EQ(text.find("window colour"), std::string::npos) << text;
}

// 127.0.0.1 with the port.
platform::SocketAddress Loopback(int port) {
  std::vector<platform::SocketAddress> found;
  platform::Socket_Resolve("127.0.0.1", false, &found);
  platform::SocketAddress a = found.empty() ? platform::SocketAddress_AnyV4(port) : found[0];
  platform::SocketAddress_SetPort(&a, port);
  return platform::SocketAddress_UnmapV4(a);
}

// A port the system gave and took back, for the runner to listen on.
int FreePort() {
  platform::SocketHandle h = platform::Socket_Open(false, platform::SocketKind::Stream);
  platform::Socket_Bind(h, Loopback(0));
  platform::SocketAddress local;
  const int port = platform::Socket_LocalName(h, &local) ? platform::SocketAddress_Port(local) : 0;
  platform::Socket_Close(h);
  return port;
}

// The IDE's handshake against the running game: the greeting, the client's
// block, the server's answer.
bool Handshake(int port, std::string* why) {
  platform::SocketHandle h = platform::kInvalidSocket;
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (std::chrono::steady_clock::now() < end) {
    h = platform::Socket_Open(false, platform::SocketKind::Stream);
    if (platform::Socket_Connect(h, Loopback(port)) == 0) break;
    platform::Socket_Close(h);
    h = platform::kInvalidSocket;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  if (h == platform::kInvalidSocket) {
    *why = "no connection";
    return false;
  }
  auto read = [&](size_t count) {
    std::string out;
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (out.size() < count && std::chrono::steady_clock::now() < until) {
      platform::SocketPollEntry e;
      e.handle = h;
      e.wantRead = true;
      if (platform::Socket_Poll(&e, 1, 20) <= 0) continue;
      char chunk[4096];
      const long got = platform::Socket_Receive(h, chunk, std::min(sizeof chunk, count - out.size()));
      if (got <= 0) break;
      out.append(chunk, static_cast<size_t>(got));
    }
    return out;
  };
  const std::string greeting = read(kGreetingSize);
  bool ok = greeting == std::string(kGreeting, kGreetingSize);
  if (ok) {
    const uint32_t block[] = {kClientSignature1, kClientSignature2, kClientBlockSize, 0};
    platform::Socket_Send(h, block, sizeof block);
    ok = read(kServerBlockSize).size() == static_cast<size_t>(kServerBlockSize);
    if (!ok) *why = "no answer to the client's block";
  } else {
    *why = "greeting " + std::to_string(greeting.size()) + " bytes";
  }
  platform::Socket_Close(h);
  return ok;
}

TEST(RunnerWiring, TheDebuggerServerOptionAcceptsTheDebugger) {
  const int port = FreePort();
  ASSERT_GT(port, 0);
  RunnerRun run;
  const std::vector<uint8_t> game = WiredGame(Failure::kNone, 300);
  std::thread runner([&] { run = Runner_RunGame(game, {"-debugserver", std::to_string(port)}); });
  std::string why;
  const bool shook = Handshake(port, &why);
  runner.join();
  const std::string text = Everything(run);
  EXPECT_TRUE(shook) << why << "\n" << text;
  EXPECT_NE(text.find("Debugger server listening on 127.0.0.1 port " + std::to_string(port)),
            std::string::npos)
      << text;
  EXPECT_NE(text.find("Debugger connected"), std::string::npos) << text;
}

}  // namespace
