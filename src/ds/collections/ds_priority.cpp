#include "ds/collections/ds_priority.h"

#include "core/values/value_compare.h"
#include "ds/collections/ds_values.h"

void CDS_Priority::Add(const RValue* value, const RValue* priority) {
  // The two arrays grow together (each from its own capacity, in case one
  // could not grow last time).
  if (count_ >= valuesCapacity_ || count_ >= prioritiesCapacity_) {
    int32_t capacity = count_ + 16;
    if (!DsValues_Resize(&values_, valuesCapacity_, capacity)) return;
    valuesCapacity_ = capacity;
    if (!DsValues_Resize(&priorities_, prioritiesCapacity_, capacity)) return;
    prioritiesCapacity_ = capacity;
  }
  Store(&values_[count_], value);
  Store(&priorities_[count_], priority);
  ++count_;
}

int32_t CDS_Priority::Search(const RValue* value) const {
  const double eps = Ds_Precision();
  for (int32_t i = 0; i < count_; ++i) {
    if (RValue_Compare(&values_[i], value, eps, false) == 0) return i;
  }
  return -1;
}

void CDS_Priority::ChangePriority(const RValue* value, const RValue* priority) {
  int32_t i = Search(value);
  if (i >= 0) DS_StoreAssign(&proxy_, DS_KIND_PRIORITY, this, &priorities_[i], priority);
}

RValue* CDS_Priority::FindPriority(const RValue* value) const {
  int32_t i = Search(value);
  return i >= 0 ? &priorities_[i] : nullptr;
}

// Releases pair i (its value handed to out when given) and moves the last
// pair into its place.
void CDS_Priority::RemoveAt(int32_t i, RValue* out) {
  if (out) {
    RValue_CopyAssign(out, &values_[i]);
  }
  RValue_Release(&values_[i]);
  RValue_Release(&priorities_[i]);
  int32_t last = count_ - 1;
  if (i != last) {
    DsValues_Move(&values_[i], &values_[last], 1);
    DsValues_Move(&priorities_[i], &priorities_[last], 1);
  }
  RValue_ConstructFromReal(&values_[last], 0);
  RValue_ConstructFromReal(&priorities_[last], 0);
  --count_;
}

void CDS_Priority::DeleteValue(const RValue* value) {
  int32_t i = Search(value);
  if (i >= 0) RemoveAt(i, nullptr);
}

int32_t CDS_Priority::Best(bool maximum) const {
  if (count_ == 0) return -1;
  const double eps = Ds_Precision();
  int32_t best = 0;
  for (int32_t i = 1; i < count_; ++i) {
    int32_t c = RValue_Compare(&priorities_[i], &priorities_[best], eps, false);
    if (maximum ? c > 0 : c < 0) best = i;
  }
  return best;
}

RValue* CDS_Priority::FindMax() const {
  int32_t best = Best(true);
  return best >= 0 ? &values_[best] : nullptr;
}

RValue* CDS_Priority::FindMin() const {
  int32_t best = Best(false);
  return best >= 0 ? &values_[best] : nullptr;
}

void CDS_Priority::DeleteMax(RValue* out) {
  RValue_AssignReal(out, 0);
  int32_t best = Best(true);
  if (best >= 0) RemoveAt(best, out);
}

void CDS_Priority::DeleteMin(RValue* out) {
  RValue_AssignReal(out, 0);
  int32_t best = Best(false);
  if (best >= 0) RemoveAt(best, out);
}

void CDS_Priority::Clear() {
  count_ = 0;
  DsValues_Free(&values_, valuesCapacity_);
  DsValues_Free(&priorities_, prioritiesCapacity_);
  valuesCapacity_ = prioritiesCapacity_ = 0;
  proxy_.Detach();
}

void CDS_Priority::Assign(const CDS_Priority* source) {
  if (source == this) return;
  if (!source) {
    Clear();
    return;
  }
  bool hasProxy = source->proxy_.proxy != nullptr;
  if (!DsValues_CopyAll(&proxy_, DS_KIND_PRIORITY, this, &values_, &valuesCapacity_, source->values_,
                        source->valuesCapacity_, hasProxy) ||
      !DsValues_CopyAll(&proxy_, DS_KIND_PRIORITY, this, &priorities_, &prioritiesCapacity_,
                        source->priorities_, source->prioritiesCapacity_, hasProxy)) {
    Clear();  // no half copy whose pairs would not match
    return;
  }
  count_ = source->count_;
}

void CDS_Priority::ForEachValue(void (*fn)(const RValue* value, void* user), void* user) const {
  for (int32_t i = 0; i < count_; ++i) fn(&values_[i], user);
  for (int32_t i = 0; i < count_; ++i) fn(&priorities_[i], user);
}
