// Debug output (show_debug_message and its relatives), the debug-overlay
// switches and debug_event's developer commands and reports.
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "audio/spatial.h"
#include "core/code/builtin_args.h"
#include "core/code/builtin_table.h"
#include "core/errors/console.h"
#include "core/errors/debugger_messages.h"
#include "core/errors/error.h"
#include "core/errors/error_context.h"
#include "core/gc/collector.h"
#include "core/memory/memory_manager.h"
#include "core/objects/struct_pool.h"
#include "core/vm/exec/vm_exec.h"
#include "draw/graphics/surface.h"
#include "draw/sprites/sprite_table.h"
#include "draw/text/font.h"
#include "ds/collections/ds_registry.h"
#include "ds/language/string_builtins.h"
#include "io/buffers/buffer_table.h"
#include "particles/particle_emitter.h"
#include "particles/particle_system.h"
#include "particles/particle_type.h"
#include "shell/builtins/misc_builtins.h"
#include "shell/loop/entry.h"
#include "world/motion/motion_grid.h"
#include "world/motion/path_table.h"
#include "world/rooms/room.h"
#include "world/rooms/room_table.h"
#include "world/run/time_source.h"
#include "world/timelines/timeline.h"
#include "world/variables/global_variables.h"

namespace {

constexpr uint32_t kOverlayOpen = 1u << 30;
constexpr uint32_t kOverlayView = 1u << 1;
constexpr uint32_t kOverlayLog = 1u << 2;
constexpr size_t kWholeLineLimit = 1024;
constexpr size_t kPieceLength = 1023;
constexpr int32_t kDebuggerCategory = 1;

// ---- Debug messages ----

void F_ShowDebugMessage(RValue&, CInstance* self, CInstance* other, int argc, RValue* args) {
  if (argc < 1) return;
  if (args[0].kind == VALUE_STRING && argc > 1) {
    RValue text;
    RValue_ConstructUndefined(&text);
    F_String_string(text, self, other, argc, args);
    ShowDebug_OutputValue(&text);
    return;
  }
  ShowDebug_OutputValue(&args[0]);
}

void F_ShowDebugMessageExt(RValue&, CInstance* self, CInstance* other, int, RValue* args) {
  if (args[0].Kind() != VALUE_STRING) {
    Error_ReportText("string_build_ext :: argument 0 is not a string");
    return;
  }
  if (args[1].Kind() != VALUE_ARRAY) {
    Error_ReportText("string_build_ext :: argument 1 is not an array");
    return;
  }
  RValue text;
  RValue_ConstructUndefined(&text);
  F_String_ext(text, self, other, 2, args);
  ShowDebug_OutputValue(&text);
}

// ---- Overlay switches ----

bool Given(int argc, const RValue* args, int i) {
  return argc > i && !args[i].IsUndefined();
}

void F_ShowDebugOverlay(RValue&, CInstance*, CInstance*, int argc, RValue* args) {
  if (argc < 1) return;
  if (Arg_GetBool(args, 0)) {
    DebugOverlayFlags |= kOverlayOpen | kOverlayView;
    DebugOverlayShownFlags |= kOverlayOpen | kOverlayView;
  } else {
    DebugOverlayFlags &= ~(kOverlayOpen | kOverlayView);
  }
  if (Given(argc, args, 1)) {
    if (Arg_GetBool(args, 1))
      DebugOverlayShownFlags |= kOverlayOpen | kOverlayView;
    else
      DebugOverlayShownFlags &= ~kOverlayView;
  }
  if (Given(argc, args, 2))
    DebugOverlayScale = static_cast<float>(std::clamp(Arg_GetReal(args, 2), 0.5, 4.0));
  if (Given(argc, args, 3))
    DebugOverlayAlpha = static_cast<float>(std::clamp(Arg_GetReal(args, 3), 0.0, 1.0));
}

void F_ShowDebugLog(RValue&, CInstance*, CInstance*, int, RValue* args) {
  if (Arg_GetBool(args, 0))
    DebugOverlayFlags |= kOverlayOpen | kOverlayLog;
  else
    DebugOverlayFlags &= ~(kOverlayOpen | kOverlayLog);
}

void F_IsDebugOverlayOpen(RValue& result, CInstance*, CInstance*, int, RValue*) {
  RValue_AssignBool(&result, (DebugOverlayFlags & kOverlayOpen) != 0);
}

// ---- debug_event ----

void AddInt64Member(void* user, const char* name, int64_t value) {
  static_cast<KKObjectBase*>(user)->AddInt64(name, value, RVALUE_FLAG_ALL_ATTRIBUTES);
}

void Census(KKObjectBase* out, bool quiet) {
  if (!quiet) DebugConsole->Output("Resource Counts\n");
  int32_t rowCount = 0;
  const ResourceCensusRow* rows = DebugEvent_CensusRows(&rowCount);
  for (int32_t r = 0; r < rowCount; ++r) {
    const ResourceCensusRow& row = rows[r];
    int32_t live = 0, maxIndex = -1, allocated = 0;
    if (!row.count || !row.count(&live, &maxIndex, &allocated)) continue;
    char name[64];
    std::snprintf(name, sizeof name, "%sCount", row.prefix);
    out->AddReal(name, live, RVALUE_FLAG_ALL_ATTRIBUTES);
    if (!row.countOnly) {
      std::snprintf(name, sizeof name, "%sMaxIndex", row.prefix);
      out->AddReal(name, maxIndex, RVALUE_FLAG_ALL_ATTRIBUTES);
      std::snprintf(name, sizeof name, "%sArrayAllocatedSize", row.prefix);
      out->AddReal(name, allocated, RVALUE_FLAG_ALL_ATTRIBUTES);
    }
    if (!quiet) DebugConsole->Output(row.label, live);
  }
}

// The process's private resident bytes, -1 when they cannot be read.
int64_t UsedMemory() {
  FILE* f = std::fopen("/proc/self/status", "r");
  if (!f) return -1;
  char line[256];
  int64_t bytes = -1;
  while (std::fgets(line, sizeof line, f)) {
    long long kb = 0;
    if (std::sscanf(line, "RssAnon: %lld kB", &kb) == 1) {
      bytes = static_cast<int64_t>(kb) * 1024;
      break;
    }
  }
  std::fclose(f);
  return bytes;
}

// Commands match on their first `length` characters, in table order.
struct DebugCommand {
  const char* name;
  size_t length;
  void (*act)(KKObjectBase* out, bool quiet);
};

const DebugCommand kCommands[] = {
    {"DumpMemory", 6,
     [](KKObjectBase* out, bool quiet) { MemoryManager_DumpStats(AddInt64Member, out, quiet); }},
    {"CrashNow", 8, [](KKObjectBase*, bool) {}},
    {"gg_callback", 11, [](KKObjectBase*, bool) {}},
    {"VMTraceOn", 9, [](KKObjectBase*, bool) { VM_SetTrace(true); }},
    {"VMTraceOff", 10, [](KKObjectBase*, bool) { VM_SetTrace(false); }},
    {"VMBadRefsIgnore", 15, [](KKObjectBase*, bool) { VM_GetState().badRefsTolerated = true; }},
    {"VMBadRefsCrash", 14, [](KKObjectBase*, bool) { VM_GetState().badRefsTolerated = false; }},
    {"MultithreadGCOn", 15, [](KKObjectBase*, bool) { GC_SetMultithreaded(true); }},
    {"MultithreadGCOff", 15, [](KKObjectBase*, bool) { GC_SetMultithreaded(false); }},
    {"OutputDebugOn", 13, [](KKObjectBase*, bool) { Console_SetDebugStringOutput(true); }},
    {"OutputDebugOff", 14, [](KKObjectBase*, bool) { Console_SetDebugStringOutput(false); }},
    {"BreakOnError", 12, [](KKObjectBase*, bool) { Error_Context().breakOnError = true; }},
    {"ResourceCounts", 14, Census},
    {"GetUsedMem", 10,
     [](KKObjectBase* out, bool) { out->AddInt64("usedMem", UsedMemory(), RVALUE_FLAG_ALL_ATTRIBUTES); }},
};

void F_DebugEvent(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
  const char* command = argc > 0 ? Arg_GetString(args, 0) : "";
  bool quiet = argc == 2 && Arg_GetBool(args, 1);
  MemoryManager_LogEvent("%s", command);
  KKObjectBase* out = Struct_New(&result);
  KKObjectBase_InitAsStruct(out);
  for (const DebugCommand& c : kCommands) {
    if (std::strncmp(command, c.name, c.length) == 0) {
      c.act(out, quiet);
      break;
    }
  }
  Misc_QueueDebuggerMessage(command);
}

// ---- The census rows ----

template <int32_t (*Count)(int32_t*, int32_t*)>
bool DsRow(int32_t* live, int32_t* maxIndex, int32_t* allocated) {
  *live = Count(maxIndex, allocated);
  return true;
}

bool MpGridRow(int32_t* live, int32_t* maxIndex, int32_t* allocated) {
  MPGridCounts c = MPGrid_Counts();
  *live = c.live;
  *maxIndex = c.highestLive;
  *allocated = c.tableLength;
  return true;
}

bool BufferRow(int32_t* live, int32_t* maxIndex, int32_t* allocated) {
  *live = Buffer_GetStats(maxIndex, allocated);
  return true;
}

bool EmitterRow(int32_t* live, int32_t* maxIndex, int32_t* allocated) {
  EmitterCensus c = Audio_EmitterCensus();
  *live = c.live;
  *maxIndex = c.highest;
  *allocated = c.length;
  return true;
}

template <int (*Count)()>
bool CountRow(int32_t* live, int32_t*, int32_t*) {
  *live = Count();
  return true;
}

int TimeSourceCount() {
  return TimeSource_Count();
}

int RoomCount() {
  return Room_CountExisting();
}

int TimelineCount() {
  return TimeLine_CountExisting();
}

int ParticleEmitterCount() {
  return ParticleEmitter_LiveCount();
}

// Only while a room is current.
bool InstanceRow(int32_t* live, int32_t*, int32_t*) {
  CRoom* room = Room_GetCurrent();
  if (!room) return false;
  *live = room->active.count;
  return true;
}

const ResourceCensusRow g_censusRows[] = {
    {"list", "DS Lists: %d\n", false, DsRow<DsList_CountInUse>},
    {"map", "DS Maps: %d\n", false, DsRow<DsMap_CountInUse>},
    {"queue", "DS Queues: %d\n", false, DsRow<DsQueue_CountInUse>},
    {"grid", "DS Grids: %d\n", false, DsRow<DsGrid_CountInUse>},
    {"priority", "DS Priority: %d\n", false, DsRow<DsPriority_CountInUse>},
    {"stack", "DS Stacks: %d\n", false, DsRow<DsStack_CountInUse>},
    {"mpGrid", "MP Grids: %d\n", false, MpGridRow},
    {"buffer", "Buffers: %d\n", false, BufferRow},
    {"surface", "Surfaces: %d\n", true, CountRow<GR_Surface_Count>},
    {"audioEmitter", "Audio Emitters: %d\n", false, EmitterRow},
    {"partSystem", "Particle Systems: %d\n", false, DsRow<ParticleSystem_GetCounts>},
    {"partEmitter", "Particle Emitters: %d\n", true, CountRow<ParticleEmitterCount>},
    {"partType", "Particle Types: %d\n", false, DsRow<ParticleType_GetCounts>},
    {"timeSource", "Time Sources: %d\n", true, CountRow<TimeSourceCount>},
    {"sprite", "Sprites: %d\n", true, CountRow<Sprite_Count>},
    {"path", "Paths: %d\n", true, CountRow<Path_CountLive>},
    {"font", "Fonts: %d\n", true, CountRow<Font_Count>},
    {"room", "Rooms: %d\n", true, CountRow<RoomCount>},
    {"timeline", "Timelines: %d\n", true, CountRow<TimelineCount>},
    {"instance", "Instances: %d\n", true, InstanceRow},
};

}  // namespace

