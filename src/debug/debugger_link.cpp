#include "debug/debugger_link.h"

#include <cstdio>
#include <cstring>
#include <mutex>

#include "core/code/code.h"
#include "core/code/host_hooks.h"
#include "core/code/variable_names.h"
#include "core/errors/console.h"
#include "core/errors/error_context.h"
#include "core/errors/process_end.h"
#include "core/memory/mutex.h"
#include "core/memory/thread.h"
#include "core/vm/exec/vm_exec.h"
#include "core/vm/frames/vm_breakpoints.h"
#include "core/vm/frames/vm_debug_hooks.h"
#include "core/vm/frames/vm_debug_info.h"
#include "debug/debugger_packets.h"
#include "debug/debugger_writers.h"
#include "debug/profiler.h"
#include "draw/graphics/surface.h"
#include "gfx/display/display.h"
#include "gfx/display/window.h"
#include "input/io_state.h"
#include "net/kk_server.h"
#include "net/kk_socket.h"
#include "net/socket_table.h"
#include "net/tqs_protocol.h"
#include "platform/window.h"
#include "world/instance.h"
#include "world/room_hooks.h"
#include "world/rooms/view_mapping.h"
#include "world/variables/global_variables.h"

namespace {

DebugLinkState g_state;

uint64_t Now() {
  return static_cast<uint64_t>(Timing_Time());
}

// The capture is filled from any thread that prints (the consoles' callers,
// the HTTP and job threads): it has a lock.
std::mutex& CaptureLock() {
  static std::mutex m;
  return m;
}
std::string& Capture() {
  static std::string c;
  return c;
}

struct DebuggerThread {
  Thread thread;
  Mutex termMutex{"TermMutex"};
  bool stop = false;
};
DebuggerThread* g_thread = nullptr;

void PollServer() {
  if (g_state.server) g_state.server->Process();
}

bool Quitting() {
  return Runner_QuitReceived();
}

void SetHeld(bool held) {
  g_state.paused = held;
}

// The host's message pump, the one the interpreter's long loops run: the
// window stays alive while a script is held.
void PumpMessages() {
  if (auto pump = Host_Hooks().processMessages) pump();
}

// The first instance under the mouse pointer that is in play and whose
// mask holds the point; -1 none.
int32_t InstanceUnderMouse() {
  CRoom* room = Run_Room();
  if (!room) return -1;
  const IOState& io = IO_State();
  int32_t x = 0, y = 0;
  GR_Window_ToRoomCoords(io.mouseX, io.mouseY, &x, &y);
  for (CInstance* i = Room_FirstActive(room); i; i = i->roomNext) {
    if (i->instanceFlags & (INSTANCE_OUT_OF_PLAY | INSTANCE_DESTROYED)) continue;
    if (i->CollisionPoint(static_cast<float>(x), static_cast<float>(y), true)) return i->id;
  }
  return -1;
}

DebugInfoView g_infoFile;

// The clients a server still holds when it goes (a client that never logged
// in): debugger clients belong to no socket-table entry, so the server's
// owner frees them.
void DeleteServer() {
  kkServer* server = g_state.server;
  g_state.server = nullptr;
  if (!server) return;
  SocketLock lock;
  if (server->clients) {
    for (kkSocket*& s : server->clients->slots) {
      if (s && s != server->listening) delete s;
      s = nullptr;
    }
  }
  delete server;
}

void SendPing() {
  SocketLock lock;
  g_state.lastPingTime = Now();
  OutputConsole->Output("PingIP %s Port:%d\n", g_state.ideAddress.c_str(), g_state.idePort);
  SocketTableEntry* entry = Socket_EntryInUse(g_state.pingSocket);
  if (!entry || !entry->socket) return;
  static constexpr char kPing[] = "TQS:Ping";
  const int32_t sent =
      entry->socket->SendDatagram(g_state.ideAddress.c_str(), g_state.idePort, kPing, 8, true);
  DebugConsole->Output("---sent= %d\n", sent);
}

void Debug_UpdateMouseInstance() {
  const bool down = IO_State().currentButton[0] != 0;
  if (down == g_state.lastMouseDown) return;
  g_state.lastMouseDown = down;
  if (!down) return;
  g_state.mouseInstance = InstanceUnderMouse();
}

void SampleFrameRate() {
  const float rate = Runner_Globals().fpsReal;
  if (Runner_Globals().majorVersion > 1) {
    if (g_state.fpsSamples.size() < static_cast<size_t>(kDebugFpsSamples)) g_state.fpsSamples.push_back(rate);
  } else {
    g_state.fpsTotal += rate;
    ++g_state.fpsCount;
  }
}

// The call depth of the running script: each context's frames plus its own.
int32_t CallDepth() {
  int32_t depth = 0;
  for (const VMExecContext* c = VM_GetState().innermost; c; c = c->outer) depth += VM_NestedFrames(c) + 1;
  return depth;
}

// The source line of the instruction at pc, from the code's position table
// and source text; -1 without debug data or before the table's first record.
int32_t SourceLine(const VMBuffer* table, const char* text, int32_t pc) {
  if (!text) return -1;
  return Code_GetSourceLine(Code_FindDebugEntry(table, pc), text);
}

void ClearStep() {
  g_state.step.kind = -1;
  VM_SteppingRequested() = false;
}

void ClearStepPosition() {
  g_state.step.code = nullptr;
  g_state.step.line = -1;
}

int ThreadRoutine(Thread* thread) {
  auto* record = static_cast<DebuggerThread*>(thread->UserData());
  for (;;) {
    PollServer();
    {
      ScopedLock lock(&record->termMutex);
      if (record->stop) return 0;
    }
    Thread_Sleep(16);
  }
}

}  // namespace

