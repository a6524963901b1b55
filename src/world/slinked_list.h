#pragma once
// The engine's intrusive-free linked list of item pointers: nodes of 24 bytes
// from the memory manager, appended at the tail, walked from the head.
#include <cstdint>

#include "core/memory/memory_manager.h"

template <typename T>
struct SLinkedList {
  struct Node {
    Node* next;
    Node* prev;
    T* item;
  };
  static_assert(sizeof(Node) == 24, "a list node is 24 bytes");

  Node* first = nullptr;
  Node* last = nullptr;
  int32_t count = 0;

  void Add(T* item) {
    auto* node = static_cast<Node*>(KK_CALLOC(sizeof(Node)));
    node->item = item;
    node->prev = last;
    (last ? last->next : first) = node;
    last = node;
    ++count;
  }

  // Unlinks and frees the first node holding item; false when none does.
  bool Remove(T* item) {
    for (Node* n = first; n; n = n->next) {
      if (n->item != item) continue;
      (n->prev ? n->prev->next : first) = n->next;
      (n->next ? n->next->prev : last) = n->prev;
      KK_FREE(n);
      --count;
      return true;
    }
    return false;
  }

  // Frees the nodes, not the items.
  void Clear() {
    for (Node* n = first; n;) {
      Node* next = n->next;
      KK_FREE(n);
      n = next;
    }
    first = last = nullptr;
    count = 0;
  }

  bool Contains(const T* item) const {
    for (Node* n = first; n; n = n->next) {
      if (n->item == item) return true;
    }
    return false;
  }
};
