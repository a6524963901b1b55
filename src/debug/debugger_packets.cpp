#include "debug/debugger_packets.h"

#include <malloc.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <vector>

#include "core/code/builtin_table.h"
#include "core/code/code.h"
#include "core/code/variable_names.h"
#include "core/errors/console.h"
#include "core/errors/debug_counters.h"
#include "core/gc/collector.h"
#include "core/memory/memory_manager.h"
#include "core/memory/value_slot_pool.h"
#include "core/objects/array.h"
#include "core/vm/exec/vm_buffer.h"
#include "core/vm/exec/vm_exec.h"
#include "core/vm/frames/vm_breakpoints.h"
#include "debug/debugger_link.h"
#include "debug/debugger_writers.h"
#include "debug/profiler.h"
#include "draw/graphics/surface.h"
#include "draw/textures/texture_table.h"
#include "gfx/images/texture.h"
#include "io/buffers/buffer_table.h"
#include "net/kk_server.h"
#include "net/kk_socket.h"
#include "net/tqs_protocol.h"
#include "platform/sockets.h"
#include "world/instance.h"
#include "world/instance_ids.h"
#include "world/object.h"
#include "world/variables/global_variables.h"

namespace {

constexpr size_t kCommandHeader = 16;  // magic, 44, the unread word, command

bool NewFormat() {
  return Runner_Globals().majorVersion > 1;
}

void WriteHeader(DebugWriter& w, uint32_t command, bool withCommand) {
  w.U32(kDebuggerMagic);
  w.U32(0);  // the length, filled in by Finish
  if (withCommand) w.U32(command);
}

// Fills in the length and sends the frame whole: what the socket does not
// take now waits in its unsent bytes and goes before anything later, so the
// IDE never reads a frame cut short or one inside another.
void Finish(DebugWriter& w, kkSocket* socket) {
  IBuffer* b = w.Buffer();
  const int32_t length = w.Position();
  w.Patch(4, static_cast<uint32_t>(length));
  if (!socket || socket->handle == platform::kInvalidSocket) return;
  socket->Write(b->data, length);
}

// A counted list of the reply: each item the packet still holds (at least
// `item` bytes) is written, up to the n asked for, and the count is the
// number written.
template <typename WriteItem>
void WriteCounted(DebugWriter& w, DebugReader& r, int64_t n, size_t item, WriteItem&& write) {
  const int32_t at = w.Placeholder();
  uint32_t done = 0;
  for (; done < n && r.Has(item); ++done) write();
  w.Patch(at, done);
}

int64_t PoolFreeBytes() {
  return MemoryManager_GetBucketFreeBytes() + VarPool_FreeBytes();
}

// The heap in use by the game: every block of the C heap, less what the
// pools hold free and what the debugger itself keeps.
uint32_t MemoryInUse(IBuffer* reply) {
  const struct mallinfo2 info = mallinfo2();
  int64_t used = static_cast<int64_t>(info.uordblks);
  used -= PoolFreeBytes();
  used -= kDebugCaptureSize;
  if (reply) used -= reply->size;
  if (kkServer* server = Debug_State().server) used -= server->debuggerBufferSize;
  return static_cast<uint32_t>(std::max<int64_t>(used, 0));
}

void WriteStatus(DebugWriter& w, DebugReader& r) {
  const uint32_t echo = r.U32();
  const int32_t flags = r.S32();
  DebugLinkState& s = Debug_State();
  w.U32(s.paused ? 1 : 0);
  w.U32(echo);
  const uint32_t memory = MemoryInUse(w.Buffer());
  if (NewFormat()) {
    w.U32(static_cast<uint32_t>(s.fpsSamples.size()));
    for (float f : s.fpsSamples) w.F32(f);
    w.S32(Runner_Globals().fps);
    s.fpsSamples.clear();
  } else {
    w.S32(s.fpsCount > 0 ? static_cast<int32_t>(s.fpsTotal / static_cast<float>(s.fpsCount)) : 0);
    s.fpsTotal = 0;
    s.fpsCount = 0;
  }
  w.U32(memory);
  w.U64(static_cast<uint64_t>(std::max<int64_t>(PoolFreeBytes(), 0)));
  if (NewFormat()) {
    std::vector<DebugMessage> messages = Debug_TakeMessages(nullptr);
    const size_t n = std::min<size_t>(messages.size(), 0xFFFF);
    w.U16(static_cast<uint16_t>(n));
    for (size_t i = 0; i < n; ++i) {
      w.U16(messages[i].category);
      w.Str(messages[i].text.c_str());
    }
  }
  Debug_WriteCapturedOutput(w);
  Profiler_Get().SetEnabled((flags & 1) != 0);
  Debug_State().framePacing = (flags & 2) == 0;
  Profiler_Get().WriteDebugData(w.Buffer());
}

void WriteInstances(DebugWriter& w, DebugReader& r) {
  WriteCounted(w, r, r.U32(), 4, [&] {
    const int32_t id = r.S32();
    w.U32(static_cast<uint32_t>(id));
    CInstance* instance = id < 0 ? nullptr : Instance_Find(id);
    if (!instance) {
      w.U32(0);
      return;
    }
    w.U32(1);
    Debug_WriteInstance(w, instance);
  });
}

void WriteStructs(DebugWriter& w, DebugReader& r) {
  WriteCounted(w, r, r.U32(), 8, [&] {
    const uint64_t address = r.U64();
    w.U64(address);
    KKObjectBase* object = Debug_LiveObject(address);
    if (!object) {
      w.U32(0);
      return;
    }
    w.U32(1);
    Debug_WriteStructMembers(w, object, true);
  });
}

void WriteArrays(DebugWriter& w, DebugReader& r) {
  WriteCounted(w, r, r.U32(), 12, [&] {
    const uint64_t address = r.U64();
    r.S32();
    w.U64(address);
    const RValueArray* array = Debug_LiveArray(address);
    const int32_t length = array && array->items ? std::max(array->length, 0) : 0;
    w.U32(static_cast<uint32_t>(length));
    w.U32(0);
    w.U32(static_cast<uint32_t>(length));
    for (int32_t i = 0; i < length; ++i) Debug_WriteValue(w, &array->items[i]);
  });
}

void WriteStructures(DebugWriter& w, DebugReader& r) {
  WriteCounted(w, r, r.U32(), 12, [&] {
    const int32_t kind = r.S32();
    const int32_t index = r.S32();
    const int32_t start = r.S32();
    w.U32(static_cast<uint32_t>(kind));
    w.U32(static_cast<uint32_t>(index));
    w.U32(static_cast<uint32_t>(std::max(start, 0)));
    Debug_WriteDS(w, kind, index, start);
  });
}

void WriteBuffers(DebugWriter& w, DebugReader& r) {
  WriteCounted(w, r, r.S32(), 8, [&] {
    const int32_t index = r.S32();
    const uint32_t block = r.U32();
    w.U32(static_cast<uint32_t>(index));
    IBuffer* buffer = Buffer_Get(index);
    if (!buffer || buffer == w.Buffer() || !buffer->data || buffer->size < 0) {
      w.U32(0xFFFFFFFF);
      return;
    }
    const int64_t size = buffer->size;
    int64_t offset = int64_t{block} * kDebugBufferBlock;
    // Past the end: the last whole block (the whole buffer when it is
    // smaller than one).
    if (offset >= size)
      offset = size >= kDebugBufferBlock ? (size / kDebugBufferBlock - 1) * kDebugBufferBlock : 0;
    const int64_t count = std::clamp<int64_t>(size - offset, 0, kDebugBufferBlock);
    w.U32(static_cast<uint32_t>(size));
    w.U32(static_cast<uint32_t>(buffer->type));
    w.U32(static_cast<uint32_t>(buffer->alignment));
    w.U32(static_cast<uint32_t>(buffer->position));
    w.U32(static_cast<uint32_t>(offset));
    w.U32(static_cast<uint32_t>(count));
    w.Raw(buffer->data + offset, static_cast<size_t>(count));
  });
}

void WriteSetValue(DebugWriter& w, DebugReader& r) {
  const int32_t kind = r.S32();
  const int32_t index = r.S32();
  const int32_t position = r.S32();
  const int32_t row = r.S32();
  const uint32_t textFlag = r.U32();
  RValue value;
  if (textFlag == 1) {
    const uint32_t n = r.U32();
    const uint8_t* bytes = r.Bytes(n);
    if (bytes) value = RValue(std::string(reinterpret_cast<const char*>(bytes), n).c_str());
  } else {
    value = RValue(r.F64());
  }
  const bool set = r.Ok() && Debug_SetDSElement(kind, index, position, row, &value);
  w.U32(set ? 1 : 0);
}

// A texture, or the texture of a surface, with the pixels of an 8-bit RGBA
// texture read back; false when there is none.
bool WritePixels(DebugWriter& w, uint32_t id, bool isTexture) {
  int32_t surfaceId = -1, textureIndex = static_cast<int32_t>(id);
  if (!isTexture) {
    if (id > 0x7FFFFFFF || !GR_Surface_Exists(static_cast<int>(id))) return false;
    surfaceId = static_cast<int32_t>(id);
    textureIndex = GR_Surface_GetTexture(surfaceId);
  }
  const TextureEntry* entry = textureIndex >= 0 ? GR_Texture_Lookup(textureIndex) : nullptr;
  D3DTexture* texture = entry ? entry->texture : nullptr;
  if (!texture || texture->format != kSurfaceRGBA8 || texture->width <= 0 || texture->height <= 0)
    return false;
  const int width = texture->width, height = texture->height;
  uint8_t* pixels = GR_Texture_ReadPixels(texture, 0, 0, width, height);
  if (!pixels) return false;
  const size_t bytes = static_cast<size_t>(width) * static_cast<size_t>(height) * 4;
  w.S32(textureIndex);
  w.S32(surfaceId);
  w.U32(static_cast<uint32_t>(width));
  w.U32(static_cast<uint32_t>(height));
  w.U32(static_cast<uint32_t>(bytes));
  w.Raw(pixels, bytes);
  MemoryManager_Free(pixels);
  return true;
}

void WriteSurfaces(DebugWriter& w, DebugReader& r) {
  WriteCounted(w, r, r.S32(), 8, [&] {
    const uint32_t id = r.U32();
    const uint32_t isTexture = r.U32();
    if (!WritePixels(w, id, isTexture != 0)) w.S32(-1);
  });
}

void WriteState(DebugWriter& w, DebugReader& r) {
  const int32_t flags = r.S32();
  const bool paused = Debug_State().paused;
  w.U32(paused ? 1 : 0);
  if (paused) {
    w.U32(MemoryInUse(w.Buffer()));
    w.U64(static_cast<uint64_t>(std::max<int64_t>(PoolFreeBytes(), 0)));
    Debug_WritePausedState(w, flags);
  } else {
    Debug_WriteRunningState(w, flags);
  }
}

void WriteWatches(DebugWriter& w, DebugReader& r) {
  // A watch cut short by the packet's end is still answered (as unable to
  // evaluate) and counted; the list ends there.
  WriteCounted(w, r, r.U32(), 4, [&] { Debug_EvaluateWatch(r, true, &w); });
}

// The watch's string table while it runs (or while a condition is checked
// as its breakpoint is set).
const std::vector<std::string>* g_watchStrings = nullptr;

// Each breakpoint condition's string table, by the breakpoint's location.
std::map<const void*, std::vector<std::string>>& ConditionStrings() {
  static std::map<const void*, std::vector<std::string>> tables;
  return tables;
}

// The string table of the condition being checked or run: the innermost
// run is the breakpoint's code while the core checks the condition, the
// condition itself ("watch") while it runs.
const std::vector<std::string>* ConditionTableHere() {
  const VMExecContext* c = VM_GetState().innermost;
  if (c && std::strcmp(VM_ContextName(c), "watch") == 0) c = c->outer;
  if (!c || !c->buffer || !c->buffer->code) return nullptr;
  const auto it = ConditionStrings().find(c->buffer->code + c->currentPc);
  return it == ConditionStrings().end() ? nullptr : &it->second;
}

void PutWord(std::vector<uint8_t>& code, int64_t offset, uint32_t word) {
  if (offset < 0 || offset + 4 > static_cast<int64_t>(code.size())) return;
  std::memcpy(code.data() + offset, &word, 4);
}

uint32_t GetWord(const std::vector<uint8_t>& code, int64_t offset) {
  uint32_t word = 0;
  if (offset >= 0 && offset + 4 <= static_cast<int64_t>(code.size()))
    std::memcpy(&word, code.data() + offset, 4);
  return word;
}

}  // namespace

