#pragma once
// Small growable lists, the cArray family of typed pointer arrays with an
// element-release policy, and name arrays. None has a lock: users lock them.
#include <cstdint>

#include "core/memory/memory_manager.h"

// A growable list of pointers or 32-bit integers: item array, capacity, count.
template <typename T>
struct List {
  explicit List(int32_t initialCapacity = 0) : capacity(initialCapacity) {
    if (capacity > 0) items = static_cast<T*>(KK_CALLOC(sizeof(T) * static_cast<size_t>(capacity)));
  }
  ~List() { KK_FREE(items); }
  List(const List&) = delete;
  List& operator=(const List&) = delete;

  // Unique add: returns the item's index, appending it when absent. A full
  // list doubles first, even when the item turns out to be present.
  int32_t Add(T item) {
    if (count == capacity) Grow();
    for (int32_t i = 0; i < count; ++i) {
      if (items[i] == item) return i;
    }
    items[count] = item;
    return count++;
  }

  T* items = nullptr;
  int32_t capacity;
  int32_t count = 0;

 private:
  void Grow() {
    capacity = capacity == 0 ? 4 : capacity * 2;
    items = static_cast<T*>(KK_REALLOC(items, sizeof(T) * static_cast<size_t>(capacity)));
  }
};

// A typed pointer array: count, then the item array. Subclasses decide what
// releasing an element means; each destructor clears the array itself, since
// a base destructor can no longer reach the subclass's release.
template <typename T>
class cArray {
 public:
  cArray() = default;
  virtual ~cArray() { Clear(); }
  cArray(const cArray&) = delete;
  cArray& operator=(const cArray&) = delete;

  // Empties slot index; false for an index outside the array or no storage.
  virtual bool ReleaseElement(int64_t index) {
    if (!Holds(index)) return false;
    items[index] = nullptr;
    return true;
  }

  // Releases every element, frees the storage, count 0.
  void Clear() {
    if (count == 0) return;
    for (int64_t i = 0; i < count; ++i) ReleaseElement(i);
    KK_FREE(items);
    items = nullptr;
    count = 0;
  }

  // Grows with empty slots, or releases the elements cut off.
  void SetLength(int64_t length) {
    if (length <= 0) {
      Clear();
      return;
    }
    for (int64_t i = length; i < count; ++i) ReleaseElement(i);
    items = static_cast<T*>(KK_REALLOC(items, sizeof(T) * static_cast<size_t>(length)));
    count = length;
  }

  T& operator[](int64_t index) { return items[index]; }
  int64_t Length() const { return count; }

  int64_t count = 0;
  T* items = nullptr;

 protected:
  bool Holds(int64_t index) const { return items != nullptr && index >= 0 && index < count; }
};

// Owns its elements and deletes them with their own destructors.
template <typename T>
class cOwningArrayDelete : public cArray<T*> {
 public:
  ~cOwningArrayDelete() override { this->Clear(); }
  bool ReleaseElement(int64_t index) override {
    if (!this->Holds(index)) return false;
    delete this->items[index];
    this->items[index] = nullptr;
    return true;
  }
};

// Owns texts (or other raw blocks) and frees them through the memory manager.
template <typename T>
class cOwningArrayFree : public cArray<T> {
 public:
  ~cOwningArrayFree() override { this->Clear(); }
  bool ReleaseElement(int64_t index) override {
    if (!this->Holds(index)) return false;
    KK_FREE(const_cast<void*>(static_cast<const void*>(this->items[index])));
    this->items[index] = nullptr;
    return true;
  }
};

// A name array: capacity, count, growth step, item array. An add reuses the
// first empty slot below the count before it appends.
template <typename T>
struct NameArray {
  NameArray(int32_t initialCapacity, int32_t step) : capacity(initialCapacity), growthStep(step) {
    if (capacity > 0) items = static_cast<T*>(KK_CALLOC(sizeof(T) * static_cast<size_t>(capacity)));
  }
  ~NameArray() { KK_FREE(items); }
  NameArray(const NameArray&) = delete;
  NameArray& operator=(const NameArray&) = delete;

  // Returns the slot taken, or -1 when the array is full and may not grow
  // (a growth step of 0).
  int32_t Add(T item) {
    for (int32_t i = 0; i < count; ++i) {
      if (items[i] == T{}) {
        items[i] = item;
        return i;
      }
    }
    if (count == capacity) {
      if (growthStep <= 0) return -1;
      capacity += growthStep;
      items = static_cast<T*>(KK_REALLOC(items, sizeof(T) * static_cast<size_t>(capacity)));
    }
    items[count] = item;
    return count++;
  }

  int32_t capacity;
  int32_t count = 0;
  int32_t growthStep;
  T* items = nullptr;
};