// ---- The shared output ----

bool Misc_DebuggerMessagesEnabled() {
  const RunnerGlobals& g = Runner_Globals();
  return g.majorVersion >= 2 && (g.generalInfo & 1u) == 0;
}

void Misc_QueueDebuggerMessage(const char* text) {
  if (!Misc_DebuggerMessagesEnabled()) return;
  Debug_QueueText(kDebuggerCategory, text);
}

// Long texts go out in pieces of 1023 characters, the line end only after
// the last.
void ShowDebug_OutputValue(const RValue* value) {
  char* converted = nullptr;
  const char* text;
  if (value->kind == VALUE_STRING) {
    text = value->Text();
  } else {
    converted = RValue_ToText(value);
    text = converted ? converted : "";
  }
  size_t length = std::strlen(text);
  if (length <= kWholeLineLimit) {
    OutputConsole->Output("%s\n", text);
  } else {
    size_t pieces = (length - 1) / kPieceLength;
    char piece[kPieceLength + 1];
    for (size_t p = 0; p < pieces; ++p) {
      std::memcpy(piece, text + p * kPieceLength, kPieceLength);
      piece[kPieceLength] = '\0';
      OutputConsole->Output("%s", piece);
    }
    OutputConsole->Output("%s\n", text + pieces * kPieceLength);
  }
  Misc_QueueDebuggerMessage(text);
  if (converted) String_Free(converted);
}

const ResourceCensusRow* DebugEvent_CensusRows(int32_t* rowCount) {
  *rowCount = static_cast<int32_t>(sizeof g_censusRows / sizeof g_censusRows[0]);
  return g_censusRows;
}

void DebugBuiltins_Register() {
  Code_Function_Add("show_debug_message", F_ShowDebugMessage, -1);
  Code_Function_Add("show_debug_message_ext", F_ShowDebugMessageExt, 2);
  Code_Function_Add("show_debug_overlay", F_ShowDebugOverlay, -1);
  Code_Function_Add("is_debug_overlay_open", F_IsDebugOverlayOpen, 0);
  Code_Function_Add("show_debug_log", F_ShowDebugLog, 1);
  Code_Function_Add("debug_event", F_DebugEvent, -1);
}
