#pragma once
// CHash: a chained hash table for id maps (instance ids, object indexes).
// A key selects bucket (key & mask) directly; users keyed by something else
// hash it first. Each bucket is a doubly linked list in insertion order, so
// among equal keys the one inserted first is found.
#include <cstdint>

#include "core/memory_manager.h"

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

  // bucketCount must be a power of two.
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
    Bucket& bucket = buckets[key & mask];
    (e->prev != nullptr ? e->prev->next : bucket.first) = e->next;
    (e->next != nullptr ? e->next->prev : bucket.last) = e->prev;
    if (value != nullptr) *value = e->value;
    KK_FREE(e);
    --count;
    return true;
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