void Debug_SendCodeBuffers(kkSocket* socket, IBuffer* reply) {
  DebugWriter w(reply);
  WriteHeader(w, kDebugCodeBuffers, true);
  w.U32(0x5645525F);  // VER_
  w.U32(17);
  w.U32(0);
  w.U32(0x434F4445);  // CODE
  const int32_t at = w.Placeholder();
  uint32_t count = 0;
  for (CCode* code = Code_ListHead(); code; code = code->next) {
    w.U32(static_cast<uint32_t>(code->index));
    w.Str(code->name);
    ++count;
  }
  w.Patch(at, count);
  DebugConsole->Output("%d code buffers added (%d)\n", static_cast<int>(count), w.Position());
  w.U32(0x4F424A5F);  // OBJ_
  Debug_WriteObjects(w);
  w.U32(0x53435254);  // SCRT
  Debug_WriteScripts(w);
  w.U32(0x46554E43);  // FUNC
  Debug_WriteNames(w);
  w.U32(0x43434F44);  // CCOD
  Debug_WriteRoomCode(w);
  w.U32(0x544D4C4E);  // TMLN
  Debug_WriteTimelines(w);
  Finish(w, socket);
}

void Debug_SetBreakpoints(const uint8_t* data, int64_t length) {
  Debug_State().breakpointsReceived = true;
  DebugReader r(data, static_cast<size_t>(length));
  r.Skip(kCommandHeader);
  const uint32_t n = r.U32();
  for (uint32_t i = 0; i < n && r.Ok(); ++i) {
    const uint64_t address = r.U64();
    const uint32_t set = r.U32();
    std::vector<uint8_t> condition;
    if (NewFormat()) {
      const uint32_t size = r.U32();
      const uint8_t* bytes = r.Bytes(size);
      if (!bytes) break;
      condition.assign(bytes, bytes + size);
    }
    if (!r.Ok()) break;
    auto* location = reinterpret_cast<uint32_t*>(static_cast<uintptr_t>(address));
    if (set) {
      // The condition travels as a watch entry without its id; the table
      // holds its fixed-up byte code, which the core checks before use.
      std::vector<uint8_t> program;
      std::vector<std::string> strings;
      if (!condition.empty()) {
        DebugReader c(condition.data(), condition.size());
        Debug_ParseWatchProgram(c, &program, &strings);
        if (!c.Ok()) program.clear();
      }
      g_watchStrings = &strings;
      const bool set = Debug_SetBreakpoint(location, static_cast<uint32_t>(program.size()),
                                           program.empty() ? nullptr : program.data());
      g_watchStrings = nullptr;
      if (set && !strings.empty()) ConditionStrings()[location] = std::move(strings);
    } else {
      Debug_ClearBreakpoint(location);
      ConditionStrings().erase(location);
    }
  }
}

