#pragma once
// Entry points that reach the data structures without the builtin table:
// the fast paths compiled scripts call (they take and return bare slot
// indices and honour Runner_CheckedMode), the callbacks the extension
// interface hands to extensions (the ones marked locked hold "DsMutex" for
// their whole run, so an extension's thread may call them), and the
// per-kind table getters.
#include <cstdint>

#include "core/values/value.h"

class CDS_Grid;
class CDS_Priority;
class CDS_Queue;
class CDS_Stack;

// A new grid's index (-1 after the illegal-size error of ds_grid_create).
int32_t ScriptDsGrid_Create(int32_t width, int32_t height);
// Checked mode: a grid index naming no grid raises "Data structure with
// index does not exist."; a position outside (x and y compared unsigned)
// prints the out-of-bounds line on the debug console. Release mode skips
// both messages. Either way a bad grid or position reads undefined and
// stores nothing.
RValue* ScriptDsGrid_Get(RValue* result, int32_t grid, int32_t x, int32_t y);
void ScriptDsGrid_Set(int32_t grid, int32_t x, int32_t y, const RValue* value);
int32_t ScriptDsStack_Create();
// args[0] is the stack (a bad one raises ds_stack_push's error); args[1] to
// args[count - 1] are pushed in order.
void ScriptDsStack_Push(int32_t count, RValue** args);

// Extension callbacks. The three adders give false for a key that exists
// already (the old value stays) and for an index naming no map.
bool DsMap_AddRealLocked(int32_t map, const char* key, double value);
bool DsMap_AddStringLocked(int32_t map, const char* key, const char* value);
bool DsMap_AddInt64Locked(int32_t map, const char* key, int64_t value);
// The same for a bool and for a copy of any value; and destroying a map
// under the same lock.
bool DsMap_AddBoolLocked(int32_t map, const char* key, bool value);
bool DsMap_AddValueLocked(int32_t map, const char* key, const RValue* value);
void DsMap_DestroyLocked(int32_t map);
// (DsList_Create of ds/collections/ds_list.h serves as the list-creating callback.)
// key -> the list's index carrying the list mark (as ds_map_add_list).
void DsMap_AddList(int32_t map, const char* key, int32_t list);
// Appends the map index with the map mark; the map index itself is not
// checked (destroying the list passes over a missing map).
void DsList_AddMap(int32_t list, int32_t map);
void DsMap_ClearLocked(int32_t map);
void DsList_ClearLocked(int32_t list);
// Appends an int64 value (no lock).
void DsList_AddInt64(int32_t list, int64_t value);

// The kind's pointer table; *count receives its used length. No lock.
CDS_Grid** DsGrid_GetTable(int32_t* count);
CDS_Priority** DsPriority_GetTable(int32_t* count);
CDS_Queue** DsQueue_GetTable(int32_t* count);
CDS_Stack** DsStack_GetTable(int32_t* count);
