#pragma once
// CHash: a chained hash table for id maps (instance ids, object indexes)
// and the data-structure maps. A key selects bucket (key & mask) directly;
// users keyed by something else hash it first (the maps by RValue_HashKey)
// and compare their own keys while they walk a bucket. Each bucket is a doubly linked list in insertion
// order, so among equal keys the one inserted first is found.
#include <cstdint>

#include "core/memory/memory_manager.h"

template <typename T>
class CHash {
 public:
  struct Element {
    Element* prev;
    Element* next;
    int32_t key;
    T* value;
  };
  struct Bucket {
    Element* first;
    Element* last;
  };

  // A bucketCount that is not a power of two leaves some buckets unused.
  explicit CHash(int32_t bucketCount) : mask(bucketCount - 1) {
    buckets = static_cast<Bucket*>(KK_CALLOC(sizeof(Bucket) * static_cast<size_t>(bucketCount)));
  }
  // Frees the elements; the values belong to the user.
  ~CHash() {
    for (int32_t b = 0; b <= mask; ++b) {
      for (Element* e = buckets[b].first; e != nullptr;) {
        Element* next = e->next;
        KK_FREE(e);
        e = next;
      }
    }
    KK_FREE(buckets);
  }
  CHash(const CHash&) = delete;
  CHash& operator=(const CHash&) = delete;

  // Appends to the key's bucket. Returns the element that was last in the
  // bucket, or the new element when the bucket was empty.
  Element* Insert(int32_t key, T* value) {
    auto* e = static_cast<Element*>(KK_CALLOC(sizeof(Element)));
    e->key = key;
    e->value = value;
    Bucket& bucket = buckets[key & mask];
    Element* previousLast = bucket.last;
    if (previousLast == nullptr) {
      bucket.first = e;
    } else {
      previousLast->next = e;
      e->prev = previousLast;
    }
    bucket.last = e;
    ++count;
    return previousLast != nullptr ? previousLast : e;
  }

  Element* FindElement(int32_t key) const {
    for (Element* e = buckets[key & mask].first; e != nullptr; e = e->next) {
      if (e->key == key) return e;
    }
    return nullptr;
  }
  T* Find(int32_t key) const {
    Element* e = FindElement(key);
    return e != nullptr ? e->value : nullptr;
  }

  // Unlinks and frees the first element of the key; its value is handed back
  // for the user to destroy or release. False when the key is absent.
  bool Remove(int32_t key, T** value = nullptr) {
    Element* e = FindElement(key);
    if (e == nullptr) return false;
    T* held = Unlink(e);
    if (value != nullptr) *value = held;
    return true;
  }

  // Unlinks and frees an element found by the user's own walk; returns its
  // value for the user to destroy.
  T* Unlink(Element* e) {
    Bucket& bucket = buckets[e->key & mask];
    (e->prev != nullptr ? e->prev->next : bucket.first) = e->next;
    (e->next != nullptr ? e->next->prev : bucket.last) = e->prev;
    T* value = e->value;
    KK_FREE(e);
    --count;
    return value;
  }

  // What Clear does with each value besides freeing its element.
  enum ClearMode : int32_t {
    CLEAR_DESTROY = 1,  // runs the value's destructor (its block belongs to someone else)
    CLEAR_FREE = 2,     // frees the value's memory-manager block
    CLEAR_DELETE = 3,   // destroys and frees it
  };
  // Buckets from the last down to 0, each from its first element; the
  // buckets end empty.
  void Clear(ClearMode mode) {
    for (int32_t b = mask; b >= 0; --b) {
      Element* e = buckets[b].first;
      buckets[b].first = buckets[b].last = nullptr;
      while (e != nullptr) {
        Element* next = e->next;
        if (mode == CLEAR_DESTROY) e->value->~T();
        if (mode == CLEAR_FREE) KK_FREE(e->value);
        if (mode == CLEAR_DELETE) delete e->value;
        KK_FREE(e);
        --count;
        e = next;
      }
    }
  }

  // Buckets in order, each from its first element.
  template <typename F>
  void ForEach(F&& f) const {
    for (int32_t b = 0; b <= mask; ++b) {
      for (Element* e = buckets[b].first; e != nullptr; e = e->next) f(e->key, e->value);
    }
  }

  Bucket* buckets = nullptr;
  int32_t mask;
  int32_t count = 0;
};
