#include "ds/collections/ds_nested.h"

#include "core/values/conversions.h"
#include "ds/collections/ds_list.h"
#include "ds/collections/ds_map.h"

namespace {

uint32_t g_counter = 1;
uint32_t g_current = 0;
int32_t g_depth = 0;

}  // namespace

DsNestedScope::DsNestedScope() {
  if (g_depth++ == 0) g_current = ++g_counter;
  stamp = g_current;
}

DsNestedScope::~DsNestedScope() {
  --g_depth;
}

void DsNested_DestroyMarked(const RValue* value, uint32_t stamp) {
  uint32_t marks = value->kind & (DS_MARK_NESTED_MAP | DS_MARK_NESTED_LIST);
  if (marks == 0) return;
  RValue handle;
  handle.i64 = value->i64;
  handle.kind = value->kind & RVALUE_KIND_MASK;
  int32_t index = RValue_AsInt32(&handle);
  handle.kind = VALUE_REAL;  // a bitwise copy: nothing to release
  if (marks & DS_MARK_NESTED_MAP) {
    DsMap_DestroyNested(index, stamp);
    return;
  }
  CDS_List* list = DsTable_Lists().At(index);
  if (!list || list->visitStamp == stamp) return;
  list->visitStamp = stamp;
  DsTable_Lists().Release(index);
  delete list;
}
