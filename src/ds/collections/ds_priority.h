#pragma once
// CDS_Priority: the priority queue behind the ds_priority builtins: pairs
// (value, priority) in insertion order, except that a removal moves the
// last pair into the freed place. Minimum and maximum are found by a scan.
#include <cstdint>

#include "core/values/value.h"
#include "ds/collections/ds_registry.h"

class CDS_Priority {
 public:
  CDS_Priority() = default;
  virtual ~CDS_Priority() { Clear(); }
  CDS_Priority(const CDS_Priority&) = delete;
  CDS_Priority& operator=(const CDS_Priority&) = delete;

  void Add(const RValue* value, const RValue* priority);
  // Of the first pair whose value equals value; nothing when none does.
  void ChangePriority(const RValue* value, const RValue* priority);
  RValue* FindPriority(const RValue* value) const;
  void DeleteValue(const RValue* value);
  // Null when empty. Among equal maxima the first pair wins; an
  // incomparable priority never replaces the running maximum but does
  // replace the running minimum.
  RValue* FindMax() const;
  RValue* FindMin() const;
  // out becomes the number 0, then (unless empty) the removed value.
  void DeleteMax(RValue* out);
  void DeleteMin(RValue* out);
  int32_t Size() const { return count_; }
  bool IsEmpty() const { return count_ == 0; }
  RValue* ValueAt(int32_t i) const { return i >= 0 && i < count_ ? &values_[i] : nullptr; }
  RValue* PriorityAt(int32_t i) const { return i >= 0 && i < count_ ? &priorities_[i] : nullptr; }
  // Releases both arrays and frees them; capacities 0.
  void Clear();
  // Copying a priority queue onto itself does nothing.
  void Assign(const CDS_Priority* source);

  // The text form (ds_*_write / ds_*_read): text is a new memory-manager
  // text or null; false, changing nothing, when the text is refused.
  void WriteText(char** text) const;
  bool ReadText(const char* text, bool legacy);

  // The values, then the priorities.
  void ForEachValue(void (*fn)(const RValue* value, void* user), void* user) const;
  DS_GCProxy* Proxy() const { return proxy_.proxy; }

 private:
  int32_t Search(const RValue* value) const;
  int32_t Best(bool maximum) const;
  void RemoveAt(int32_t i, RValue* out);
  void Store(RValue* slot, const RValue* value) {
    DS_StoreCopy(&proxy_, DS_KIND_PRIORITY, this, slot, value);
  }

  int32_t count_ = 0;
  int32_t valuesCapacity_ = 0;
  RValue* values_ = nullptr;
  int32_t prioritiesCapacity_ = 0;
  RValue* priorities_ = nullptr;
  DsProxyHolder proxy_;
};