void Debug_SendKKDebug(kkSocket* socket, IBuffer* reply) {
  DebugWriter w(reply);
  WriteHeader(w, kDebugInfoFile, false);
  const std::span<const uint8_t> file = Debug_InfoFile().image;
  if (!file.empty()) {
    w.Raw(file.data(), file.size());
  } else {
    w.U32(0);
  }
  DebugConsole->Output("Debug_SendKKDebug: packet size %d\n", w.Position());
  Finish(w, socket);
}

// A watch entry after its id: the expression text, the byte code and its
// fix-ups (variable ids, function ids, the string table, the marked words).
void Debug_ParseWatchProgram(DebugReader& r, std::vector<uint8_t>* out,
                             std::vector<std::string>* outStrings) {
  std::vector<uint8_t>& code = *out;
  std::vector<std::string>& strings = *outStrings;
  std::string expression;
  r.Str(&expression);
  const uint32_t size = r.U32();
  const uint8_t* bytes = r.Bytes(size);
  if (bytes) code.assign(bytes, bytes + size);
  // Variable references: the low 27 bits of the word after each offset
  // become the variable's id.
  const uint32_t variableGroups = r.U32();
  for (uint32_t g = 0; g < variableGroups && r.Ok(); ++g) {
    std::string name;
    r.Str(&name);
    const uint32_t m = r.U32();
    for (uint32_t k = 0; k < m && r.Has(8); ++k) {
      const int32_t kind = r.S32();
      const int64_t offset = int64_t{r.U32()} + 4;
      const int32_t variable = Code_Variable_FindByKind(name.c_str(), kind);
      if (variable < 0) continue;
      const uint32_t word = GetWord(code, offset);
      PutWord(code, offset, (word & 0xF8000000u) | (static_cast<uint32_t>(variable) & 0x07FFFFFFu));
    }
  }
  const uint32_t functionGroups = r.U32();
  for (uint32_t g = 0; g < functionGroups && r.Ok(); ++g) {
    std::string name;
    r.Str(&name);
    const uint32_t m = r.U32();
    int32_t function = -1;
    const bool found = Code_Function_Find(name.c_str(), &function);
    for (uint32_t k = 0; k < m && r.Has(4); ++k) {
      const int64_t offset = r.U32();
      if (found) PutWord(code, offset, static_cast<uint32_t>(function));
    }
  }
  const uint32_t stringCount = r.U32();
  for (uint32_t k = 0; k < stringCount && r.Has(4); ++k) {
    std::string text;
    if (!r.Str(&text)) break;
    strings.push_back(std::move(text));
  }
  const uint32_t marks = r.U32();
  for (uint32_t k = 0; k < marks && r.Has(4); ++k) PutWord(code, int64_t{r.U32()} - 4, 0xC0070000u);
}

