#pragma once
// CDS_Stack: the stack of values behind the ds_stack builtins (bottom at
// index 0).
#include <cstdint>

#include "core/values/value.h"
#include "ds/collections/ds_registry.h"

class CDS_Stack {
 public:
  CDS_Stack() = default;
  virtual ~CDS_Stack() { Clear(); }
  CDS_Stack(const CDS_Stack&) = delete;
  CDS_Stack& operator=(const CDS_Stack&) = delete;

  void Push(const RValue* value);
  // The removed top item, or null when empty. Its slot no longer owns the
  // value: the caller takes it over at once (copy it out, then the slot is
  // the number 0).
  RValue* Pop();
  RValue* Top() const { return count_ > 0 ? &items_[count_ - 1] : nullptr; }
  int32_t Size() const { return count_; }
  bool IsEmpty() const { return count_ == 0; }
  int32_t Capacity() const { return capacity_; }
  // Releases every item and frees the array; capacity 0.
  void Clear();
  // Copying a stack onto itself does nothing.
  void Assign(const CDS_Stack* source);

  // The text form (ds_*_write / ds_*_read): text is a new memory-manager
  // text or null; false, changing nothing, when the text is refused.
  void WriteText(char** text) const;
  bool ReadText(const char* text, bool legacy);

  void ForEachValue(void (*fn)(const RValue* value, void* user), void* user) const;
  DS_GCProxy* Proxy() const { return proxy_.proxy; }

 private:
  int32_t count_ = 0;
  int32_t capacity_ = 0;
  RValue* items_ = nullptr;
  DsProxyHolder proxy_;
};
