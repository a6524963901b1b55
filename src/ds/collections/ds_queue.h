#pragma once
// CDS_Queue: the queue of values behind the ds_queue builtins. It occupies
// items[front .. end - 1]; a dequeue only advances front, and the queue
// compacts to the start once more than half of its used area is spent.
#include <cstdint>

#include "core/values/value.h"
#include "ds/collections/ds_registry.h"

class CDS_Queue {
 public:
  CDS_Queue() = default;
  virtual ~CDS_Queue();
  CDS_Queue(const CDS_Queue&) = delete;
  CDS_Queue& operator=(const CDS_Queue&) = delete;

  void Enqueue(const RValue* value);
  // The removed head item, or null when empty. The caller takes its value
  // over at once (see CDS_Stack::Pop).
  RValue* Dequeue();
  RValue* Head() const { return front_ != end_ ? &items_[front_] : nullptr; }
  RValue* Tail() const { return front_ != end_ ? &items_[end_ - 1] : nullptr; }
  int32_t Size() const { return end_ - front_; }
  bool IsEmpty() const { return front_ == end_; }
  int32_t Front() const { return front_; }
  int32_t End() const { return end_; }
  // Every slot released and left undefined; capacity 0 (the array stays for
  // the next enqueue).
  void Clear();
  // Copying a queue onto itself does nothing.
  void Assign(const CDS_Queue* source);

  // The text form (ds_*_write / ds_*_read): text is a new memory-manager
  // text or null; false, changing nothing, when the text is refused.
  void WriteText(char** text) const;
  bool ReadText(const char* text, bool legacy);

  void ForEachValue(void (*fn)(const RValue* value, void* user), void* user) const;
  DS_GCProxy* Proxy() const { return proxy_.proxy; }

 private:
  int32_t end_ = 0;
  int32_t front_ = 0;
  int32_t capacity_ = 0;
  int32_t allocated_ = 0;  // slots of items_, which Clear keeps
  RValue* items_ = nullptr;
  DsProxyHolder proxy_;
};
