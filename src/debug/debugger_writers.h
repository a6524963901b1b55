#pragma once
// The writers that turn the runner's live state into the payloads of the
// debugger's replies: values, instances, members, globals, the call stack,
// data-structure contents (and the setter of one element) and the
// directory sections of the code-buffer reply. A count written before its
// items is written as 0 and filled in once the items are out, because items
// are skipped while writing.
#include <cstdint>

#include "debug/debugger_wire.h"

class CInstance;
struct KKObjectBase;
struct RValue;
struct RValueArray;
struct VMExecContext;

void Debug_WriteValue(DebugWriter& w, const RValue* value);
void Debug_WriteString(DebugWriter& w, const char* text);
void Debug_WriteInstance(DebugWriter& w, CInstance* instance);
void Debug_WriteInstanceVariables(DebugWriter& w, KKObjectBase* object, bool enabled);
void Debug_WriteVariables(DebugWriter& w, KKObjectBase* object, bool enabled);
void Debug_WriteStructMembers(DebugWriter& w, KKObjectBase* object, bool enabled);
void Debug_WriteGlobals(DebugWriter& w, bool enabled);
void Debug_WriteInstanceList(DebugWriter& w, bool enabled);
void Debug_WriteCallStack(DebugWriter& w, const VMExecContext* frame, bool enabled);
void Debug_WriteTextures(DebugWriter& w, bool enabled);
void Debug_WritePendingText(DebugWriter& w);
void Debug_WriteCapturedOutput(DebugWriter& w);
void Debug_WritePausedState(DebugWriter& w, int32_t flags);
void Debug_WriteRunningState(DebugWriter& w, int32_t flags);

// Data-structure kinds of the debugger.
enum DebugDsKind : int32_t {
  kDebugList = 0,
  kDebugMap,
  kDebugStack,
  kDebugQueue,
  kDebugPriority,
  kDebugGrid
};
constexpr int32_t kDebugDsItems = 50;
constexpr int32_t kDebugGridCells = 400;
void Debug_WriteDS(DebugWriter& w, int32_t kind, int32_t index, int32_t start);
bool Debug_SetDSElement(int32_t kind, int32_t index, int32_t position, int32_t row, const RValue* value);

// The directory sections of the code-buffer reply.
void Debug_WriteObjects(DebugWriter& w);
void Debug_WriteScripts(DebugWriter& w);
void Debug_WriteNames(DebugWriter& w);
void Debug_WriteRoomCode(DebugWriter& w);
void Debug_WriteTimelines(DebugWriter& w);
// 100000 plus the count of named variables the names section sent.
int32_t& Debug_KnownNameLimit();

// The IDE names objects and arrays by address. An address is taken only
// when the collector's registry holds it as a live object, or as the record
// of a live array: anything else is missing, never followed.
KKObjectBase* Debug_LiveObject(uint64_t address);
RValueArray* Debug_LiveArray(uint64_t address);
