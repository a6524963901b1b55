#include "ds/collections/ds_stack.h"

#include "ds/collections/ds_values.h"

void CDS_Stack::Push(const RValue* value) {
  if (count_ >= capacity_) {
    if (!DsValues_Resize(&items_, capacity_, count_ + 16)) return;
    capacity_ = count_ + 16;
  }
  DS_StoreCopy(&proxy_, DS_KIND_STACK, this, &items_[count_], value);
  ++count_;
}

RValue* CDS_Stack::Pop() {
  if (count_ == 0) return nullptr;
  return &items_[--count_];
}

void CDS_Stack::Clear() {
  DsValues_Free(&items_, capacity_);
  count_ = capacity_ = 0;
  proxy_.Detach();
}

void CDS_Stack::Assign(const CDS_Stack* source) {
  if (source == this) return;
  if (!source) {
    Clear();
    return;
  }
  if (DsValues_CopyAll(&proxy_, DS_KIND_STACK, this, &items_, &capacity_, source->items_, source->capacity_,
                       source->proxy_.proxy != nullptr)) {
    count_ = source->count_;
  }
}

void CDS_Stack::ForEachValue(void (*fn)(const RValue* value, void* user), void* user) const {
  for (int32_t i = 0; i < count_; ++i) fn(&items_[i], user);
}