KKObjectBase* Debug_WatchInstance() {
  KKObjectBase*& root = GC_DebuggerRoot();
  if (!root) root = new CInstance(0, 0, 0, Object_InternalIndex(), false);
  return root;
}

void Debug_EvaluateWatch(DebugReader& r, bool withId, DebugWriter* w) {
  const uint32_t id = withId ? r.U32() : 0;
  std::vector<uint8_t> code;
  std::vector<std::string> strings;
  Debug_ParseWatchProgram(r, &code, &strings);
  RValue result;
  bool ok = false;
  if (r.Ok() && !code.empty()) {
    const VMExecContext* frame = VM_GetState().innermost;
    KKObjectBase* self = frame ? frame->self : Debug_WatchInstance();
    KKObjectBase* other = frame ? frame->other : self;
    DebugStepRequest& step = Debug_State().step;
    const int32_t stepKind = step.kind;
    step.kind = -1;
    const auto* savedTable = g_watchStrings;
    g_watchStrings = &strings;
    VMBuffer program(code.data(), static_cast<int32_t>(code.size()), 0, 0);
    ok = VM_EvaluateProgram(&program, self, other, &result, frame ? frame->locals : nullptr);
    g_watchStrings = savedTable;
    step.kind = stepKind;
  }
  if (!ok) result = RValue("Unable to evaluate");
  if (!w) return;
  w->U32(id);
  Debug_WriteValue(*w, &result);
}

