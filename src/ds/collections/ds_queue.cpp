#include "ds/collections/ds_queue.h"

#include "ds/collections/ds_values.h"

CDS_Queue::~CDS_Queue() {
  Clear();
  DsValues_Free(&items_, allocated_);
  allocated_ = 0;
}

void CDS_Queue::Enqueue(const RValue* value) {
  if (end_ >= capacity_) {
    if (!DsValues_Resize(&items_, allocated_, end_ + 16)) return;
    capacity_ = allocated_ = end_ + 16;
  }
  DS_StoreCopy(&proxy_, DS_KIND_QUEUE, this, &items_[end_], value);
  ++end_;
}

RValue* CDS_Queue::Dequeue() {
  if (front_ == end_) return nullptr;
  RValue* taken = &items_[front_++];
  if (front_ > 16 && front_ > end_ / 2) {
    // The taken slot lies at or beyond the new end, among the spent slots
    // the move leaves alone; only slots whose value moved are zeroed.
    int32_t count = end_ - front_;
    DsValues_Move(items_, &items_[front_], count);
    for (int32_t i = count > front_ ? count : front_; i < end_; ++i) RValue_ConstructFromReal(&items_[i], 0);
    end_ = count;
    front_ = 0;
  }
  return taken;
}

void CDS_Queue::Clear() {
  front_ = end_ = 0;
  DsValues_ReleaseToUndefined(items_, capacity_);
  capacity_ = 0;
  proxy_.Detach();
}

void CDS_Queue::Assign(const CDS_Queue* source) {
  if (source == this) return;
  if (!source) {
    Clear();
    return;
  }
  if (DsValues_CopyAll(&proxy_, DS_KIND_QUEUE, this, &items_, &allocated_, source->items_, source->capacity_,
                       source->proxy_.proxy != nullptr)) {
    capacity_ = allocated_;
    end_ = source->end_;
    front_ = source->front_;
  }
}

void CDS_Queue::ForEachValue(void (*fn)(const RValue* value, void* user), void* user) const {
  for (int32_t i = front_; i < end_; ++i) fn(&items_[i], user);
}