void Debug_ConsoleText(const char* text) {
  if (g_state.captureOutput) Debug_CaptureOutput(text);
}

void Debug_ErrorHalt(const char* text) {
  g_state.pendingError = text ? text : "";
  g_state.hasPendingError = true;
  ClearStep();
  Debug_HaltLoop();
  g_state.pendingError.clear();
  g_state.hasPendingError = false;
}

void Debug_BreakpointHalt(VMExecContext*) {
  if (g_state.server) Debug_HaltLoop();
}

// Before each instruction while a step is requested. Steps go by source
// line, so code without a source text is run through.
void Debug_StepAt(VMExecContext* ctx) {
  if (!ctx->code || !ctx->code->sourceText) return;
  const int32_t line = SourceLine(ctx->code->debugInfo, ctx->code->sourceText, ctx->currentPc);
  if (!Debug_StepReached(ctx->code, line, CallDepth())) return;
  if (g_state.server) Debug_HaltLoop();
}

// From the debug loop every so many instructions: a long or endless script
// serves the link twice a second, and a pause received then holds it there.
void Debug_PollFromByteCode(VMExecContext*) {
  if (!g_state.server || Quitting() || Now() - g_state.lastPollTime <= kDebugScriptPollInterval) return;
  Debug_Update();
  if (!g_state.paused) return;
  ClearStep();
  Debug_HaltLoop();
}

bool Debug_WaitRequested() {
  if (!g_state.server || !g_state.holdAtStart || Quitting()) return false;
  if (g_state.waitForDebugger || !g_state.breakpointsReceived) return true;
  g_state.holdAtStart = false;
  return false;
}

DebugLinkState& Debug_State() {
  return g_state;
}

bool Debug_StartServer(int32_t port, const char* ideAddress, int32_t idePort, bool ping, bool wait) {
  if (g_state.server) return true;
  // The server's calls when the debugger's client logs in (the ping
  // stops), goes away (every breakpoint cleared, the game resumed) and
  // sends a packet.
  static const kkServerDebugger kLink = {
      [] {
        DebuggerDestroyIPSocket();
        Debug_SetConnected(true);
      },
      [] {
        Debug_ClearAllBreakpoints();
        Debug_SetPaused(false);
        Debug_SetConnected(false);
      },
      ProcessDebugPacket,
  };
  auto* server = new kkServer(false);
  if (server->Start(eSocketType_tcp, port, 1, &kLink) != 0) {
    delete server;
    return false;
  }
  g_state.server = server;
  g_state.ideAddress = ideAddress ? ideAddress : "127.0.0.1";
  g_state.idePort = idePort;
  g_state.pingEnabled = ping;
  g_state.pingSocket = -1;
  if (ping) {
    SocketLock lock;
    const int32_t id = Socket_AllocId();
    if (id >= 0) {
      auto* socket = new kkSocket(eSocketType_udp);
      socket->CreateHandle();
      socket->id = id;
      Socket_Entry(id)->socket = socket;
      g_state.pingSocket = id;
    }
  }
  g_state.lastPingTime = Now();
  g_state.waitForDebugger = wait;
  g_state.holdAtStart = wait;
  if (wait) SetHeld(true);
  return true;
}

