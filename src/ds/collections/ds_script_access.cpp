#include "ds/collections/ds_script_access.h"

#include "core/code/runner_globals.h"
#include "core/errors/console.h"
#include "core/errors/error.h"
#include "core/memory/mutex.h"
#include "ds/collections/ds_builtins.h"
#include "ds/collections/ds_grid.h"
#include "ds/collections/ds_list.h"
#include "ds/collections/ds_map.h"
#include "ds/collections/ds_priority.h"
#include "ds/collections/ds_queue.h"
#include "ds/collections/ds_stack.h"

namespace {

// The grid of an index; checked mode reports a missing one. Release mode
// does not report it, but still never reaches past the table.
CDS_Grid* ScriptGrid(int32_t index) {
  CDS_Grid* grid = DsTable_Grids().At(index);
  if (!grid && Runner_CheckedMode()) Error_Report("Data structure with index does not exist.");
  return grid;
}

// The cell at (x, y) compared as unsigned numbers, so negatives are
// outside; checked mode prints the out-of-bounds line on the debug console.
RValue* ScriptCell(CDS_Grid* grid, int32_t index, int32_t x, int32_t y, bool writing) {
  bool inside = static_cast<uint32_t>(x) < static_cast<uint32_t>(grid->Width()) &&
                static_cast<uint32_t>(y) < static_cast<uint32_t>(grid->Height());
  RValue* cell = inside ? grid->Get(x, y) : nullptr;
  if (!cell && Runner_CheckedMode()) grid->ReportOutside(DebugConsole, writing, index, x, y);
  return cell;
}

// A structure argument given as a bare index, resolved as the builtins do.
template <typename T>
T* Resolve(int32_t index, DsKind kind, DsTable<T>& table) {
  RValue arg(static_cast<double>(index));
  return DsArg_Get(&arg, 0, kind, table);
}

// The three adders take the map straight from its table.
bool AddLocked(int32_t index, const char* key, const RValue& value) {
  ScopedLock lock(DsMutex_Get());
  CDS_Map* map = DsTable_Maps().At(index);
  if (!map || !key) return false;
  RValue k(key);
  return map->Add(&k, &value);
}

template <typename T>
T** Table(DsTable<T>& table, int32_t* count) {
  if (count) *count = table.length;
  return table.items;
}

}  // namespace

int32_t ScriptDsGrid_Create(int32_t width, int32_t height) {
  return DsGrid_New(width, height);
}

RValue* ScriptDsGrid_Get(RValue* result, int32_t index, int32_t x, int32_t y) {
  CDS_Grid* grid = ScriptGrid(index);
  RValue* cell = grid ? ScriptCell(grid, index, x, y, false) : nullptr;
  if (cell) {
    RValue_CopyAssign(result, cell);
  } else {
    RValue_AssignUndefined(result);
  }
  return result;
}

void ScriptDsGrid_Set(int32_t index, int32_t x, int32_t y, const RValue* value) {
  CDS_Grid* grid = ScriptGrid(index);
  if (grid && ScriptCell(grid, index, x, y, true)) grid->Set(x, y, value);
}

int32_t ScriptDsStack_Create() {
  return DsTable_Add(DsTable_Stacks(), new CDS_Stack());
}

void ScriptDsStack_Push(int32_t count, RValue** args) {
  if (count < 1 || !args || !args[0]) return;
  CDS_Stack* stack = DsArg_Get(args[0], 0, DS_KIND_STACK, DsTable_Stacks());
  for (int32_t i = 1; stack && i < count; ++i) stack->Push(args[i]);
}

bool DsMap_AddRealLocked(int32_t map, const char* key, double value) {
  return AddLocked(map, key, RValue(value));
}

bool DsMap_AddStringLocked(int32_t map, const char* key, const char* value) {
  return AddLocked(map, key, RValue(value ? value : ""));
}

bool DsMap_AddBoolLocked(int32_t map, const char* key, bool value) {
  RValue v;
  RValue_ConstructFromBool(&v, value);
  return AddLocked(map, key, v);
}

bool DsMap_AddValueLocked(int32_t map, const char* key, const RValue* value) {
  return value && AddLocked(map, key, *value);
}

void DsMap_DestroyLocked(int32_t map) {
  ScopedLock lock(DsMutex_Get());
  DsMap_Destroy(map);
}

bool DsMap_AddInt64Locked(int32_t map, const char* key, int64_t value) {
  RValue v;
  RValue_ConstructFromInt64(&v, value);
  return AddLocked(map, key, v);
}

void DsMap_AddList(int32_t map, const char* key, int32_t list) {
  ScopedLock lock(DsMutex_Get());
  CDS_Map* m = Resolve(map, DS_KIND_MAP, DsTable_Maps());
  if (!m || !Resolve(list, DS_KIND_LIST, DsTable_Lists())) return;
  RValue k(key ? key : "");
  RValue v(static_cast<double>(list));
  v.kind = (v.kind & 0x0FFFFFFFu) | DS_MARK_NESTED_LIST;
  m->Add(&k, &v);
}

void DsList_AddMap(int32_t list, int32_t map) {
  ScopedLock lock(DsMutex_Get());
  CDS_List* l = Resolve(list, DS_KIND_LIST, DsTable_Lists());
  if (!l) return;
  RValue v(static_cast<double>(map));
  l->Add(&v);
  l->GetItem(l->Size() - 1)->kind |= DS_MARK_NESTED_MAP;
}

void DsMap_ClearLocked(int32_t map) {
  ScopedLock lock(DsMutex_Get());
  if (CDS_Map* m = Resolve(map, DS_KIND_MAP, DsTable_Maps())) m->Clear();
}

void DsList_ClearLocked(int32_t list) {
  ScopedLock lock(DsMutex_Get());
  if (CDS_List* l = Resolve(list, DS_KIND_LIST, DsTable_Lists())) l->Clear();
}

void DsList_AddInt64(int32_t list, int64_t value) {
  CDS_List* l = Resolve(list, DS_KIND_LIST, DsTable_Lists());
  if (!l) return;
  RValue v;
  RValue_ConstructFromInt64(&v, value);
  l->Add(&v);
}

CDS_Grid** DsGrid_GetTable(int32_t* count) {
  return Table(DsTable_Grids(), count);
}

CDS_Priority** DsPriority_GetTable(int32_t* count) {
  return Table(DsTable_Priorities(), count);
}

CDS_Queue** DsQueue_GetTable(int32_t* count) {
  return Table(DsTable_Queues(), count);
}

CDS_Stack** DsStack_GetTable(int32_t* count) {
  return Table(DsTable_Stacks(), count);
}