const char* Debug_ProgramString(int32_t index) {
  const std::vector<std::string>* table = g_watchStrings ? g_watchStrings : ConditionTableHere();
  if (!table || index < 0 || static_cast<size_t>(index) >= table->size()) return nullptr;
  return (*table)[static_cast<size_t>(index)].c_str();
}

void Debug_ForgetConditionStrings() {
  ConditionStrings().clear();
}

void Debug_ReadCommand(uint32_t command, DebugWriter& w, DebugReader& r) {
  switch (command) {
    case kDebugStatus:
      return WriteStatus(w, r);
    case kDebugInstances:
      return WriteInstances(w, r);
    case kDebugStructs:
      return WriteStructs(w, r);
    case kDebugWatches:
      return WriteWatches(w, r);
    case kDebugState:
      return WriteState(w, r);
    case kDebugArrays:
      return WriteArrays(w, r);
    case kDebugStructures:
      return WriteStructures(w, r);
    case kDebugMouse:
      return w.U32(static_cast<uint32_t>(Debug_State().mouseInstance));
    case kDebugBuffers:
      return WriteBuffers(w, r);
    case kDebugSetValue:
      return WriteSetValue(w, r);
    case kDebugSurfaces:
      return WriteSurfaces(w, r);
    default:
      DebugConsole->Output("Debug_ReadCommand: unknown command %d\n", static_cast<int>(command));
      return;
  }
}

