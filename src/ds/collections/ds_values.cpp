#include "ds/collections/ds_values.h"

#include "core/values/value_compare.h"
#include "ds/collections/ds_registry.h"

bool DsValues_Resize(RValue** items, int32_t oldCount, int32_t newCount) {
  if (newCount < 0) return false;
  for (int32_t i = newCount; i < oldCount; ++i) RValue_Release(&(*items)[i]);
  if (newCount == 0) {
    KK_FREE(*items);
    *items = nullptr;
    return true;
  }
  auto* grown = static_cast<RValue*>(KK_REALLOC(*items, sizeof(RValue) * static_cast<size_t>(newCount)));
  if (!grown) return false;
  if (newCount > oldCount) {
    std::memset(static_cast<void*>(grown + oldCount), 0,
                sizeof(RValue) * static_cast<size_t>(newCount - oldCount));
  }
  *items = grown;
  return true;
}

bool DsValues_CopyAll(DsProxyHolder* holder, int32_t kind, void* ds, RValue** items, int32_t* capacity,
                      const RValue* source, int32_t sourceCapacity, bool sourceHasProxy) {
  if (!DsValues_Resize(items, *capacity, sourceCapacity)) return false;
  *capacity = sourceCapacity;
  auto dsKind = static_cast<DsKind>(kind);
  if (sourceHasProxy) holder->Ensure(dsKind, ds);
  for (int32_t i = 0; i < sourceCapacity; ++i) DS_StoreAssign(holder, dsKind, ds, &(*items)[i], &source[i]);
  return true;
}

void DsValues_Free(RValue** items, int32_t count) {
  for (int32_t i = 0; *items && i < count; ++i) RValue_Release(&(*items)[i]);
  KK_FREE(*items);
  *items = nullptr;
}

void DsValues_ReleaseToUndefined(RValue* items, int32_t count) {
  for (int32_t i = 0; items && i < count; ++i) RValue_AssignUndefined(&items[i]);
}

void DsValues_Sort(RValue* items, int32_t n, bool ascending) {
  const double eps = Ds_Precision();
  bool allReals = true;
  for (int32_t i = 0; i < n && allReals; ++i) allReals = items[i].kind == VALUE_REAL;
  int32_t dir = ascending ? 1 : -1;
  if (allReals) {
    Ds_MergeSort(items, n, [=](const RValue& a, const RValue& b) {
      return RValue_CompareReals(a.real, b.real, eps) * dir;
    });
  } else {
    Ds_MergeSort(items, n,
                 [=](const RValue& a, const RValue& b) { return RValue_Compare(&a, &b, eps, false) * dir; });
  }
}