int32_t Debug_ServerPort() {
  return g_state.server && g_state.server->listening ? g_state.server->listening->port : -1;
}

void Debug_Shutdown() {
  Debug_StopThread();
  DebuggerDestroyIPSocket();
  DeleteServer();
  Debug_ClearAllBreakpoints();
  Debug_BreakpointsSuspended() = false;
  VM_SteppingRequested() = false;
  VM_DebuggerAttached() = false;
  Debug_ForgetConditionStrings();
  Debug_TakeMessages(nullptr);
  Capture().clear();
  g_state = DebugLinkState{};
  Debug_KnownNameLimit() = kUserVariableBase;
}

void Debug_Update() {
  if (!g_state.server) return;
  g_state.lastPollTime = Now();
  Debug_FlushBreakpointWords();
  Debug_RestoreBreakpoints();
  PollServer();
  Debug_ApplyBreakpoints();
  if (g_state.waitForDebugger && !g_state.paused) g_state.waitForDebugger = false;
  if (g_state.pingEnabled && Now() - g_state.lastPingTime > kDebugPingInterval) SendPing();
  if (g_state.paused) {
    Debug_UpdateMouseInstance();
  } else {
    SampleFrameRate();
  }
  if (!g_state.connected && g_state.killServer) {
    OutputConsole->Output("Killing debug server\n");
    g_state.killServer = false;
    DeleteServer();
  }
}

void Debug_SetConnected(bool connected) {
  g_state.connected = connected;
  // The names sent went to the IDE of the last connection: until the new
  // one asks for them, variables go by name.
  Debug_KnownNameLimit() = kUserVariableBase;
  VM_DebuggerAttached() = connected;
  OutputConsole->Output(connected ? "Debugger connected\n" : "Debugger disconnected\n");
  if (connected) return;
  ClearStep();
  g_state.framePacing = true;
  Profiler_Get().SetEnabled(false);
}

bool Debug_IsConnected() {
  return g_state.connected;
}

void DebuggerDestroyIPSocket() {
  if (g_state.pingSocket >= 0) {
    OutputConsole->Output("DebuggerDestroyIPSocket %d\n", g_state.pingSocket);
    SocketLock lock;
    Socket_FreeId(g_state.pingSocket);
    g_state.pingSocket = -1;
  }
  g_state.pingEnabled = false;
}

void Debug_Pause() {
  Debug_SetPaused(true);
}

void Debug_SetPaused(bool paused) {
  Profiler_Get().SetPaused(paused);
  SetHeld(paused);
  ClearStepPosition();
  // Resumed, the window comes to the front unless it is full screen.
  if (!paused && !GR_Window_GetFullscreen() && g_Display.window) g_Display.window->Raise();
}

int32_t Debug_HaltLoop() {
  SetHeld(true);
  // Packets are handled with the saved words in the code, as in the frame's
  // poll; the break instruction writes the break words back afterwards.
  Debug_RestoreBreakpoints();
  int32_t result = 0;
  while (g_state.paused && g_state.server && !Quitting()) {
    Debug_UpdateMouseInstance();
    g_state.lastPollTime = Now();
    PumpMessages();
    PollServer();
    if (g_state.step.kind >= 0) {
      result = 1;
      break;
    }
    if (g_state.paused) Thread_Sleep(1);
  }
  Debug_ApplyBreakpoints();
  return result;
}

