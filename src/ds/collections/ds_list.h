#pragma once
// CDS_List: the growable list of values behind the ds_list builtins.
#include <cstdint>

#include "core/values/value.h"
#include "ds/collections/ds_registry.h"

// Marks in a stored value's kind word: the value is a map or list handle
// whose structure the holder owns (destroyed with it).
constexpr uint32_t DS_MARK_NESTED_MAP = 0x80000000u;
constexpr uint32_t DS_MARK_NESTED_LIST = 0x40000000u;

class CDS_List {
 public:
  CDS_List() = default;
  virtual ~CDS_List();
  CDS_List(const CDS_List&) = delete;
  CDS_List& operator=(const CDS_List&) = delete;

  void Add(const RValue* value);
  // Item i, or null outside the list.
  RValue* GetItem(int32_t i) const { return i >= 0 && i < count_ ? &items_[i] : nullptr; }
  int32_t Size() const { return count_; }
  bool IsEmpty() const { return count_ == 0; }
  int32_t Capacity() const { return capacity_; }
  // Before index (0 to count; count appends); other indices do nothing.
  void Insert(int32_t index, const RValue* value);
  // Other indices do nothing.
  void Delete(int32_t index);
  // Stores at index, extending the list; old (when given) first receives a
  // copy of what the slot held. A negative index is a script error.
  void Set(int32_t index, const RValue* value, RValue* old = nullptr);
  // Overwrites an existing item; any other index is a script error.
  void Replace(int32_t index, const RValue* value);
  // The first item equal to value, or -1.
  int32_t Find(const RValue* value) const;
  void Sort(bool ascending);
  void Shuffle();
  // Destroys marked nested structures, leaves every item undefined, count 0;
  // the items and the capacity stay.
  void Clear();
  // A copy of source (null clears). Copying a list onto itself does nothing.
  void Assign(const CDS_List* source);

  // The text form (ds_*_write / ds_*_read): text is a new memory-manager
  // text or null; false, changing nothing, when the text is refused.
  void WriteText(char** text) const;
  bool ReadText(const char* text, bool legacy);

  // Items 0 to count - 1 (the proxy's marking).
  void ForEachValue(void (*fn)(const RValue* value, void* user), void* user) const;
  DS_GCProxy* Proxy() const { return proxy_.proxy; }

  uint32_t visitStamp = 0;  // nested destruction (maps)

 private:
  bool Grow(int32_t capacity);
  void Store(RValue* slot, const RValue* value) { DS_StoreCopy(&proxy_, DS_KIND_LIST, this, slot, value); }
  void StoreOver(RValue* slot, const RValue* value) {
    DS_StoreAssign(&proxy_, DS_KIND_LIST, this, slot, value);
  }

  int32_t count_ = 0;
  int32_t capacity_ = 0;
  RValue* items_ = nullptr;
  DsProxyHolder proxy_;
};

// ds_list_create's store (under DsMutex) and the destroy of one list slot
// (its nested structures with it); a free or out-of-range slot does nothing.
int32_t DsList_Create();
// The list of a slot; none is a script error ("Data structure with index
// does not exist.") and null.
CDS_List* DsList_Get(int32_t index);
void DsList_Destroy(int32_t index);