void Debug_SendReply(uint32_t command, kkSocket* socket, IBuffer* reply, const uint8_t* data,
                     int64_t length) {
  DebugWriter w(reply);
  WriteHeader(w, command, true);
  DebugReader r(data, static_cast<size_t>(length));
  r.Skip(kCommandHeader);
  if (command == kDebugBatch) {
    WriteCounted(w, r, r.S32(), 4, [&] {
      const uint32_t sub = r.U32();
      w.U32(sub);
      // A batch inside a batch has no payload of its own.
      if (sub != kDebugBatch) Debug_ReadCommand(sub, w, r);
    });
  } else {
    Debug_ReadCommand(command, w, r);
  }
  Finish(w, socket);
}

void ProcessDebugPacket(kkSocket* socket, IBuffer* reply, const uint8_t* data, int64_t length) {
  if (!reply || !data || length < 0) return;
  reply->Seek(0, 0);
  DebugReader header(data, static_cast<size_t>(length));
  header.Skip(12);
  const uint32_t command = header.U32();
  DebugLinkState& s = Debug_State();
  switch (command) {
    case kDebugCodeBuffers:
      Debug_SendCodeBuffers(socket, reply);
      break;
    case kDebugPause:
      Debug_Pause();
      break;
    case kDebugResume:
      Debug_SetPaused(false);
      break;
    case kDebugStep:
      Debug_RequestStep(static_cast<int32_t>(header.U32()));
      break;
    case kDebugBreakpoints:
      Debug_SetBreakpoints(data, length);
      break;
    case kDebugRestart: {
      Debug_BreakpointsSuspended() = true;
      Debug_RestoreBreakpoints();
      RunnerGlobals& g = Runner_Globals();
      g.Run_PendingRoom = ROOM_PENDING_RESTART;
      if (Debug_NotesWanted()) Debug_QueueMessage(2, "Game restarted");
      if (s.paused) Debug_SetPaused(false);
      break;
    }
    case kDebugQuit:
      s.killServer = true;
      OutputConsole->Output("Got Debugger quit command\n");
      break;
    case kDebugInfoFile:
      Debug_SendKKDebug(socket, reply);
      break;
    case kDebugStatus:
    case kDebugInstances:
    case kDebugStructs:
    case kDebugWatches:
    case kDebugState:
    case kDebugArrays:
    case kDebugStructures:
    case kDebugMouse:
    case kDebugBuffers:
    case kDebugSetValue:
    case kDebugSurfaces:
    case kDebugBatch:
      Debug_SendReply(command, socket, reply, data, length);
      break;
    default:
      OutputConsole->Output("ProcessDebugPacket called with unknown command %d\n", static_cast<int>(command));
      break;
  }
}
