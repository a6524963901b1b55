// The ds_list builtins, ds_exists and ds_set_precision, and DsList_Get.
#include <cstdint>

#include "core/errors/console.h"
#include "core/errors/error.h"
#include "core/memory/memory_manager.h"
#include "core/memory/mutex.h"
#include "ds/collections/ds_builtins.h"
#include "ds/collections/ds_grid.h"
#include "ds/collections/ds_list.h"
#include "ds/collections/ds_map.h"
#include "ds/collections/ds_priority.h"
#include "ds/collections/ds_queue.h"
#include "ds/collections/ds_stack.h"

void Ds_CopyOut(RValue* result, const RValue* value) {
  if (!value) {
    RValue_AssignUndefined(result);
    return;
  }
  RValue_CopyAssign(result, value);
  result->kind &= RVALUE_KIND_MASK;
}

void Ds_MakeHandle(RValue* result, DsKind kind, int32_t index) {
  RValue_Release(result);
  RValue_ConstructRefTyped(result, DsKind_RefType(kind), index);
}

void Ds_TakeText(RValue* result, char* text) {
  RValue_SetString(result, text ? text : "");
  KK_FREE(text);
}

CDS_List* DsList_Get(int32_t index) {
  CDS_List* list = DsTable_Lists().At(index);
  if (!list) Error_Report("Data structure with index does not exist.");
  return list;
}