void Debug_RequestStep(int32_t kind) {
  g_state.step = DebugStepRequest{};
  if (const VMExecContext* c = VM_GetState().innermost) {
    g_state.step.code = c->code;
    g_state.step.line = c->code ? SourceLine(c->code->debugInfo, c->code->sourceText, c->currentPc) : -1;
    g_state.step.depth = CallDepth();
  }
  SetHeld(false);
  g_state.step.kind = kind;
  VM_SteppingRequested() = true;
}

bool Debug_StepReached(const VMCode* code, int32_t line, int32_t depth) {
  DebugStepRequest& s = g_state.step;
  if (s.kind < 0 || (code == s.code && line == s.line)) return false;
  // Into stops anywhere; over at the same depth or above; out only above.
  const bool reached = s.kind == 1   ? depth <= s.depth
                       : s.kind == 2 ? code != s.code && depth <= s.depth
                                     : true;
  if (reached) ClearStep();
  return reached;
}

void Debug_ReapplyAfterRoomChange() {
  if (!g_state.server || !Debug_BreakpointsSuspended()) return;
  Debug_BreakpointsSuspended() = false;
  Debug_ApplyBreakpoints();
}

void Debug_StartThread() {
  Profiler_Get().SetPaused(true);
  if (g_thread) return;
  g_thread = new DebuggerThread();
  if (!g_thread->thread.Start(ThreadRoutine, g_thread, "Debugger Thread", THREAD_PRIORITY_NORMAL)) {
    delete g_thread;
    g_thread = nullptr;
  }
}

void Debug_StopThread() {
  Profiler_Get().SetPaused(false);
  if (!g_thread) return;
  {
    ScopedLock lock(&g_thread->termMutex);
    g_thread->stop = true;
  }
  g_thread->thread.Join();
  delete g_thread;
  g_thread = nullptr;
}

bool Debug_ThreadRunning() {
  return g_thread != nullptr;
}

void Debug_CaptureOutput(const char* text) {
  if (!text) return;
  std::lock_guard<std::mutex> lock(CaptureLock());
  std::string& c = Capture();
  if (c.capacity() < static_cast<size_t>(kDebugCaptureSize)) c.reserve(kDebugCaptureSize);
  const size_t n = std::strlen(text);
  if (c.size() + n <= static_cast<size_t>(kDebugCaptureLimit)) c.append(text, n);
}

std::string Debug_TakeCapturedOutput() {
  std::lock_guard<std::mutex> lock(CaptureLock());
  std::string out = Capture();
  Capture().clear();
  return out;
}

void Debug_InstallHooks() {
  // The script runtime's view of the debugger and the profiler.
  VMDebugHooks& vm = VM_DebugHooks();
  vm.profilerPush = Profiler_PushSection;
  vm.profilerPop = Profiler_PopSection;
  vm.breakpointHalt = Debug_BreakpointHalt;
  vm.step = Debug_StepAt;
  vm.poll = Debug_PollFromByteCode;
  vm.programString = Debug_ProgramString;
  vm.waitRequested = Debug_WaitRequested;
  vm.update = Debug_Update;
  vm.connected = Debug_IsConnected;
  vm.errorHalt = Debug_ErrorHalt;
  vm.consoleText = Debug_ConsoleText;
}

bool Debug_NotesWanted() {
  const RunnerGlobals& g = Runner_Globals();
  return g.majorVersion > 1 && (g.generalInfo & 1u) == 0;
}

void Debug_SetInfoFile(const DebugInfoView& view) {
  g_infoFile = view;
}

const DebugInfoView& Debug_InfoFile() {
  return g_infoFile;
}

// A reference to a text inside the file.
const char* Debug_InstanceName(int32_t n) {
  const DebugInfoView& f = g_infoFile;
  if (n < 0 || static_cast<uint32_t>(n) >= f.instanceCount) return nullptr;
  const size_t at = f.instances + 4 * static_cast<size_t>(n);
  if (at + 4 > f.image.size()) return nullptr;
  uint32_t offset = 0;
  std::memcpy(&offset, f.image.data() + at, 4);
  if (offset >= f.image.size()) return nullptr;
  const auto* text = reinterpret_cast<const char*>(f.image.data() + offset);
  return std::memchr(text, 0, f.image.size() - offset) ? text : nullptr;
}
