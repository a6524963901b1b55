#include "ds/collections/ds_list.h"

#include "core/errors/console.h"
#include "core/errors/error.h"
#include "core/memory/mutex.h"
#include "core/values/value_compare.h"
#include "ds/collections/ds_nested.h"
#include "ds/collections/ds_values.h"
#include "ds/language/random.h"

namespace {

// Beyond this many items a value array would pass 2 GiB.
constexpr int64_t kMaxItems = 0x7FFFFFFF / static_cast<int64_t>(sizeof(RValue));

}  // namespace

CDS_List::~CDS_List() {
  Clear();
  DsValues_Free(&items_, capacity_);
  capacity_ = 0;
  proxy_.Detach();
}

bool CDS_List::Grow(int32_t capacity) {
  if (capacity <= capacity_) return true;
  if (!DsValues_Resize(&items_, capacity_, capacity)) return false;
  capacity_ = capacity;
  return true;
}

void CDS_List::Add(const RValue* value) {
  if (count_ >= capacity_) {
    int32_t step = capacity_ / 8 > 16 ? capacity_ / 8 : 16;
    if (count_ + static_cast<int64_t>(step) > kMaxItems || !Grow(count_ + step)) return;
  }
  Store(&items_[count_], value);
  ++count_;
}

void CDS_List::Insert(int32_t index, const RValue* value) {
  if (index < 0 || index > count_) return;
  if (count_ >= capacity_ && (count_ + 16 > kMaxItems || !Grow(count_ + 16))) return;
  DsValues_Move(&items_[index + 1], &items_[index], count_ - index);
  Store(&items_[index], value);
  ++count_;
}

void CDS_List::Delete(int32_t index) {
  if (index < 0 || index >= count_) return;
  RValue_Release(&items_[index]);
  DsValues_Move(&items_[index], &items_[index + 1], count_ - index - 1);
  RValue_ConstructFromReal(&items_[count_ - 1], 0);
  --count_;
}

void CDS_List::Set(int32_t index, const RValue* value, RValue* old) {
  if (index < 0) {
    Error_Report("DS_LIST index is negative (%d)\n", index);
    return;
  }
  if (index >= count_) {
    int64_t count = static_cast<int64_t>(index) + 1;
    if (count >= capacity_) {
      if (count + 16 > kMaxItems || !Grow(static_cast<int32_t>(count + 16))) {
        DebugConsole->Output("DS_LIST: no room for index %d\n", index);
        return;
      }
    }
    count_ = static_cast<int32_t>(count);
  }
  if (old) RValue_CopyAssign(old, &items_[index]);
  StoreOver(&items_[index], value);
}

void CDS_List::Replace(int32_t index, const RValue* value) {
  if (index < 0 || index >= count_) {
    Error_Report("ds_list_replace :: Trying to access an out-of-bounds index [| %d]", index);
    return;
  }
  StoreOver(&items_[index], value);
}

int32_t CDS_List::Find(const RValue* value) const {
  const double eps = Ds_Precision();
  for (int32_t i = 0; i < count_; ++i) {
    if (RValue_Compare(&items_[i], value, eps, false) == 0) return i;
  }
  return -1;
}

void CDS_List::Sort(bool ascending) {
  DsValues_Sort(items_, count_, ascending);
}

void CDS_List::Shuffle() {
  for (int64_t n = 8 * static_cast<int64_t>(count_); n > 0; --n) {
    uint32_t i = Random_IRandom(count_);
    uint32_t j = Random_IRandom(count_);
    RValue held;
    DsValues_Move(&held, &items_[i], 1);
    DsValues_Move(&items_[i], &items_[j], 1);
    DsValues_Move(&items_[j], &held, 1);
    held.kind = VALUE_UNSET;  // the bits went back into the list
  }
}

void CDS_List::Clear() {
  ScopedLock lock(DsMutex_Get());
  DsNestedScope scope;
  visitStamp = scope.stamp;
  for (int32_t i = 0; i < count_; ++i) {
    DsNested_DestroyMarked(&items_[i], scope.stamp);
    items_[i].kind &= RVALUE_KIND_MASK;
    RValue_AssignUndefined(&items_[i]);
  }
  count_ = 0;
  proxy_.Detach();
}

void CDS_List::Assign(const CDS_List* source) {
  if (source == this) return;
  if (!source) {
    Clear();
    return;
  }
  if (DsValues_CopyAll(&proxy_, DS_KIND_LIST, this, &items_, &capacity_, source->items_, source->capacity_,
                       source->proxy_.proxy != nullptr)) {
    count_ = source->count_;
  }
}

void CDS_List::ForEachValue(void (*fn)(const RValue* value, void* user), void* user) const {
  for (int32_t i = 0; i < count_; ++i) fn(&items_[i], user);
}

int32_t DsList_Create() {
  ScopedLock lock(DsMutex_Get());
  return DsTable_Add(DsTable_Lists(), new CDS_List());
}

void DsList_Destroy(int32_t index) {
  ScopedLock lock(DsMutex_Get());
  CDS_List* list = DsTable_Lists().At(index);
  if (!list) return;
  DsNestedScope scope;
  list->visitStamp = scope.stamp;
  DsTable_Lists().Release(index);
  delete list;
}