namespace {

CDS_List* List(const RValue* args) {
  return DsArg_Get(args, 0, DS_KIND_LIST, DsTable_Lists());
}

bool Marked(const RValue* value, uint32_t mark) {
  return (value->kind & mark) != 0;
}

void F_Create(RValue& result, CInstance*, CInstance*, int, RValue*) {
  Ds_MakeHandle(&result, DS_KIND_LIST, DsList_Create());
}

void F_Destroy(RValue&, CInstance*, CInstance*, int, RValue* args) {
  int32_t index = DsArg_Index(args, 0, DS_KIND_LIST, DsTable_Lists());
  if (index >= 0) DsList_Destroy(index);
}

void F_Clear(RValue&, CInstance*, CInstance*, int, RValue* args) {
  ScopedLock lock(DsMutex_Get());
  if (CDS_List* list = List(args)) list->Clear();
}

void F_Copy(RValue&, CInstance*, CInstance*, int, RValue* args) {
  CDS_List* to = List(args);
  if (!to) return;
  if (CDS_List* from = DsArg_Get(args, 1, DS_KIND_LIST, DsTable_Lists())) to->Assign(from);
}

void F_Size(RValue& result, CInstance*, CInstance*, int, RValue* args) {
  if (CDS_List* list = List(args)) RValue_AssignReal(&result, list->Size());
}

void F_Empty(RValue& result, CInstance*, CInstance*, int, RValue* args) {
  if (CDS_List* list = List(args)) RValue_AssignReal(&result, list->IsEmpty() ? 1 : 0);
}

void F_Add(RValue&, CInstance*, CInstance*, int argc, RValue* args) {
  CDS_List* list = List(args);
  for (int i = 1; list && i < argc; ++i) list->Add(&args[i]);
}

void F_Insert(RValue&, CInstance*, CInstance*, int, RValue* args) {
  if (CDS_List* list = List(args)) list->Insert(Arg_GetInt32(args, 1), &args[2]);
}

void F_Replace(RValue&, CInstance*, CInstance*, int, RValue* args) {
  if (CDS_List* list = List(args)) list->Replace(Arg_GetInt32(args, 1), &args[2]);
}

void F_Delete(RValue&, CInstance*, CInstance*, int, RValue* args) {
  if (CDS_List* list = List(args)) list->Delete(Arg_GetInt32(args, 1));
}

void F_FindIndex(RValue& result, CInstance*, CInstance*, int, RValue* args) {
  if (CDS_List* list = List(args)) RValue_AssignReal(&result, list->Find(&args[1]));
}

void F_FindValue(RValue& result, CInstance*, CInstance*, int, RValue* args) {
  if (CDS_List* list = List(args)) Ds_CopyOut(&result, list->GetItem(Arg_GetInt32(args, 1)));
}

template <uint32_t Mark>
void F_IsMarked(RValue& result, CInstance*, CInstance*, int, RValue* args) {
  CDS_List* list = List(args);
  const RValue* item = list ? list->GetItem(Arg_GetInt32(args, 1)) : nullptr;
  if (item) RValue_AssignBool(&result, Marked(item, Mark));
}

template <uint32_t Mark>
void F_MarkAs(RValue& result, CInstance*, CInstance*, int, RValue* args) {
  CDS_List* list = List(args);
  if (!list) return;
  RValue* item = list->GetItem(Arg_GetInt32(args, 1));
  if (!item) {
    RValue_AssignReal(&result, -1);
    return;
  }
  item->kind |= Mark;
  Ds_CopyOut(&result, item);
}

void F_Sort(RValue&, CInstance*, CInstance*, int, RValue* args) {
  if (CDS_List* list = List(args)) list->Sort(Arg_GetBool(args, 1));
}

void F_Shuffle(RValue&, CInstance*, CInstance*, int, RValue* args) {
  if (CDS_List* list = List(args)) list->Shuffle();
}

void F_Write(RValue& result, CInstance*, CInstance*, int, RValue* args) {
  if (CDS_List* list = List(args)) Ds_WriteText(&result, list);
}

void F_Read(RValue&, CInstance*, CInstance*, int argc, RValue* args) {
  CDS_List* list = List(args);
  if (!list) return;
  bool legacy = argc == 3 && Arg_GetInt32(args, 2) > 0;
  list->ReadText(Arg_GetString(args, 1), legacy);
}

void F_Set(RValue&, CInstance*, CInstance*, int, RValue* args) {
  int32_t index = DsArg_Index(args, 0, DS_KIND_LIST, DsTable_Lists());
  if (index < 0) return;
  int32_t pos = Arg_GetInt32(args, 1);
  if (pos < 0) {
    OutputConsole->Output("LIST %d index is negative (%d)\n", index, pos);
    return;
  }
  DsTable_Lists().At(index)->Set(pos, &args[2]);
}

void F_SetPost(RValue& result, CInstance*, CInstance*, int, RValue* args) {
  if (CDS_List* list = List(args)) list->Set(Arg_GetInt32(args, 1), &args[2], &result);
}

void F_SetPre(RValue& result, CInstance*, CInstance*, int, RValue* args) {
  CDS_List* list = List(args);
  if (!list) return;
  list->Set(Arg_GetInt32(args, 1), &args[2]);
  RValue_CopyAssign(&result, &args[2]);
}

// ds_exists: a handle must carry the kind's tag; no error in any case.
template <typename T>
bool Exists(const RValue* id, DsKind kind, DsTable<T>& table) {
  int32_t index = Arg_RefIndex(id, 0, DsKind_RefType(kind), true);
  return table.At(index) != nullptr;
}

void F_Exists(RValue& result, CInstance*, CInstance*, int, RValue* args) {
  ScopedLock lock(DsMutex_Get());
  bool exists = false;
  switch (Arg_GetInt32(args, 1)) {
    case DS_KIND_MAP:
      exists = Exists(args, DS_KIND_MAP, DsTable_Maps());
      break;
    case DS_KIND_LIST:
      exists = Exists(args, DS_KIND_LIST, DsTable_Lists());
      break;
    case DS_KIND_STACK:
      exists = Exists(args, DS_KIND_STACK, DsTable_Stacks());
      break;
    case DS_KIND_QUEUE:
      exists = Exists(args, DS_KIND_QUEUE, DsTable_Queues());
      break;
    case DS_KIND_GRID:
      exists = Exists(args, DS_KIND_GRID, DsTable_Grids());
      break;
    case DS_KIND_PRIORITY:
      exists = Exists(args, DS_KIND_PRIORITY, DsTable_Priorities());
      break;
    default:
      break;
  }
  RValue_AssignBool(&result, exists);
}

void F_SetPrecision(RValue&, CInstance*, CInstance*, int, RValue* args) {
  Ds_SetPrecision(Arg_GetReal(args, 0));
}

const DsBuiltinRow kRows[] = {
    {"ds_list_create", F_Create, 0},
    {"ds_list_destroy", F_Destroy, 1},
    {"ds_list_clear", F_Clear, 1},
    {"ds_list_copy", F_Copy, 2},
    {"ds_list_size", F_Size, 1},
    {"ds_list_empty", F_Empty, 1},
    {"ds_list_add", F_Add, -1},
    {"ds_list_insert", F_Insert, 3},
    {"ds_list_replace", F_Replace, 3},
    {"ds_list_delete", F_Delete, 2},
    {"ds_list_find_index", F_FindIndex, 2},
    {"ds_list_find_value", F_FindValue, 2},
    {"ds_list_is_map", F_IsMarked<DS_MARK_NESTED_MAP>, 2},
    {"ds_list_is_list", F_IsMarked<DS_MARK_NESTED_LIST>, 2},
    {"ds_list_mark_as_map", F_MarkAs<DS_MARK_NESTED_MAP>, 2},
    {"ds_list_mark_as_list", F_MarkAs<DS_MARK_NESTED_LIST>, 2},
    {"ds_list_sort", F_Sort, 2},
    {"ds_list_shuffle", F_Shuffle, 1},
    {"ds_list_write", F_Write, 1},
    {"ds_list_read", F_Read, 2},
    {"ds_list_set", F_Set, 3},
    {"ds_list_set_post", F_SetPost, 3},
    {"ds_list_set_pre", F_SetPre, 3},
    {"ds_exists", F_Exists, 2},
    {"ds_set_precision", F_SetPrecision, 1},
};

}  // namespace

void DsList_RegisterBuiltins() {
  Ds_AddBuiltins(kRows);
}

void Function_Data_Structures_Init() {
  DsList_RegisterBuiltins();
  DsMap_RegisterBuiltins();
  DsGrid_RegisterBuiltins();
  DsSequence_RegisterBuiltins();
  DsSecure_RegisterBuiltins();
}
