#pragma once
// The remote debugger link: an IDE connects over TCP to the debug server (a
// kkServer whose listening socket carries the debugger flag), holds and
// steps the game, sets byte-code breakpoints and reads the game's state.
// This is the link's state and its per-frame work: the server and its poll,
// the ping that announces the game to the IDE, the pause state and the halt
// loop, the debugger thread that keeps the link alive while a modal dialog
// blocks the main loop, and the message queue and output capture drained by
// the status packet. Nothing makes a server at start-up: until
// Debug_StartServer runs, every operation here returns at once.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "core/errors/debugger_messages.h"

class IBuffer;
class kkServer;
class kkSocket;
struct VMCode;
struct VMExecContext;

// The debug-information file loaded beside the game, as the shell's reader
// found it: its bytes and its INST list (the count, and the offset of the
// list after its count). The shell hands it over when it reads or frees the
// file; empty: none.
struct DebugInfoView {
  std::span<const uint8_t> image;
  size_t instances = 0;
  uint32_t instanceCount = 0;
};
void Debug_SetInfoFile(const DebugInfoView& view);
const DebugInfoView& Debug_InfoFile();
// The name the debug-information file gives the n-th placed instance with
// creation code; null when it gives none.
const char* Debug_InstanceName(int32_t n);

// The step request of the step command: kind -1 none, 0 into, 1 over, 2 out;
// the code object, the source line (from the code's debug data, -1 without)
// and the call depth where it was made.
struct DebugStepRequest {
  int32_t kind = -1;
  const VMCode* code = nullptr;
  int32_t line = -1;
  int32_t depth = 0;
};

// The link's state (main thread, or the debugger thread while the main
// thread waits in a modal dialog).
struct DebugLinkState {
  kkServer* server = nullptr;
  bool connected = false;
  // Held: the frame loop runs no step-and-draw pass meanwhile.
  bool paused = false;
  // The frame loop's pacing (the status packet turns it off while
  // profiling).
  bool framePacing = true;
  bool waitForDebugger = false;
  bool holdAtStart = false;  // the start-up waits for the IDE
  bool breakpointsReceived = false;
  bool killServer = false;
  bool pingEnabled = false;
  bool captureOutput = false;
  std::string ideAddress;
  int32_t idePort = 0;
  int32_t pingSocket = -1;
  uint64_t lastPingTime = 0;
  uint64_t lastPollTime = 0;
  int32_t mouseInstance = -1;
  bool lastMouseDown = false;
  DebugStepRequest step;
  std::vector<float> fpsSamples;  // at most kDebugFpsSamples, emptied by the status packet
  float fpsTotal = 0;
  int32_t fpsCount = 0;
  // The runtime error the game is held on, sent with the paused state.
  std::string pendingError;
  bool hasPendingError = false;
};
DebugLinkState& Debug_State();

constexpr int32_t kDebugFpsSamples = 128;
constexpr uint64_t kDebugPingInterval = 500000;  // microseconds
// How long a running script goes between its polls of the link.
constexpr uint64_t kDebugScriptPollInterval = 500000;  // microseconds
constexpr int32_t kDebugCaptureSize = 32768;
constexpr int32_t kDebugCaptureLimit = 32766;

// Makes the debug server: listening on the port (0: the system picks one)
// of the loopback address only, pinging the IDE's address and port when
// ping is set, and holding the game until the IDE has connected, sent its
// breakpoints and resumed when wait is set. False (and no server) when the
// port cannot be opened.
bool Debug_StartServer(int32_t port, const char* ideAddress, int32_t idePort, bool ping, bool wait);
// The port the server listens on; -1 without one.
int32_t Debug_ServerPort();
// Deletes the server and forgets the link (shutdown; tests).
void Debug_Shutdown();

// Per-frame work: breakpoints restored, the server polled, breakpoints
// applied; the ping, the mouse pick while paused, the frame-rate samples,
// and the server removed after a quit once disconnected.
void Debug_Update();
void Debug_SetConnected(bool connected);
bool Debug_IsConnected();
// Stops the ping (called once the IDE has logged in).
void DebuggerDestroyIPSocket();
void Debug_SetPaused(bool paused);
// The pause command: held without bringing the window forward.
void Debug_Pause();
// Holds the game inside a running script; 1 when a step request ends the
// hold, 0 when resumed or quitting.
int32_t Debug_HaltLoop();
// The step command: records where the script is and lets it run.
void Debug_RequestStep(int32_t kind);
// Whether the interpreter, about to run an instruction of code at line with
// depth frames, should stop for the step request (which it then clears).
bool Debug_StepReached(const VMCode* code, int32_t line, int32_t depth);
void Debug_ReapplyAfterRoomChange();

// The debugger thread around a modal dialog.
void Debug_StartThread();
void Debug_StopThread();
bool Debug_ThreadRunning();

// Whether the runner's own notes are queued (core/errors/debugger_messages.h):
// a newer game whose header leaves the debugger on.
bool Debug_NotesWanted();
// The output capture of the status packet and the state reply.
void Debug_CaptureOutput(const char* text);
std::string Debug_TakeCapturedOutput();

// What the script runtime calls through its debugger table
// (VM_DebugHooks): an error's halt with its text; a breakpoint's halt; the
// step test before each instruction while a step is requested; the poll of
// a long script; and whether the start-up waits for the IDE.
void Debug_ErrorHalt(const char* text);
void Debug_BreakpointHalt(VMExecContext* ctx);
void Debug_StepAt(VMExecContext* ctx);
void Debug_PollFromByteCode(VMExecContext* ctx);
bool Debug_WaitRequested();

// Fills the frame's, the core's, the network's and the shell's debugger
// hooks (start-up).
void Debug_InstallHooks();
