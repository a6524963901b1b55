#pragma once
// The packets of the debugger connection. A command packet from the IDE:
// u32 0xBE11C0DE, u32 44, a word that is not read, u32 command, then the
// command's payload. Every reply is a frame: u32 0xBE11C0DE, u32 total
// length (header included), u32 command (absent in the reply to 21), then
// the payload, sent with one write.
#include <cstdint>
#include <string>
#include <vector>

#include "debug/debugger_wire.h"

class IBuffer;
class kkSocket;

enum DebugCommand : uint32_t {
  kDebugStatus = 1,
  kDebugCodeBuffers = 2,
  kDebugPause = 3,
  kDebugResume = 4,
  kDebugStep = 6,
  kDebugInstances = 7,
  kDebugStructs = 8,
  kDebugBreakpoints = 9,
  kDebugWatches = 10,
  kDebugState = 11,
  kDebugArrays = 12,
  kDebugStructures = 13,
  kDebugRestart = 14,
  kDebugMouse = 15,
  kDebugBuffers = 16,
  kDebugSetValue = 17,
  kDebugSurfaces = 18,
  kDebugBatch = 19,
  kDebugQuit = 20,
  kDebugInfoFile = 21,
};
constexpr int32_t kDebugBufferBlock = 1024;

// One packet the server handed on (it begins with the magic and 44). The
// reply is built in reply (the connection's growable buffer, at position
// 0) and written to socket; a null socket builds it without sending.
void ProcessDebugPacket(kkSocket* socket, IBuffer* reply, const uint8_t* data, int64_t length);
// The generic reply: header, Debug_ReadCommand (each sub-command's for a
// batch), length, send.
void Debug_SendReply(uint32_t command, kkSocket* socket, IBuffer* reply, const uint8_t* data, int64_t length);
// One command's reply payload from the request (read after the header).
void Debug_ReadCommand(uint32_t command, DebugWriter& w, DebugReader& r);
// Command 2: the version, the code list, objects, scripts, names, room
// creation code and timelines, sent as one reply.
void Debug_SendCodeBuffers(kkSocket* socket, IBuffer* reply);
// Command 21: the debug-information file loaded beside the game, or 0.
void Debug_SendKKDebug(kkSocket* socket, IBuffer* reply);
// Command 9: sets and clears the packet's breakpoints; no reply.
void Debug_SetBreakpoints(const uint8_t* data, int64_t length);

// Reads a watch entry after its id (the expression text, the byte code and
// its fix-ups) into the fixed-up byte code and the string table.
void Debug_ParseWatchProgram(DebugReader& r, std::vector<uint8_t>* code, std::vector<std::string>* strings);
// The string table of the debugger program being checked or run: a watch's
// own, else the condition's of the breakpoint that runs it (the
// interpreter's lookup of debugger strings).
const char* Debug_ProgramString(int32_t index);
void Debug_ForgetConditionStrings();
// Runs a watch or condition program (its fix-ups applied) as "watch" with
// the debugged frame's self, other and locals; "Unable to evaluate" when it
// raises an error.
void Debug_EvaluateWatch(DebugReader& r, bool withId, DebugWriter* w);
// The instance that is self and other of a watch evaluated outside any
// script: made on first use and kept for the run (a root of the collector),
// out of every room and the id table.
KKObjectBase* Debug_WatchInstance();
