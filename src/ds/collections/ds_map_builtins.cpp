// The ds_map builtins. Each runs wholly under DsMutex: maps are also filled
// by asynchronous requests on other threads.
#include <cstdint>

#include "core/errors/error.h"
#include "core/memory/mutex.h"
#include "core/objects/array.h"
#include "ds/collections/ds_builtins.h"
#include "ds/collections/ds_list.h"
#include "ds/collections/ds_map.h"

namespace {

CDS_Map* Map(const RValue* args) {
  return DsArg_Get(args, 0, DS_KIND_MAP, DsTable_Maps());
}

// The value argument with exactly one mark.
RValue Marked(const RValue* value, uint32_t mark) {
  RValue v(*value);
  v.kind = (v.kind & 0x0FFFFFFFu) | mark;
  return v;
}

void F_Create(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
  ScopedLock lock(DsMutex_Get());
  int32_t buckets = argc == 1 ? Arg_GetInt32(args, 0) : CDS_Map::kDefaultBuckets;
  Ds_MakeHandle(&result, DS_KIND_MAP, DsMap_Create(buckets));
}

// Only the range is checked: a map destroyed already is passed over.
void F_Destroy(RValue&, CInstance*, CInstance*, int, RValue* args) {
  ScopedLock lock(DsMutex_Get());
  int32_t index = Arg_GetRefIndex(args, 0, REF_DS_MAP, DsTable_Maps().length, nullptr, false);
  if (index >= 0) DsMap_Destroy(index);
}

void F_Clear(RValue&, CInstance*, CInstance*, int, RValue* args) {
  ScopedLock lock(DsMutex_Get());
  if (CDS_Map* map = Map(args)) map->Clear();
}

void F_Copy(RValue&, CInstance*, CInstance*, int, RValue* args) {
  ScopedLock lock(DsMutex_Get());
  CDS_Map* to = Map(args);
  if (!to) return;
  if (CDS_Map* from = DsArg_Get(args, 1, DS_KIND_MAP, DsTable_Maps())) to->Assign(from);
}

void F_Size(RValue& result, CInstance*, CInstance*, int, RValue* args) {
  ScopedLock lock(DsMutex_Get());
  if (CDS_Map* map = Map(args)) RValue_AssignReal(&result, map->Size());
}

void F_Empty(RValue& result, CInstance*, CInstance*, int, RValue* args) {
  ScopedLock lock(DsMutex_Get());
  if (CDS_Map* map = Map(args)) RValue_AssignReal(&result, map->IsEmpty() ? 1 : 0);
}

void F_Add(RValue& result, CInstance*, CInstance*, int, RValue* args) {
  ScopedLock lock(DsMutex_Get());
  if (CDS_Map* map = Map(args)) RValue_AssignReal(&result, map->Add(&args[1], &args[2]) ? 1 : 0);
}

void F_Set(RValue&, CInstance*, CInstance*, int, RValue* args) {
  ScopedLock lock(DsMutex_Get());
  if (CDS_Map* map = Map(args)) map->Set(&args[1], &args[2], nullptr);
}

void F_SetPre(RValue& result, CInstance*, CInstance*, int, RValue* args) {
  ScopedLock lock(DsMutex_Get());
  CDS_Map* map = Map(args);
  if (!map) return;
  map->Set(&args[1], &args[2], nullptr);
  RValue_CopyAssign(&result, &args[2]);
}

void F_SetPost(RValue& result, CInstance*, CInstance*, int, RValue* args) {
  ScopedLock lock(DsMutex_Get());
  if (CDS_Map* map = Map(args)) map->Set(&args[1], &args[2], &result);
}

template <uint32_t Mark>
void F_AddMarked(RValue& result, CInstance*, CInstance*, int, RValue* args) {
  ScopedLock lock(DsMutex_Get());
  CDS_Map* map = Map(args);
  if (!map) return;
  bool exists = Mark == DS_MARK_NESTED_MAP ? DsArg_Index(args, 2, DS_KIND_MAP, DsTable_Maps()) >= 0
                                           : DsArg_Index(args, 2, DS_KIND_LIST, DsTable_Lists()) >= 0;
  if (!exists) return;
  RValue value = Marked(&args[2], Mark);
  RValue_AssignReal(&result, map->Add(&args[1], &value) ? 1 : 0);
}

void F_Replace(RValue& result, CInstance*, CInstance*, int, RValue* args) {
  ScopedLock lock(DsMutex_Get());
  if (CDS_Map* map = Map(args)) RValue_AssignReal(&result, map->Replace(&args[1], &args[2]) ? 1 : 0);
}

void F_ReplaceList(RValue& result, CInstance*, CInstance*, int, RValue* args) {
  ScopedLock lock(DsMutex_Get());
  CDS_Map* map = Map(args);
  if (!map) return;
  if (!DsTable_Lists().At(Arg_GetInt32(args, 2))) {
    Error_Report("Invalid list index for value");
    return;
  }
  RValue value = Marked(&args[2], DS_MARK_NESTED_LIST);
  RValue_AssignReal(&result, map->Replace(&args[1], &value) ? 1 : 0);
}

void F_ReplaceMap(RValue& result, CInstance*, CInstance*, int, RValue* args) {
  ScopedLock lock(DsMutex_Get());
  int32_t index = DsArg_Index(args, 0, DS_KIND_MAP, DsTable_Maps());
  if (index < 0) return;
  int32_t other = Arg_GetInt32(args, 2);
  if (other == index) {
    Error_Report("Unable to use same map for replace");
    return;
  }
  if (!DsTable_Maps().At(other)) {
    Error_Report("Invalid map index for value");
    return;
  }
  RValue value = Marked(&args[2], DS_MARK_NESTED_MAP);
  RValue_AssignReal(&result, DsTable_Maps().At(index)->Replace(&args[1], &value) ? 1 : 0);
}

void F_Delete(RValue&, CInstance*, CInstance*, int, RValue* args) {
  ScopedLock lock(DsMutex_Get());
  if (CDS_Map* map = Map(args)) map->Delete(&args[1]);
}

void F_Exists(RValue& result, CInstance*, CInstance*, int, RValue* args) {
  ScopedLock lock(DsMutex_Get());
  if (CDS_Map* map = Map(args)) RValue_AssignReal(&result, map->Exists(&args[1]) ? 1 : 0);
}

template <bool Keys>
void F_ToArray(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
  ScopedLock lock(DsMutex_Get());
  CDS_Map* map = Map(args);
  if (!map) return;
  int32_t next = 0;
  if (argc > 1) {
    if (args[1].Kind() != VALUE_ARRAY) {
      Error_Report("expected array got %s\n", RValue_KindName(&args[1]));
      return;
    }
    RValue_CopyAssign(&result, &args[1]);
    next = result.array ? result.array->length : 0;
  }
  map->ForEach([&](DsMapEntry* entry) {
    RValue item;
    Ds_CopyOut(&item, Keys ? &entry->key : &entry->value);
    Array_SetValue(&result, &item, nullptr, next++);
    return true;
  });
}

void F_FindValue(RValue& result, CInstance*, CInstance*, int, RValue* args) {
  ScopedLock lock(DsMutex_Get());
  CDS_Map* map = Map(args);
  DsMapEntry* entry = map ? map->Find(&args[1]) : nullptr;
  Ds_CopyOut(&result, entry ? &entry->value : nullptr);
}

template <uint32_t Mark>
void F_IsMarked(RValue& result, CInstance*, CInstance*, int, RValue* args) {
  ScopedLock lock(DsMutex_Get());
  CDS_Map* map = Map(args);
  DsMapEntry* entry = map ? map->Find(&args[1]) : nullptr;
  if (entry) RValue_AssignBool(&result, (entry->value.kind & Mark) != 0);
}

void CopyKey(RValue* result, const DsMapEntry* entry) {
  Ds_CopyOut(result, entry ? &entry->key : nullptr);
}

void F_FindFirst(RValue& result, CInstance*, CInstance*, int, RValue* args) {
  ScopedLock lock(DsMutex_Get());
  if (CDS_Map* map = Map(args)) CopyKey(&result, map->FindFirst());
}

void F_FindLast(RValue& result, CInstance*, CInstance*, int, RValue* args) {
  ScopedLock lock(DsMutex_Get());
  if (CDS_Map* map = Map(args)) CopyKey(&result, map->FindLast());
}

void F_FindNext(RValue& result, CInstance*, CInstance*, int, RValue* args) {
  ScopedLock lock(DsMutex_Get());
  if (CDS_Map* map = Map(args)) CopyKey(&result, map->FindNext(&args[1]));
}

void F_FindPrevious(RValue& result, CInstance*, CInstance*, int, RValue* args) {
  ScopedLock lock(DsMutex_Get());
  if (CDS_Map* map = Map(args)) CopyKey(&result, map->FindPrevious(&args[1]));
}

void F_Write(RValue& result, CInstance*, CInstance*, int, RValue* args) {
  ScopedLock lock(DsMutex_Get());
  if (CDS_Map* map = Map(args)) Ds_WriteText(&result, map);
}

void F_Read(RValue&, CInstance*, CInstance*, int argc, RValue* args) {
  ScopedLock lock(DsMutex_Get());
  CDS_Map* map = Map(args);
  if (!map) return;
  bool legacy = argc == 3 && Arg_GetInt32(args, 2) > 0;
  map->ReadText(Arg_GetString(args, 1), legacy);
}

const DsBuiltinRow kRows[] = {
    {"ds_map_create", F_Create, 0},
    {"ds_map_destroy", F_Destroy, 1},
    {"ds_map_clear", F_Clear, 1},
    {"ds_map_copy", F_Copy, 2},
    {"ds_map_size", F_Size, 1},
    {"ds_map_empty", F_Empty, 1},
    {"ds_map_add", F_Add, 3},
    {"ds_map_set", F_Set, 3},
    {"ds_map_set_pre", F_SetPre, 3},
    {"ds_map_set_post", F_SetPost, 3},
    {"ds_map_add_list", F_AddMarked<DS_MARK_NESTED_LIST>, 3},
    {"ds_map_add_map", F_AddMarked<DS_MARK_NESTED_MAP>, 3},
    {"ds_map_replace", F_Replace, 3},
    {"ds_map_replace_list", F_ReplaceList, 3},
    {"ds_map_replace_map", F_ReplaceMap, 3},
    {"ds_map_delete", F_Delete, 2},
    {"ds_map_exists", F_Exists, 2},
    {"ds_map_keys_to_array", F_ToArray<true>, -1},
    {"ds_map_values_to_array", F_ToArray<false>, -1},
    {"ds_map_find_value", F_FindValue, 2},
    {"ds_map_is_map", F_IsMarked<DS_MARK_NESTED_MAP>, 2},
    {"ds_map_is_list", F_IsMarked<DS_MARK_NESTED_LIST>, 2},
    {"ds_map_find_first", F_FindFirst, 1},
    {"ds_map_find_last", F_FindLast, 1},
    {"ds_map_find_next", F_FindNext, 2},
    {"ds_map_find_previous", F_FindPrevious, 2},
    {"ds_map_write", F_Write, 1},
    {"ds_map_read", F_Read, 2},
};

}  // namespace

void DsMap_RegisterBuiltins() {
  Ds_AddBuiltins(kRows);
}
