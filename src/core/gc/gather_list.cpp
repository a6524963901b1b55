// The per-thread spare lists behind GatherList: a singly linked stack of
// nodes, freed when the thread ends.
#include "core/gc/gather_list.h"

namespace {

struct Spares {
  GatherList::Node* head = nullptr;
  ~Spares() {
    while (head) {
      GatherList::Node* next = head->next;
      delete head;
      head = next;
    }
  }
};

Spares& ThreadSpares() {
  thread_local Spares spares;
  return spares;
}

}  // namespace

GatherList::GatherList() {
  Spares& spares = ThreadSpares();
  node_ = spares.head ? spares.head : new Node();
  spares.head = node_->next;
  node_->next = nullptr;
}

GatherList::~GatherList() {
  Spares& spares = ThreadSpares();
  node_->items.clear();
  node_->next = spares.head;
  spares.head = node_;
}
